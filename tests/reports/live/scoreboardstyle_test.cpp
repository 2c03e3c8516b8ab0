/*
 * Checks how ScoreboardCellStyler decides the colours, text and markers of single scoreboard
 * cells. A ScoreBoard holds a small race, the settings, the paint state and a filled grid; a test
 * changes some of these and then calls style(), which writes the cell, rebuilds a styler and
 * returns the result for that cell. The colour decisions sit in one large table of cases, each
 * starting from a new ScoreBoard, so a setup lists only what differs from the standard race. Title
 * cells and cells that stay unpainted have tests of their own.
 */
#include "reports/live/core/scoreboardstyle.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr uint32_t kBoardWhite = RgbColour(255, 255, 255);
constexpr uint32_t kBoardBlack = RgbColour(0, 0, 0);
constexpr uint32_t kBoardRed = RgbColour(255, 0, 0);
constexpr uint32_t kBoardYellow = RgbColour(255, 255, 0);
constexpr uint32_t kBoardLime = RgbColour(0, 255, 0);
constexpr uint32_t kBoardSilver = RgbColour(192, 192, 192);
constexpr uint32_t kBoardClassBlue = RgbColour(40, 60, 200);
constexpr uint32_t kBoardTeamOrange = RgbColour(255, 165, 0);
constexpr uint32_t kBoardHighlightPink = RgbColour(250, 200, 220);
constexpr uint32_t kBoardShadedGrey = RgbColour(210, 210, 210);
// The same value as kBoardSilver, but used as the background of title cells, where silver serves
// as a marker and text colour.
constexpr uint32_t kBoardTitleGrey = RgbColour(192, 192, 192);
constexpr uint32_t kBoardAlternatePurple = RgbColour(128, 0, 128);

// The position in this list is the grid column, so Nr is column 1; the fixture's NumberColumn and
// its number cells depend on that.
const QStringList kBoardTitles{QStringLiteral("P"),     QStringLiteral("Nr"),    QStringLiteral("Name"),
                               QStringLiteral("Tire"),  QStringLiteral("P2P"),   QStringLiteral("Status"),
                               QStringLiteral("LD"),    QStringLiteral("CLASS"), QStringLiteral("Laps"),
                               QStringLiteral("QRank"), QStringLiteral("QLaps"), QStringLiteral("QTotal"),
                               QStringLiteral("POS")};

// Needs the exact title: an unknown one gives -1, which is no column of the grid.
int BoardColumnOf(const QString& title)
{
    return int(kBoardTitles.indexOf(title));
}

// Cars 7, 12, 3, 4, 5 and 6 (rows 1 to 6) of one class, in a race at 1000 s of session time; every
// car crossed the line at 900 s (in milliseconds, divisor 1) after a 90 s lap.
struct ScoreBoard
{
    RaceModel model;
    GridStyleSettings settings;
    ScoreboardPaintState state;
    ResultsGrid grid;

