/*
 * Keeps the column list of the live sections grid: the titles, the widths and the frozen count. A
 * title is both the column's identity and its state, since a star or one of the two speed names
 * means that it shows a speed, and a width of 0 hides the column. A full reset sets the column
 * count, then the titles, then the widths; the width pass ends by removing the section columns and
 * appending them anew from the track model. Whoever changes the list calls Changed() afterwards,
 * except DeleteColumn, which leaves that to its callers.
 */
#include "grids/core/livesectionslayout.h"

#include <QHash>

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/optionset.h"

#include <algorithm>

namespace {

// The list holds addresses, so no title is copied for the comparison; the strings must outlive the
// call.
bool LiveTitleIn(const QString& title, std::initializer_list<const QString*> titles)
{
    return std::any_of(titles.begin(), titles.end(), [&](const QString* t) { return *t == title; });
}

// Titles that never change between a time and a speed.
bool LiveFixedFormTitle(const QString& title)
{
    using namespace LiveTitle;
    // Static, so these strings are built once and not on every title check.
    static const QString speed = QStringLiteral("Speed"), gear = QStringLiteral("Gear"),
                         throttle = QStringLiteral("Throttle"), maxSpeed = QStringLiteral("MaxSpeed"),
                         maxRpm = QStringLiteral("MaxRPM"), rpm = QStringLiteral("RPM"),
                         brake = QStringLiteral("Brake");
    return LiveTitleIn(title, {&P, &PPlus, &Nr, &Name, &FL, &Lap, &Gap, &DeltaFLT, &DeltaP1, &DeltaP6, &speed, &gear,
                               &throttle, &maxSpeed, &maxRpm, &rpm, &brake});
}

bool LiveSectionHasKind(const TSectionData& section, QChar letter)
{
    return section.Kind.contains(letter);
}

// A speed trap always shows a speed and keeps its plain title.
bool LiveSpeedTrapTitle(const RaceModel& model, const QString& title)
{
    // A negative index means that no section has this title and must not reach the section list.
    const int section = FindSection(model, title);
    return section >= 0 && LiveSectionHasKind(model.TrackModel.Sections[section], QLatin1Char('T'));
}

void LiveRemoveFirstStar(QString& title)
{
    // Only the first star goes: "S1*" becomes "S1", and a title without a star stays as it is.
    const qsizetype star = title.indexOf(QLatin1Char('*'));
    if (star >= 0)
        title.remove(star, 1);
}

// "LapSpeed" and "FastSpeed" stand for "Time*" and "FastTime*" while a title's star is toggled.
QString LiveSpeedNamesToStarred(const QString& title)
{
    // This and LiveStarredToSpeedNames are inverses for the two special names. Callers convert,
    // change the star, then convert back, so the star logic needs no special case for them.
    if (title == LiveTitle::LapSpeed)
        return LiveTitle::Time + QLatin1Char('*');
    if (title == LiveTitle::FastSpeed)
        return LiveTitle::FastTime + QLatin1Char('*');
    return title;
}
QString LiveStarredToSpeedNames(const QString& title)
{
    if (title == LiveTitle::Time + QLatin1Char('*'))
        return LiveTitle::LapSpeed;
    if (title == LiveTitle::FastTime + QLatin1Char('*'))
        return LiveTitle::FastSpeed;
    return title;
}

// The section-kind letters and the items that show them.
struct LiveKindItem
{
    char16_t Letter;
    ProgramOption Item;
    bool NotWithPit; // S, T and L count only in a section that is not also a pit section
};
constexpr LiveKindItem kLiveKindItems[] = {
    {u'S', ProgramOption::TrackSections, true},   {u'T', ProgramOption::SpeedSections, true},
    {u'L', ProgramOption::LogicalSections, true}, {u'P', ProgramOption::PitSections, false},
    {u'I', ProgramOption::Intermediates, false},  {u'C', ProgramOption::CustomSections, false},
};

// The kinds of a section that count: each letter it holds, S, T and L only without P.
template <typename F> void LiveForEachCountedKind(const TSectionData& section, F&& f)
{
    // A section of kinds "SP" yields P alone, because S does not count beside P; "SI" yields both
    // S and I, in the order of the table.
    const bool pit = LiveSectionHasKind(section, QLatin1Char('P'));
    for (const LiveKindItem& kind : kLiveKindItems)
        if (LiveSectionHasKind(section, QChar(kind.Letter)) && !(kind.NotWithPit && pit))
            f(kind);
}

} // namespace

