/*
 * Runs the race reports into workbooks in a temporary folder and compares cells, formulas, fills,
 * captions and messages with numbers worked out by hand. Reports on the live model use ReportKit,
 * whose race is built car by car or generated and then ranked; reports on logged section times use
 * SectorKit, which fills a session database first. Both kits give ReportExport callbacks that read
 * the kit's own fields, so a test changes an option or the model and simply runs again. The sector
 * log is stepped until it says it is done, while the other reports finish within one call.
 */
#include "export/exportcells.h"
#include "export/reportexport.h"
#include "export/sectorreports.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "model/bests.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqlschema.h"
#include "shared/spreadsheetcells.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"
#include "support/xlsxparts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

// The colours differ from one another, so the fill found in a cell tells which rule painted it.
constexpr uint32_t kTitle = 0x808080;
constexpr uint32_t kTeam = 0x00A5FF;
constexpr uint32_t kHighlight = 0x00FFFF;
constexpr int32_t kDefaultCar = 0xFFFFFF;

// A report export into a new workbook "reports.xlsx" of three sheets.
struct ReportKit
{
    // Declared first because members are destroyed in reverse order: the exporter goes first, then
    // the app that opened the workbook, and the folder holding the file goes last.
    QTemporaryDir dir;
    SheetApp app;
    RaceModel model;
    SheetWorkbook* book = nullptr;
    ReportOptions options;
    ReportLook look;
    QStringList captions;
    QStringList messages;
    int reconnects = 0;
    std::unique_ptr<ReportExport> exporter;

    // The callbacks capture this, so a kit has to stay where it was made; moved elsewhere, they
    // would still read the old object.
    ReportKit()
    {
        book = &app.Open(Path());
        look.Title = kTitle;
        look.TeamCar = kTeam;
        look.Highlight = kHighlight;
        model.DefaultCarColor = kDefaultCar;
        // With a divisor of 1 the model's times are plain milliseconds: 90000 is 90 s, and the
        // sheet shows seconds.
        model.CurrentSession.TimeDivisor = 1;
        ReportExportServices services;
        services.Model = &model;
        services.workbook = [this] { return book; };
        services.sheetNames = [this] { return book->SheetNames(); };
        services.reconnect = [this] { ++reconnects; };
        // Options and look are read when the export asks for them, so a value set between two runs
        // counts for the second one.
        services.options = [this] { return options; };
        services.look = [this] { return look; };
        services.caption = [this](const QString& text) { captions.append(text); };
        services.message = [this](const QString& text) { messages.append(text); };
        exporter = std::make_unique<ReportExport>(services);
    }
    QString Path() const { return dir.filePath(QStringLiteral("reports.xlsx")); }
    // The cell is where the title row starts and a car lands its rank below it: with "B3" the
    // titles are in row 3, rank 1 in row 4 and rank 2 in row 5.
    bool Run(ModelReport report, const QString& cell = QStringLiteral("A1"))
    {
        return exporter->Run(report, ReportTarget{cell, QStringLiteral("Sheet1")});
    }
    SheetWorksheet& Sheet() const { return *book->Sheet(1); }
    QString At(int row, int column) const { return Sheet().Text(row, column); }
    uint32_t FillAt(int row, int column) const { return Sheet().Style(row, column).Fill; }
    QStringList TitleRow(int row, int from, int to) const
    {
        QStringList titles;
        for (int c = from; c <= to; ++c)
            titles << At(row, c);
        return titles;
    }
    // The saved file's first sheet, read back from its XML.
    std::map<QString, RawXlsxCell> Saved()
    {
        // The flush comes first so that the file on disk holds the run just made before its XML is
        // read.
        app.Flush();
        QString error;
        const auto cells = ReadXlsxCells(ReadXlsxPart(Path(), "xl/worksheets/sheet1.xml"), &error);
        EXPECT_EQ(error, "");
        return cells;
    }
};

// A car with a best lap and theoretical lap (seconds) and their ranks.
TCompetitorInfo RankedCar(const QString& number, int rank, double best, double theoretical)
{
    TCompetitorInfo car;
    car.Number = number;
    car.LastName = QStringLiteral("Driver") + number;
    car.Engine = QStringLiteral("V8");
    car.CarColor = kDefaultCar;
    car.BestLap.Position = rank;
    // The lap number is kept apart from the rank, so a mix-up of the two shows: rank 2 has its
    // best on lap 4.
    car.BestLap.Lap = rank + 2;
    // The cast cuts off fractions of a millisecond, so times passed in should be exact in binary,
    // as 90.25 is: it becomes 90250.
    car.BestLap.LapTime = int64_t(best * 1000);
    car.BestSections.Position = rank;
    car.BestSections.LapTime = int64_t(theoretical * 1000);
    car.NonTowRank = rank;
    car.NonTowFastTime = int32_t(best * 1000);
    car.FastLapSpeed = 100;
    return car;
}

// A generated race of `cars` cars ranked as the lap engine ranks them.
void RankedRace(RaceModel& model, int cars, int sections, int laps = 12)
{
    ModelBuildParams params;
    params.cars = cars;
    params.laps = laps;
    params.sections = sections;
    params.lines = sections + 2;
    // Kept in this order: build, point the views, work out the bests, then the deltas. A test that
    // adds a car afterwards has to repeat steps, as the one-hour placeholder test does.
    BuildRaceModel(model, params);
    PointViews(model);
    RecalculateBests(model);
    RecalculateDeltas(model);
}

} // namespace

