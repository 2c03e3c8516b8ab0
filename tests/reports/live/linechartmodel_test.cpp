/*
 * Drives LineChartModel through an in-memory race model and a LineCrossingLog table, then checks
 * which lap group and column each crossing lands in. LineChartFixture inserts rows and triggers
 * reads, and Layout turns the groups into a short string that the tests compare. A row must be in
 * the table, and in a race a leader must stand in the running order, before a read can place it.
 * The last tests replace hand-made rows with a generated race feed and compare charts read in
 * steps with charts read in one go.
 */
#include "reports/live/core/linechartmodel.h"

#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sessiondatabase.h"
#include "support/inputloopkit.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// One log row in the shape most tests need: lap 1, green track, crossing "T". An unset leaderLap
// is stored as NULL, which differs from 0.
struct ChartRow
{
    const char* number;
    const char* line;
    int32_t elapsed;
    int32_t lap = 1;
    const char* track = "G";
    const char* crossing = "T";
    std::optional<int32_t> leaderLap = std::nullopt;
    std::optional<int32_t> tod = std::nullopt; // elapsed + 36000000 unless given
};

// A session with the timing lines SF, T1 and T2 and a LineCrossingLog filled row by row.
class LineChartFixture
{
public:
    explicit LineChartFixture(const char* runType = "P")
    {
        // Google Test's fatal assertions return from the function and cannot be used in a
        // constructor, so a failed open is thrown and fails the test that builds the fixture.
        if (!base.OpenModelDatabase(QStringLiteral("linechart.abs")))
            throw std::runtime_error("no session database");
        RaceModel& model = base.model;
        for (const auto& [name, distance] : {std::pair{"SF", 0.0}, {"T1", 1000.0}, {"T2", 2000.0}}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            line.TrackLine = line.Name;
            line.Distance = distance;
            // Name equals TrackLine and the distance is not negative, so these three columns stay
            // visible; the test for hidden columns changes exactly these properties.
            model.TrackModel.TimeLines.append(line);
        }
        model.CurrentSession.RunType = QString::fromLatin1(runType);
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        chart.clock = [] { return 45000.0; }; // one moment: every group still gets a later stamp
        chart.SetShown(true);
    }

    // Adds the row, and its car to the competitors as the decoder would.
    void Insert(const ChartRow& row)
    {
        Car(row.number);
        SqlStatement insert = base.db.Session.prepare(
            "INSERT INTO LineCrossingLog (Number, TimeLine, ElapsedTime, Lap, TrackStatus, CrossingStatus, "
            "LeaderLap, TOD, TimeStamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0)");
        insert.bindText(1, QString::fromLatin1(row.number));
        insert.bindText(2, QString::fromLatin1(row.line));
        insert.bindInt64(3, row.elapsed);
        insert.bindInt64(4, row.lap);
        insert.bindText(5, QString::fromLatin1(row.track));
        insert.bindText(6, QString::fromLatin1(row.crossing));
        // A NULL leader lap is valid input and the row is still placed, unlike a NULL lap, which
        // makes the chart skip the row.
        if (row.leaderLap)
            insert.bindInt64(7, *row.leaderLap);
        else
            insert.bindNull(7);
        // The default adds ten hours in milliseconds, so elapsed 1000 becomes 36001000, or
        // 10:00:01. Sorting by time of day then matches sorting by elapsed time unless a test sets
        // tod itself.
        insert.bindInt64(8, row.tod.value_or(row.elapsed + 36000000));
        insert.execute();
    }
    // All rows go into the table before the single read, so they reach the chart as one batch.
    // Tests that need a row to arrive after an earlier read call this once per row.
    void Read(std::initializer_list<ChartRow> rows)
    {
        for (const ChartRow& row : rows)
            Insert(row);
        chart.ReadLineCrossings();
    }
    // The car is added if the list lacks it. Use the reference at once, since a later call for
    // another car can grow the list.
    TCompetitorInfo& Car(const char* number)
    {
        return base.model.CompetitorList[FindCompetitor(base.model, QString::fromLatin1(number), true)];
    }
    // The leader of the running order in a race.
    void Lead(const char* number)
    {
        const int index = FindCompetitor(base.model, QString::fromLatin1(number), true);
        // Slot 0 is a blank entry, so the leader stands at index 1. The index is looked up first
        // because that call may add the car.
        base.model.MainOrder = {TScoreboard{}, TScoreboard{index, 0}};
    }

