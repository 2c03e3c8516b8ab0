/*
 * Checks the look of grid cells and the helpers behind it. Most of the file is a table of cases:
 * each builds a fresh StyleWorld, lets its setup change that world, styles one cell through
 * DescribeColumn, DescribeRow and StyleGridCell, and compares the parts of the result it names.
 * The tests after the table call row lookup, team rank, text placement, the caching GridStyler and
 * the heat map scale directly. The setups and default colours are globals copied into the table
 * while the program starts, so they have to be defined above it.
 */
#include "grids/core/gridstyle.h"
#include "grids/core/heatmapscale.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// RgbColour puts red in the low byte: Red is 255, the same number the first band of the heat map
// scale holds. The style fields are cast to uint32_t before they are compared with these
// constants.
constexpr uint32_t White = RgbColour(255, 255, 255);
constexpr uint32_t Black = RgbColour(0, 0, 0);
constexpr uint32_t Red = RgbColour(255, 0, 0);
constexpr uint32_t Yellow = RgbColour(255, 255, 0);
constexpr uint32_t Lime = RgbColour(0, 255, 0);
constexpr uint32_t Aqua = RgbColour(0, 255, 255);
constexpr uint32_t Orange = RgbColour(255, 165, 0);
constexpr uint32_t Silver = RgbColour(192, 192, 192);
// No other constant of this block has this value, so a cell that matches it took the colour from
// the class entry of StyleWorld.
constexpr uint32_t ClassBlue = RgbColour(40, 60, 200);
// Same value as Orange. A background check alone can't tell the team colour from the orange fuel
// or overdue band, so the cases keep the two apart by their column and car number.
constexpr uint32_t TeamOrange = RgbColour(255, 165, 0);
constexpr uint32_t HighlightPink = RgbColour(250, 200, 220);
constexpr uint32_t ShadedGrey = RgbColour(210, 210, 210);
constexpr uint32_t Purple = RgbColour(128, 0, 128);

// Builds a running car whose start position equals its position, so it has gained nothing until a
// test changes one of the two. It last crossed the line at 500 s with a 90 s lap, which is 500 s
// before the clock of StyleWorld; setups that test elapsed time move the crossing or the clock.
TCompetitorInfo Car(const QString& number, int32_t position)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.Status = QStringLiteral("Active");
    car.ClassName = QStringLiteral("GTD");
    car.ClassIndex = 0;
    car.Position = position;
    car.StartPosition = position;
    // The fuel cases are worked out from 20: 18 is exactly 90 % and stays white, 18.01 is above
    // it, 19.1 is above 95 % (19) and 19.6 above 97.5 % (19.5). The case without a car turns
    // yellow at 17, which would be just 85 % here, so it proves that another capacity is used.
    car.FuelCapacity = 20;
    car.ElapsedTime = 500000;
    car.LastLapTime = 90000;
    return car;
}

// Cars 12, 7, 1, 2 and 4 (competitor indexes 0 to 4) of one class on a track with the sections
// S1 (alternate name "Turn 1"), S2 and S3; the session clock at 1000 s.
struct StyleWorld
{
    // The model is owned by the world, and style() hands out its address for the length of one
    // call. Setups write to it directly.
    RaceModel model;
    // Starts from the defaults of GridStyleSettings. The constructor replaces three colours, so
    // expectations for the others can be read from a default object.
    GridStyleSettings settings;
    // Position gains in ascending order, as GridStyler also holds them. It stays empty unless a
    // setup fills it.
    QList<int32_t> improvements;

    StyleWorld()
    {
        for (const char* name : {"S1", "S2", "S3"}) {
            TSectionData section;
            section.Name = QString::fromLatin1(name);
            model.TrackModel.Sections.append(section);
        }
        // The sections have to be appended before one can be indexed. S2 and S3 get no alias here.
        model.TrackModel.Sections[0].Alias = QStringLiteral("Turn 1");
        TClassLeader gtd;
        gtd.ClassName = QStringLiteral("GTD");
        // Cars find their class colour through this entry, which has the same name, GTD, and the
        // same index, 0, as Car() gives them.
        gtd.Colour = static_cast<int32_t>(ClassBlue);
        gtd.LeaderIndex = 0;
        model.ClassTable.append(gtd);
        // Positions run one ahead of the list indexes: car 12 has index 0 and position 1, car 4
        // has index 4 and position 5. The row tests expect the indexes, so the order of the
        // numbers matters.
        int position = 1;
        for (const char* number : {"12", "7", "1", "2", "4"})
            model.CompetitorList.append(Car(QString::fromLatin1(number), position++));
        model.setViewSource(ViewSource::Live);
        model.CurrentSession.TimeDivisor = 1;
        model.ViewSession.TimeDivisor = 1;
        // The session clock is in seconds while the crossing times of the cars are in
        // milliseconds: a car with ElapsedTime 997000 was seen 3 s ago.
        model.ViewSession.ElapsedSeconds = 1000;
        // Without the scale in the model there are no bands to colour by, and the heat map cases
        // would have nothing to match.
        FillHeatMapScale(model);
        settings.TeamCar = static_cast<int32_t>(TeamOrange);
        settings.Highlight = static_cast<int32_t>(HighlightPink);
        settings.Shaded = static_cast<int32_t>(ShadedGrey);
    }

    // Returns the model's own entry, so a setup can write through it. The reference must not be
    // kept across a change in the size of the list. An unknown number throws, which fails the test
    // at once instead of styling some other car.
    TCompetitorInfo& car(const char* number)
    {
        for (TCompetitorInfo& c : model.CompetitorList)
            if (c.Number == QLatin1StringView(number))
                return c;
        throw std::runtime_error("no such car");
    }