// A column that is off leaves no gap; those after it move left. Engine alone is column 7 of the
// Theoretical report but column 6 of Tow, which has no ± FL. The plans for best lap sectors and
// stints stay the same with both options on.
TEST(ReportExport, ColumnPlansLeaveOutTheOptionalColumnsThatAreOff)
{
    struct Case
    {
        ModelReport report;
        bool speed, engine;
        const char* titles;
    };
    const Case cases[] = {
        {ModelReport::Theoretical, false, false, "P,Car,Driver,Time,Delta,± FL"},
        {ModelReport::Theoretical, true, true, "P,Car,Driver,Time,Delta,± FL,Speed,Engine"},
        {ModelReport::Theoretical, false, true, "P,Car,Driver,Time,Delta,± FL,Engine"},
        {ModelReport::Tow, false, true, "P,Car,Driver,Time,Delta,Engine"},
        {ModelReport::Tow, true, false, "P,Car,Driver,Time,Delta,Speed"},
        {ModelReport::FastLap, false, true, "P,Car,Driver,FLap,Time,Delta,Engine"},
        {ModelReport::FastLap, true, true, "P,Car,Driver,FLap,Time,Delta,Speed,Engine"},
        {ModelReport::BestLapSectors, true, true, "P,Car,Driver,FastTime,Delta,FastLap"},
        {ModelReport::Stints, true, true, "P,Car,Driver,Tire,Lap,LapTimes"},
    };
    for (const Case& c : cases) {
        ReportOptions options;
        options.Speed = c.speed;
        options.Engine = c.engine;
        QStringList titles;
        for (const ReportColumn& column : ReportColumnPlan(c.report, options))
            titles << column.Title;
        // The titles are decoded as UTF-8 because ± takes more than one byte there; a Latin-1
        // reading would give two wrong characters.
        EXPECT_EQ(titles.join(','), QString::fromUtf8(c.titles));
    }
    ReportOptions tod;
    tod.TimeOfDay = true;
    QStringList block;
    // The separator belongs to the plan: the last entry, "/1", is a column with an empty title and
    // width 1. TIME OUT comes in just before it, so the separator stays the block's right edge.
    for (const ReportColumn& column : ReportColumnPlan(ModelReport::BestSectors, tod, QStringLiteral("S1")))
        block << column.Title + QLatin1Char('/') + QString::number(column.Width);
    EXPECT_EQ(block.join(','), "P/2,Car/3,Driver/15,Lap/3,S1/8,Diff/8,TIME OUT/10,/1");
}

TEST(ReportExport, DeltaFormulasReferToTheRankOneRowAndCarryTheirResultIntoTheFile)
{
    ReportKit kit;
    // The cars are listed against their rank order, so a report that followed the list instead of
    // the rank would put car 7 above car 3.
    kit.model.CompetitorList = {RankedCar("7", 2, 91.5, 90.25), RankedCar("3", 1, 90.0, 89.0)};
    ASSERT_TRUE(kit.Run(ModelReport::Theoretical, QStringLiteral("B3")));
    // The completion is said, then again naming the file the save writes.
    EXPECT_EQ(kit.captions,
              QStringList({"Excel Interface - Exporting Theoretical Lap Report.",
                           "Excel Interface - Theoretical Lap Report Complete.",
                           "Excel Interface - Theoretical Lap Report Complete. Written to reports.xlsx."}));
    EXPECT_EQ(kit.TitleRow(3, 2, 7), QStringList({"P", "Car", "Driver", "Time", "Delta", QString::fromUtf8("± FL")}));
    EXPECT_EQ(kit.At(4, 3), "3");
    EXPECT_EQ(kit.At(5, 3), "7");
    // Only the row of the second reference is fixed, at the rank 1 row: title row 3 plus 1 is 4.
    // Car 7 has 90.25 - 89.0 = 1.25.
    EXPECT_EQ(kit.Sheet().Formula(5, 6), "=E5-E$4");
    EXPECT_EQ(kit.At(5, 6), "1.25");
    EXPECT_EQ(kit.At(5, 7), "1.25"); // best lap less theoretical lap
    const auto theoretical = kit.Saved();
    // The file keeps a formula without its leading "=" and stores the result beside it, so a
    // reader that does not calculate still finds the delta.
    EXPECT_EQ(theoretical.at("F5").Formula, "E5-E$4");
    EXPECT_EQ(theoretical.at("F5").Value, "1.25");
    EXPECT_EQ(theoretical.at("F4").Formula, "E4-E$4");
    EXPECT_EQ(theoretical.at("F4").Value, "0");

    // Emptied so that no cell of the first report can pass for one of the second. FLap pushes Time
    // to F and Delta to G, where car 7 gets 91.5 - 90.0 = 1.5.
    kit.Sheet().Clear(SheetRange{1, 1, 20, 20});
    ASSERT_TRUE(kit.Run(ModelReport::FastLap, QStringLiteral("B5")));
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Fast Lap Report complete. Written to reports.xlsx.");
    EXPECT_EQ(kit.At(6, 3), "3");
    EXPECT_EQ(kit.At(7, 5), "4"); // FLap
    const auto fastLap = kit.Saved();
    EXPECT_EQ(fastLap.at("G7").Formula, "F7-F$6");
    EXPECT_EQ(fastLap.at("G7").Value, "1.5");
    EXPECT_EQ(fastLap.at("C7").Text, "7");
    EXPECT_TRUE(kit.messages.isEmpty());
}

TEST(ReportExport, LapAndSectionSpeeds)
{
    TSessionInfo session;
    session.TimeDivisor = 1;
    session.TrackLength = 2.5;
    // 2.5 miles in 90 s is 2.5 * 3600 / 90 = 100 mph; metric multiplies by 1.609344.
    EXPECT_DOUBLE_EQ(*ReportLapSpeed(session, 90000), 100.0);
    session.Metric = true;
    EXPECT_DOUBLE_EQ(*ReportLapSpeed(session, 90000), 160.9344);
    // At a divisor of 10 the same 90 s lap counts 900000 units, so the speed must come out
    // unchanged.
    session.TimeDivisor = 10;
    EXPECT_DOUBLE_EQ(*ReportLapSpeed(session, 900000), 160.9344);
    session.Metric = false;
    EXPECT_DOUBLE_EQ(*ReportLapSpeed(session, 900000), 100.0);
    // A zero time or a zero track length yields an empty optional, not a speed of 0, so callers
    // have to test the result before reading it.
    EXPECT_FALSE(ReportLapSpeed(session, 0));
    session.TrackLength = 0;
    EXPECT_FALSE(ReportLapSpeed(session, 900000));

    TSectionData trap;
    trap.Name = QStringLiteral("T1");
    trap.Length = 0.1;
    session.TimeDivisor = 1;
    // 0.1 mile in 2.5 s is 144 mph. A last argument of 2 gives two decimals, while 3 and 4 both
    // give three.
    EXPECT_EQ(SectionSpeedText(session, trap, 2500, 2), "144.00");
    EXPECT_EQ(SectionSpeedText(session, trap, 2500, 3), "144.000");
    EXPECT_EQ(SectionSpeedText(session, trap, 2500, 4), "144.000");
    session.Metric = true;
    // 144 * 1.609344 = 231.745536, which shows that the text is rounded and not cut off.
    EXPECT_EQ(SectionSpeedText(session, trap, 2500, 2), "231.75");
    EXPECT_EQ(SectionSpeedText(session, trap, 2500, 3), "231.746");
    EXPECT_EQ(SectionSpeedText(session, trap, 0, 3), "");
}