    // The groups as "line:numbers line:numbers | ..." (only lines with crossings).
    QString Layout() const
    {
        QStringList groups;
        for (const LineChartGroup& group : chart.Laps()) {
            QStringList lines;
            for (qsizetype t = 0; t < group.Lines.size(); ++t) {
                QStringList numbers;
                for (const TCrossingInfo& c : group.Lines[t].Crossings)
                    numbers.append(c.Number.text());
                // A line without crossings is left out, but an empty group still adds an empty
                // string below. That keeps the separators, so " | 0:7" means group 0 is empty and
                // car 7 is at SF in group 1.
                if (!numbers.isEmpty())
                    lines.append(QString::number(t) + QLatin1Char(':') + numbers.join(QLatin1Char(',')));
            }
            groups.append(lines.join(QLatin1Char(' ')));
        }
        return groups.join(QStringLiteral(" | "));
    }

    // Declared before the chart, which keeps a reference to the model and a pointer to the
    // database: members are built in this order and destroyed in reverse.
    TestDatabaseModel base;
    LineChartModel chart{base.model, &base.db};
};

} // namespace

TEST(LineChartModel, FirstCrossingOpensGroupZeroAtRowTwo)
{
    LineChartFixture f;
    f.Read({{"7", "SF", 1000}});
    ASSERT_EQ(f.chart.Laps().size(), 1);
    // CellText takes the column first, then the row. Row 1 holds the timing line names, so the
    // first crossing is in row 2, which column 0 numbers as 1.
    EXPECT_EQ(f.chart.CellText(1, 2), QStringLiteral("7"));
    EXPECT_EQ(f.chart.CellText(1, 1), QStringLiteral("SF"));
    EXPECT_EQ(f.chart.CellText(0, 2), QStringLiteral("1"));
    // One row-number column plus three timing lines for the single group.
    EXPECT_EQ(f.chart.ColumnCount(), 4);
    EXPECT_EQ(f.chart.RowCount(), 5);
    EXPECT_EQ(f.Car("7").LineChartColumn, 0);
    // The index of the last log row read, so the next read can go on after it.
    EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, 1);
    EXPECT_EQ(f.chart.Laps()[0].Lines[0].FirstNumber, QStringLiteral("7"));
    EXPECT_EQ(f.chart.Laps()[0].Lines[0].FirstElapsed, 1000);
}

TEST(LineChartModel, PlacesPracticeCrossings)
{
    struct Case
    {
        const char* name;
        std::vector<ChartRow> rows;
        const char* layout;
    };
    // In the second case car 7 is already at column 1 (T1), and SF in group 0 is column 0, behind
    // it, so the crossing opens group 1. In the last two cases car 7 has time of day 500 and
    // elapsed 1000, car 8 has 36000900 and 900: on lap 1 the time of day puts 7 first, on lap 2
    // the elapsed time puts 8 first.
    const Case cases[] = {
        {"same car twice: next group", {{"7", "SF", 1000}, {"8", "SF", 1100}, {"7", "SF", 2000}}, "0:7,8 | 0:7"},
        {"car already past the column: next group", {{"7", "T1", 1000}, {"7", "SF", 1100}}, "1:7 | 0:7"},
        {"P1 lands in the column of T1", {{"7", "SF", 1000}, {"7", "P1", 1100, 1, "G", "P"}}, "0:7 1:7"},
        {"a line the track does not know is skipped", {{"7", "P9", 1000}, {"8", "SF", 1100}}, "0:8"},
        {"the same row twice gives one entry", {{"7", "SF", 1000}, {"7", "SF", 1000}}, "0:7"},
        {"laps 0 and 1 by time of day", {{"7", "SF", 1000, 1, "G", "T", {}, 500}, {"8", "SF", 900}}, "0:7,8"},
        {"later laps by elapsed time", {{"7", "SF", 1000, 2, "G", "T", {}, 500}, {"8", "SF", 900, 2}}, "0:8,7"},
    };
    for (const Case& c : cases) {
        LineChartFixture f;
        // One read per row, so a later row can sort before an earlier one.
        for (const ChartRow& row : c.rows)
            f.Read({row});
        EXPECT_EQ(f.Layout(), QString::fromLatin1(c.layout)) << c.name;
        // Skipped and repeated rows count as read too, so the index equals the number of rows
        // inserted, even where the layout shows fewer entries.
        EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, int(c.rows.size())) << c.name;
    }
}