LiveSectionsSender LiveSectionsSenderOf(const QString& itemName)
{
    // The result steers the width pass: a reset gives every remaining column a base width, and the
    // basic-fields item brings the time columns back. Application is not among the results.
    if (itemName.isEmpty())
        return LiveSectionsSender::None;
    if (itemName.compare(QLatin1String("mnuResetLiveSectionColumns"), Qt::CaseInsensitive) == 0)
        return LiveSectionsSender::ResetColumns;
    if (itemName.compare(QLatin1String(OptionSet::Info(ProgramOption::BasicFieldsOnly).itemName),
                         Qt::CaseInsensitive) == 0)
        return LiveSectionsSender::BasicFieldsOnly;
    return LiveSectionsSender::Other;
}

QString LiveSectionsTimeSample(int digits)
{
    // The sample serves to measure a column's width. A digit count outside 0 to 3, negative ones
    // included, takes the widest form.
    switch (digits) {
    case 0:
        return QStringLiteral("0:00");
    case 1:
        return QStringLiteral("0:00.0");
    case 2:
        return QStringLiteral("0:00.00");
    case 3:
        return QStringLiteral("0:00.000");
    default:
        return QStringLiteral("0:00.0000");
    }
}

bool IsLiveSpeedTitle(const QString& title)
{
    return title.endsWith(QLatin1Char('*')) || title == LiveTitle::LapSpeed || title == LiveTitle::FastSpeed;
}

int LiveSectionOfTitle(const RaceModel& model, const QString& title)
{
    QString name = title;
    LiveRemoveFirstStar(name);
    if (name.isEmpty())
        return -1;
    // The whole name is tried before a leading "D" is read as the delta mark, so a section whose
    // own name starts with "D" is found as itself. "DS1" is looked up as "DS1" first and then as
    // "S1".
    const int section = FindSection(model, name);
    if (section >= 0)
        return section;
    // A lone "D" is not cut, as that would search for an empty name.
    if (name.startsWith(QLatin1Char('D')) && name.size() > 1)
        return FindSection(model, name.mid(1));
    return -1;
}

// --- Look-ups --------------------------------------------------------------------------------

QString LiveSectionsLayout::Title(int column) const
{
    // An index out of range, such as the -1 of a failed FindColumn, gives an empty title.
    return column >= 0 && column < columns_.size() ? columns_[column].Title : QString();
}

int LiveSectionsLayout::Width(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].Width : 0;
}

int LiveSectionsLayout::FindColumn(const QString& title) const
{
    // With duplicate titles the leftmost column is returned.
    for (qsizetype c = 0; c < columns_.size(); ++c)
        if (columns_[c].Title == title)
            return int(c);
    return -1;
}

int LiveSectionsLayout::FindShownColumn(const QString& title) const
{
    const int column = FindColumn(title);
    return IsShown(column) ? column : -1;
}

// --- Plain changes ---------------------------------------------------------------------------

void LiveSectionsLayout::SetColumns(const ColumnLayout& columns)
{
    columns_ = columns;
    // The frozen count may not exceed the columns: 5 frozen with 3 new columns becomes 3.
    frozen_ = std::min(frozen_, int(columns_.size()));
    Changed();
}