TEST(ReportExport, SpeedSectionsByNameKindAndLength)
{
    struct Case
    {
        const char* name;
        const char* kind;
        double length;
        bool speed;
    };
    // A "T" at either end of the name makes a speed section, but not one in the middle as in
    // "ST2"; an empty name counts too. Otherwise the kind has to be exactly "T", so "TS" fails. A
    // length of 0 rules a section out whatever its name and kind.
    const Case cases[] = {
        {"T1", "S", 0.1, true},  {"SPT", "S", 0.1, true}, {"X", "T", 0.1, true},   {"ST2", "S", 0.1, false},
        {"S1T", "S", 0.1, true}, {"SFT", "S", 0.1, true}, {"S1", "S", 0.1, false}, {"T1", "T", 0, false},
        {"", "S", 0.1, true},    {"X", "TS", 0.1, false},
    };
    for (const Case& c : cases) {
        TSectionData section;
        section.Name = QString::fromLatin1(c.name);
        section.Kind = QString::fromLatin1(c.kind);
        section.Length = c.length;
        EXPECT_EQ(SpeedSection(section), c.speed) << c.name << " " << c.kind;
    }
}

TEST(ReportExport, RowColoursAndTheBlocksEachReportClears)
{
    ReportLook look;
    look.TeamCar = kTeam;
    look.Highlight = kHighlight;
    struct Case
    {
        int32_t colour;
        bool carColours;
        const char* number;
        std::optional<uint32_t> fill;
    };
    const Case cases[] = {
        {0x123456, true, "9", 0x123456u},       // its own colour beats the team list
        {0x123456, false, "9", kHighlight},     // without "Use Car Colors" the list colours it
        {kDefaultCar, true, "12", kTeam},       // the default colour is no colour of its own
        {kDefaultCar, true, "9", kHighlight},   // listed, not first
        {kDefaultCar, true, "1", std::nullopt}, // "1" is not "12"
    };
    for (const Case& c : cases) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(c.number);
        car.CarColor = c.colour;
        // The team list is compared by whole entries. Its first entry, "12", takes the TeamCar
        // colour and a later one, "9", takes Highlight; a car in neither place gets no fill at
        // all.
        EXPECT_EQ(ReportRowColour(car, c.carColours, kDefaultCar, QStringLiteral("12,9"), look), c.fill) << c.number;
    }

    ReportKit kit;
    kit.model.TeamCars = QStringLiteral("12,9");
    TCompetitorInfo team = RankedCar("12", 1, 90, 89);
    TCompetitorInfo other = RankedCar("9", 2, 91, 90);
    TCompetitorInfo same = RankedCar("5", 2, 92, 91); // the same rank as car 9: written over it
    // Three cars share two ranks, so row 3 is written twice and no car reaches row 4. That leaves
    // row 4 to show what the clearing alone does.
    kit.model.CompetitorList = {team, other, same};
    kit.options.Speed = true;
    kit.options.Engine = true;
    kit.options.ClearCells = true;
    // Every cell in and around the report starts as "old", so whatever still reads "old"
    // afterwards was neither cleared nor written.
    for (int row = 1; row <= 5; ++row)
        for (int column = 1; column <= 9; ++column)
            kit.Sheet().SetText(row, column, QStringLiteral("old"));
    // The cleared block is sized by the number of cars, not by the highest rank: title row 1 plus
    // 3 cars reaches row 4, though the last rank is 2.
    ASSERT_TRUE(kit.Run(ModelReport::Theoretical));
    EXPECT_EQ(kit.At(3, 2), "5");
    EXPECT_EQ(kit.FillAt(2, 8), kTeam); // over P to Engine
    EXPECT_EQ(kit.FillAt(4, 1), SheetNoColour);
    EXPECT_EQ(kit.At(4, 1), "");    // cleared down to title row + N
    EXPECT_EQ(kit.At(4, 7), "old"); // Speed and Engine keep their old cells
    EXPECT_EQ(kit.At(5, 1), "old"); // below the block
    // The FastLapSpeed of 100 that RankedCar sets is not used in place of the speed that cannot be
    // worked out.
    EXPECT_EQ(kit.At(2, 7), "old"); // no track length: no speed written
    EXPECT_EQ(kit.At(2, 8), "V8");
    EXPECT_EQ(kit.FillAt(1, 1), kTitle);
    EXPECT_EQ(kit.FillAt(1, 9), SheetNoColour);
    EXPECT_TRUE(kit.Sheet().Style(1, 9).Bold); // the whole title row
    // Tow has no ± FL column, so Speed moves to column 6 and Engine to 7. Its clearing takes in
    // both, which is why the "old" that row 4 kept in column 7 is now gone.
    ASSERT_TRUE(kit.Run(ModelReport::Tow));
    EXPECT_EQ(kit.At(4, 7), "");
    EXPECT_EQ(kit.At(4, 6), "");
    EXPECT_EQ(kit.At(4, 8), "old"); // beyond Engine, now directly after Speed
    EXPECT_EQ(kit.At(1, 7), "Engine");
}

TEST(ReportExport, BadTargetsAndSheets)
{
    ReportKit kit;
    kit.model.CompetitorList = {RankedCar("7", 2, 91.5, 90.25), RankedCar("3", 1, 90.0, 89.0)};
    kit.Sheet().SetText(9, 9, QStringLiteral("kept"));
    // No leading capitals: the first write fails, the export stops, the cells already there stay.
    EXPECT_FALSE(kit.Run(ModelReport::FastLap, QStringLiteral("a1")));
    EXPECT_EQ(kit.messages, QStringList({QString::fromLatin1(kExportInteractiveModeMessage)}));
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Exporting Fast Lap Report.");
    // The one cell counted is the one set above, so the failed run did not leave even a title
    // behind.
    EXPECT_EQ(kit.Sheet().Data().CellCount(), 1u);
    EXPECT_EQ(kit.At(9, 9), "kept");

    // A rank past the sheet's last row fails after the rows before it were written.
    kit.messages.clear();
    // Title row 1 plus this rank is row 1048577, one past the last row an xlsx sheet can have. Car
    // 7 comes first in the list and is already in row 3 when car 3 fails; nothing is rolled back.
    kit.model.CompetitorList[1].BestSections.Position = 1048576;
    EXPECT_FALSE(kit.Run(ModelReport::Theoretical));
    EXPECT_EQ(kit.messages.size(), 1);
    EXPECT_EQ(kit.At(1, 1), "P");
    EXPECT_EQ(kit.At(3, 2), "7");
    EXPECT_EQ(kit.At(2, 2), "");

    // An unknown sheet: the workbook is connected again once, nothing is written.
    kit.messages.clear();
    const size_t cells = kit.Sheet().Data().CellCount();
    // True here means that the run ended without an error, not that cells were written: the
    // completion caption comes as well.
    EXPECT_TRUE(kit.exporter->Run(ModelReport::Tow, ReportTarget{QStringLiteral("A1"), QStringLiteral("Select")}));
    EXPECT_EQ(kit.reconnects, 1);
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Tow Report Complete. Written to reports.xlsx.");
    EXPECT_EQ(kit.Sheet().Data().CellCount(), cells);
    EXPECT_TRUE(kit.messages.isEmpty());
}