TEST(LineChartModel, PitCrossingKeepsItsLineNameAndMarker)
{
    LineChartFixture f;
    f.Read({{"7", "P1", 1100, 1, "Y", "P"}});
    const TCrossingInfo& entry = f.chart.Laps()[0].Lines[1].Crossings[0];
    EXPECT_EQ(entry.TimeLine.text(), QStringLiteral("P1"));
    // The marker for the track status comes before the one for the pit crossing. Column 2 is T1,
    // whose place P1 takes.
    EXPECT_EQ(f.chart.CellText(2, 2), QStringLiteral("7YP"));
    // The group's line takes the name of the crossing that opened it, so it reads P1 although the
    // track calls this column T1.
    EXPECT_EQ(f.chart.Laps()[0].Lines[1].TimeLine, QStringLiteral("P1"));
}

TEST(LineChartModel, RowWithANullIsSkippedAndStillReadPast)
{
    LineChartFixture f;
    f.Insert({"7", "SF", 1000});
    // Only car 7's row exists at this point, so the row for car 8 inserted next keeps its lap.
    f.base.db.Session.exec("UPDATE LineCrossingLog SET Lap=NULL");
    f.Read({{"8", "SF", 1100}});
    EXPECT_EQ(f.Layout(), QStringLiteral("0:8"));
    EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, 2);
}

TEST(LineChartModel, CellTextsCarTheirMarkers)
{
    struct Case
    {
        const char* track;
        const char* crossing;
        const char* text;
    };
    // Green with a "T" crossing adds nothing, "K" and "C" share one marker, and the two-letter
    // status "YF" shows a single Y.
    const Case cases[] = {{"G", "T", "7"},  {"U", "T", "7U"}, {"Y", "T", "7Y"}, {"R", "T", "7R"},
                          {"K", "T", "7K"}, {"C", "T", "7K"}, {"G", "P", "7P"}, {"YF", "T", "7Y"}};
    for (const Case& c : cases) {
        LineChartFixture f;
        f.Read({{"7", "SF", 1000, 1, c.track, c.crossing}});
        EXPECT_EQ(f.chart.CellText(1, 2), QString::fromLatin1(c.text)) << c.track << c.crossing;
    }
}

TEST(LineChartModel, RaceReadsNothingBeforeTheOrderHasALeader)
{
    LineChartFixture f("R");
    f.Read({{"7", "SF", 1000, 1, "G", "T", 1}});
    EXPECT_TRUE(f.chart.Laps().isEmpty());
    // The index must stay at 0 while there is no leader. If it moved on, the row would be lost to
    // the read that follows once the order is known.
    EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, 0);
    f.Lead("7");
    f.chart.ReadLineCrossings();
    EXPECT_EQ(f.chart.Laps().size(), 2);
    // In a race the leader lap picks the group: leader lap 1 is group 1, so group 0 exists but
    // stays empty.
    EXPECT_EQ(f.Layout(), QStringLiteral(" | 0:7"));
}

