/*
 * Builds a small field of cars and checks the style that RunningOrderCellStyle gives to single
 * cells: background, text, frame, text colour and placement. A test fills a StyleField, writes
 * marker text or changes the model, board or paint state, and only then asks for the style, since
 * the answer is worked out from all four parts at that moment. Grid row r and DisplayOrder[r]
 * describe the same car, while row 0 holds the titles. White is the window colour throughout, so a
 * white result means that no colour rule applied.
 */
#include "reports/live/core/runningorderstyle.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/runningorderboard.h"
#include "shared/colours.h"

#include <gtest/gtest.h>

namespace {

// The expected colours are cast once here, because the tests compare them as int32_t with the
// backgrounds and frames of the returned style.
constexpr int32_t kStyleWhite = int32_t(RgbColour(255, 255, 255));
constexpr int32_t kStyleRed = int32_t(RgbColour(255, 0, 0));
constexpr int32_t kStyleYellow = int32_t(RgbColour(255, 255, 0));
constexpr int32_t kStyleLime = int32_t(RgbColour(0, 255, 0));
constexpr int32_t kStyleAqua = int32_t(RgbColour(0, 255, 255));
constexpr int32_t kStyleFuchsia = int32_t(RgbColour(255, 0, 255));
constexpr int32_t kStyleBlue = int32_t(RgbColour(0, 0, 255));

// A race grid of `rows` rows under the given titles, each row's car numbered "1", "2", ... in
// class GT (threshold 20) or LMP (none).
struct StyleField
{
    RaceModel model;
    RunningOrderBoard board;
    ResultsGrid grid;
    RunningOrderPaintState state;

    StyleField(const QStringList& titles, int rows, const char* trackStatus = "G")
    {
        // The order matters: GT becomes class index 0, which the constructor gives to each car,
        // and LMP becomes index 1, which the laps-since-pit cases select by number.
        for (const char* name : {"GT", "LMP"}) {
            TClassLeader leader;
            leader.ClassName = QString::fromLatin1(name);
            leader.LSPThreshold = leader.ClassName == QLatin1String("GT") ? 20 : 0;
            model.ClassTable.append(leader);
        }
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QString::fromLatin1(trackStatus);
        // Entry 0 is left unused so that board indices equal grid rows: two cars give a size of 3
        // and stand at 1 and 2.
        board.DisplayOrder.resize(rows + 1);
        grid.SetTitles(titles);
        grid.SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            TCompetitorInfo car;
            car.Number = QString::number(r);
            car.ClassIndex = 0;
            car.ClassName = QStringLiteral("GT");
            model.CompetitorList.append(car);
            board.DisplayOrder[r].Number = car.Number;
            board.DisplayOrder[r].Position = r;
            // One more than the row, so car 1 gets class position 2 and no car leads its class. A
            // test that wants a class leader has to set ClassPosition to 1 itself; otherwise the
            // leader colour would mix into the other checks.
            board.DisplayOrder[r].ClassPosition = r + 1;
            if (const int nr = int(titles.indexOf(QStringLiteral("Nr"))); nr >= 0)
                grid.SetCell(nr, r, car.Number);
        }
        // Called once the class table and the cars are in place. A test that changes the session
        // or a car's class afterwards calls it again before asking for a style.
        PointViews(model);
        state.ShadedRows = false;
        state.WindowColour = kStyleWhite;
        state.classColour = [](const QString& name) {
            return name == QLatin1String("GT") ? int32_t(RgbColour(10, 20, 30)) : int32_t(RgbColour(40, 50, 60));
        };
    }

    // Takes a column title rather than an index, so a test does not depend on the column order.
    // The title must be among those the field was built with.
    GridCellStyle Style(const char* title, int row)
    {
        return RunningOrderCellStyle(model, board, grid, state, int(grid.FindExactTitle(QString::fromLatin1(title))),
                                     row);
    }
    void Put(const char* title, int row, const QString& text)
    {
        grid.SetCell(int(grid.FindExactTitle(QString::fromLatin1(title))), row, text);
    }
};

} // namespace

