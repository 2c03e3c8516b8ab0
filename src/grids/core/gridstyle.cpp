/*
 * Works out the colours, font, placement and text of grid cells in two stages. `Rebuild` turns
 * titles, car numbers and settings into one record per column and row, and `Style` combines those
 * records with a cell's text. A data cell starts as a draft with banding, team car and car
 * colours, passes through the rules of its grid, and is finished into a `GridCellStyle`. Row 0
 * holds the titles and data rows count from 1. The styler keeps a pointer to the model, so
 * `Rebuild` must run before styling and the model must stay alive afterwards.
 */
#include "grids/core/gridstyle.h"

#include "grids/core/gridstylesteps.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/tracklookups.h"

#include <algorithm>

using namespace gridstyle;

namespace gridstyle {

// The row stores an index, not a pointer, and it is checked again on each call because the list
// may have changed since the row was described. Null means that the row has no car, and callers
// must allow for it.
const TCompetitorInfo* ViewCar(const GridStyleEnv& env, const GridRowStyle& row)
{
    if (!env.Model || row.Competitor < 0)
        return nullptr;
    const ArrayOfCompetitors& cars = env.Model->ViewCompetitors();
    return row.Competitor < cars.size() ? &cars[row.Competitor] : nullptr;
}

// Applies the same row index to the live list instead of the viewed one. The two lists can differ
// in length, so the range check is made against this list.
const TCompetitorInfo* LiveCar(const GridStyleEnv& env, const GridRowStyle& row)
{
    if (!env.Model || row.Competitor < 0)
        return nullptr;
    const ArrayOfCompetitors& cars = env.Model->CompetitorList;
    return row.Competitor < cars.size() ? &cars[row.Competitor] : nullptr;
}

// Rank 1, the first car of the team list, gets background, font size and bold; rank 2, the other
// listed cars, gets a background alone. Rank 0 leaves the draft as it is.
void ApplyTeamCar(Draft& draft, const GridStyleSettings& settings, const GridRowStyle& row)
{
    if (row.TeamRank == 1) {
        draft.Background = Plain(settings.TeamCar);
        // The size is set rather than grown, so a rule that applies the team car again does not
        // grow the font twice.
        draft.FontGrow = settings.GrowFont;
        // Bold is switched on here but not off, so bold set by an earlier rule survives.
        if (settings.BoldFont)
            draft.Bold = true;
    } else if (row.TeamRank == 2) {
        draft.Background = Plain(settings.Highlight);
    }
}

Draft BandedRowDraft(const GridStyleSettings& settings, const GridRowStyle& row, int rowIndex)
{
    Draft draft;
    // A setting of 0 or less would otherwise divide by zero below.
    const int band = std::max(1, settings.RowsToShade);
    // With `RowsToShade` 3, rows 1 to 3 give band 0 and stay plain, rows 4 to 6 give band 1 and
    // are shaded, rows 7 to 9 are plain again.
    draft.Background =
        Plain(settings.ShadeRows && (rowIndex - 1) / band % 2 == 1 ? settings.Shaded : settings.GridColour);
    draft.Foreground = Plain(settings.FontColour);
    // Applied after the banding, so a team car's colour replaces the shading.
    ApplyTeamCar(draft, settings, row);
    return draft;
}

// Takes out the first occurrence wherever it stands in the text, not just at the start. The text
// is unchanged when the result is false.
bool RemoveFirst(QString& text, QStringView part)
{
    const qsizetype at = text.indexOf(part);
    if (at < 0)
        return false;
    text.remove(at, part.size());
    return true;
}

// With `contrast` the text colour is adjusted to the background, otherwise the draft's foreground
// is used unchanged. Borders, `KeepInside` and the other fields not set here keep their defaults
// until the caller changes them.
GridCellStyle FinishStyle(const Draft& draft, QString text, CellPlacement placement, bool contrast)
{
    GridCellStyle style;
    style.Text = std::move(text);
    style.Background = static_cast<int32_t>(draft.Background);
    if (contrast) {
        // Neighbouring cells mostly share their colours: the last pair's answer is kept. The
        // draft holds plain colours, so the answer depends on nothing else.
        thread_local uint32_t lastBackground = ColourWhite;
        // The three starting values belong together, so the first comparison is already valid.
        // Being per thread, they need no lock; they must be updated together, or a later cell
        // would get the contrast of another pair.
        thread_local uint32_t lastText = ColourBlack;
        thread_local uint32_t lastContrast = ContrastColour(ColourWhite, ColourBlack);
        if (draft.Background != lastBackground || draft.Foreground != lastText) {
            lastBackground = draft.Background;
            lastText = draft.Foreground;
            lastContrast = ContrastColour(lastBackground, lastText);
        }
        style.TextColour = static_cast<int32_t>(lastContrast);
    } else {
        style.TextColour = static_cast<int32_t>(draft.Foreground);
    }
    style.FontGrow = draft.FontGrow;
    style.Bold = draft.Bold;
    style.Italic = draft.Italic;
    style.Placement = placement;
    return style;
}

} // namespace gridstyle