TEST(ReportExport, BestSectorsBlocksSideBySide)
{
    for (const bool tod : {false, true}) {
        ReportKit kit;
        RankedRace(kit.model, 4, 5); // S1 .. S4 and the pit lane
        // The leading "T" together with a length turns the third section into a speed section, so
        // that block shows speeds where the others show times.
        kit.model.TrackModel.Sections[2].Name = QStringLiteral("T3");
        kit.model.TrackModel.Sections[2].Length = 0.1;
        kit.options.TimeOfDay = tod;
        kit.options.Physical = true;
        kit.model.TrackModel.Sections[3].Kind = QStringLiteral("L"); // three physical sections are taken
        ASSERT_TRUE(kit.Run(ModelReport::BestSectors));
        EXPECT_EQ(kit.captions.last(), "Excel Interface - Best Sectors Report Complete. Written to reports.xlsx.");
        // A block is P, Car, Driver, Lap, time, Diff and a separator, seven columns; TIME OUT
        // makes it eight. Hence the third block starts at 1 + 2 * 7 = 15 or 1 + 2 * 8 = 17.
        const QList<int> starts = tod ? QList<int>{1, 9, 17} : QList<int>{1, 8, 15};
        const QStringList names = {"S1", "S2", "T3"};
        for (int b = 0; b < 3; ++b) {
            const int at = starts[b];
            EXPECT_EQ(kit.At(1, at), "P") << tod << b;
            EXPECT_EQ(kit.At(1, at + 4), names[b]);
            EXPECT_EQ(kit.At(1, at + 5), "Diff");
            const int spacer = at + (tod ? 7 : 6);
            // A fill of 0 is black, a painted separator, unlike a cell that was never coloured.
            EXPECT_EQ(kit.FillAt(2, spacer), 0u);
            EXPECT_EQ(kit.Sheet().ColumnWidth(spacer), 1);
            EXPECT_EQ(kit.FillAt(1, at + 5), kTitle);
            // The same column is TIME OUT with the option on and the separator with it off, so it
            // has the title fill in just one of the two passes.
            EXPECT_EQ(kit.FillAt(1, at + 6) == kTitle, tod);
            EXPECT_EQ(kit.At(1, at + 6), tod ? "TIME OUT" : "");
            // Rank 1 of the block at row 2, its driver from the lap of its best time.
            for (const TCompetitorInfo& car : kit.model.CompetitorList) {
                const TSectionTimes& best = car.BestSections.Sections.at(b);
                if (best.SectionRank != 1)
                    continue;
                EXPECT_EQ(kit.At(2, at + 1), car.Number);
                // LapTimes is indexed by lap number, so the lap of the best time leads straight to
                // its record. The name comes from that lap and not from the car, because drivers
                // may change during a race.
                EXPECT_EQ(kit.At(2, at + 2), car.LapTimes.at(best.Lap).DriverName);
                EXPECT_EQ(kit.At(2, at + 3), QString::number(best.Lap));
                // In the first block the times are in column E, so row 3 holds "=E3-E$2". Each
                // block refers to its own rank 1 row.
                EXPECT_EQ(kit.Sheet().Formula(3, at + 5), QStringLiteral("=%1-%2$2")
                                                              .arg(ColumnNumberToLetters(at + 4) + "3")
                                                              .arg(ColumnNumberToLetters(at + 4)));
            }
        }
        // The speed section shows speed texts.
        EXPECT_TRUE(kit.At(2, starts[2] + 4).contains('.')) << kit.At(2, starts[2] + 4).toStdString();
        EXPECT_EQ(kit.Sheet().Data().Find(2, starts[2] + 4)->Kind(), SheetCellKind::Text);
    }
    // Physical is left off here, so no section is chosen: not even titles are written, and the
    // report still ends normally.
    ReportKit none;
    RankedRace(none.model, 3, 3);
    ASSERT_TRUE(none.Run(ModelReport::BestSectors));
    EXPECT_EQ(none.Sheet().Data().CellCount(), 0u);
    EXPECT_EQ(none.captions.last(), "Excel Interface - Best Sectors Report Complete. Written to reports.xlsx.");
}

TEST(ReportExport, BestLapSectorsMarkTheFastestInGreen)
{
    ReportKit kit;
    RankedRace(kit.model, 5, 4);
    kit.options.Physical = true; // S1 .. S3
    // A marker to show that this report sets no caption: the list must still hold this one entry
    // after the run.
    kit.captions.append(QStringLiteral("before"));
    ASSERT_TRUE(kit.Run(ModelReport::BestLapSectors));
    EXPECT_EQ(kit.captions, QStringList({"before"}));
    // Six fixed columns, three for each of the three sections and Tire make 6 + 3 * 3 + 1 = 16.
    EXPECT_EQ(kit.TitleRow(1, 1, 16), QStringList({"P", "Car", "Driver", "FastTime", "Delta", "FastLap", "S1", "Delta",
                                                   "RS1", "S2", "Delta", "RS2", "S3", "Delta", "RS3", "Tire"}));
    EXPECT_EQ(kit.FillAt(1, 16), kTitle);
    // 65280 is 0x00FF00. On the fastest car's row the mark covers FastTime, Delta and FastLap, but
    // not the columns that name the car.
    for (int column = 4; column <= 6; ++column)
        EXPECT_EQ(kit.FillAt(2, column), 65280u);
    EXPECT_EQ(kit.FillAt(2, 1), SheetNoColour);
    EXPECT_EQ(kit.FillAt(3, 4), SheetNoColour);
    for (const TCompetitorInfo& car : kit.model.CompetitorList) {
        const int row = 1 + car.BestLap.Position;
        EXPECT_EQ(kit.At(row, 2), car.Number);
        for (int s = 0; s < 3; ++s) {
            // The sections start after the six fixed columns, three columns apiece: for s = 2 the
            // time is in 13, its delta in 14 and its rank in 15.
            const int column = 7 + 3 * s;
            const TSectionTimes& section = car.BestLap.Sections.at(s);
            EXPECT_EQ(kit.At(row, column + 2), QString::number(section.SectionRank));
            // Tested both ways: a section of rank 1 has to be green, and one of another rank must
            // not be.
            EXPECT_EQ(kit.FillAt(row, column) == 65280u, section.SectionRank == 1) << car.Number.toStdString();
        }
    }
}

