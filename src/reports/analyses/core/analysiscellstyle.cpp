/*
 * Works out the colours, font and text place of each cell in the split and best-lap analysis
 * grids. Rebuild makes the costly lookups once per fill and keeps them by column, by row and,
 * where asked, by row and group. Style then layers the colour rules on a draft from those caches,
 * each rule painting over the ones before. The caches are indexed by grid position, so Rebuild has
 * to run again after each refill and before the grid is painted. The model is kept by pointer and
 * must outlive the painting.
 */
#include "reports/analyses/core/analysiscellstyle.h"

#include "grids/core/heatmapscale.h"
#include "grids/core/reportcellstyle.h"
#include "grids/core/resultsgrid.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/reporttable.h"
#include "shared/timetext.h"

#include <algorithm>
#include <optional>

using namespace gridstyle;

// Average times change only the source of the heat map's references, from the cars' best sections
// to the report table. The group size is taken as given here; Rebuild raises it to at least 1.
AnalysisPaintLayout AnalysisPaintLayout::SplitAnalysis(bool sortedBySections, bool averageTimes, int groupSize)
{
    AnalysisPaintLayout layout;
    layout.Kind = Window::SplitAnalysis;
    layout.ClassColourTitles = {QStringLiteral("Class"), QStringLiteral("Pos"), QStringLiteral("Nr"),
                                QStringLiteral("PIC"),   QStringLiteral("Car"), QStringLiteral("Driver")};
    layout.FirstGroupColumn = 8;
    layout.GroupSize = groupSize;
    layout.GroupNumbers = sortedBySections;
    layout.Heat = averageTimes ? HeatTimes::AverageTable : HeatTimes::BestSections;
    return layout;
}

// The groups of three start at column 7, which puts their rank cells at columns 9, 12, 15 and so
// on.
AnalysisPaintLayout AnalysisPaintLayout::BestLap(bool sectionLayout)
{
    AnalysisPaintLayout layout;
    layout.Kind = Window::BestLap;
    layout.ClassColourTitles = {QStringLiteral("P"), QStringLiteral("No"), QStringLiteral("Class"),
                                QStringLiteral("Driver")};
    layout.FirstGroupColumn = 7;
    layout.GroupSize = 3;
    layout.SectionLayout = sectionLayout;
    layout.Heat = HeatTimes::BestLap;
    return layout;
}

void AnalysisCellStyler::Rebuild(RaceModel& model, const GridStyleSettings& settings, const AnalysisPaintLayout& layout,
                                 const ResultsGrid& grid, ReportTable* table)
{
    env_ = GridStyleEnv();
    env_.Grid = GridKind::AnalysisReport;
    env_.Settings = settings;
    // The settings are a copy, so forcing the bands on here leaves the caller's own option
    // untouched.
    env_.Settings.ShadeRows = true;
    env_.Model = &model;
    layout_ = layout;
    // The group size is a divisor in Rebuild, RowOf and Style, so a size of 0 must not get past
    // this line.
    layout_.GroupSize = std::max(1, layout.GroupSize);

    const int columnCount = grid.ColumnCount();
    columns_.assign(size_t(columnCount), Column());
    for (int c = 0; c < columnCount; ++c) {
        Column& column = columns_[size_t(c)];
        column.style = DescribeColumn(model, env_.Settings, GridKind::AnalysisReport, grid.Title(c));
        column.section = FindSection(model, grid.Title(c));
        column.classColour = layout_.ClassColourTitles.contains(grid.Title(c));
    }

    // Each row's car once; with a number per group each group's car too.
    const int rowCount = grid.RowCount();
    // Entry 0 stands for the title row and keeps the default style, so grid row numbers index the
    // vector directly. Column 2 must hold the car number in both layouts.
    rows_.assign(size_t(rowCount), GridRowStyle());
    for (int r = 1; r < rowCount; ++r)
        rows_[size_t(r)] = DescribeRow(model, env_.Settings, grid.Cell(2, r));
    groups_ = 0;
    groupRows_.clear();
    const int first = layout_.FirstGroupColumn;
    const int size = layout_.GroupSize;
    if (layout_.GroupNumbers && columnCount > first) {
        // Rounds up so that a cut-off last group still counts: 22 columns from column 8 in groups
        // of 6 give (22 - 8 + 5) / 6 = 3 groups, the last with columns 20 and 21 only.
        groups_ = (columnCount - first + size - 1) / size;
        groupRows_.assign(size_t(rowCount) * size_t(groups_), GridRowStyle());
        for (int r = 1; r < rowCount; ++r)
            for (int g = 0; g < groups_; ++g)
                groupRows_[size_t(r) * size_t(groups_) + size_t(g)] =
                    DescribeRow(model, env_.Settings, grid.Cell(first + g * size, r));
    }

    // Entry 1 of the view order is taken as the overall leader. Without a valid one leader_ stays
    // -1, which switches the heat map off for the whole grid.
    leader_ = -1;
    const TArrayOfScoreboard& order = model.ViewOrder();
    if (order.size() > 1 && order.at(1).CompetitorIndex >= 0 &&
        order.at(1).CompetitorIndex < model.ViewCompetitors().size())
        leader_ = order.at(1).CompetitorIndex;

    // The table is read only when the heat map will need its averages. The old values are dropped
    // first, so a closed or absent table leaves no references from an earlier fill.
    averageRows_.clear();
    averageColumns_.clear();
    if (layout_.Heat == AnalysisPaintLayout::HeatTimes::AverageTable && env_.Settings.HeatMap && table &&
        table->isOpen()) {
        const QList<SqlColumn>& schema = table->schema().columns;
        int numberColumn = -1;
        for (int n = 0; n < int(schema.size()); ++n) {
            if (schema.at(n).name == u"No")
                numberColumn = n;
            averageColumns_.insert(schema.at(n).name, n);
        }
        try {
            // Records are keyed by the text of their "No" field; if a number occurs twice, the
            // record read last replaces the earlier one.
            for (auto& [rowId, values] : table->readRows())
                if (numberColumn >= 0 && numberColumn < values.size())
                    averageRows_.insert(values.at(numberColumn).toString(), values);
        } catch (const SqlError&) {
            averageRows_.clear(); // no references: the cells keep their colours
        }
    }
}