TEST(LineChartModel, RaceAppendsGroupsUpToTheLeaderLapWithRisingStamps)
{
    LineChartFixture f("R");
    f.Lead("7");
    f.Read({{"7", "SF", 1000, 3, "G", "T", 3}});
    // Leader lap 3 needs groups 0 to 3, all appended during one read.
    ASSERT_EQ(f.chart.Laps().size(), 4);
    EXPECT_EQ(f.Layout(), QStringLiteral(" |  |  | 0:7"));
    // The fixture's clock returns the same moment on each call, so the rising stamps have to come
    // from the model and not from passing time.
    for (qsizetype g = 1; g < f.chart.Laps().size(); ++g)
        EXPECT_GT(f.chart.Laps()[g].CreatedAt, f.chart.Laps()[g - 1].CreatedAt);
    EXPECT_EQ(f.Car("7").LineChartColumn, 9);
    // A leader lap far beyond every lap seen is skipped (and logged), not allocated.
    f.Read({{"8", "SF", 1100, 4, "G", "T", 2000000000}});
    EXPECT_EQ(f.chart.Laps().size(), 4);
    // The skipped row still counts as read, so it is not tried again on the next read.
    EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, 2);
}

TEST(LineChartModel, LappedCarSortingToTheTopMovesToThePreviousGroup)
{
    LineChartFixture f("R");
    f.Lead("1");
    f.Read({{"1", "SF", 100, 1, "G", "T", 1}, {"1", "SF", 1000, 2, "G", "T", 2}});
    EXPECT_EQ(f.Layout(), QStringLiteral(" | 0:1 | 0:1"));
    // Car 9 on lap 1 crossed before the leader began lap 2, read later without a leader lap.
    f.Read({{"9", "SF", 900, 1}});
    // At 900 car 9 would sort above the leader's 1000 in group 2, so it goes into group 1 behind
    // car 1. Its column becomes 1 * 3 + 0 = 3.
    EXPECT_EQ(f.Layout(), QStringLiteral(" | 0:1,9 | 0:1"));
    EXPECT_EQ(f.Car("9").LineChartColumn, 3);
    // In a race a car on a lower lap than the column's first car is marked.
    f.Read({{"1", "T1", 1100, 2, "G", "T", 2}, {"9", "T1", 1200, 1, "G", "T", 2}});
    // Column 8 is T1 in group 2: 2 * 3 + 1 + 1. Car 1 is on lap 2 there and car 9 on lap 1, hence
    // the minus sign after the 9.
    EXPECT_EQ(f.chart.CellText(8, 2), QStringLiteral("1"));
    EXPECT_EQ(f.chart.CellText(8, 3), QStringLiteral("9-"));
}

TEST(LineChartModel, RedToGreenMovesEveryCarToTheLastGroup)
{
    // The run without a red flag is the control: car 9 has not crossed yet, so it still fits into
    // group 0.
    for (const bool red : {false, true}) {
        LineChartFixture f;
        f.Read({{"7", "SF", 1000}, {"8", "SF", 1100}, {"7", "T1", 1200}});
        f.Car("9");
        if (red) {
            f.base.model.CurrentSession.TrackStatus = QStringLiteral("R");
            // No new row is waiting; this read is there so that the chart meets the red status.
            // The next read finds green again, and car 9 then opens group 1 instead of joining
            // group 0.
            f.chart.ReadLineCrossings();
            f.base.model.CurrentSession.TrackStatus = QStringLiteral("G");
        }
        f.Read({{"9", "SF", 1300}});
        EXPECT_EQ(f.Layout(), red ? QStringLiteral("0:7,8 1:7 | 0:9") : QStringLiteral("0:7,8,9 1:7"));
    }
}