    // Styles one cell the long way, without the caches of GridStyler. The environment, column and
    // row are described anew on each call, so whatever a setup changed in the model, settings or
    // improvements is seen. numberCell is the text of the row's number column and not of the cell
    // being styled; when it is empty the row has no competitor.
    GridCellStyle style(GridKind grid, const QString& title, const QString& text, int row, const QString& numberCell,
                        const QString& liveTitle = {})
    {
        GridStyleEnv env;
        env.Grid = grid;
        env.Settings = settings;
        env.Model = &model;
        env.ImprovementTable = improvements;
        const GridColumnStyle column = DescribeColumn(model, settings, grid, title, liveTitle);
        GridRowStyle rowStyle = DescribeRow(model, settings, numberCell);
        // The qualifying text belongs to the row but comes from another cell of the grid. No grid
        // exists here, so it is put in by hand after DescribeRow has built the row.
        rowStyle.QualifyingStatus = qualifyingStatus;
        return StyleGridCell(env, column, rowStyle, row, text);
    }

    // Stands in for the row's qualifying cell. One oval qualifying case sets it to turn a car in
    // the pits lime.
    QString qualifyingStatus;
};

using Setup = std::function<void(StyleWorld&)>;

// The dark theme's grid colour, and the class without a colour of its own (the default white).
void UncolouredClassOnDarkGrid(StyleWorld& w)
{
    // Both changes are needed: with the world's blue the class colour would win, and only a class
    // left at white falls back to the grid colour. The cases then expect a black background, and
    // white text for the name.
    w.settings.GridColour = 0;
    w.model.ClassTable[0].Colour = 0xFFFFFF;
}

// One cell and what is expected of it. The table fills it with designated initialisers, which C++
// requires in the order of declaration, so moving a field here breaks entries that name it. An
// expectation left empty is not compared, which lets a case name just the rule it is about.
struct StyleCase
{
    // Also becomes the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* behaviour;
    GridKind grid = GridKind::Results;
    QString title{};
    QString text{};
    // Row 0 is the title row. On the fastest splits grid the number selects the rule as well: row
    // 2 takes the team colour and row 7 compares live values.
    int row = 1;
    QString numberCell{}; // the row's "Nr" cell
    // An empty function leaves the world as its constructor built it.
    Setup setup{};
    QString liveTitle{}; // fastest splits: the live grid's title of the column
    std::optional<uint32_t> background{};
    std::optional<QString> drawn{};
    std::optional<uint32_t> foreground{};
    std::optional<CellPlacement> placement{};
    std::optional<bool> bold{};
    std::optional<bool> italic{};
    std::optional<int> fontDelta{};
    std::optional<bool> border{};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StyleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.behaviour;
}

// Holds no state: the test body builds the world itself, so nothing a setup changes can reach the
// next case.
class CellStyleRules : public ::testing::TestWithParam<StyleCase>
{
};

// Runs one entry of the table. The setup has to come before the styling, because style() reads the
// model and settings at the moment of the call.
TEST_P(CellStyleRules, GiveTheCellItsLook)
{
    const StyleCase& c = GetParam();
    StyleWorld world;
    // Calling an empty std::function throws std::bad_function_call, and many cases have no setup.
    if (c.setup)
        c.setup(world);
    const GridCellStyle style = world.style(c.grid, c.title, c.text, c.row, c.numberCell, c.liveTitle);
    // Holds for the whole table, including the odd inputs: the fuel text "lots" and the empty Imp
    // cell must give a plain cell and not a failure.
    EXPECT_FALSE(style.Failed);
    // The optional is tested for being set, not for its value, so an expected Black, whose value
    // is 0, is still compared. The same holds for an expected false in the checks for bold and
    // border.
    if (c.background) {
        EXPECT_EQ(static_cast<uint32_t>(style.Background), *c.background) << "background";
    }
    if (c.drawn) {
        EXPECT_EQ(style.Text, *c.drawn) << "drawn text";
    }
    if (c.foreground) {
        EXPECT_EQ(static_cast<uint32_t>(style.TextColour), *c.foreground) << "text colour";
    }
    if (c.placement) {
        EXPECT_EQ(style.Placement, *c.placement) << "placement";
    }
    if (c.bold) {
        EXPECT_EQ(style.Bold, *c.bold) << "bold";
    }
    if (c.italic) {
        EXPECT_EQ(style.Italic, *c.italic) << "italic";
    }
    if (c.fontDelta) {
        EXPECT_EQ(style.FontGrow, *c.fontDelta) << "font size";
    }
    if (c.border) {
        EXPECT_EQ(style.RightBorder, *c.border) << "border";
    }
}

// Wraps a change of the settings as a setup. The change is captured by value, because the returned
// function runs long after this call has ended.
Setup Options(std::function<void(GridStyleSettings&)> change)
{
    return [change](StyleWorld& w) { change(w.settings); };
}