// Gives the style of the car a cell belongs to, which in the sorted-by-sections layout depends on
// the column as well as the row. The result refers into the caches and is good only until the next
// Rebuild.
const GridRowStyle& AnalysisCellStyler::RowOf(int column, int row) const
{
    static const GridRowStyle none;
    if (row <= 0 || row >= int(rows_.size()))
        return none;
    if (groups_ > 0 && column >= layout_.FirstGroupColumn) {
        // With groups of 6 from column 8, column 15 gives (15 - 8) / 6 = 1, the second group. The
        // columns before the first group use the row's own car.
        const int group = (column - layout_.FirstGroupColumn) / layout_.GroupSize;
        return group < groups_ ? groupRows_[size_t(row) * size_t(groups_) + size_t(group)] : none;
    }
    return rows_[size_t(row)];
}

// Compares the car's section time with a reference and paints the matching band. Each early return
// leaves the draft as the previous rules coloured it.
void AnalysisCellStyler::ApplyHeatMap(const Column& column, const GridRowStyle& row, const QString& text,
                                      Draft& draft) const
{
    const int section = column.section;
    const TCompetitorInfo* car = ViewCar(env_, row);
    if (section < 0 || leader_ < 0 || !car || QStringView(text).trimmed().isEmpty())
        return;
    RaceModel& model = const_cast<RaceModel&>(*env_.Model);
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const bool bestLap = layout_.Heat == AnalysisPaintLayout::HeatTimes::BestLap;
    // The time of the section in a car's record; 0 when the record lacks it.
    const auto timeOf = [section, bestLap](const TCompetitorInfo& competitor) -> int64_t {
        const TLapTimes& record = bestLap ? competitor.BestLap : competitor.BestSections;
        return section < record.Sections.size() ? record.Sections.at(section).SectionTime : 0;
    };
    const TLapTimes& leaderRecord = bestLap ? cars.at(leader_).BestLap : cars.at(leader_).BestSections;
    if (section >= leaderRecord.Sections.size())
        return;
    // Times are held in 1/TimeDivisor of a millisecond; the lower bound of 1 prevents a division
    // by zero.
    const int64_t divisor = std::max<int64_t>(1, model.ViewSession.TimeDivisor);
    const int64_t leaderTime = timeOf(cars.at(leader_));
    // A leader time of 0 or of an hour and more (3600000 ms) counts as no time. This test uses the
    // leader's record even when the reference itself will come from the table.
    if (leaderTime <= 0 || leaderTime >= divisor * 3600000)
        return;
    const auto seconds = [divisor](int64_t time) { return double(time) / double(divisor) / 1000.0; };
    // The class leader under Exclude Other Classes of the main window.
    int classLeader = -1;
    // An unknown class or leader index leaves classLeader at -1, and the overall leader is the
    // reference instead.
    if (env_.Settings.ExcludeOtherClasses) {
        const ArrayOfLeaders& classes = ViewClassTable(model);
        if (car->ClassIndex >= 0 && car->ClassIndex < classes.size()) {
            const int index = classes.at(car->ClassIndex).LeaderIndex;
            if (index >= 0 && index < cars.size())
                classLeader = index;
        }
    }
    const TLapTimes& ownRecord = bestLap ? car->BestLap : car->BestSections;
    const bool hasSection = section < ownRecord.Sections.size();
    double reference = 0;
    double own = 0;
    if (layout_.Heat != AnalysisPaintLayout::HeatTimes::AverageTable) {
        reference = seconds(leaderTime);
        if (classLeader >= 0 && timeOf(cars.at(classLeader)) > 0)
            reference = seconds(timeOf(cars.at(classLeader)));
        // A car without a time of its own counts as level with the reference.
        own = hasSection && timeOf(*car) >= 1 ? seconds(timeOf(*car)) : reference;
    } else {
        // The table column is found by the grid column's title. A missing column, record or value
        // yields 0, which the code below treats as "no reference".
        const int valueColumn = averageColumns_.value(column.style.Title, -1);
        const auto valueOf = [&](int index) -> double {
            if (index < 0 || valueColumn < 0)
                return 0;
            const auto found = averageRows_.constFind(cars.at(index).Number);
            if (found == averageRows_.constEnd() || valueColumn >= found->size() || found->at(valueColumn).isNull())
                return 0;
            return seconds(found->at(valueColumn).toLongLong());
        };
        // The class leader's average comes first; the overall leader's stands in when it is
        // missing.
        reference = valueOf(classLeader);
        if (reference <= 0)
            reference = valueOf(leader_);
        // The car's own value is parsed back from the cell's text, so it has the precision shown
        // and not that of the table. Text that is no time counts as level with the reference.
        const std::optional<double> shown = ReadTimeText(text.trimmed());
        own = hasSection && shown ? *shown : reference;
    }
    // A reference of 0 (none found) leaves the cell's colour.
    const int band = HeatMapBandOf(model.HeatMaps, reference, own);
    if (band >= 0)
        draft.Background = Plain(model.HeatMaps.at(band).Colour);
}