TEST(ReportExport, StintRowsFollowTheRunningOrder)
{
    // Car "5" stops on laps 10 and 25 and has 40 laps; car "8" has one lap and no stop; car "9" is
    // not in the running order; car "4" stops beyond its lap list.
    ReportKit kit;
    // Laps is the count the car is credited with, while listed is how many lap records exist after
    // the empty record 0. Car "5" has 40 laps but 41 records, so a stint that ran to the end of
    // the list would come out one lap too long.
    const auto car = [](const QString& number, int laps, QList<int> stops, int listed) {
        TCompetitorInfo c;
        c.Number = number;
        c.FirstName = QStringLiteral(" Ann");
        c.LastName = QStringLiteral("Lee");
        c.Laps = laps;
        for (int lap = 0; lap <= listed; ++lap) {
            TLapTimes record;
            // Each lap has its own time, 60000 + 10 * lap, so a cell's value tells which lap was
            // written there.
            record.LapTime = lap == 0 ? 0 : 60000 + lap * 10;
            // A lap without a driver falls back on the car's names. The leading space of the first
            // name must not show: " Ann" and "Lee" become "Ann Lee".
            record.DriverName = lap >= 25 ? QStringLiteral("Second") : QString();
            c.LapTimes.append(record);
        }
        for (const int stop : stops) {
            TSectionTimes visit;
            visit.Lap = stop;
            c.PitLaneTimes.append(visit);
        }
        return c;
    };
    kit.model.CompetitorList = {car("9", 3, {}, 3), car("5", 40, {1, 10, 25}, 41), car("8", 1, {}, 1),
                                car("4", 6, {20}, 6)};
    // The first entry gives no row. The numbers 1, 2 and 3 are places in the car list counted from
    // 0, so cars "5", "8" and "4" follow in that order; 7 is beyond the four cars and is passed
    // over.
    kit.model.MainOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{2, 0}, TScoreboard{7, 0}, TScoreboard{3, 0}};
    ASSERT_TRUE(kit.Run(ModelReport::Stints));
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Stint LapTimes Report Complete. Written to reports.xlsx.");
    struct Row
    {
        const char* number;
        const char* driver;
        int firstLap;
        int laps;
    };
    // A stint starts on the lap of a stop and ends on the lap before the next. Stops on 10 and 25
    // split 40 laps into 1-9, 10-24 and 25-40, that is 9, 15 and 16 laps; the stop on lap 1 opens
    // no extra stint. The stop on lap 20 of a six-lap car still gets its row, with no times.
    const Row rows[] = {{"5", "Ann Lee", 1, 9}, {"5", "Ann Lee", 10, 15}, {"5", "Second", 25, 16},
                        {"8", "Ann Lee", 1, 1}, {"4", "Ann Lee", 1, 6},   {"4", "Ann Lee", 20, 0}};
    for (int r = 0; r < 6; ++r) {
        const Row& row = rows[r];
        EXPECT_EQ(kit.At(r + 2, 2), row.number) << r;
        EXPECT_EQ(kit.At(r + 2, 3), row.driver) << r;
        EXPECT_EQ(kit.At(r + 2, 5), QString::number(row.firstLap)) << r;
        // For the second row this is 10 + 15 - 1 = 24, so 60.24 is expected in column 20 and
        // column 21 has to be empty.
        const int lastLap = row.firstLap + row.laps - 1;
        if (row.laps > 0) {
            EXPECT_EQ(kit.At(r + 2, 6 + row.laps - 1), SheetNumberText((60000 + lastLap * 10) / 1000.0)) << r;
        }
        EXPECT_EQ(kit.At(r + 2, 6 + row.laps), "") << r;
    }
    EXPECT_EQ(kit.At(8, 1), "");
    EXPECT_EQ(kit.At(1, 6), "LapTimes");
    // The titles reach as far as the longest stint: 16 laps need LapTimes in column 6 and "+1" to
    // "+15" in columns 7 to 21.
    EXPECT_EQ(kit.At(1, 7), "+1");
    EXPECT_EQ(kit.At(1, 21), "+15");
    EXPECT_EQ(kit.At(1, 22), "");
    EXPECT_EQ(kit.FillAt(1, 21), kTitle);
}

TEST(ReportExport, CarsWithoutTimesCarryTheOneHourPlaceholder)
{
    ReportKit kit;
    RankedRace(kit.model, 3, 3);
    TCompetitorInfo idle;
    idle.Number = QStringLiteral("99");
    kit.model.CompetitorList.append(idle);
    // The car list has grown, so the views are pointed at it again before the deltas are worked
    // out over four cars. The idle car then follows the three timed ones, in row 1 + 4 = 5.
    PointViews(kit.model);
    RecalculateDeltas(kit.model);
    ASSERT_TRUE(kit.Run(ModelReport::Theoretical));
    EXPECT_EQ(kit.At(5, 2), "99");
    EXPECT_EQ(kit.At(5, 4), "3600");
    kit.options.Physical = true;
    ASSERT_TRUE(kit.Run(ModelReport::BestSectors));
    EXPECT_EQ(kit.At(5, 2), "99");
    // Column 5 held the Delta of the first report, so this value comes from the sector block just
    // written.
    EXPECT_EQ(kit.At(5, 5), "3600");
}

namespace {

// A session database of two sessions: car "7" (class GT, engine "V8") driven by Ann in session A
// and by Bob in session B, on laps numbered alike in both; car "12" (class P) in session A; car
// "3" (class P) with yellow times only. Sections "S1" (0.5 mi), "O'Hare" (length 0) and "Lap"
// (a name that reads like a column).
struct SectorKit
{
    TestDatabaseModel base;
    SheetApp app;
    SheetWorkbook* book = nullptr;
    ReportOptions options;
    ReportLook look;
    QStringList captions;
    QStringList messages;
    std::unique_ptr<ReportExport> frame;
    // Kept in the kit so that successive averages runs are given the same variable, also after the
    // database has been opened again.
    uint64_t indexMadeUnder = 0;