namespace {

QString WithoutFirst(QString text, QStringView part)
{
    RemoveFirst(text, part);
    return text;
}

// Matches the whole title, including case. `Other` tells `DescribeColumn` to go on and try the
// heat-map prefixes and then the section names.
ResultsRule ExactResultsRule(const QString& title)
{
    struct Entry
    {
        QLatin1StringView title;
        ResultsRule rule;
    };
    static constexpr Entry table[] = {
        {QLatin1StringView("Tire"), ResultsRule::Tire},
        {QLatin1StringView("P"), ResultsRule::Position},
        {QLatin1StringView("PR"), ResultsRule::Position},
        {QLatin1StringView("CK"), ResultsRule::Position},
        {QLatin1StringView("P2P"), ResultsRule::Position},
        {QLatin1StringView("MKR"), ResultsRule::Position},
        {QLatin1StringView("Name"), ResultsRule::Name},
        {QLatin1StringView("Outing Laps"), ResultsRule::LeftText},
        {QLatin1StringView("Team"), ResultsRule::LeftText},
        {QLatin1StringView("Make"), ResultsRule::LeftText},
        {QLatin1StringView("FuelUsed"), ResultsRule::FuelUsed},
        {QLatin1StringView("Nr"), ResultsRule::Number},
        {QLatin1StringView("CLASS"), ResultsRule::Class},
        {QLatin1StringView("PIC"), ResultsRule::Class},
        {QLatin1StringView("PIC+"), ResultsRule::Class},
        {QLatin1StringView("Status"), ResultsRule::Status},
        {QLatin1StringView("ThisPit"), ResultsRule::ThisPit},
        {QLatin1StringView("LST"), ResultsRule::LapsSinceTyres},
        {QLatin1StringView("Pace"), ResultsRule::Lapped},
        {QLatin1StringView("Diff"), ResultsRule::Lapped},
        {QLatin1StringView("CLSDiff"), ResultsRule::Lapped},
        {QLatin1StringView("LTR"), ResultsRule::TimeRemaining},
        {QLatin1StringView("Imp"), ResultsRule::Improvement},
        {QLatin1StringView("P+"), ResultsRule::ProjectedRank},
        {QLatin1StringView("LP+"), ResultsRule::ProjectedRank},
        {QLatin1StringView("Proj."), ResultsRule::Projection},
        {QLatin1StringView("Proj.*"), ResultsRule::Projection},
        {QLatin1StringView("ElapsedTime"), ResultsRule::ElapsedTime},
    };
    for (const Entry& entry : table)
        if (title == entry.title)
            return entry.rule;
    return ResultsRule::Other;
}

// Heat-map titles: the rule and the title without its prefix ("BLD_" before "BL_").
ResultsRule HeatRule(const QString& title, QString& sectionName)
{
    if (title.startsWith(QLatin1StringView("BL_")) || title.startsWith(QLatin1StringView("BLD_"))) {
        // Both removals run for either prefix, and the one that does not occur changes nothing:
        // "BLD_S1" and "BL_S1" both give "S1". `sectionName` is left untouched when no heat rule
        // applies.
        sectionName = WithoutFirst(WithoutFirst(title, u"BLD_"), u"BL_");
        return ResultsRule::BestLapHeat;
    }
    if (title.startsWith(QLatin1StringView("BS_")) || title.startsWith(QLatin1StringView("BSD_"))) {
        sectionName = WithoutFirst(WithoutFirst(title, u"BSD_"), u"BS_");
        return ResultsRule::BestSectionHeat;
    }
    return ResultsRule::Other;
}

GridCellStyle TitleStyle(const GridStyleEnv& env, const GridColumnStyle& column)
{
    Draft draft;
    draft.Background = Plain(env.Settings.Title);
    draft.Foreground = Plain(env.Settings.FontColour);
    GridCellStyle style = FinishStyle(draft, column.DrawnTitle, CellPlacement::Centre, true);
    // Outside the results grid, a title asks for a column at least as wide as itself.
    style.WidenToText = env.Grid != GridKind::Results;
    return style;
}

// Shaded bands, team cars, car-colour rows and the off-track italic.
Draft BaseStyle(const GridStyleEnv& env, const GridRowStyle& row, int rowIndex)
{
    const GridStyleSettings& settings = env.Settings;
    Draft draft = BandedRowDraft(settings, row, rowIndex);
    const TCompetitorInfo* car = ViewCar(env, row);
    // This comes after the banding and the team car, so a car with a colour of its own covers
    // both. The default car colour counts as having none.
    if (car && settings.CarColorRows && car->CarColor != settings.DefaultCarColor)
        draft.Background = Plain(car->CarColor);
    // The style is set anew: the first team car's bold stays only where a column applies the
    // team car again.
    draft.Bold = false;
    draft.Italic = car && car->OffTrack;
    return draft;
}

// Rank 0 keeps the colour already chosen, and ranks 1 to 3 have fixed colours. Beyond that the
// sign decides: rank 5 with a difference of 120 takes `DeltaR`, with -40 it takes `DeltaG`.
uint32_t DeltaRankColour(const GridStyleSettings& settings, const TSectionTimes& delta, uint32_t current)
{
    switch (delta.SectionRank) {
    case 0:
        return current;
    case 1:
        return Plain(settings.DeltaR1);
    case 2:
        return Plain(settings.DeltaR2);
    case 3:
        return Plain(settings.DeltaR3);
    default:
        return Plain(delta.SectionTime > 0 ? settings.DeltaR : settings.DeltaG);
    }
}

// Accepts the negative index of a column without a section and returns null for it, as for a lap
// that holds fewer sections.
const TSectionTimes* SectionOf(const TLapTimes& lap, int section)
{
    return section >= 0 && section < lap.Sections.size() ? &lap.Sections[section] : nullptr;
}

bool IsLiveTimeColumn(const QString& title)
{
    static const QStringList titles = {QStringLiteral("Time"),     QStringLiteral("Proj."),
                                       QStringLiteral("Proj.*"),   QStringLiteral("FastTime"),
                                       QStringLiteral("LapSpeed"), QStringLiteral("FastSpeed")};
    return titles.contains(title);
}

// Rows 1 to 7 of the fastest splits: the references, the team car's rows and its lap in progress.
void ApplyFastestSplitsRow(const GridStyleEnv& env, const GridColumnStyle& column, int rowIndex, const QString& text,
                           Draft& draft)
{
    const GridStyleSettings& settings = env.Settings;
    const TCompetitorInfo* reference = env.Model ? &env.Model->ReferenceCompetitor : nullptr;
    switch (rowIndex) {
    case 1:
        if (settings.VsBestSplits)
            draft.Background = Plain(settings.SessionBest);
        break;
    case 2:
    case 3:
        // The team colour goes on first because the delta colour may replace it; a section of rank
        // 0, or one without a difference, keeps it. Row 3 takes the same path starting from its
        // base colour.
        if (rowIndex == 2)
            draft.Background = Plain(settings.TeamCar);
        if (reference && column.Section >= 0) {
            const TLapTimes& delta =
                settings.VsOptimal ? reference->BestSectionsClassDelta : reference->BestSectionsDelta;
            const TSectionTimes* section = SectionOf(delta, column.Section);
            // A difference of zero is treated as no figure, so the cell keeps its background.
            if (section && section->SectionTime != 0)
                draft.Background = DeltaRankColour(settings, *section, draft.Background);
        }
        break;
    case 4:
        if (settings.VsBestLap || settings.VsP1)
            draft.Background = Plain(settings.SessionBest);
        break;
    case 5:
    case 6:
        if (rowIndex == 5)
            draft.Background = Plain(settings.TeamCar);
        if (reference && column.Section >= 0) {
            const TSectionTimes* section = SectionOf(reference->BestLapDelta, column.Section);
            if (section && section->SectionTime != 0) {
                // White is a request, not the final colour: `FinishStyle` still fits it to the
                // background.
                draft.Foreground = White;
                draft.Background = DeltaRankColour(settings, *section, draft.Background);
            }
        }
        break;
    case 7: {
        const QString& live = column.LiveTitle;
        // These columns must leave before the tests below. "Time" starts with "T" and "Proj.*"
        // holds an asterisk, so an ordinary time in them would turn the cell lime.
        if (IsLiveTimeColumn(live))
            break;
        const bool hasMinus = text.contains(QLatin1Char('-'));
        // The sign is read in opposite ways: under "T1" a text of "1.2" turns lime, while under
        // "S1" it takes a text such as "-0.153".
        if (live.contains(QLatin1Char('*')) || live.startsWith(QLatin1Char('T'))) {
            if (!text.isEmpty() && !hasMinus)
                draft.Background = Lime;
        } else if (hasMinus) {
            draft.Background = Lime;
        }
        break;
    }
    default:
        break;
    }
}

// What the live sections and fastest splits grids share: class and car colours in the identity
// columns, the team car, the text as stored and the grid borders.
GridCellStyle StyleSectionsGridCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                                    const QString& text, Draft draft)
{
    const GridStyleSettings& settings = env.Settings;
    const TCompetitorInfo* car = ViewCar(env, row);
    const QString& title = column.Title;
    // Class colours go on before the team car, so a listed team car covers them in the name and
    // position columns.
    if (car &&
        (title == QLatin1StringView("Nr") || title == QLatin1StringView("Name") || title == QLatin1StringView("P")))
        draft.Background = row.ClassColour;
    // `BaseStyle` cleared the bold, and this call restores it for the first team car. It also
    // replaces a background set by the fastest splits rules when the row's car is a team car.
    ApplyTeamCar(draft, settings, row);
    if (car && title == QLatin1StringView("Nr")) {
        draft.Background = row.ClassColour;
        ApplyTeamCar(draft, settings, row);
        // The car's own colours come last and win over class and team colours in the number
        // column. The pen colour is set along with the background so that the pair stays matched.
        if (car->CarColor != settings.DefaultCarColor) {
            draft.Background = Plain(car->CarColor);
            draft.Foreground = Plain(car->PenColor);
        }
    }
    // A title with a point in it puts its column's texts on the right; the other columns are
    // centred.
    const bool right = title.contains(QLatin1Char('.'));
    GridCellStyle style = FinishStyle(draft, text, right ? CellPlacement::Right : CellPlacement::Centre, true);
    style.KeepInside = false;
    style.RightBorder = settings.GridBorders;
    return style;
}

} // namespace