// The identity columns are placed alike in both windows. After them the column number modulo 3
// decides: in the best-lap section layout columns 7 and 8 are centred and 9 is placed right, and
// ElapsedTime and TOD go right wherever they stand.
CellPlacement AnalysisCellStyler::PlaceOf(const ResultsGrid& grid, int column) const
{
    if (column == 1 || column == 3)
        return CellPlacement::Centre;
    if (column == 4)
        return CellPlacement::Left;
    if (layout_.Kind == AnalysisPaintLayout::Window::SplitAnalysis)
        return column % 3 == 0 ? CellPlacement::Right : CellPlacement::Centre;
    if (!layout_.SectionLayout)
        return CellPlacement::Right;
    const QString& title = grid.Title(column);
    return column % 3 != 0 && title != u"ElapsedTime" && title != u"TOD" ? CellPlacement::Centre : CellPlacement::Right;
}

GridCellStyle AnalysisCellStyler::Style(const ResultsGrid& grid, int column, int row) const
{
    const QString& text = grid.Cell(column, row);
    // The grid may have grown since the last Rebuild; such cells have no cached column or row and
    // show their text only.
    if (column < 0 || column >= int(columns_.size()) || row >= int(rows_.size())) {
        GridCellStyle plain;
        plain.Text = text;
        return plain;
    }
    const Column& info = columns_[size_t(column)];
    if (row == 0) {
        GridCellStyle title = StyleGridCell(env_, info.style, GridRowStyle(), 0, text);
        title.RightBorder = true;
        return title;
    }
    const GridStyleSettings& settings = env_.Settings;
    const GridRowStyle& rowStyle = RowOf(column, row);
    Draft draft = BandedRowDraft(settings, rowStyle, row);
    const bool split = layout_.Kind == AnalysisPaintLayout::Window::SplitAnalysis;
    // A failing rule leaves the cell as far as it was coloured.
    try {
        if (const TCompetitorInfo* car = ViewCar(env_, rowStyle)) {
            // The order decides which colour wins: here the class colour later covers the car
            // colour in the identity columns, while the best-lap window applies the car colour
            // last.
            if (split)
                ApplyReportCarColour(draft, settings, car);
            if (info.classColour) {
                draft.Background = rowStyle.ClassColour;
                ApplyTeamCar(draft, settings, rowStyle);
            } else if (split) {
                ApplyTeamCar(draft, settings, rowStyle);
            }
            if (!split)
                ApplyReportCarColour(draft, settings, car);
        }
        const int first = layout_.FirstGroupColumn;
        const bool groups = split ? column != 1 && column != 3 && column != 4 : layout_.SectionLayout;
        if (groups && column >= first) {
            // The group's rank column (its third) reads "1".
            const int rank = first + 2 + (column - first) / layout_.GroupSize * layout_.GroupSize;
            // For groups of 3 from column 7, column 11 gives 7 + 2 + 4 / 3 * 3 = 12. The title
            // must start with "R", so that a "1" in some other kind of column does not colour the
            // group.
            if (rank < grid.ColumnCount() && grid.Cell(rank, 0).startsWith(QLatin1Char('R')) &&
                grid.Cell(rank, row) == u"1")
                draft.Background = Plain(settings.SessionBest);
        }
        // Runs last, so a heat-map band replaces the session-best colour of the same cell.
        if (groups && settings.HeatMap)
            ApplyHeatMap(info, rowStyle, text, draft);
    } catch (...) {
    }
    GridCellStyle style = FinishStyle(draft, text, PlaceOf(grid, column), true);
    style.RightBorder = true;
    return style;
}