TEST(LineChartModel, HidesPitLinesAndLinesWithoutADistance)
{
    LineChartFixture f;
    QList<TTimeLine>& lines = f.base.model.TrackModel.TimeLines;
    lines[1].Distance = -1;
    TTimeLine pit;
    pit.Name = QStringLiteral("PSF");
    pit.TrackLine = QStringLiteral("SF");
    lines.append(pit);
    TTimeLine blank;
    blank.Name = QStringLiteral(" ");
    blank.TrackLine = blank.Name;
    lines.append(blank);
    // In column order: SF, T1 with distance -1, T2, the pit line PSF that belongs to SF, and the
    // line with a blank name. Five lines per group make column 7 the T1 of the second group, and
    // the rule answers for it although no crossing has been read.
    const bool hidden[] = {false, true, false, true, true};
    for (int column = 1; column <= 5; ++column)
        EXPECT_EQ(f.chart.ColumnHidden(column), hidden[column - 1]) << column;
    // The next group's columns repeat the rule.
    EXPECT_TRUE(f.chart.ColumnHidden(7));
}

TEST(LineChartModel, LabelsEachGroupFromItsFirstCrossing)
{
    LineChartFixture f;
    // The laps start at 3, so the expected labels prove that the number comes from the first
    // crossing and not from the group's position. 3723000 ms is 1 h 2 min 3 s; the second time
    // ends in half a second.
    f.Read({{"7", "SF", 1000, 3, "G", "T", {}, 3723000}, {"7", "SF", 2000, 4, "G", "T", {}, 3724500}});
    EXPECT_EQ(f.chart.CellText(1, 0), QStringLiteral("3 L (1:02:03.0000)"));
    EXPECT_EQ(f.chart.CellText(4, 0), QStringLiteral("4 L (1:02:04.5000)"));
    // Only the first column of a group carries the label, here columns 1 and 4.
    EXPECT_EQ(f.chart.CellText(2, 0), QString());
    // The index pads the lap to three characters, and its time drops the half second that the
    // label shows.
    EXPECT_EQ(f.chart.IndexLap(1), QStringLiteral("  4"));
    EXPECT_EQ(f.chart.IndexTime(1), QStringLiteral("01:02:04"));
    EXPECT_TRUE(f.chart.Caption().isEmpty());
}

TEST(LineChartModel, ClearReadsTheWholeTableAgainAndForgetsTheLeader)
{
    LineChartFixture f("R");
    f.Lead("7");
    f.Read({{"7", "SF", 1000, 1, "G", "T", 0}, {"7", "T1", 1100, 1, "G", "T", 0}});
    const QString before = f.Layout();
    f.base.model.MainOrder.clear();
    // Clearing also reads the table again at once. With no leader that read stops early, which
    // leaves the chart empty and the car back at column 0.
    f.chart.ClearLineChart();
    EXPECT_TRUE(f.chart.Laps().isEmpty()) << "no leader, nothing read";
    EXPECT_EQ(f.Car("7").LineChartColumn, 0);
    f.Lead("7");
    f.chart.ClearLineChart();
    // No separate read is needed after the second clear: the rows are still in the table and the
    // leader is known again.
    EXPECT_EQ(f.Layout(), before);
    EXPECT_EQ(f.base.model.CurrentSession.LastLineCrossingIndex, 2);
}

TEST(LineChartModel, ANewSessionWhoseTrackComesLaterStartsFromNothing)
{
    // A new session empties the track first; its rows then come again once it has lines.
    LineChartFixture f;
    const std::vector<ChartRow> rows = {
        {"7", "SF", 1000}, {"8", "SF", 1100}, {"9", "SF", 1200},
        {"7", "T1", 1500}, {"7", "SF", 2000}, {"8", "SF", 2100},
    };
    // Cars 7, 8 and 9 fill SF in group 0 and car 7 goes on to T1. Its next SF lies behind its
    // column and opens group 1, where car 8 follows on its second SF.
    for (const ChartRow& row : rows)
        f.Read({row});
    const QString layout = f.Layout();
    const int rowCount = f.chart.RowCount();
    ASSERT_EQ(layout, QStringLiteral("0:7,8,9 1:7 | 0:7,8"));

    // Takes the lines out and leaves the track with none. The log is still full when the chart is
    // cleared, but no row finds a column.
    QList<TTimeLine> lines = std::exchange(f.base.model.TrackModel.TimeLines, {});
    f.chart.ClearLineChart();
    EXPECT_TRUE(f.chart.Laps().isEmpty());
    EXPECT_EQ(f.Car("7").LineChartColumn, 0);
    // The same rows are inserted again below, so the old ones are removed first; otherwise the log
    // would hold each of them twice.
    f.base.db.Session.exec("DELETE FROM LineCrossingLog");
    f.base.model.TrackModel.TimeLines = lines;
    for (const ChartRow& row : rows)
        f.Read({row});
    EXPECT_EQ(f.Layout(), layout);
    EXPECT_EQ(f.chart.RowCount(), rowCount);
}