// With this on, the title "S1*" is drawn as "Turn 1", while "*S1*" loses its first star and is
// drawn as "S1*".
const Setup alternateNames = Options([](GridStyleSettings& s) { s.UseAlternateSectionNames = true; });
// Bands of three begin with a plain one: rows 1 to 3 are plain, 4 to 6 shaded, 7 to 9 plain, 10 to
// 12 shaded, and row 13 is plain again. The cases test the rows on both sides of the first two
// changes.
const Setup shadeThree = Options([](GridStyleSettings& s) {
    s.ShadeRows = true;
    s.RowsToShade = 3;
});
// The place in the list matters. Car 12 comes first and gets the team colour and a font grown by
// 2, with bold in some columns; car 7 gets the highlight colour and neither of the two. Cars 1 and
// 2 check that a digit found inside "12" is no match.
const Setup teamList = Options([](GridStyleSettings& s) {
    s.TeamCars = QStringLiteral("12,7");
    s.GrowFont = 2;
    s.BoldFont = true;
});
// Car 12, the leader, gets a 30 s first section to compare with. The order holds -1 in its first
// entry and the list indexes of cars 12 and 7 in the next two. The section lists have to be
// resized before a time can be stored at index 0.
const Setup heatMap = [](StyleWorld& w) {
    w.settings.HeatMap = true;
    w.model.MainOrder = {TScoreboard{-1, 0}, TScoreboard{0, 0}, TScoreboard{1, 0}};
    for (TCompetitorInfo& car : w.model.CompetitorList)
        car.BestLap.Sections.resize(3);
    w.car("12").BestLap.Sections[0].SectionTime = 30000;
};
// Gives car 7 its own time for S1 against the leader's 30000. A slower car has a negative
// percentage: 30090 is -0.3 %, which falls into entry 5 of the scale (yellow), and 33600 is -12 %,
// entry 0 (red). 29910 is +0.3 %, entry 7 (pale green), and an equal time gives 0, entry 6
// (purple).
Setup HeatMapOwnTime(int32_t time)
{
    return [time](StyleWorld& w) {
        // Has to run first, because it makes room for the sections that the next line writes to.
        heatMap(w);
        w.car("7").BestLap.Sections[0].SectionTime = time;
    };
}
Setup LastSeen(double secondsAgo)
{
    return [secondsAgo](StyleWorld& w) {
        w.car("7").LastLapTime = 100000;
        w.car("7").ElapsedTime = 400000;
        w.model.ViewSession.ElapsedSeconds = 400 + secondsAgo;
    };
}
// Sets the hold time and the moment car 7 crossed the line, with the clock at 1000 s. A large hold
// counts as milliseconds: with 5000, a crossing at 997000 is 3 s old and inverts, one at 990000 is
// 10 s old and doesn't. A hold below 1 is a share of the last lap: 0.5 of 90 s is 45 s, so 40 s
// inverts and 50 s doesn't. With exactly 1 the name stays plain even 1 ms after the crossing.
Setup Hold(double hold, int64_t crossed)
{
    return [hold, crossed](StyleWorld& w) {
        w.settings.HoldTime = hold;
        w.car("7").ElapsedTime = crossed;
        w.car("7").LastLapTime = 90000;
    };
}
// In the table -2, 0, 1, 3, 3, 5 the largest value, 5, is lime. Counting down 5, 3, 3, 1 makes 1
// the fourth largest, so 1 and 3 are yellow and 0 is plain. With three values there is no fourth,
// and 3 stays white.
Setup Improvements(QList<int32_t> table)
{
    return [table](StyleWorld& w) { w.improvements = table; };
}
// Makes the session an Indy one and puts car 7 in the pits, while car 1 stays active. On an oval
// car 1 is therefore lime, and car 7 needs its highlight flag or its qualifying text to get a
// colour. On a road course the position column is coloured instead: third is aqua, seventh plain.
// The run type "R" turns the colours off.
Setup Indy(bool oval, const char* runType = "Q")
{
    // The run type is kept as a bare pointer until the test runs, so it has to point to text that
    // lives as long as the program, as a string literal does.
    return [oval, runType](StyleWorld& w) {
        w.model.ViewSession.SessionCode = QStringLiteral("IMS1");
        w.model.ViewSession.Series = QStringLiteral("INDY");
        w.model.ViewSession.RunType = QString::fromLatin1(runType);
        w.model.TrackModel.Oval = oval;
        w.car("7").Status = QStringLiteral("In Pit");
    };
}
// Fills the S1 difference that the fastest splits grid colours by. With bestLap false it is the
// one behind the team's best splits (rows 2 and 3), with true the one behind its best lap (row 5).
// Ranks 1 to 3 have colours of their own. At rank 5 the sign decides: +100 gives DeltaR and -100
// gives DeltaG. Rank 0 means unranked and leaves the team colour.
Setup SectionDelta(bool bestLap, int32_t time, int32_t rank)
{
    return [bestLap, time, rank](StyleWorld& w) {
        w.settings.TeamCars = QStringLiteral("12");
        // Bound by reference, so the lines below change the model and not a copy.
        TLapTimes& delta =
            bestLap ? w.model.ReferenceCompetitor.BestLapDelta : w.model.ReferenceCompetitor.BestSectionsClassDelta;
        // One entry per section of the track, made before index 0, which is S1, is written.
        delta.Sections.resize(3);
        delta.Sections[0].SectionTime = time;
        delta.Sections[0].SectionRank = rank;
    };
}

// Expected colours are read from an untouched settings object, so a changed default colour changes
// the expectation with it. The tyre lap limits are not: the cases write 31, 32 and 34 as plain
// text and fail if the default limits move. Globals of one file are initialised from top to
// bottom, so this has to stand above the colours and cases that read it.
const GridStyleSettings defaults;
const uint32_t SessionBest = static_cast<uint32_t>(defaults.SessionBest);
const uint32_t PersonalBest = static_cast<uint32_t>(defaults.PersonalBest);
const uint32_t LappedCar = static_cast<uint32_t>(defaults.LappedCar);