void LiveSectionsLayout::SetColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == columns_.size())
        return;
    // Columns are dropped and added at the right end, so the ones that remain keep their index.
    // Added columns have no title yet; they must get one before the next width pass, which deletes
    // untitled columns.
    while (columns_.size() > count)
        columns_.removeLast();
    while (columns_.size() < count)
        columns_.append(ColumnSetting{QString(), kLiveSectionsDefaultWidth});
    frozen_ = std::min(frozen_, count);
    Changed();
}

void LiveSectionsLayout::SetWidth(int column, int width)
{
    // An unchanged width returns early, so Changed() is not called for nothing.
    if (column < 0 || column >= columns_.size() || columns_[column].Width == width)
        return;
    columns_[column].Width = width;
    Changed();
}

void LiveSectionsLayout::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= columns_.size() || to >= columns_.size() || from == to)
        return;
    // The columns in between shift by one place; frozen_ is a plain number and does not follow the
    // moved column.
    columns_.move(from, to);
    Changed();
}

void LiveSectionsLayout::DeleteColumn(int column)
{
    // The index is not checked, so callers must pass a valid one. They also call Changed()
    // themselves, once after their loop instead of once per deleted column.
    columns_.removeAt(column);
    if (frozen_ > columns_.size())
        frozen_ = int(columns_.size());
}

// --- Titles ----------------------------------------------------------------------------------

void LiveSectionsLayout::UpdateTitles(LiveSectionsSender sender, const LiveSectionsContext& context)
{
    const RaceModel& model = context.Model;
    // These two senders rebuild the whole title list; with others only the time or speed form of
    // the existing titles is brought in line below.
    if (sender == LiveSectionsSender::Application || sender == LiveSectionsSender::ResetColumns) {
        using namespace LiveTitle;
        QStringList titles = {P, Nr, Name, Time, Proj, PPlus, DeltaFLT, Gap, FL, FastTime, Lap, DeltaP1};
        if (context.Options.isChecked(ProgramOption::QualifyingOval) ||
            (model.TrackModel.Oval && model.CurrentSession.RunType == QLatin1String("Q")))
            titles.append(QTotal);
        for (const TSectionData& section : model.TrackModel.Sections) {
            titles.append(section.Name);
            titles.append(QLatin1Char('D') + section.Name);
        }
        titles.append(Rolling);
        // Titles go into the columns as they stand; the count ends at "Rolling". A title the
        // layout already shows keeps that column's width: the section columns stand after
        // "Rolling" once the widths were set, and "Rolling" would otherwise take the width of the
        // column now in its place (a hidden delta column's 0).
        QHash<QString, int> widthOf;
        // For a title that occurs twice the width of its first column is kept.
        for (const ColumnSetting& column : std::as_const(columns_))
            if (!column.Title.isEmpty() && !widthOf.contains(column.Title))
                widthOf.insert(column.Title, column.Width);
        // The count must match before the loop writes by index. Old widths were collected above
        // because shrinking would lose those at the end.
        SetColumnCount(int(titles.size()));
        for (qsizetype c = 0; c < titles.size(); ++c) {
            columns_[c].Title = titles[c];
            // A title that was not in the layout takes the width already at this place, which is
            // the default width for a column just added.
            columns_[c].Width = widthOf.value(titles[c], columns_[c].Width);
        }
    }

    const bool asSpeed = context.Options.isChecked(ProgramOption::AllAsSpeed);
    for (ColumnSetting& column : columns_) {
        QString title = column.Title;
        // An untitled column is no column: it goes at the next width pass.
        if (title.isEmpty() || LiveFixedFormTitle(title) || LiveSpeedTrapTitle(model, title))
            continue;
        if (asSpeed) {
            // Pace, stop time and deltas have no speed form here. Any title beginning with "D" is
            // taken as a delta.
            if (title == QLatin1String("Pace") || title == QLatin1String("STOPTIME") ||
                title.startsWith(QLatin1Char('D')))
                continue;
            // Converting first keeps a speed name from getting a star of its own, and the test for
            // an existing star makes a repeated call harmless to the title: "S1" becomes "S1*" and
            // then stays "S1*".
            title = LiveSpeedNamesToStarred(title);
            if (!title.contains(QLatin1Char('*')))
                title += QLatin1Char('*');
            title = LiveStarredToSpeedNames(title);
        } else {
            // The way back: the two speed names return to their time names, and "S1*" becomes
            // "S1".
            if (title == LiveTitle::LapSpeed)
                title = LiveTitle::Time;
            else if (title == LiveTitle::FastSpeed)
                title = LiveTitle::FastTime;
            LiveRemoveFirstStar(title);
        }
        column.Title = title;
    }
    Changed();
}