TEST(RunningOrderCellStyle, MarkersTurnIntoColoursAndLeaveTheValue)
{
    struct Case
    {
        const char* title;
        const char* text;
        const char* trackStatus;
        int32_t background;
        const char* shown;
        bool frame;
    };
    // Markers are taken off and the strongest one decides: "GSFP" loses its "G" and its "P", shows
    // "SF" and is blue, not lime. A minus is part of the value and stays, and turns the cell red
    // only under "Y". The "Lap" case proves that the marks belong to certain columns, as "R12" is
    // shown unchanged there.
    const Case cases[] = {
        {"Gap", "R1.234", "G", kStyleRed, "1.234", false},
        {"Gap", "Y0.500", "G", kStyleYellow, "0.500", false},
        {"Gap", "O2.600", "Y", kStyleFuchsia, "2.600", false},
        {"Gap", "-0.500", "Y", kStyleRed, "-0.500", false},
        {"Gap", "-0.500", "G", kStyleWhite, "-0.500", false},
        {"Elapsed", "U1:00.0", "G", kStyleAqua, "1:00.0", false},
        {"P", "G3", "G", kStyleLime, "3", false},
        {"P", "*4", "G", kStyleWhite, "4", false},
        {"Line", "SFP", "G", kStyleBlue, "SF", true},
        {"Line", "GSFP", "G", kStyleBlue, "SF", true},
        {"Nr", "*P12", "G", kStyleBlue, "12", true},
        {"Nr", "K7", "G", kStyleWhite, "7", false},
        {"Lap", "R12", "G", kStyleWhite, "R12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.text + " " + c.trackStatus);
        // A new field for each case keeps the text and track status of one case from reaching the
        // next.
        StyleField field({QStringLiteral("#"), QStringLiteral("Nr"), QStringLiteral("Gap"), QStringLiteral("Lap"),
                          QStringLiteral("P"), QStringLiteral("Line"), QStringLiteral("Elapsed")},
                         2, c.trackStatus);
        field.Put(c.title, 1, QString::fromLatin1(c.text));
        const GridCellStyle style = field.Style(c.title, 1);
        EXPECT_EQ(style.Background, c.background);
        EXPECT_EQ(style.Text, QString::fromLatin1(c.shown));
        // A frame colour of -1 means that the cell has no frame.
        EXPECT_EQ(style.Frame, c.frame ? kStyleBlue : -1);
        EXPECT_EQ(style.Placement, CellPlacement::Right);
    }
    // A "*" left before the value gives red text.
    StyleField field({QStringLiteral("Nr"), QStringLiteral("P")}, 1);
    // The "*4" case in the table covers only background and shown text, so the text colour is
    // checked here on its own.
    field.Put("P", 1, QStringLiteral("*4"));
    EXPECT_EQ(field.Style("P", 1).TextColour, kStyleRed);
    // Title cells are centred in the title colour.
    const GridCellStyle title = field.Style("P", 0);
    EXPECT_EQ(title.Placement, CellPlacement::Centre);
    EXPECT_EQ(title.Background, field.state.Settings.Title);
}

TEST(RunningOrderCellStyle, LapsSincePitFollowTheClassThresholdInARace)
{
    struct Case
    {
        int lapsSincePit;
        int classIndex;
        const char* runType;
        int32_t background;
    };
    // The threshold itself is still within the limit: with 20 for GT, 21 laps are red and 20 are
    // lime. A threshold of 0 (class 1) and a run type other than "R" switch the colouring off.
    // Class index 7 lies outside the two-entry class table and must give the plain background.
    const Case cases[] = {
        {21, 0, "R", kStyleRed},   {20, 0, "R", kStyleLime},  {5, 0, "R", kStyleLime},
        {30, 1, "R", kStyleWhite}, {21, 0, "Q", kStyleWhite}, {21, 7, "R", kStyleWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lapsSincePit);
        StyleField field({QStringLiteral("Nr"), QStringLiteral("LSP")}, 1);
        field.model.CurrentSession.RunType = QString::fromLatin1(c.runType);
        field.model.CompetitorList[0].ClassIndex = c.classIndex;
        // The run type and the class index were changed after the constructor had called this, so
        // it has to run again.
        PointViews(field.model);
        field.state.HighlightLsp = true;
        field.board.DisplayOrder[1].LapsSincePit = c.lapsSincePit;
        field.Put("LSP", 1, QString::number(c.lapsSincePit));
        EXPECT_EQ(field.Style("LSP", 1).Background, c.background);
    }
}

TEST(RunningOrderCellStyle, BandsClassLeadersLeadLapAndSafetyCarRows)
{
    // Shaded bands of two rows: rows 3, 4, 7, 8 darkened, the team car's row never.
    StyleField bands({QStringLiteral("#"), QStringLiteral("Nr")}, 8);
    // Row 7 falls in a dark band as well, so its aqua shows that the team colour wins over the
    // shading.
    bands.state.ShadedRows = true;
    bands.state.Settings.RowsToShade = 2;
    bands.state.TeamNumber = QStringLiteral("7");
    bands.state.Settings.TeamCar = kStyleAqua;
    const int32_t dark = int32_t(DarkenColour(RgbColour(255, 255, 255), 25));
    const int32_t expected[] = {kStyleWhite, kStyleWhite, dark, dark, kStyleWhite, kStyleWhite, kStyleAqua, dark};
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bands.Style("#", row).Background, expected[row - 1]);
    }

    // A class leader in the class colour ("LM" dropped in "CLS"), or aqua without a "CLS" column.
    StyleField leaders({QStringLiteral("#"), QStringLiteral("Nr"), QStringLiteral("CLS"), QStringLiteral("LD")}, 2);
    leaders.Put("CLS", 1, QStringLiteral("LMGT"));
    leaders.Put("CLS", 2, QStringLiteral("LMP"));
    // Only row 2 leads its class now; row 1 keeps class position 2, so its "LD" cell stays white
    // although its "Nr" cell has the class colour.
    leaders.board.DisplayOrder[2].ClassPosition = 1;
    // Both cars are GT in the model, so the LMP colour on row 2 can only come from the text in
    // "CLS". It also shows that "LMP" is looked up whole and not cut down to "P".
    leaders.state.classColour = [](const QString& name) {
        return name == QLatin1String("LMP") ? int32_t(RgbColour(1, 2, 3)) : int32_t(RgbColour(4, 5, 6));
    };
    EXPECT_EQ(leaders.Style("LD", 2).Background, int32_t(RgbColour(1, 2, 3)));
    EXPECT_EQ(leaders.Style("LD", 1).Background, kStyleWhite);
    EXPECT_EQ(leaders.Style("Nr", 1).Background, int32_t(RgbColour(4, 5, 6)));
    EXPECT_EQ(leaders.Style("CLS", 1).Text, QStringLiteral("GT"));
    StyleField plain({QStringLiteral("Nr"), QStringLiteral("LD")}, 1);
    plain.board.DisplayOrder[1].ClassPosition = 1;
    EXPECT_EQ(plain.Style("LD", 1).Background, kStyleAqua);

    // "Highlight Lead Lap": lime on the class leader's lap, only under "Y" with "Caution Only".
    for (const char* status : {"G", "Y"}) {
        SCOPED_TRACE(status);
        StyleField lead({QStringLiteral("Nr"), QStringLiteral("LD")}, 1, status);
        // The car's class position is 2, so the aqua of a class leader cannot be mistaken for this
        // highlight.
        lead.state.HighlightLeadLap = true;
        EXPECT_EQ(lead.Style("LD", 1).Background,
                  QLatin1String(status) == QLatin1String("Y") ? kStyleLime : kStyleWhite);
    }

    // Safety-car rows red on yellow, whatever the number's first character; pit cells stay blue.
    for (const char* number : {"SC", "xSC", "SC2"}) {
        SCOPED_TRACE(number);
        StyleField sc({QStringLiteral("Nr"), QStringLiteral("LD"), QStringLiteral("Line")}, 1);
        // Overwrites only the grid cell. The board still has the car as "1", so it is the shown
        // text that makes this a safety-car row.
        sc.Put("Nr", 1, QString::fromLatin1(number));
        sc.Put("Line", 1, QStringLiteral("T1P"));
        const GridCellStyle style = sc.Style("LD", 1);
        EXPECT_EQ(style.Background, kStyleRed);
        EXPECT_EQ(style.TextColour, kStyleYellow);
        EXPECT_EQ(sc.Style("Line", 1).Background, kStyleBlue);
    }
    StyleField notSc({QStringLiteral("Nr"), QStringLiteral("LD")}, 1);
    // "SC" counts at the first or second character, as in "SC2" and "xSC"; here it starts at the
    // third, so the row stays plain.
    notSc.Put("Nr", 1, QStringLiteral("12SC"));
    EXPECT_EQ(notSc.Style("LD", 1).Background, kStyleWhite);

    // The team columns' marks; a row under "Y" at its line yellow.
    StyleField team({QStringLiteral("Nr"), QStringLiteral("Gap2Us"), QStringLiteral("BehindUs")}, 2);
    // Both minus signs are marks and are dropped, leaving "12.5" on red; the plus sign below is
    // dropped too, leaving "3.0" on lime.
    team.Put("Gap2Us", 1, QStringLiteral("--12.5"));
    team.Put("BehindUs", 1, QStringLiteral("+3.0"));
    // The session stays under "G", so the yellow of row 2 comes from the status stored with that
    // row alone.
    team.board.DisplayOrder[2].LineTrackStatus = QStringLiteral("Y");
    EXPECT_EQ(team.Style("Gap2Us", 1).Background, kStyleRed);
    EXPECT_EQ(team.Style("Gap2Us", 1).Text, QStringLiteral("12.5"));
    EXPECT_EQ(team.Style("BehindUs", 1).Background, kStyleLime);
    EXPECT_EQ(team.Style("BehindUs", 1).Text, QStringLiteral("3.0"));
    EXPECT_EQ(team.Style("Gap2Us", 2).Background, kStyleYellow);
}