// clang-format off
const StyleCase cases[] = {
    // Title row.
    {.behaviour = "TitleLosesItsFirstStarOnly", .title = "*S1*", .row = 0, .setup = alternateNames,
     .background = Silver, .drawn = "S1*", .placement = CellPlacement::Centre},
    {.behaviour = "TitleOfSectionShowsItsAlternateName", .title = "S1*", .row = 0, .setup = alternateNames,
     .drawn = "Turn 1"},
    {.behaviour = "TitleKeepsSectionNameWithoutAlternateNames", .title = "*S1", .row = 0, .drawn = "S1"},

    // Shaded bands of three rows.
    {.behaviour = "Row3IsNotShaded", .title = "Laps", .text = "5", .row = 3, .setup = shadeThree, .background = White},
    {.behaviour = "Row4IsShaded", .title = "Laps", .text = "5", .row = 4, .setup = shadeThree, .background = ShadedGrey},
    {.behaviour = "Row6IsShaded", .title = "Laps", .text = "5", .row = 6, .setup = shadeThree, .background = ShadedGrey},
    {.behaviour = "Row7IsNotShaded", .title = "Laps", .text = "5", .row = 7, .setup = shadeThree, .background = White},
    {.behaviour = "Row10IsShaded", .title = "Laps", .text = "5", .row = 10, .setup = shadeThree, .background = ShadedGrey},
    {.behaviour = "Row13IsNotShaded", .title = "Laps", .text = "5", .row = 13, .setup = shadeThree, .background = White},

    // Team cars 12,7 against cars 12, 7, 1 and 2.
    {.behaviour = "FirstTeamCarIsLargerButNotBoldInPlainColumns", .title = "Laps", .text = "5", .numberCell = "12",
     .setup = teamList, .background = TeamOrange, .bold = false, .fontDelta = 2},
    {.behaviour = "FirstTeamCarIsBoldInItsName", .title = "Name", .text = "Smith", .numberCell = "12", .setup = teamList,
     .background = TeamOrange, .bold = true, .fontDelta = 2},
    {.behaviour = "FirstTeamCarIsBoldInItsNumber", .title = "Nr", .text = "12", .numberCell = "12", .setup = teamList,
     .background = TeamOrange, .bold = true},
    {.behaviour = "FirstTeamCarKeepsClassColourInClassColumns", .title = "PIC", .text = "1", .numberCell = "12",
     .setup = teamList, .background = ClassBlue, .bold = true, .fontDelta = 2},
    {.behaviour = "OtherTeamCarIsHighlighted", .title = "Laps", .text = "5", .numberCell = "7", .setup = teamList,
     .background = HighlightPink, .bold = false, .fontDelta = 0},
    {.behaviour = "CarOneIsNoTeamCar", .title = "Laps", .text = "5", .numberCell = "1", .setup = teamList,
     .background = White},
    {.behaviour = "CarTwoIsNoTeamCar", .title = "Laps", .text = "5", .numberCell = "2", .setup = teamList,
     .background = White},

    // Car-colour rows and off-track italic.
    {.behaviour = "CarColourRowTakesTheCarsColour", .title = "Laps", .text = "5", .numberCell = "1",
     .setup = [](StyleWorld& w) { w.settings.CarColorRows = true; w.car("1").CarColor = static_cast<int32_t>(Aqua); },
     .background = Aqua},
    {.behaviour = "CarWithTheDefaultColourHasNoCarColourRow", .title = "Laps", .text = "5", .numberCell = "1",
     .setup = Options([](GridStyleSettings& s) { s.CarColorRows = true; }), .background = White},
    {.behaviour = "OffTrackCarIsItalic", .title = "Laps", .text = "5", .numberCell = "2",
     .setup = [](StyleWorld& w) { w.car("2").OffTrack = true; }, .italic = true},

    // 1 Tire.
    {.behaviour = "AlternateTireIsWhiteOnTheAlternateColour", .title = "Tire", .text = "A", .background = Red,
     .drawn = "A", .foreground = White, .placement = CellPlacement::Centre},
    {.behaviour = "PrimeTireIsWhiteOnBlack", .title = "Tire", .text = "P3", .background = Black, .foreground = White},
    {.behaviour = "WetTireIsBlackOnSilver", .title = "Tire", .text = "W", .background = Silver, .foreground = Black},
    {.behaviour = "OtherTireIsBlackOnWhite", .title = "Tire", .text = "H", .background = White, .foreground = Black},

    // 2 Positions.
    {.behaviour = "LostPositionIsRed", .title = "P", .text = "-3", .background = Red, .drawn = "3",
     .placement = CellPlacement::Centre},
    {.behaviour = "GainedPositionIsYellow", .title = "P", .text = "+3", .background = Yellow, .drawn = "3"},
    {.behaviour = "StarredPositionIsLime", .title = "PR", .text = "*3", .background = Lime, .drawn = "3"},
    {.behaviour = "TrailingMinusIsNoMarker", .title = "P", .text = "3-", .background = White, .drawn = "3-"},

    // 3 Name: class colour and the hold inversion.
    {.behaviour = "NameTakesTheClassColour", .title = "Name", .text = "Smith", .numberCell = "1",
     .background = ClassBlue, .drawn = "Smith", .placement = CellPlacement::Left},
    {.behaviour = "NameOfAClassWithoutColourTakesTheDarkGridColour", .title = "Name", .text = "Smith",
     .numberCell = "1", .setup = UncolouredClassOnDarkGrid, .background = Black, .foreground = White},
    {.behaviour = "ClassWithoutColourTakesTheDarkGridColour", .title = "CLASS", .text = "GTD", .numberCell = "1",
     .setup = UncolouredClassOnDarkGrid, .background = Black},
    {.behaviour = "NameInvertsWithinTheHoldTime", .title = "Name", .text = "Smith", .numberCell = "7",
     .setup = Hold(5000, 997000), .background = Black, .foreground = White},
    {.behaviour = "NameIsPlainAfterTheHoldTime", .title = "Name", .text = "Smith", .numberCell = "7",
     .setup = Hold(5000, 990000), .background = ClassBlue},
    {.behaviour = "NameInvertsWithinHalfALap", .title = "Name", .text = "Smith", .numberCell = "7",
     .setup = Hold(0.5, 960000), .background = Black},
    {.behaviour = "NameIsPlainAfterHalfALap", .title = "Name", .text = "Smith", .numberCell = "7",
     .setup = Hold(0.5, 950000), .background = ClassBlue},
    {.behaviour = "HoldTimeOfOneNeverInverts", .title = "Name", .text = "Smith", .numberCell = "7",
     .setup = Hold(1, 999999), .background = ClassBlue},

    // 4 Left-aligned texts.
    {.behaviour = "TeamNameStandsLeft", .title = "Team", .text = "*Racing", .drawn = "*Racing",
     .placement = CellPlacement::Left},

    // 5 Fuel bands, capacity 20.
    {.behaviour = "FuelAtNinetyPercentStaysWhite", .title = "FuelUsed", .text = "18", .numberCell = "1",
     .background = White, .placement = CellPlacement::Left},
    {.behaviour = "FuelJustAboveNinetyPercentIsYellow", .title = "FuelUsed", .text = "18.01", .numberCell = "1",
     .background = Yellow, .foreground = Black},
    {.behaviour = "FuelAboveNinetyFivePercentIsOrange", .title = "FuelUsed", .text = "19.1", .numberCell = "1",
     .background = Orange},
    {.behaviour = "FuelAboveNinetySevenAndAHalfPercentIsRed", .title = "FuelUsed", .text = "19.6", .numberCell = "1",
     .background = Red, .foreground = White},
    {.behaviour = "FuelOfUnknownCarUsesTheCapacitySetting", .title = "FuelUsed", .text = "17", .background = Yellow},
    {.behaviour = "UnreadableFuelCountsAsNothing", .title = "FuelUsed", .text = "lots", .numberCell = "1",
     .background = White},

    // 6 Car number markers.
    {.behaviour = "NumberTakesClassColour", .title = "Nr", .text = "1", .numberCell = "1", .background = ClassBlue,
     .placement = CellPlacement::Right},
    {.behaviour = "NumberTakesTheCarsOwnColours", .title = "Nr", .text = "1", .numberCell = "1",
     .setup = [](StyleWorld& w) { w.car("1").CarColor = static_cast<int32_t>(Yellow); w.car("1").PenColor = static_cast<int32_t>(RgbColour(0, 0, 128)); },
     .background = Yellow, .foreground = RgbColour(0, 0, 128)},
    {.behaviour = "CheckeredNumberIsAquaOnBlack", .title = "Nr", .text = "C12", .numberCell = "C12",
     .background = Black, .drawn = "12", .foreground = Aqua},
    {.behaviour = "BlackFlaggedNumberIsWhiteOnBlack", .title = "Nr", .text = "K12", .numberCell = "K12",
     .background = Black, .drawn = "12", .foreground = White},
    {.behaviour = "YellowNumberIsOnYellow", .title = "Nr", .text = "Y12", .background = Yellow, .drawn = "12"},
    {.behaviour = "RedNumberIsWhiteOnRed", .title = "Nr", .text = "R12", .background = Red, .foreground = White},

    // 8 to 12.
    {.behaviour = "CarInPitIsRed", .title = "Status", .text = "In Pit", .background = Red},
    {.behaviour = "ActiveStatusIsPlain", .title = "Status", .text = "Active", .background = White},
    {.behaviour = "RunningPitStopIsRed", .title = "ThisPit", .text = "0:12", .background = Red},
    {.behaviour = "FinishedPitStopIsPlain", .title = "ThisPit", .text = "32.5", .background = White},
    {.behaviour = "TyreLapsAtWarningThreshold", .title = "LST", .text = "(32)",
     .background = static_cast<uint32_t>(defaults.Warn)},
    {.behaviour = "TyreLapsAtAlertThreshold", .title = "LST", .text = "34",
     .background = static_cast<uint32_t>(defaults.Alert)},
    {.behaviour = "TyreLapsBelowWarningArePlain", .title = "LST", .text = "31", .background = White},
    {.behaviour = "PaceOfLappedCarIsGrey", .title = "Pace", .text = "*1:23.4", .background = LappedCar, .drawn = "1:23.4"},
    {.behaviour = "PaceWithTrailingStarIsPlain", .title = "Pace", .text = "1:23.4*", .background = White, .drawn = "1:23.4"},
    {.behaviour = "TwoLapsDownIsRedInLTR", .title = "LTR", .text = "**1.2", .background = Red, .drawn = "1.2"},
    {.behaviour = "LappedCarIsGreyInLTR", .title = "LTR", .text = "*1.2", .background = LappedCar},
    {.behaviour = "PitMarkerInLTRIsItalicInThePitColour", .title = "LTR", .text = "1.2P", .drawn = "1.2",
     .foreground = RgbColour(0, 0, 255), .italic = true},

    // 13 Imp with the table -2, 0, 1, 3, 3, 5.
    {.behaviour = "LargestGainIsLime", .title = "Imp", .text = "5", .setup = Improvements({-2, 0, 1, 3, 3, 5}),
     .background = Lime},
    {.behaviour = "GainAtFourthLargestIsYellow", .title = "Imp", .text = "1", .setup = Improvements({-2, 0, 1, 3, 3, 5}),
     .background = Yellow},
    {.behaviour = "GainOfThreeIsYellow", .title = "Imp", .text = "3", .setup = Improvements({-2, 0, 1, 3, 3, 5}),
     .background = Yellow},
    {.behaviour = "NoGainIsPlain", .title = "Imp", .text = "0", .setup = Improvements({-2, 0, 1, 3, 3, 5}),
     .background = White},
    {.behaviour = "LossIsPlain", .title = "Imp", .text = "-2", .setup = Improvements({-2, 0, 1, 3, 3, 5}),
     .background = White},
    {.behaviour = "ThreeValuesGiveNoYellow", .title = "Imp", .text = "3", .setup = Improvements({1, 3, 5}),
     .background = White},
    {.behaviour = "EmptyImpCellIsPlain", .title = "Imp", .text = "", .setup = Improvements({1, 3, 5}),
     .background = White},

    // 14 Projected ranks.
    {.behaviour = "ProjectedGainIsLime", .title = "P+", .text = "*3", .background = Lime, .drawn = "3"},
    {.behaviour = "ProjectedLossIsRed", .title = "LP+", .text = "-4", .background = Red, .drawn = "4"},

    // 15, 16 Heat map against the leader's 30 s section.
    {.behaviour = "HeatMapEqualToLeaderIsPurple", .title = "BL_S1", .text = "30.000", .numberCell = "7",
     .setup = HeatMapOwnTime(30000), .background = Purple},
    {.behaviour = "HeatMapSlightlySlowerIsYellow", .title = "BL_S1", .text = "30.090", .numberCell = "7",
     .setup = HeatMapOwnTime(30090), .background = Yellow},
    {.behaviour = "HeatMapMuchSlowerIsRed", .title = "BLD_S1", .text = "33.600", .numberCell = "7",
     .setup = HeatMapOwnTime(33600), .background = Red},
    {.behaviour = "HeatMapSlightlyFasterIsPaleGreen", .title = "BL_S1", .text = "29.910", .numberCell = "7",
     .setup = HeatMapOwnTime(29910), .background = RgbColour(152, 251, 152)},
    {.behaviour = "HeatMapSkipsCellsWithLessThan", .title = "BL_S1", .text = "<30.000", .numberCell = "7",
     .setup = HeatMapOwnTime(30000), .background = White},
    {.behaviour = "HeatMapSessionBestMarker", .title = "BS_S1", .text = "**29.000", .numberCell = "7",
     .setup = heatMap, .background = SessionBest, .drawn = "29.000"},
    {.behaviour = "HeatMapOffLeavesBestLapCellsPlain", .title = "BL_S1", .text = "33.600", .numberCell = "7",
     .setup = [](StyleWorld& w) { HeatMapOwnTime(33600)(w); w.settings.HeatMap = false; }, .background = White},

    // 17 Projection.
    {.behaviour = "ProjectedSessionBest", .title = "Proj.", .text = "**1:23.4", .background = SessionBest},
    {.behaviour = "ProjectedPersonalBest", .title = "Proj.*", .text = "*120.5", .background = PersonalBest,
     .drawn = "120.5"},

    // 18 Overdue with a 100 s last lap.
    {.behaviour = "SeenWithinALapIsPlain", .title = "ElapsedTime", .text = "6:40", .numberCell = "7",
     .setup = LastSeen(99), .background = White},
    {.behaviour = "OverdueByALapIsYellow", .title = "ElapsedTime", .text = "6:40", .numberCell = "7",
     .setup = LastSeen(100.5), .background = Yellow},
    {.behaviour = "OverdueByOneAndAHalfLapsIsOrange", .title = "ElapsedTime", .text = "6:40", .numberCell = "7",
     .setup = LastSeen(150.5), .background = Orange},
    {.behaviour = "OverdueByTwoLapsIsRed", .title = "ElapsedTime", .text = "6:40", .numberCell = "7",
     .setup = LastSeen(201), .background = Red},

    // 19 Section flags.
    {.behaviour = "SectionUnderYellowIsOnYellow", .title = "S2", .text = "Y31.2", .background = Yellow, .drawn = "31.2"},
    {.behaviour = "SessionBestSectionUnderRedIsYellowOnRed", .title = "S2", .text = "**31.2R", .background = Red,
     .drawn = "31.2", .foreground = Yellow},
    {.behaviour = "PersonalBestSectionUnderGreen", .title = "S2", .text = "*31.2G", .background = PersonalBest,
     .drawn = "31.2"},

    // 20 Any other title.
    {.behaviour = "OtherColumnLosesItsStarsAndStandsRight", .title = "Laps", .text = "*12*", .background = White,
     .drawn = "12", .placement = CellPlacement::Right, .border = false},

    // Qualifying colours.
    {.behaviour = "OvalQualifyingRunningCarIsLime", .title = "Laps", .text = "3", .numberCell = "1",
     .setup = Indy(true), .background = Lime},
    {.behaviour = "OvalQualifyingCarOnItsRunIsAqua", .title = "Laps", .text = "3", .numberCell = "7",
     .setup = [](StyleWorld& w) { Indy(true)(w); w.car("7").QualifyingHighlight = true; }, .background = Aqua},
    {.behaviour = "OvalQualifyingStatusQualifyingIsLime", .title = "Laps", .text = "3", .numberCell = "7",
     .setup = [](StyleWorld& w) { Indy(true)(w); w.qualifyingStatus = QStringLiteral("Qualifying"); },
     .background = Lime},
    {.behaviour = "OvalRaceHasNoQualifyingColours", .title = "Laps", .text = "3", .numberCell = "1",
     .setup = Indy(true, "R"), .background = White},
    {.behaviour = "RoadQualifyingTopSixPositionIsAqua", .title = "P", .text = "3", .numberCell = "1",
     .setup = [](StyleWorld& w) { Indy(false)(w); w.car("1").Position = 3; }, .background = Aqua},
    {.behaviour = "RoadQualifyingSeventhIsPlain", .title = "P", .text = "7", .numberCell = "1",
     .setup = [](StyleWorld& w) { Indy(false)(w); w.car("1").Position = 7; }, .background = White},
    {.behaviour = "RoadQualifyingLeavesOtherColumnsPlain", .title = "Laps", .text = "3", .numberCell = "1",
     .setup = Indy(false), .background = White},

    // Live sections grid: the common part.
    {.behaviour = "LiveProjectionStandsRight", .grid = GridKind::LiveSections, .title = "Proj.", .text = "*1:23.4",
     .drawn = "*1:23.4", .placement = CellPlacement::Right},
    {.behaviour = "LiveSectionStandsCentred", .grid = GridKind::LiveSections, .title = "S1", .text = "31.2",
     .placement = CellPlacement::Centre, .border = false},
    {.behaviour = "LiveGridGetsBorders", .grid = GridKind::LiveSections, .title = "S1", .text = "31.2",
     .setup = Options([](GridStyleSettings& s) { s.GridBorders = true; }), .border = true},
    {.behaviour = "FastestGridGetsBorders", .grid = GridKind::FastestSplits, .title = "S1", .text = "31.2",
     .setup = Options([](GridStyleSettings& s) { s.GridBorders = true; }), .border = true},
    {.behaviour = "ResultsGridGetsNoBorders", .title = "S1", .text = "31.2",
     .setup = Options([](GridStyleSettings& s) { s.GridBorders = true; }), .border = false},
    {.behaviour = "LiveNameTakesTheClassColour", .grid = GridKind::LiveSections, .title = "Name", .text = "Smith",
     .numberCell = "1", .background = ClassBlue},
    {.behaviour = "LiveTeamCarIsHighlightedInEveryColumn", .grid = GridKind::LiveSections, .title = "S2",
     .text = "31.2", .numberCell = "12", .setup = teamList, .background = TeamOrange, .bold = true},

    // Fastest splits rows 1 to 7.
    {.behaviour = "OptimalRowIsSessionBestAgainstBestSplits", .grid = GridKind::FastestSplits, .title = "S1",
     .text = "30.1", .row = 1, .setup = Options([](GridStyleSettings& s) { s.VsBestSplits = true; }),
     .background = SessionBest},
    {.behaviour = "OptimalRowIsPlainAgainstBestLap", .grid = GridKind::FastestSplits, .title = "S1", .text = "30.1",
     .row = 1, .background = White},
    {.behaviour = "TeamSplitRowIsTheTeamColour", .grid = GridKind::FastestSplits, .title = "Name", .text = "Smith",
     .row = 2, .background = TeamOrange},
    {.behaviour = "TeamSplitRankedFirstIsDeltaR1", .grid = GridKind::FastestSplits, .title = "S1", .text = "30.2",
     .row = 2, .setup = SectionDelta(false, 100, 1), .background = static_cast<uint32_t>(defaults.DeltaR1)},
    {.behaviour = "TeamSplitRankedThirdIsDeltaR3", .grid = GridKind::FastestSplits, .title = "S1*", .text = "30.2",
     .row = 3, .setup = SectionDelta(false, 100, 3), .background = static_cast<uint32_t>(defaults.DeltaR3)},
    {.behaviour = "TeamSplitSlowerIsDeltaR", .grid = GridKind::FastestSplits, .title = "S1", .text = "30.2", .row = 2,
     .setup = SectionDelta(false, 100, 5), .background = static_cast<uint32_t>(defaults.DeltaR)},
    {.behaviour = "TeamSplitFasterIsDeltaG", .grid = GridKind::FastestSplits, .title = "S1", .text = "30.2", .row = 2,
     .setup = SectionDelta(false, -100, 5), .background = static_cast<uint32_t>(defaults.DeltaG)},
    {.behaviour = "TeamSplitUnrankedKeepsTheTeamColour", .grid = GridKind::FastestSplits, .title = "S1",
     .text = "30.2", .row = 2, .setup = SectionDelta(false, 100, 0), .background = TeamOrange},
    {.behaviour = "BestLapRowIsSessionBestAgainstBestLap", .grid = GridKind::FastestSplits, .title = "S1",
     .text = "30.1", .row = 4, .background = SessionBest},
    {.behaviour = "TeamBestLapRankedSecondIsDeltaR2", .grid = GridKind::FastestSplits, .title = "S1", .text = "30.2",
     .row = 5, .setup = SectionDelta(true, 100, 2), .background = static_cast<uint32_t>(defaults.DeltaR2),
     .foreground = White},
    {.behaviour = "LiveRowGainInSectionIsLime", .grid = GridKind::FastestSplits, .title = "DS1", .text = "-0.12",
     .row = 7, .liveTitle = "DS1", .background = Lime},
    {.behaviour = "LiveRowLossInSectionIsPlain", .grid = GridKind::FastestSplits, .title = "DS1", .text = "0.12",
     .row = 7, .liveTitle = "DS1", .background = White},
    {.behaviour = "LiveRowSpeedGainIsLime", .grid = GridKind::FastestSplits, .title = "S1*", .text = "1.5", .row = 7,
     .liveTitle = "S1*", .background = Lime},
    {.behaviour = "LiveRowLapTimeIsPlain", .grid = GridKind::FastestSplits, .title = "Time", .text = "-1.5", .row = 7,
     .liveTitle = "Time", .background = White},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Grids, CellStyleRules, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<StyleCase>& info) {
                             // GoogleTest builds the full test name from this text and stops the
                             // run if two cases share one.
                             return std::string(info.param.behaviour);
                         });