    ScoreBoard()
    {
        TClassLeader gt;
        gt.ClassName = QStringLiteral("GT");
        gt.Colour = static_cast<int32_t>(kBoardClassBlue);
        // The cars name their class only by text; the class colour expected in the Nr and CLASS
        // cells comes from this entry.
        model.ClassTable.append(gt);
        // After the reset the first place is entry 1 of MainOrder, while CompetitorList counts
        // from 0. The cases that swap entries 1 and 2 to put car 12 in the lead rely on this.
        ResetOrdering(model.MainOrder);
        int position = 1;
        for (const char* number : {"7", "12", "3", "4", "5", "6"}) {
            TCompetitorInfo car;
            car.Number = QString::fromLatin1(number);
            car.ActiveNumber = car.Number;
            car.Status = QStringLiteral("Active");
            car.ClassName = QStringLiteral("GT");
            car.Position = position++;
            car.ElapsedTime = 900000;
            car.LastLapTime = 90000;
            car.TrackStatus = QStringLiteral("G");
            model.CompetitorList.append(car);
            TScoreboard entry;
            // Taken after the append, so it is the index of the car just added, 0 for car 7.
            entry.CompetitorIndex = int32_t(model.CompetitorList.size() - 1);
            model.MainOrder.append(entry);
        }
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.ElapsedSeconds = 1000;
        // Comes after the classes, cars, order and session are filled in; later changes to the
        // session go through session(), which repeats the call.
        PointViews(model);
        settings.TeamCar = static_cast<int32_t>(kBoardTeamOrange);
        settings.Highlight = static_cast<int32_t>(kBoardHighlightPink);
        settings.Shaded = static_cast<int32_t>(kBoardShadedGrey);
        settings.Title = static_cast<int32_t>(kBoardTitleGrey);
        settings.AlternateTireColor = static_cast<int32_t>(kBoardAlternatePurple);
        settings.RowsToShade = 3;
        // In milliseconds, so practice markers last 5 s.
        settings.HoldTime = 5000;
        state.NumberColumn = 1;
        grid.SetTitles(kBoardTitles);
        // Row 0 holds the titles and rows 1 to 12 the data, which is room for four bands of three
        // rows.
        grid.SetRowCount(13);
        // Numbers are padded on the left to three characters, as in "  7". A row's car follows
        // from its number cell, so rows 7 to 12 with 99 stand for rows without a known car.
        for (int row = 1; row <= 6; ++row)
            grid.SetCell(1, row, QStringLiteral("%1").arg(model.CompetitorList[row - 1].Number, 3));
        for (int row = 7; row < 13; ++row)
            grid.SetCell(1, row, QStringLiteral(" 99")); // no such car
    }

    // Valid for rows 1 to 6 only. It follows the list and not the running order, so swapping
    // entries in MainOrder does not change which car a row means.
    TCompetitorInfo& car(int row) { return model.CompetitorList[row - 1]; }

    // Session values are set on the current session; the views are pointed again.
    void session(const std::function<void(TSessionInfo&)>& change)
    {
        change(model.CurrentSession);
        PointViews(model);
    }

    // Row 0 is the title row, so its text argument is ignored and the title set by the constructor
    // stays. For other rows the text overwrites the cell for good, which matters when a board is
    // asked twice. Text passed for the Nr column has to be padded like the original, or the row
    // would name another car.
    ScoreboardCellStyle style(const QString& title, int row, const QString& text)
    {
        const int column = BoardColumnOf(title);
        if (row > 0)
            grid.SetCell(column, row, text);
        // A new styler for each call, rebuilt after the cell is written, so changes to the model,
        // settings or state between two calls take effect and nothing is carried over.
        ScoreboardCellStyler styler;
        styler.Rebuild(model, settings, state, grid);
        return styler.Style(grid, column, row);
    }
};

using ScoreBoardSetup = std::function<void(ScoreBoard&)>;

// One row of the table. The optional fields are compared only when they are set, so a case names
// just the outcomes it is about, and one left empty says nothing about the styler's result.
struct ScoreBoardCase
{
    const char* behaviour;
    ScoreBoardSetup setup;
    QString title;
    int row;
    QString text{};
    std::optional<uint32_t> background{};
    std::optional<uint32_t> textColour{};
    std::optional<QString> drawn{};
    std::optional<ScoreboardMarker> marker{};
    std::optional<uint32_t> markerColour{};
    std::optional<bool> pitBadge{};
};

// For cases that need nothing beyond the standard race.
void ScoreBoardAsIs(ScoreBoard&) {}

// The band height of 3 is already set by the constructor; only the switch is missing there.
void ScoreBoardShadeRows(ScoreBoard& b)
{
    b.settings.ShadeRows = true;
}

void ScoreBoardTeamCars7And12(ScoreBoard& b)
{
    b.settings.TeamCars = QStringLiteral("7,12");
}

} // namespace