TEST(LineChartModel, TickReadsOnlyWhenCrossingsWereNotedAndRebuildsOnAJump)
{
    LineChartFixture f;
    f.Insert({"7", "SF", 1000});
    ModelChangeSet none;
    // The row is already in the table, but a tick does not look there until NoteCrossings has been
    // called.
    f.chart.TickChanges(none);
    EXPECT_TRUE(f.chart.Laps().isEmpty());
    f.chart.NoteCrossings();
    f.chart.TickChanges(none);
    EXPECT_EQ(f.Layout(), QStringLiteral("0:7"));
    // A jump reads everything again: a row changed under the chart shows.
    f.base.db.Session.exec("UPDATE LineCrossingLog SET TrackStatus='Y'");
    ModelChangeSet jump;
    // This tick comes without a new NoteCrossings call, so the jump alone must cause the reading.
    // The changed row lies before the index already read, and only a reading from the start can
    // pick it up.
    jump.markSession(SessionChangeViewReplaced);
    f.chart.TickChanges(jump);
    EXPECT_EQ(f.chart.CellText(1, 2), QStringLiteral("7Y"));
}

namespace {

// What a chart shows, stamps aside, with the cars' columns.
struct LineChartPicture
{
    // First one text per lap group, then one per grid cell, column by column. Entry i past the
    // groups is column * RowCount + row: with 30 groups and 61 rows, entry 157 is column 2, row 5.
    QStringList groups;
    std::vector<int32_t> columns;
    bool operator==(const LineChartPicture&) const = default;
};

LineChartPicture PictureOf(const LineChartModel& chart, const RaceModel& model)
{
    LineChartPicture picture;
    for (const LineChartGroup& group : chart.Laps()) {
        QStringList lines;
        for (const LineChartLine& line : group.Lines) {
            QStringList crossings;
            // The four texts fill %1 to %4 in one pass; each chained arg then fills the lowest
            // place marker left, so the order of the calls decides which number goes where.
            for (const TCrossingInfo& c : line.Crossings)
                crossings.append(
                    QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                        .arg(c.Number.text(), c.TimeLine.text(), c.TrackStatus.text(), c.CrossingStatus.text())
                        .arg(c.ElapsedTime)
                        .arg(c.TimeOfDay)
                        .arg(c.Lap));
            lines.append(line.TimeLine + QLatin1Char(' ') + line.FirstNumber + QLatin1Char(' ') +
                         QString::number(line.FirstElapsed) + QLatin1Char(' ') + crossings.join(QLatin1Char(',')));
        }
        picture.groups.append(lines.join(QLatin1Char(';')));
    }
    for (int column = 0; column < chart.ColumnCount(); ++column)
        for (int row = 0; row < chart.RowCount(); ++row)
            picture.groups.append(chart.CellText(column, row));
    for (const TCompetitorInfo& car : model.CompetitorList)
        picture.columns.push_back(car.LineChartColumn);
    return picture;
}

// A chart over a model that other charts share: the cars' columns and the index read so far are
// its own, put in place around each of its reads.
struct SharingChart
{
    SharingChart(RaceModel& model, SessionDatabase& db) : model(model), chart(model, &db) { chart.SetShown(true); }