// Does the title lookups once per column, so that styling a cell needs no search by name. `Title`
// keeps its asterisk for the rules, while `DrawnTitle` loses the first one and may become the
// section's alias.
GridColumnStyle DescribeColumn(const RaceModel& model, const GridStyleSettings& settings, GridKind grid,
                               const QString& title, const QString& liveTitle)
{
    GridColumnStyle column;
    column.Title = title;
    column.LiveTitle = liveTitle;
    const QString shown = WithoutFirst(title, u"*");
    column.DrawnTitle = shown;
    if (settings.UseAlternateSectionNames) {
        const int section = FindSection(model, shown);
        if (section >= 0 && !model.TrackModel.Sections[section].Alias.isEmpty())
            column.DrawnTitle = model.TrackModel.Sections[section].Alias;
    }
    switch (grid) {
    case GridKind::Results: {
        // The order is exact title, heat-map prefix, section name. A title found in the exact
        // table therefore keeps its rule even if a section has the same name.
        column.Rule = ExactResultsRule(title);
        QString heatName;
        if (column.Rule == ResultsRule::Other)
            column.Rule = HeatRule(title, heatName);
        if (column.Rule == ResultsRule::BestLapHeat || column.Rule == ResultsRule::BestSectionHeat)
            column.HeatSection = FindSection(model, heatName);
        // Rules that may not apply to a cell (an empty FuelUsed text, a heat-map title while the
        // heat map is off) fall through to the section rule.
        if (column.Rule == ResultsRule::Other || column.Rule == ResultsRule::FuelUsed ||
            column.Rule == ResultsRule::BestLapHeat || column.Rule == ResultsRule::BestSectionHeat)
            column.Section = FindSection(model, title);
        // Only a column without any other rule becomes a section column. `FuelUsed` and heat-map
        // columns keep their rule and carry the section index beside it.
        if (column.Rule == ResultsRule::Other && column.Section >= 0)
            column.Rule = ResultsRule::Section;
        break;
    }
    case GridKind::FastestSplits:
        // The search uses the title without its asterisk, so a marked section column is still
        // found.
        column.Section = FindSection(model, shown);
        break;
    case GridKind::LiveSections:
    case GridKind::TimeCard:
    case GridKind::StintReport:
    case GridKind::AnalysisReport:
    case GridKind::TimingWindow:
    case GridKind::RunningOrder:
    case GridKind::PitLaneMonitor:
    case GridKind::LineChart:
        break;
    }
    return column;
}