// The colour decisions of the scoreboard, cell by cell.
TEST(ScoreboardStyle, CellsTakeTheColoursAndMarkersOfTheirRowCarAndColumn)
{
    // Each setup runs on a new board, and "row" is both the grid row and the car's place in the
    // list. In the standard race all cars crossed at 900 s and the session stands at 1000 s.
    const ScoreBoardCase cases[] = {
        // Bands: RowsToShade 3 shades rows 4 to 6 and 10 to 12, nothing with "Shade Rows" off.
        {"row 3 is in the first, plain band", ScoreBoardShadeRows, "Laps", 3, "5", kBoardWhite},
        {"row 4 starts the shaded band", ScoreBoardShadeRows, "Laps", 4, "5", kBoardShadedGrey},
        {"row 6 ends it", ScoreBoardShadeRows, "Laps", 6, "5", kBoardShadedGrey},
        {"row 7 is plain again", ScoreBoardShadeRows, "Laps", 7, "5", kBoardWhite},
        {"row 10 is shaded again, without a car", ScoreBoardShadeRows, "Laps", 10, "5", kBoardShadedGrey},
        {"no shading with Shade Rows off", ScoreBoardAsIs, "Laps", 4, "5", kBoardWhite},
        {"no shading with RowsToShade 0",
         [](ScoreBoard& b) {
             // Shading is switched on here, so it is the height of 0 alone that leaves the row
             // plain.
             b.settings.ShadeRows = true;
             b.settings.RowsToShade = 0;
         },
         "Laps", 2, "5", kBoardWhite},
        // Team cars "7,12": the number cells in the team and the highlight colour, the rows in the team colour.
        {"the first team car's number cell", ScoreBoardTeamCars7And12, "Nr", 1, "  7", kBoardTeamOrange},
        {"another listed car's number cell", ScoreBoardTeamCars7And12, "Nr", 2, " 12", kBoardHighlightPink},
        {"the first team car's row", ScoreBoardTeamCars7And12, "Laps", 1, "5", kBoardTeamOrange},
        {"another listed car's row", ScoreBoardTeamCars7And12, "Laps", 2, "5", kBoardTeamOrange},
        {"an unlisted car's number cell has its class colour", ScoreBoardTeamCars7And12, "Nr", 3, "  3",
         kBoardClassBlue},
        {"a driver marked with a star is highlighted",
         [](ScoreBoard& b) { b.car(3).FirstName = QStringLiteral("*Al"); }, "Laps", 3, "5", kBoardHighlightPink},
        {"a car colour of its own colours the row",
         [](ScoreBoard& b) {
             // CarColor becomes the background and PenColor the text colour of the row.
             b.car(3).CarColor = static_cast<int32_t>(kBoardRed);
             b.car(3).PenColor = static_cast<int32_t>(kBoardWhite);
         },
         "Laps", 3, "5", kBoardRed, kBoardWhite},
        // Race: the flag square after crossing behind the leader, the overdue dot otherwise.
        {"a crossing 0.5 s after the leader's gets the flag square",
         [](ScoreBoard& b) { b.car(2).ElapsedTime = 900500; }, "P", 2, "2", std::nullopt, std::nullopt, "2",
         ScoreboardMarker::Square, kBoardLime},
        {"the leader is the first place of the running order, not the first car of the list",
         [](ScoreBoard& b) {
             // Car 12 leads, crossed at 950 s; car 4 crossed at 920 s, behind the leader's crossing.
             std::swap(b.model.MainOrder[1], b.model.MainOrder[2]);
             // Car 4 crossed 20 s after car 7, so taking the first car of the list as leader would
             // give it a square. Measured against car 12 at 950 s, it has not crossed behind the
             // leader yet.
             b.car(2).ElapsedTime = 950000;
             b.car(4).ElapsedTime = 920000;
         },
         "P", 4, "4", std::nullopt, std::nullopt, "4", ScoreboardMarker::None},
        {"a car that crossed after the leader in first place gets its square",
         [](ScoreBoard& b) {
             // Car 12 leads, crossed at 900 s; car 4 at 920 s, before car 7 (second) at 950 s.
             std::swap(b.model.MainOrder[1], b.model.MainOrder[2]);
             // Car 4 at 920 s is later than the leader's 900 s, which is enough for the square;
             // that second-placed car 7 crossed later still does not count.
             b.car(1).ElapsedTime = 950000;
             b.car(4).ElapsedTime = 920000;
         },
         "P", 4, "4", std::nullopt, std::nullopt, "4", ScoreboardMarker::Square, kBoardLime},
        {"a yellow track status gives a yellow square",
         [](ScoreBoard& b) {
             // The crossing 0.5 s behind the leader calls for the square; the track status then
             // only picks its colour.
             b.car(2).ElapsedTime = 900500;
             b.car(2).TrackStatus = QStringLiteral("Y");
         },
         "P", 2, "2", std::nullopt, std::nullopt, "2", ScoreboardMarker::Square, kBoardYellow},
        {"a gained place shows the arrow without its star", [](ScoreBoard& b) { b.car(2).ElapsedTime = 900500; }, "P",
         2, "*2", std::nullopt, std::nullopt, "2", ScoreboardMarker::Arrow, kBoardLime},
        {"checkered: a black square",
         [](ScoreBoard& b) {
             b.car(2).ElapsedTime = 900500;
             b.car(2).TrackStatus = QStringLiteral("K");
         },
         "P", 2, "2", std::nullopt, std::nullopt, "2", ScoreboardMarker::Square, kBoardBlack},
        {"100 s behind the leader, not yet 135 s since its crossing: no marker",
         [](ScoreBoard& b) {
             // The car crossed at 800 s, so at 935 s exactly 135 s have passed. The limit itself
             // does not yet count as overdue. For comparison, 135 s is one and a half times the 90
             // s lap given to each car.
             b.car(2).ElapsedTime = 800000;
             b.session([](TSessionInfo& s) { s.ElapsedSeconds = 935; });
         },
         "P", 2, "2", std::nullopt, std::nullopt, "2", ScoreboardMarker::None},
        {"more than 135 s: a silver dot",
         [](ScoreBoard& b) {
             // Half a second more, 935.5 less 800, is 135.5 s and passes the first limit.
             b.car(2).ElapsedTime = 800000;
             b.session([](TSessionInfo& s) { s.ElapsedSeconds = 935.5; });
         },
         "P", 2, "2", std::nullopt, std::nullopt, "2", ScoreboardMarker::Dot, kBoardSilver},
        {"more than 180 s: a black dot",
         [](ScoreBoard& b) {
             // 980.5 less 800 is 180.5 s, just past the second limit, which is twice the 90 s lap.
             b.car(2).ElapsedTime = 800000;
             b.session([](TSessionInfo& s) { s.ElapsedSeconds = 980.5; });
         },
         "P", 2, "2", std::nullopt, std::nullopt, "2", ScoreboardMarker::Dot, kBoardBlack},
        // Other sessions: the marker only within the hold time of 5 s.
        {"practice, 3 s after the crossing: the flag square",
         [](ScoreBoard& b) {
             // The car crossed at 900 s, so 3 s have passed of the 5 s hold time. Unlike the race
             // cases, it needs no later crossing than car 7.
             b.session([](TSessionInfo& s) {
                 s.RunType = QStringLiteral("P");
                 s.ElapsedSeconds = 903;
             });
         },
         "P", 4, "4", std::nullopt, std::nullopt, "4", ScoreboardMarker::Square, kBoardLime},
        {"practice, 6 s after the crossing: none",
         [](ScoreBoard& b) {
             // 906 less 900 is 6 s, longer than the hold time, so the square is gone.
             b.session([](TSessionInfo& s) {
                 s.RunType = QStringLiteral("P");
                 s.ElapsedSeconds = 906;
             });
         },
         "P", 4, "4", std::nullopt, std::nullopt, "4", ScoreboardMarker::None},
        {"a car in the pit lane gets the badge", [](ScoreBoard& b) { b.car(5).Status = QStringLiteral("In Pit"); }, "P",
         5, "5", std::nullopt, std::nullopt, "5", std::nullopt, std::nullopt, true},
        {"an active car gets none", ScoreBoardAsIs, "P", 5, "5", std::nullopt, std::nullopt, "5", std::nullopt,
         std::nullopt, false},
        // Tyres, push to pass, status, laps down.
        {"the alternate tyre in the alternate colour", ScoreBoardAsIs, "Tire", 3, "A", kBoardAlternatePurple},
        {"a primary tyre black on white", ScoreBoardAsIs, "Tire", 3, "P", kBoardBlack, kBoardWhite},
        {"a wet tyre on blue", ScoreBoardAsIs, "Tire", 3, "W", RgbColour(0, 0, 255), kBoardWhite},
        {"another tyre white", ScoreBoardAsIs, "Tire", 3, "S", kBoardWhite, kBoardBlack},
        {"push to pass in use: lime, count and seconds",
         [](ScoreBoard& b) {
             // The drawn text is built from the car's values and replaces the cell's own "3":
             // count, slash, seconds.
             b.car(3).PushToPassActive = true;
             b.car(3).PushToPass = 3;
             b.car(3).PushToPassSeconds = 12;
         },
         "P2P", 3, "3", kBoardLime, std::nullopt, "3/12"},
        {"push to pass in use without activations left: the seconds",
         [](ScoreBoard& b) {
             // The count is not set here, and the drawn text then has the seconds without a slash.
             b.car(3).PushToPassActive = true;
             b.car(3).PushToPassSeconds = 12;
         },
         "P2P", 3, "0", kBoardLime, std::nullopt, "12"},
        {"push to pass not in use: the cell's text", ScoreBoardAsIs, "P2P", 3, "150", kBoardWhite, std::nullopt, "150"},
        {"In Pit status white on red", ScoreBoardAsIs, "Status", 3, "In Pit", kBoardRed, kBoardWhite},
        {"another status silver (on a dark grid, where silver is legible)",
         [](ScoreBoard& b) {
             // The row has no colour of its own, so the black grid colour shows through as
             // background, while silver replaces the white font colour.
             b.settings.GridColour = static_cast<int32_t>(kBoardBlack);
             b.settings.FontColour = static_cast<int32_t>(kBoardWhite);
         },
         "Status", 3, "Off-Track", kBoardBlack, kBoardSilver},
        {"laps down in yellow", ScoreBoardAsIs, "LD", 3, "2", kBoardYellow},
        {"no laps down plain", ScoreBoardAsIs, "LD", 3, "0", kBoardWhite},
        {"the class cell in the class colour", ScoreBoardAsIs, "CLASS", 3, "GT", kBoardClassBlue},
        // Marked rows of the two-grid qualifying layout.
        {"a qualifying car through to the next round is lime darkened",
         [](ScoreBoard& b) {
             // This case and the next differ only in QRank: 2 is among the first six and marks the
             // row, 7 is not and leaves it white.
             b.session([](TSessionInfo& s) {
                 s.RunType = QStringLiteral("Q");
                 s.Series = QStringLiteral("INDY");
                 s.SessionCode = QStringLiteral("IQ03");
             });
             b.car(2).QRank = 2;
             b.car(2).FastTime = 70000;
         },
         "Laps", 2, "5", DarkenColour(kBoardLime, 25)},
        {"one outside the six is not",
         [](ScoreBoard& b) {
             b.session([](TSessionInfo& s) {
                 s.RunType = QStringLiteral("Q");
                 s.Series = QStringLiteral("INDY");
                 s.SessionCode = QStringLiteral("IQ03");
             });
             b.car(2).QRank = 7;
             b.car(2).FastTime = 70000;
         },
         "Laps", 2, "5", kBoardWhite},
        {"the longest running car in oval qualifying is yellow",
         [](ScoreBoard& b) {
             // The row is found by car number, not by position; car 3 happens to stand in row 3 as
             // well. The run type stays "R", and only the run name says that this is qualifying.
             b.model.TrackModel.Oval = true;
             b.session([](TSessionInfo& s) { s.RunName = QStringLiteral("Qualifying"); });
             b.state.LongestRunningCar = QStringLiteral("3");
         },
         "Laps", 3, "5", kBoardYellow},
        // Rows without a known car keep the rules that need none.
        {"a row without a car: the band and the tyre rule", ScoreBoardAsIs, "Tire", 8, "A", kBoardAlternatePurple},
        {"a row without a car: no position marker", ScoreBoardAsIs, "P", 8, "8", kBoardWhite, std::nullopt, "8",
         ScoreboardMarker::None},
    };
    // A new board per case keeps a setup from leaking into the next one, and the trace puts the
    // behaviour's text into a failure message.
    for (const ScoreBoardCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ScoreBoard board;
        c.setup(board);
        const ScoreboardCellStyle style = board.style(c.title, c.row, c.text);
        if (c.background) {
            // The style holds colours as signed numbers, with -1 for a cell left unpainted, so
            // they are cast before being compared with the unsigned constants.
            EXPECT_EQ(uint32_t(style.Cell.Background), *c.background);
        }
        if (c.textColour) {
            EXPECT_EQ(uint32_t(style.Cell.TextColour), *c.textColour);
        }
        if (c.drawn) {
            EXPECT_EQ(style.Cell.Text, *c.drawn);
        }
        if (c.marker) {
            EXPECT_EQ(style.Marker, *c.marker);
        }
        if (c.markerColour) {
            EXPECT_EQ(style.MarkerColour, *c.markerColour);
        }
        if (c.pitBadge) {
            EXPECT_EQ(style.PitBadge, *c.pitBadge);
        }
    }
}