// The cell text is not always the bare number: a leading K or C and surrounding blanks are dropped
// before the car is looked up. The results are list indexes, so car 12 is 0 and car 7 is 1. An
// unknown number and an empty cell both give -1, which callers have to check before they index the
// list.
TEST(GridRows, NumberCellsWithFlagLettersFindTheCar)
{
    StyleWorld world;
    EXPECT_EQ(DescribeRow(world.model, world.settings, QStringLiteral("K12")).Competitor, 0);
    EXPECT_EQ(DescribeRow(world.model, world.settings, QStringLiteral("C12")).Competitor, 0);
    EXPECT_EQ(DescribeRow(world.model, world.settings, QStringLiteral(" 7 ")).Competitor, 1);
    // A number holding a C is looked up without it.
    EXPECT_EQ(DescribeRow(world.model, world.settings, QStringLiteral("4C")).Competitor, 4);
    EXPECT_EQ(DescribeRow(world.model, world.settings, QStringLiteral("99")).Competitor, -1);
    EXPECT_EQ(DescribeRow(world.model, world.settings, QString()).Competitor, -1);
}

// The rank counts from 1 in the order of the list, and 0 means that the car is not in it. An empty
// list gives 0 as well.
TEST(GridRows, TeamCarsMatchWholeNumbersBetweenCommas)
{
    EXPECT_EQ(TeamCarRank(QStringLiteral("12,7"), QStringLiteral("12")), 1);
    EXPECT_EQ(TeamCarRank(QStringLiteral("12,7"), QStringLiteral("7")), 2);
    EXPECT_EQ(TeamCarRank(QStringLiteral("12,7"), QStringLiteral("1")), 0);
    EXPECT_EQ(TeamCarRank(QStringLiteral("12,7"), QStringLiteral("2")), 0);
    EXPECT_EQ(TeamCarRank(QString(), QStringLiteral("12")), 0);
}