// Drops the first "K" and the first "C", wherever they stand, then the outer spaces: "K12" and "12
// C" both give "12".
QString RowCarNumber(const QString& numberCell)
{
    QString number = numberCell;
    RemoveFirst(number, u"K");
    RemoveFirst(number, u"C");
    return number.trimmed();
}

// The added commas make whole entries match. In "12,7,112", car 12 is found at 0 and ranks 1, car
// 7 is found at 3 and ranks 2, and car 2 is not found. Entries must be separated by bare commas,
// because a space would become part of the entry.
uint8_t TeamCarRank(const QString& teamCars, const QString& carNumber)
{
    if (teamCars.isEmpty() || carNumber.isEmpty())
        return 0;
    const QString list = QLatin1Char(',') + teamCars + QLatin1Char(',');
    const qsizetype at = list.indexOf(QLatin1Char(',') + carNumber + QLatin1Char(','));
    if (at < 0)
        return 0;
    return at == 0 ? 1 : 2;
}

constexpr int32_t kNoClassColour = 0xFFFFFF;

GridRowStyle DescribeRow(RaceModel& model, const GridStyleSettings& settings, const QString& numberCell)
{
    GridRowStyle row;
    const QString number = RowCarNumber(numberCell);
    // Set before the car is looked up, so a listed number keeps its team rank even if the model
    // has no such car.
    row.TeamRank = TeamCarRank(settings.TeamCars, number);
    if (number.isEmpty())
        return row;
    const int index = FindCompetitor(model, number, false);
    // The index is checked against the viewed list because that list is read with it just below.
    if (index < 0 || index >= model.ViewCompetitors().size())
        return row;
    row.Competitor = index;
    // A class without a colour of its own (the default white) takes the grid's colour, which
    // follows the theme.
    const int32_t colour = ClassColour(model, model.ViewCompetitors()[index].ClassName);
    row.ClassColour = Plain(colour == kNoClassColour ? settings.GridColour : colour);
    return row;
}