// An empty tyre cell is left to the grid; without a number column only the titles are painted.
TEST(ScoreboardStyle, EmptyTyreCellsAndGridsWithoutANumberColumnStayUnpainted)
{
    ScoreBoard board;
    const ScoreboardCellStyle tyre = board.style(QStringLiteral("Tire"), 3, QString());
    // -1 means the styler sets no background; the alternate, primary and wet rules, and the white
    // for other tyres, do not apply to an empty cell.
    EXPECT_EQ(tyre.Cell.Background, -1);
    EXPECT_TRUE(tyre.Cell.Text.isEmpty());
    // The same board is used on; style() rebuilds its styler, so both calls below see that there
    // is no number column.
    board.state.NumberColumn = -1;
    const ScoreboardCellStyle laps = board.style(QStringLiteral("Laps"), 3, QStringLiteral("5"));
    EXPECT_EQ(laps.Cell.Background, -1);
    EXPECT_TRUE(laps.Cell.Text.isEmpty());
    // A title needs no car to be looked up, so it is painted even now, with its text taken from
    // the grid.
    const ScoreboardCellStyle title = board.style(QStringLiteral("Laps"), 0, QString());
    EXPECT_EQ(title.Cell.Text, QStringLiteral("Laps"));
    EXPECT_EQ(uint32_t(title.Cell.Background), kBoardTitleGrey);
}