    SectorKit()
    {
        EXPECT_TRUE(base.OpenModelDatabase(QStringLiteral("sectors.abs")));
        RaceModel& model = base.model;
        model.CurrentSession.TimeDivisor = 1;
        model.TrackModel.TrackLength = 2.0;
        // The first element names its type and so fixes the pair type for the bare braces after
        // it. "SFT" is there as a speed section, by the "T" at its end.
        for (const auto& [name, length] : {std::pair{"S1", 0.5}, {"O'Hare", 0.0}, {"Lap", 0.25}, {"SFT", 0.5}}) {
            TSectionData section;
            section.Name = QString::fromUtf8(name);
            section.Kind = QStringLiteral("S");
            section.Length = length;
            model.TrackModel.Sections.append(section);
        }
        Competitor("A", "7", "GT", "V8");
        Competitor("B", "7", "GT", "V8");
        Competitor("A", "12", "P", "I4");
        Competitor("A", "3", "P", "I4");
        for (int lap = 1; lap <= 3; ++lap) {
            // Sessions A and B reuse the same car and lap numbers with different times, so a lap
            // looked up without its session would show Bob's time beside Ann's section, or repeat
            // the row.
            Lap("A", "7", "GT", "Ann", lap, 90000 + lap);
            Lap("B", "7", "GT", "Bob", lap, 95000 + lap);
            Lap("A", "12", "P", "Cid", lap, 100000);
            Lap("A", "3", "P", "Dee", lap, 110000);
            for (const char* section : {"S1", "O'Hare", "Lap", "SFT"}) {
                Time("A", "7", "Ann", section, 20000 + lap * 100, lap, "G");
                Time("B", "7", "Bob", section, 21000 + lap * 100, lap, "G");
                Time("A", "12", "Cid", section, lap == 2 ? 20200 : 22000, lap, "G"); // lap 2 ties Ann's
                Time("A", "3", "Dee", section, 19000, lap, "Y");
            }
        }
        book = &app.Open(base.dir.filePath(QStringLiteral("sectors.xlsx")));
        look.Title = kTitle;
        look.TeamCar = kTeam;
        look.Highlight = kHighlight;
        ReportExportServices services;
        services.Model = &model;
        services.workbook = [this] { return book; };
        services.sheetNames = [this] { return book->SheetNames(); };
        services.options = [this] { return options; };
        services.look = [this] { return look; };
        services.caption = [this](const QString& text) { captions.append(text); };
        services.message = [this](const QString& text) { messages.append(text); };
        frame = std::make_unique<ReportExport>(services);
        // Set after the exporter is made, which works because the options are read through the
        // callback at each run.
        options.Physical = true;
    }
    void Exec(const QByteArray& sql, const QVariantList& values)
    {
        SqlStatement q = base.db.Session.prepare(sql);
        // SQL parameters count from 1 and the list from 0; the values must stand in the order of
        // the question marks.
        for (int i = 0; i < values.size(); ++i)
            q.bind(i + 1, values[i]);
        q.execute();
    }
    void Competitor(const char* session, const char* number, const char* cls, const char* engine)
    {
        Exec("INSERT INTO Competitors (SessionCode, Number, Class, Engine) VALUES (?, ?, ?, ?)",
             {session, number, cls, engine});
    }
    void Lap(const char* session, const char* number, const char* cls, const char* driver, int lap, int time)
    {
        // The tow measure of 500 and, in the section log, the gap of 250 are thousandths, shown on
        // the sheet as 0.5 and 0.25.
        Exec("INSERT INTO SessionLog (SessionCode, Number, Class, Driver, Laps, LapTime, MinGapOnStraights)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)",
             {session, number, cls, driver, lap, time, 500});
    }
    void Time(const char* session, const char* number, const char* driver, const char* section, int time, int lap,
              const char* flag)
    {
        Exec("INSERT INTO SectionLog (SessionCode, Number, Driver, Section, SectionTime, Lap, TrackStatus, GapOnTrack)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {session, number, driver, QString::fromUtf8(section), time, lap, flag, 250});
    }
    // Runs the whole log, a chunk per step.
    void RunLog(SectorTimesLog& log, const QString& cell = QStringLiteral("A1"))
    {
        // A budget of 0 makes each Step return after one chunk, so the run passes through every
        // pause between chunks. Step returns false once the run has ended, whether finished,
        // aborted or failed.
        log.Start(cell);
        while (log.Step(std::chrono::microseconds(0))) {
        }
    }
    bool Averages(const QString& cell = QStringLiteral("A1"))
    {
        return ExportSectorAverages(*frame, base.db, ReportTarget{cell, QStringLiteral("Sheet1")}, indexMadeUnder);
    }
    // The name has to be that of an existing sheet: the workbook answers with a null pointer for
    // an unknown one, and this dereferences it.
    SheetWorksheet& Sheet(const QString& name) const { return *book->Sheet(name); }
};

} // namespace

TEST(SectorTimesLog, EveryTimeOfEachSectionFastestFirstWithoutCrossSessionRepeats)
{
    SectorKit kit;
    kit.base.model.TeamCars = QStringLiteral("12,7");
    SectorTimesLog log(*kit.frame, kit.base.db);
    // Twelve rows in chunks of two, so the order and the row positions have to hold across six
    // chunks.
    log.SetChunkRows(2);
    kit.RunLog(log);
    EXPECT_TRUE(kit.messages.isEmpty()) << kit.messages.join('\n').toStdString();
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Sector Times Log Report Complete. Written to sectors.xlsx.");
    EXPECT_TRUE(kit.captions.contains("Excel Interface - Exporting Sector Times Log Report - S1-12/12."));
    EXPECT_EQ(kit.book->SheetNames(), QStringList({"Sheet1", "Sheet2", "Sheet3", "S1", "O'Hare", "Lap", "SFT"}));
    SheetWorksheet& s1 = kit.Sheet("S1");
    const QStringList titles = {"Car", "Lap", "Driver", "Tow", "LapTime", "MPH", "S1", "MPH", "Tow", ""};
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(s1.Text(1, c + 1), titles[c]) << c;
        EXPECT_EQ(s1.ColumnWidth(c + 1), c == 2 ? 15 : c < 2 ? 3 : 8) << c;
    }
    EXPECT_EQ(s1.Style(1, 9).Fill, kTitle);
    EXPECT_EQ(s1.Style(1, 10).Fill, SheetNoColour);
    // Every time of the section once, whatever its flag: 12 rows, car 3's yellow ones fastest.
    int rows = 0;
    while (!s1.Text(rows + 2, 1).isEmpty())
        ++rows;
    // Three laps of four driver entries. Were laps matched without the session, each of car 7's
    // six times would meet two laps and the sheet would have 12 + 6 = 18 rows.
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(s1.Text(2, 1), "3");
    // Equal times keep the order logged: Ann's lap 2 (logged first), then Cid's.
    EXPECT_EQ(s1.Text(5, 7), "20.1");
    EXPECT_EQ(s1.Text(6, 3), "Ann");
    EXPECT_EQ(s1.Text(6, 7), "20.2");
    EXPECT_EQ(s1.Text(7, 3), "Cid");
    EXPECT_EQ(s1.Text(7, 7), "20.2");
    EXPECT_EQ(s1.Text(6, 5), "90.002");         // the lap of the same session
    EXPECT_EQ(s1.Text(6, 6), "79.998");         // 2 mi in 90.002 s
    EXPECT_EQ(s1.Text(6, 8), "89.109");         // 0.5 mi in 20.2 s
    EXPECT_EQ(s1.Text(6, 4), "0.5");            // the lap's tow measure
    EXPECT_EQ(s1.Text(6, 9), "0.25");           // the section's gap
    EXPECT_EQ(s1.Style(7, 1).Fill, kTeam);      // car 12 first of the team list
    EXPECT_EQ(s1.Style(6, 9).Fill, kHighlight); // car 7 listed second
    EXPECT_EQ(s1.Style(2, 1).Fill, SheetNoColour);
    // A section of length 0: no section speed; the lap speed stays.
    EXPECT_EQ(kit.Sheet("O'Hare").Text(6, 8), "");
    EXPECT_EQ(kit.Sheet("O'Hare").Text(6, 6), "79.998");