// Title cells leave at once, and results cells are finished by their own rules. The other grids
// end in the shared sections styling, after an extra step for the fastest splits.
GridCellStyle StyleGridCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                            int rowIndex, const QString& text)
{
    if (rowIndex <= 0)
        return TitleStyle(env, column);
    Draft draft = BaseStyle(env, row, rowIndex);
    switch (env.Grid) {
    case GridKind::Results:
        return StyleResultsCell(env, column, row, text, draft);
    case GridKind::FastestSplits:
        ApplyFastestSplitsRow(env, column, rowIndex, text, draft);
        break;
    case GridKind::LiveSections:
    case GridKind::TimeCard:
    case GridKind::StintReport:
    case GridKind::AnalysisReport:
    case GridKind::TimingWindow:
    case GridKind::RunningOrder:
    case GridKind::PitLaneMonitor:
    case GridKind::LineChart:
        break;
    }
    return StyleSectionsGridCell(env, column, row, text, draft);
}

// Without an "Nr" title the number is expected in column 2; `Rebuild` checks that such a column
// exists before reading it.
int NumberColumnOf(const QStringList& titles)
{
    const qsizetype at = titles.indexOf(QStringLiteral("Nr"));
    return at >= 0 ? static_cast<int>(at) : 2;
}

QList<int32_t> ImprovementTableOf(const ArrayOfCompetitors& competitors)
{
    QList<int32_t> table;
    table.reserve(competitors.size());
    for (const TCompetitorInfo& car : competitors)
        table.append(static_cast<int32_t>(car.StartPosition - car.Position));
    std::sort(table.begin(), table.end());
    return table;
}