// Titles show their short names and the arrow of the order.
TEST(ScoreboardStyle, TitlesShowTheirShownNamesAndTheSortArrow)
{
    struct ScoreBoardTitleCase
    {
        const char* title;
        // The order as text: a field name sorts upwards, and " DESC" after it sorts downwards.
        const char* sortFields;
        bool showAsSpeed;
        const char* shown;
        ScoreboardMarker marker;
    };
    // The sort field is matched with the column's own title, not with the shown one: QRank is
    // drawn as "P" but gets its arrow from "QRank DESC". The POS column is the exception and
    // follows the field "P".
    const ScoreBoardTitleCase cases[] = {
        {"QRank", "", false, "P", ScoreboardMarker::None},
        {"QLaps", "", false, "NL", ScoreboardMarker::None},
        {"QTotal", "", false, "QTotal", ScoreboardMarker::None},
        {"QTotal", "", true, "Avg. SPD", ScoreboardMarker::None},
        {"Laps", "Laps", false, "Laps", ScoreboardMarker::SortUp},
        {"Laps", "Laps DESC", false, "Laps", ScoreboardMarker::SortDown},
        {"Laps", "Nr", false, "Laps", ScoreboardMarker::None},
        {"QRank", "QRank DESC", false, "P", ScoreboardMarker::SortDown},
        {"P", "P", false, "P", ScoreboardMarker::SortUp},
        {"POS", "P", false, "POS", ScoreboardMarker::SortUp},
        {"POS", "P DESC", false, "POS", ScoreboardMarker::SortDown},
    };
    for (const ScoreBoardTitleCase& c : cases) {
        // The first part is made a std::string because two C strings cannot be joined with a plus
        // sign.
        SCOPED_TRACE(std::string(c.title) + " / " + c.sortFields);
        ScoreBoard board;
        board.state.SortFields = QString::fromLatin1(c.sortFields);
        board.state.ShowAsSpeed = c.showAsSpeed;
        // Row 0 asks for the title cell; the empty text is not written, so the title under test
        // stays in the grid.
        const ScoreboardCellStyle style = board.style(QString::fromLatin1(c.title), 0, QString());
        EXPECT_EQ(style.Cell.Text, QString::fromLatin1(c.shown));
        EXPECT_EQ(style.Marker, c.marker);
    }
}