    // The next run writes into the same sheets; with Engine its column is titled and filled.
    kit.options.Engine = true;
    // Without a track length the lap speed can't be worked out, and the value the first run left
    // in that cell has to disappear.
    kit.base.model.TrackModel.TrackLength = 0;
    kit.RunLog(log);
    EXPECT_EQ(kit.book->Count(), 7);
    EXPECT_EQ(s1.Text(1, 10), "Engine");
    EXPECT_EQ(s1.Text(6, 10), "V8");
    EXPECT_EQ(s1.Text(6, 6), "");
    EXPECT_EQ(s1.Style(1, 10).Fill, kTitle);
}

TEST(SectorTimesLog, AbortInTheThirdSectionStopsThere)
{
    SectorKit kit;
    SectorTimesLog log(*kit.frame, kit.base.db);
    log.SetChunkRows(1);
    log.Start(QStringLiteral("A1"));
    int steps = 0;
    // Runs until the third section has its second data row, in sheet row 3. The sheet is looked up
    // before its text is read, since it does not exist until its section begins.
    while (log.Step(std::chrono::microseconds(0)) &&
           !(kit.book->Sheet(QStringLiteral("Lap")) && !kit.Sheet("Lap").Text(3, 1).isEmpty()))
        ++steps;
    ASSERT_LT(steps, 100);
    log.Abort();
    EXPECT_FALSE(log.Step(std::chrono::microseconds(0)));
    EXPECT_FALSE(log.Running());
    // The abort takes effect between chunks: what was written stays, the next row does not come
    // and the fourth section gets no sheet. The completion caption is set all the same.
    EXPECT_EQ(kit.Sheet("Lap").Text(4, 1), "");
    EXPECT_EQ(kit.book->Sheet(QStringLiteral("SFT")), nullptr);
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Sector Times Log Report Complete. Written to sectors.xlsx.");
}

TEST(SectorTimesLog, AFailedQueryShowsTheMessageAndEndsTheRun)
{
    SectorKit kit;
    SectorTimesLog log(*kit.frame, kit.base.db);
    // With the table gone the log's query cannot run. The error must not escape from Step: it
    // becomes one message and the Failed flag, and the loop in RunLog still ends.
    kit.base.db.Session.exec("DROP TABLE SessionLog");
    kit.RunLog(log);
    EXPECT_TRUE(log.Failed());
    EXPECT_FALSE(log.Running());
    EXPECT_EQ(kit.messages, QStringList({QString::fromLatin1(kExportInteractiveModeMessage)}));
}

TEST(SectorTimesLog, ItsIndexIsMadeAtTheFirstRunInPlaceOfTheNarrowerOne)
{
    SectorKit kit;
    SqlDatabase& db = kit.base.db.Session;
    const QString table = kit.base.db.SectionLogTable->tableName();
    db.exec(("CREATE INDEX " + QuoteSqlName(SqlIndexName(table, QStringLiteral("SectionTimes"))) + " ON " +
             QuoteSqlName(table) + " (Section, SectionTime)")
                .toUtf8());
    const QString narrow = SqlIndexName(table, QStringLiteral("SectionTimes"));
    const QString rows = SqlIndexName(table, QStringLiteral("SectionTimeRows"));
    const auto indexes = [&] {
        QStringList names;
        // An index may belong to the main or to the temporary schema, so both catalogues are
        // asked. The numbered parameters let two bindings serve both halves, and UNION drops a
        // name found twice.
        SqlStatement q = db.prepare("SELECT name FROM sqlite_master WHERE name IN (?1, ?2)"
                                    " UNION SELECT name FROM sqlite_temp_master WHERE name IN (?1, ?2)");
        q.bindText(1, narrow);
        q.bindText(2, rows);
        while (q.step())
            names << q.text(0);
        return names;
    };
    EXPECT_EQ(indexes(), QStringList({narrow}));
    SectorTimesLog log(*kit.frame, kit.base.db);
    kit.RunLog(log);
    EXPECT_TRUE(kit.messages.isEmpty()) << kit.messages.join('\n').toStdString();
    EXPECT_EQ(indexes(), QStringList({rows}));
}