void GridStyler::Rebuild(RaceModel& model, GridKind grid, const GridStyleSettings& settings, const QStringList& titles,
                         int rowCount, const std::function<QString(int row, int column)>& cellText,
                         const QStringList& liveTitles)
{
    env_.Grid = grid;
    env_.Settings = settings;
    env_.Model = &model;
    // Emptied first, so that a grid without the improvement column does not keep the table of an
    // earlier rebuild.
    env_.ImprovementTable.clear();

    columns_.clear();
    columns_.reserve(titles.size());
    // The live titles may be fewer than the titles; the remaining columns get an empty one.
    for (qsizetype i = 0; i < titles.size(); ++i)
        columns_.append(
            DescribeColumn(model, settings, grid, titles[i], i < liveTitles.size() ? liveTitles[i] : QString()));

    const int numberColumn = NumberColumnOf(titles);
    const int statusColumn =
        grid == GridKind::Results ? static_cast<int>(titles.indexOf(QStringLiteral("QStatus"))) : -1;
    rows_.clear();
    // Entry 0 stands for the title row and exists even when the grid has no rows. This keeps row
    // numbers usable as indexes without an offset.
    rows_.resize(std::max(rowCount, 1));
    for (int r = 1; r < rowCount; ++r) {
        // `cellText` may be unset, and calling an empty `std::function` throws. The row then has
        // no number and so no car.
        const QString number = numberColumn < titles.size() && cellText ? cellText(r, numberColumn) : QString();
        GridRowStyle& row = rows_[r];
        row = DescribeRow(model, settings, number);
        if (statusColumn >= 0 && cellText)
            row.QualifyingStatus = cellText(r, statusColumn);
    }

    // Sorting the whole field is left out unless a column shows the improvement.
    if (grid == GridKind::Results && std::any_of(titles.begin(), titles.end(), [](const QString& title) {
            return title.compare(u"Imp", Qt::CaseInsensitive) == 0;
        }))
        env_.ImprovementTable = ImprovementTableOf(model.ViewCompetitors());
}

GridCellStyle GridStyler::Style(int row, int column, const QString& text) const
{
    // The two empty records are static so that the references below stay valid. A row or column
    // outside the last rebuild is drawn with them, without a car or a column rule, but still
    // banded by its row number.
    static const GridColumnStyle noColumn;
    static const GridRowStyle noRow;
    const GridColumnStyle& columnStyle = column >= 0 && column < columns_.size() ? columns_[column] : noColumn;
    const GridRowStyle& rowStyle = row > 0 && row < rows_.size() ? rows_[row] : noRow;
    return StyleGridCell(env_, columnStyle, rowStyle, row, text);
}