bool LiveSectionsLayout::ShowColumnAsSpeed(int column, const LiveSectionsContext& context)
{
    if (column < 0 || column >= columns_.size())
        return false;
    // False means that nothing changed, because the column does not exist or has no second form.
    QString title = columns_[column].Title;
    if (title.isEmpty() || LiveFixedFormTitle(title) || title.startsWith(QLatin1Char('D')) ||
        LiveSpeedTrapTitle(context.Model, title))
        return false;
    // "Time" gains a star and ends as the lap speed name; on the next call that name becomes
    // "Time*", loses the star and is "Time" again.
    title = LiveSpeedNamesToStarred(title);
    if (title.contains(QLatin1Char('*')))
        LiveRemoveFirstStar(title);
    else
        title += QLatin1Char('*');
    columns_[column].Title = LiveStarredToSpeedNames(title);
    Changed();
    return true;
}

// --- Widths ----------------------------------------------------------------------------------

void LiveSectionsLayout::SetColumnWidths(LiveSectionsSender sender, const LiveSectionsContext& context)
{
    // Without a measuring function each text counts as 0 wide and only the padding remains.
    const auto width = [&](const QString& text) { return context.TextWidth ? context.TextWidth(text) : 0; };
    const RaceModel& model = context.Model;
    const int timeWidth = width(LiveSectionsTimeSample(model.LiveSectionDigits)) + 5;
    const bool basic = context.Options.isChecked(ProgramOption::BasicFieldsOnly);

    using namespace LiveTitle;
    int c = 0;
    // The loop stops at one remaining column, so the pass never empties the grid, even if that
    // column has no title.
    while (c < columns_.size() && columns_.size() > 1) {
        ColumnSetting& column = columns_[c];
        const QString& title = column.Title;
        if (title.isEmpty()) {
            // The next column moves into this place, so c stays. The references column and title
            // point into the list and must not be used after the deletion.
            DeleteColumn(c);
            continue;
        }
        // A base width that the rules below may replace: a title 40 wide gives 45, raised to 55
        // when the time sample is 50 wide.
        if (sender == LiveSectionsSender::ResetColumns)
            column.Width = std::max(width(title) + 5, timeWidth);
        if (title == QLatin1String("STOPTIME") || title == QLatin1String("LAP"))
            column.Width = 0;
        else if (title == QLatin1String("Pace"))
            column.Width = width(QStringLiteral("000.000")) + 10;
        else if (title == FL || title == Lap)
            column.Width = basic ? 0 : width(QStringLiteral("000")) + 10;
        else if (LiveTitleIn(title, {&LapSpeed, &Time, &FastTime, &FastSpeed, &QTotal})) {
            // Basic mode hides the time columns on every pass. With it off, they get a width here
            // only when its own menu item was the sender; otherwise a width set before is kept.
            if (basic)
                column.Width = 0;
            else if (sender == LiveSectionsSender::BasicFieldsOnly)
                column.Width = timeWidth;
        }
        ++c;
    }

    // A title that is not in the layout is skipped. The columns set this way get their width on
    // every pass, whatever the sender, so an earlier SetWidth on them does not last.
    const auto set = [&](const QString& title, int w) {
        const int column = FindColumn(title);
        if (column >= 0)
            columns_[column].Width = w;
    };
    set(P, width(QStringLiteral("00")) + 10);
    set(PPlus, model.CurrentSession.RunType == QLatin1String("R") ? width(QStringLiteral("00")) + 10 : 0);
    set(Nr, width(QStringLiteral("00X")) + 5);
    set(Name, width(QString(20, QLatin1Char('X'))) + 5);
    Changed();

    // This comes last because it deletes and appends columns: indexes found above no longer hold,
    // and widths the loop gave to section columns are replaced.
    ResetSectionColumns(context);
}