TEST(SectorAverages, CountsTitlesAndAverages)
{
    struct Case
    {
        const char* text;
        int64_t count;
        int take;
    };
    // A plain number is taken as it is, even above the count: 10 of 3 stays 10. A percentage is
    // rounded with halves to even: 25% of 7 is 1.75 and gives 2, 50% of 5 is 2.5 and gives 2, 50%
    // of 7 is 3.5 and gives 4. Text that isn't a number counts as 1, with or without the percent
    // sign.
    const Case cases[] = {{"10", 3, 10}, {"x", 7, 1},      {"0", 5, 0}, {"25%", 7, 2},
                          {"50%", 5, 2}, {" 50 % ", 7, 4}, {"y%", 4, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SectorAverageLapCount(QString::fromLatin1(c.text), c.count), c.take) << c.text;
    EXPECT_EQ(SectorAverageTitle(QStringLiteral("10"), QStringLiteral("S01")), "10L S01");
    EXPECT_EQ(SectorAverageTitle(QStringLiteral(" 25% "), QStringLiteral("S01")), "25% S01");
    // The divisor is the number of times there are when fewer than asked for: 7000 / 3 = 2333.
    // With enough of them the first ones in the list are taken, so callers pass the times fastest
    // first.
    EXPECT_EQ(SectorAverage({1000, 2000, 4000}, 10), 2333);
    EXPECT_EQ(SectorAverage({1000, 2000, 4000}, 2), 1500);
    EXPECT_EQ(SectorAverage({1001, 1002}, 2), 1002); // 1001.5: half to even
    EXPECT_EQ(SectorAverage({1000}, 0), std::nullopt);

    TSessionInfo session;
    session.TimeDivisor = 1;
    TSectionData trap;
    trap.Name = QStringLiteral("X");
    trap.Kind = QStringLiteral("T");
    trap.Length = 0.25;
    EXPECT_EQ(SectionSpeedText(session, trap, 5000, 4), "180.000");
    EXPECT_EQ(SectionSpeedText(session, trap, 5000, 2), "180.00");
    session.Metric = true;
    EXPECT_EQ(SectionSpeedText(session, trap, 5000, 4), "289.682");
    // This one is given no session and answers in miles per hour: 0.25 * 3600 / 5 = 180. A length
    // of 0 gives an empty text.
    EXPECT_EQ(SectorLogMphText(0.25, 5000, 1), "180.000");
    EXPECT_EQ(SectorLogMphText(0, 5000, 1), "");
}

TEST(SectorAverages, BlocksRankCarsOrDriversByTheirGreenTimes)
{
    SectorKit kit;
    kit.options.LapsToAverage = QStringLiteral("2");
    kit.base.model.TeamCars = QStringLiteral("7");
    const qsizetype cars = kit.base.model.CompetitorList.size();
    ASSERT_TRUE(kit.Averages());
    EXPECT_TRUE(kit.messages.isEmpty()) << kit.messages.join('\n').toStdString();
    EXPECT_EQ(kit.captions.last(), "Excel Interface - Average Sector Times Report Complete. Written to sectors.xlsx.");
    EXPECT_EQ(kit.base.model.CompetitorList.size(), cars); // no car made in the live model
    SheetWorksheet& sheet = *kit.book->Sheet(1);
    // Blocks of P, Car, Driver, average, Diff and the separator: S1 from A, O'Hare from G ...
    EXPECT_EQ(sheet.Text(1, 4), "2L S1");
    EXPECT_EQ(sheet.Text(1, 10), "2L O'Hare");
    EXPECT_EQ(sheet.Text(1, 16), "2L Lap");
    // Car 7 over both sessions: 20100 and 20200 of Ann; car 12: 20200 and 22000.
    EXPECT_EQ(sheet.Text(2, 2), "7");
    EXPECT_EQ(sheet.Text(2, 4), "20.15");
    EXPECT_EQ(sheet.Text(3, 2), "12");
    EXPECT_EQ(sheet.Text(3, 4), "21.1");
    // (20.1 + 20.2) / 2 = 20.15 for car 7 and (20.2 + 22.0) / 2 = 21.1 for car 12, so the
    // difference is 0.95. Car 7 has one row because its times of both sessions are pooled.
    EXPECT_EQ(sheet.Formula(3, 5), "=D3-D$2");
    EXPECT_EQ(sheet.Text(3, 5), "0.95");
    // Car 3 has no green time: last, its average empty.
    EXPECT_EQ(sheet.Text(4, 2), "3");
    EXPECT_EQ(sheet.Text(4, 4), "");
    EXPECT_EQ(sheet.Style(2, 5).Fill, kTeam);
    EXPECT_EQ(sheet.Style(2, 6).Fill, 0u); // separator
    // "SFT" is a speed section: 0.5 mi in 20.15 s.
    EXPECT_EQ(sheet.Text(2, 22), "89.330");
    EXPECT_EQ(sheet.Text(2, 16), "20.15");

    // By driver, with Engine and TOD: car 7 twice, and wider blocks.
    kit.options.ByDriver = true;
    kit.options.Engine = true;
    kit.options.TimeOfDay = true;
    kit.options.ClearCells = true;
    // Averaging 0 laps leaves every row without a time, yet each driver must still be listed.
    kit.options.LapsToAverage = QStringLiteral("0");
    ASSERT_TRUE(kit.Averages());
    EXPECT_EQ(sheet.Text(1, 5), "0L S1");
    EXPECT_EQ(sheet.Text(1, 13), "0L O'Hare"); // eight columns a block
    QStringList drivers;
    for (int row = 2; row <= 5; ++row)
        drivers << sheet.Text(row, 2) + QLatin1Char('/') + sheet.Text(row, 3) + QLatin1Char('/') + sheet.Text(row, 4);
    // With no averages there is nothing to rank by, so the rows are sorted before comparing and
    // their order on the sheet is left open.
    drivers.sort();
    EXPECT_EQ(drivers, QStringList({"12/Cid/I4", "3/Dee/I4", "7/Ann/V8", "7/Bob/V8"}));
    EXPECT_EQ(sheet.Text(2, 5), ""); // no time averaged
    EXPECT_EQ(sheet.Style(2, 8).Fill, 0u);

    // The results table is made again after the connection was opened again.
    kit.base.db.Session.close();
    ASSERT_TRUE(kit.base.OpenModelDatabase(QStringLiteral("sectors.abs")));
    // Text that is no number averages one lap, so car 7 shows its single best time of 20100.
    // Engine is still on, which keeps the average in column 5.
    kit.options.LapsToAverage = QStringLiteral("x");
    kit.options.ByDriver = false;
    ASSERT_TRUE(kit.Averages());
    EXPECT_EQ(sheet.Text(2, 5), "20.1");
}