// An Imp text must be a whole number: "2.5" sets Failed, unlike an empty Imp cell or unreadable
// fuel text, which the case table expects to be drawn plain.
TEST(GridCells, ImpCellThatIsNoWholeNumberFailsAndNamesTheCell)
{
    StyleWorld world;
    // Four values, the fewest for which the yellow rule has a fourth largest, so the text is
    // really compared with the table.
    world.improvements = {1, 2, 3, 4};
    EXPECT_TRUE(world.style(GridKind::Results, QStringLiteral("Imp"), QStringLiteral("2.5"), 3, {}).Failed);
    // The caption is compared character by character. It prints the cell's two numbers and the
    // four edges in the order they are passed.
    EXPECT_EQ(DrawCellErrorCaption(GridKind::Results, 4, 3, 100, 40, 164, 53),
              QStringLiteral("DrawCell error: sgdSessionResults [4,3 RECT(100,40,164,53)"));
}

// Horizontal arguments are the left edge, the right edge and the text width; vertical ones are the
// top, the bottom and the text height.
TEST(GridCells, PlacementsFollowTheCellEdges)
{
    GridCellStyle style;
    style.Placement = CellPlacement::Centre;
    // Half of the free space goes to the left: 160 - 100 - 20 leaves 40, so the text starts at 100
    // + 20. Vertically 30 - 10 - 12 leaves 8, which gives 10 + 4.
    EXPECT_EQ(CellTextLeft(style, 100, 160, 20), 120);
    EXPECT_EQ(CellTextTop(style, 10, 30, 12), 14);
    style.Placement = CellPlacement::Left;
    // A margin of 5 from the left edge.
    EXPECT_EQ(CellTextLeft(style, 100, 160, 20), 105);
    style.Placement = CellPlacement::Right;
    // The same margin from the right edge: 160 - 20 - 5.
    EXPECT_EQ(CellTextLeft(style, 100, 160, 20), 135);
    // A text wider than its cell would start at 120 - 40 - 5 = 75, left of the cell. With
    // KeepInside, which is on by default, it is moved to one pixel inside the left edge.
    EXPECT_EQ(CellTextLeft(style, 100, 120, 40), 101); // kept inside
    style.KeepInside = false;
    EXPECT_EQ(CellTextLeft(style, 100, 120, 40), 75);
}