    // Puts this chart's columns and index into the shared model, runs the step, then saves them
    // and restores what was there. The step must not add competitors, because the restore loop has
    // saved values only for the cars present at the start.
    template <class Step> void Run(const Step& step)
    {
        // Cars that joined since this chart's last run start at column 0; the columns kept for the
        // others are unchanged.
        columns.resize(size_t(model.CompetitorList.size()), 0);
        const int32_t index = model.CurrentSession.LastLineCrossingIndex;
        std::vector<int32_t> others;
        for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
            others.push_back(model.CompetitorList[i].LineChartColumn);
            model.CompetitorList[i].LineChartColumn = columns[size_t(i)];
        }
        model.CurrentSession.LastLineCrossingIndex = lastIndex;
        step(chart);
        lastIndex = model.CurrentSession.LastLineCrossingIndex;
        for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
            columns[size_t(i)] = model.CompetitorList[i].LineChartColumn;
            model.CompetitorList[i].LineChartColumn = others[size_t(i)];
        }
        model.CurrentSession.LastLineCrossingIndex = index;
    }

    RaceModel& model;
    LineChartModel chart;
    std::vector<int32_t> columns;
    // Starting at 0 makes the first read begin at the first row of the log.
    int32_t lastIndex = 0;
};

} // namespace

TEST(LineChartModel, ReadingTickByTickGivesWhatOneFullReadGives)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);

    InputLoopKit kit;
    RaceModel& model = kit.Model;
    SharingChart everyTick(model, kit.Feed.Database);
    SharingChart everySeventh(model, kit.Feed.Database);
    int drains = 0;
    kit.FeedInDrains(feed, 400, [&](const ModelChangeSet& changes) {
        everyTick.Run([&](LineChartModel& chart) {
            chart.NoteCrossings();
            chart.TickChanges(changes);
        });
        // This chart lets the rows of seven drains pile up and takes them in one read, so batches
        // of different sizes are compared.
        if (++drains % 7 == 0)
            everySeventh.Run([&](LineChartModel& chart) {
                chart.NoteCrossings();
                chart.TickChanges(changes);
            });
        return true;
    });
    // Takes in the drains after the last multiple of seven: with 60 drains the chart last read at
    // 56, and four are still open.
    everySeventh.Run([](LineChartModel& chart) {
        chart.NoteCrossings();
        chart.TickChanges(ModelChangeSet());
    });
    // Built only after the feed has ended, so its single clear reads the finished table and serves
    // as the reference.
    SharingChart full(model, kit.Feed.Database);
    full.Run([](LineChartModel& chart) { chart.ClearLineChart(); });

    // Without enough drains and laps the three charts could agree simply because there is little
    // to compare.
    ASSERT_GT(drains, 50);
    ASSERT_GT(full.chart.Laps().size(), 20);
    LineChartPicture expected;
    // The picture has to be taken inside Run, because the cars' columns in the model belong to
    // this chart only while its step runs.
    full.Run([&](LineChartModel& chart) { expected = PictureOf(chart, model); });
    LineChartPicture tick;
    everyTick.Run([&](LineChartModel& chart) { tick = PictureOf(chart, model); });
    LineChartPicture seventh;
    everySeventh.Run([&](LineChartModel& chart) { seventh = PictureOf(chart, model); });
    EXPECT_TRUE(tick == expected);
    EXPECT_TRUE(seventh == expected);
    // Prints the first differing text to help find the cause. A difference in length or in the
    // cars' columns alone is caught only by the two comparisons above.
    for (qsizetype i = 0; i < expected.groups.size() && i < tick.groups.size(); ++i)
        if (expected.groups[i] != tick.groups[i]) {
            ADD_FAILURE() << "first difference at " << i << ":\n"
                          << expected.groups[i].toStdString() << "\n"
                          << tick.groups[i].toStdString();
            break;
        }
}