void LiveSectionsLayout::ResetSectionColumns(const LiveSectionsContext& context)
{
    const RaceModel& model = context.Model;
    const OptionSet& options = context.Options;
    const int timeWidth =
        (context.TextWidth ? context.TextWidth(LiveSectionsTimeSample(model.LiveSectionDigits)) : 0) + 5;
    // With a sample 50 wide, timeWidth is 55 and a shown section column 60.
    const int shownWidth = timeWidth + 5;

    int c = 0;
    while (c < columns_.size()) {
        const QString& title = columns_[c].Title;
        // The Lap column stays even if a track section matches its title. After a deletion c is
        // not advanced, since the next column has moved into its place.
        if (title != LiveTitle::Lap && LiveSectionOfTitle(model, title) >= 0)
            DeleteColumn(c);
        else
            ++c;
    }

    const bool asSpeed = options.isChecked(ProgramOption::AllAsSpeed);
    const bool onlyDeltas = options.isChecked(ProgramOption::OnlyDeltas);
    const bool hideDeltas = options.isChecked(ProgramOption::HideDeltas);
    for (const TSectionData& section : model.TrackModel.Sections) {
        bool selected = false;
        bool switchedOff = false;
        LiveForEachCountedKind(section, [&](const LiveKindItem& kind) {
            if (options.isChecked(kind.Item))
                selected = true;
            else
                switchedOff = true;
        });
        const bool speedTrap = LiveSectionHasKind(section, QLatin1Char('T'));
        const bool nameShown =
            !onlyDeltas && section.Name != QLatin1String("STOP") && section.Name != QLatin1String("LAP") && selected;
        // Both columns are appended even when hidden, with a width of 0, so each section keeps its
        // pair and its title can still be found. A speed trap gets no star, in line with
        // UpdateTitles, which leaves its title alone.
        columns_.append(ColumnSetting{section.Name + (asSpeed && !speedTrap ? QStringLiteral("*") : QString()),
                                      nameShown ? shownWidth : 0});
        columns_.append(ColumnSetting{QLatin1Char('D') + section.Name, hideDeltas || switchedOff ? 0 : shownWidth});
    }
    Changed();
}

void LiveSectionsLayout::ResetColumns(const LiveSectionsContext& context)
{
    // Cutting to the fixed columns first discards the widths of those beyond. Titles must come
    // before widths, because the width pass picks its rules by title and deletes untitled columns.
    SetColumnCount(kLiveSectionsFixedColumns);
    UpdateTitles(LiveSectionsSender::ResetColumns, context);
    SetColumnWidths(LiveSectionsSender::ResetColumns, context);
}

// --- Hide and freeze -------------------------------------------------------------------------

bool LiveSectionsLayout::HideColumn(int column)
{
    if (column < 0 || column >= columns_.size())
        return false;
    // The title stays, so FindColumn still finds the column, and a later width pass can give it a
    // width again.
    columns_[column].Width = 0;
    Changed();
    return true;
}

QString LiveSectionsLayout::FreezeColumns(int column)
{
    if (column < 0 || column >= columns_.size())
        return QString();
    // The index is stored as it stands: column 3 returns "Freeze Columns [3]". An index out of
    // range returns an empty text and leaves the frozen count alone.
    frozen_ = column;
    Changed();
    return QStringLiteral("Freeze Columns [") + QString::number(column) + QLatin1Char(']');
}