// Rebuild works out the columns, rows and improvement table once, and Style then answers from
// them. The expected results match those of the case table for the same kinds of cell.
TEST(GridStyler, StylesCellsFromItsCachesAsTheRulesDo)
{
    StyleWorld world;
    world.settings.TeamCars = QStringLiteral("12,7");
    // Has to be set before Rebuild, which works out the gains: start position 9 less position 2 is
    // 7.
    world.car("7").StartPosition = 9; // gained seven places
    const QStringList titles = {QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Name"),
                                QStringLiteral("Imp"), QStringLiteral("QStatus")};
    // One text for each of the four grid rows; row 0 is the title row and has no number. "K7" has
    // to find car 7 in spite of its flag letter, and 99 is no car of the model.
    const QStringList numbers = {QString(), QStringLiteral("12"), QStringLiteral("K7"), QStringLiteral("99")};
    GridStyler styler;
    // The callback stands in for the grid: it returns the number text for column 1, where the
    // titles have "Nr", and "Qualifying" for other columns, which is how the QStatus text reaches
    // the rows.
    styler.Rebuild(world.model, GridKind::Results, world.settings, titles, 4,
                   [&](int row, int column) { return column == 1 ? numbers[row] : QStringLiteral("Qualifying"); });
    // ASSERT and not EXPECT, because the lines below index the rows and would read past the end of
    // a shorter list.
    ASSERT_EQ(styler.Rows().size(), 4);
    EXPECT_EQ(styler.Rows()[1].Competitor, 0);
    EXPECT_EQ(styler.Rows()[2].Competitor, 1);
    EXPECT_EQ(styler.Rows()[2].TeamRank, 2);
    EXPECT_EQ(styler.Rows()[3].Competitor, -1);
    EXPECT_EQ(styler.Rows()[1].QualifyingStatus, QStringLiteral("Qualifying"));
    // One gain for each of the five cars of the model, not for the rows of the grid. Car 7 is
    // second in the model, but its 7 stands last because the table is in ascending order.
    EXPECT_EQ(styler.Env().ImprovementTable, (QList<int32_t>{0, 0, 0, 0, 7}));

    // Style takes the row first and then the column. Row 2 is car 7, second in the team list, so
    // its name gets the highlight colour in place of the class colour.
    EXPECT_EQ(static_cast<uint32_t>(styler.Style(2, 2, QStringLiteral("Jones")).Background), HighlightPink);
    // The row belongs to car 12, which has gained nothing. The colour follows the text passed in,
    // 7, which is the largest gain in the table, and it wins over the team colour of the row.
    EXPECT_EQ(static_cast<uint32_t>(styler.Style(1, 3, QStringLiteral("7")).Background), Lime);
    EXPECT_EQ(styler.Style(0, 1, QStringLiteral("Nr")).Text, QStringLiteral("Nr"));
    // The refresh's own table, where it holds none: no Imp colour.
    styler.SetImprovementTable({});
    // The same cell as above now falls back to its row's colour: car 12 is the first team car.
    EXPECT_EQ(static_cast<uint32_t>(styler.Style(1, 3, QStringLiteral("7")).Background), TeamOrange);
    // A column beyond the titles is drawn plain.
    EXPECT_EQ(static_cast<uint32_t>(styler.Style(3, 9, QStringLiteral("x")).Background), White);
}