// A race met in progress: a generated race whose head is cut off (only its layout, entries and
// heartbeats kept, as a replay jumped into mid-session has them). Until the leader's completed lap
// gives the race's lap, the rows carry the cars' own counts from the join (laps 1 and 2) and times
// of day taken before the session's start was known (elapsed times). The chart shows only groups on
// the race's laps: none below the race's lap at the join, no lap label of a car's own count, and no
// elapsed time as a time of day; read as the feed came and read again from the start.
TEST(LineChartModel, ARaceMetInProgressShowsOnlyTheRacesLaps)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 1;
    settings.seed = 3;
    settings.lines = 6;
    settings.sections = 5;
    const std::string whole = GenerateRaceFeedText(settings);
    std::string feed;
    size_t at = 0;
    for (int line = 0; at < whole.size(); ++line) {
        // Ends one past the newline. For a last line without one, find returns npos and the
        // minimum brings the end to the size of the text: in "ab\ncd" the ends are 3 and 5.
        const size_t end = std::min(whole.find('\n', at), whole.size() - 1) + 1;
        // A view into whole, which must outlive it; the second character of a line tells its kind,
        // and the size check below guards that access.
        const std::string_view text(whole.data() + at, end - at);
        // The head (about half the race) keeps only what a jump decodes: no laps, crossings or sections.
        if (line >= 4000 || (text.size() > 1 && std::string_view("VRTUEH").find(text[1]) != std::string_view::npos))
            feed.append(text);
        at = end;
    }

    InputLoopKit kit;
    RaceModel& model = kit.Model;
    LineChartModel chart(model, &kit.Feed.Database);
    chart.SetShown(true);
    kit.FeedInDrains(feed, 50, [&](const ModelChangeSet& changes) {
        chart.NoteCrossings();
        chart.TickChanges(changes);
        return true;
    });
    // The race's lap at the join: the lowest leader lap of the rows beyond the cars' own counts.
    int32_t joinLap = 0;
    int ownCountRows = 0;
    // A missing leader lap reads as 0 and so counts among the cars' own rows, together with laps 1
    // and 2. A joinLap of 0 means that no race lap has been found yet.
    for (const QVariantMap& row : kit.Feed.Rows(QStringLiteral("LineCrossingLog"))) {
        const int32_t leaderLap = row[QStringLiteral("LeaderLap")].toInt();
        if (leaderLap > 2)
            joinLap = joinLap == 0 ? leaderLap : std::min(joinLap, leaderLap);
        else
            ++ownCountRows;
    }
    // Well above 2, so the cars' own counts and the race's laps cannot be mixed up in the checks
    // below.
    ASSERT_GT(joinLap, 10);
    ASSERT_GT(ownCountRows, 0); // the fixture shows the rows of the join
    // The first pass checks the chart as the feed built it; the second clears it and checks what
    // one reading of the whole table gives.
    for (const bool fullRead : {false, true}) {
        SCOPED_TRACE(fullRead ? "read again from the start" : "read as the feed came");
        if (fullRead)
            chart.ClearLineChart();
        const LineChartLapList& laps = chart.Laps();
        ASSERT_GT(laps.size(), joinLap + 5);
        for (int g = 0; g < laps.size(); ++g) {
            // Group numbers follow the race's laps. With a join at lap 15, groups 0 to 13 must
            // hold no crossing, while group 14 may.
            for (const LineChartLine& line : laps[g].Lines)
                for (const TCrossingInfo& crossing : line.Crossings) {
                    EXPECT_GE(g, joinLap - 1) << "group " << g << " holds #" << crossing.Number.text().toStdString();
                }
            // Groups without a lap have an empty index text, which would convert to 0 and fail the
            // comparison, so they are passed over.
            if (!chart.IndexLap(g).isEmpty()) {
                EXPECT_GE(chart.IndexLap(g).trimmed().toInt(), joinLap - 1) << "group " << g;
            }
        }
    }
}