// Thresholds are percentages in ascending order and colours are plain integers with red in the low
// byte. Entry 6 starts a hair below zero, so an equal time falls into it in spite of rounding.
TEST(HeatMapScale, HoldsTheFourteenFixedBands)
{
    const ArrayOfHeatMap scale = DefaultHeatMapScale();
    // Stops here on a wrong size, since the checks below index up to entry 13.
    ASSERT_EQ(scale.size(), 14);
    EXPECT_EQ(scale[0].Threshold, -100);
    EXPECT_EQ(scale[0].Colour, 255);
    EXPECT_EQ(scale[6].Threshold, -0.0000001);
    EXPECT_EQ(scale[6].Colour, 8388736);
    EXPECT_EQ(scale[8].Colour, 3329330);
    EXPECT_EQ(scale[13].Threshold, 100);
    EXPECT_EQ(scale[13].Colour, 25600);
    RaceModel model;
    FillHeatMapScale(model);
    EXPECT_EQ(model.HeatMaps, scale);
}

// An entry covers the percentages from its threshold up to the next one: -1e-8 is still above the
// -1e-7 of entry 6, and 150 lies beyond the last threshold, 100, and stays in entry 13. The pair
// -10 and -9.9 fixes the edge between entries 0 and 1, with -10 itself in the lower one.
TEST(HeatMapScale, PercentagesFallIntoTheirBands)
{
    const ArrayOfHeatMap scale = DefaultHeatMapScale();
    struct Band
    {
        double percent;
        int entry;
    };
    for (const Band& band : {Band{-12, 0}, Band{-10, 0}, Band{-9.9, 1}, Band{-0.3, 5}, Band{0, 6}, Band{-1e-8, 6},
                             Band{0.3, 7}, Band{0.7, 8}, Band{50, 12}, Band{150, 13}})
        EXPECT_EQ(HeatMapEntry(scale, band.percent), band.entry) << band.percent;
    // An empty scale has no entry to return, so the result is -1 and must not be used as an index.
    EXPECT_EQ(HeatMapEntry({}, 1), -1);
}

} // namespace
