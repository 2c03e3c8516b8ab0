#include "export/exportcells.h"
#include "export/liveexport.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "model/racemodel.h"
#include "shared/colours.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kTitleColour = 0x808080;

// The cell boxes of the seventeen fields as the window has them at creation.
const char* const kDefaultCells[kTeamLapFields] = {"A1", "B1", "C1", "D1", "F1", "K1", "E1", "G1", "L1",
                                                   "Q1", "R1", "S1", "M1", "N1", "I1", "H1", "J1"};

// The team car "12" (class "GT") with `laps` completed laps of 80 s, first overall.
void TeamLaps(RaceModel& model, int laps)
{
    model.CurrentSession.TimeDigits = 3;
    model.CurrentSession.TimeOfDayText = QStringLiteral("10:00:00");
    TCompetitorInfo car;
    car.Number = QStringLiteral("12");
    car.ClassName = QStringLiteral("GT");
    car.Laps = laps;
    car.LapTimes.append(TLapTimes());
    for (int lap = 1; lap <= laps; ++lap) {
        TLapTimes record;
        record.Lap = lap;
        record.LapTime = 80000;
        record.ElapsedTime = 80000 * lap;
        record.Position = 1;
        record.ClassPosition = 1;
        record.ClassLeaderLap = lap;
        record.Status = QStringLiteral("T");
        record.TrackStatus = QStringLiteral("G");
        car.LapTimes.append(record);
    }
    model.CompetitorList.append(car);
    model.ReferenceCompetitor = car;
}

// A live export into a new workbook "live.xlsx" whose first sheet every field names.
struct LiveKit
{
    QTemporaryDir dir;
    SheetApp app;
    RaceModel model;
    SheetWorkbook* book = nullptr;
    bool attached = true;
    int reconnects = 0;
    bool failed = false;
    LiveExportSettings settings;
    QStringList captions;
    QString enabled;
    std::unique_ptr<LiveExport> exporter;

    LiveKit()
    {
        book = &app.Open(dir.filePath(QStringLiteral("live.xlsx")));
        settings.Sheets = book->SheetNames();
        settings.LiveUpdate = true;
        for (int f = 0; f < kTeamLapFields; ++f)
            settings.Fields[size_t(f)] = {true, QString::fromLatin1(kDefaultCells[f]), QStringLiteral("Sheet1")};
        LiveExportServices services;
        services.Model = &model;
        services.App = &app;
        services.workbook = [this] { return attached ? book : nullptr; };
        services.reconnect = [this] { ++reconnects; };
        services.settings = [this] { return settings; };
        services.caption = [this](const QString& text) { captions.append(text); };
        services.enabledCaption = [this](const QString& text) { enabled = text; };
        services.failed = [this](bool on) { failed = on; };
        services.titleColour = [] { return kTitleColour; };
        services.now = [] { return 0.0; };
        exporter = std::make_unique<LiveExport>(services);
    }
    ExportFieldRow& Field(TeamLapField field) { return settings.Fields[size_t(field)]; }
    SheetWorksheet& Sheet() const { return *book->Sheet(1); }
    QString At(int row, int column) const { return Sheet().Text(row, column); }
    bool Shown(const QString& text) const { return captions.contains(text); }
};

} // namespace

TEST(LiveExport, ARunWritesTheLapsAfterTheLastWrittenOneAndANewSessionStartsAgainWithTitles)
{
    LiveKit kit;
    TeamLaps(kit.model, 12);
    kit.exporter->LastLapUpdated = 9;
    kit.exporter->updateNewLaps = true;
    kit.exporter->Update();
    EXPECT_EQ(kit.enabled, "Enabled for TeamCar #12 Lap 12");
    EXPECT_EQ(kit.captions.first(), "Update started @ 10:00:00");
    EXPECT_TRUE(kit.captions.last().startsWith(QStringLiteral("Update took "))) << kit.captions.last().toStdString();
    EXPECT_TRUE(kit.captions.last().endsWith(QStringLiteral(" @ 10:00:00 Lap 12 Written to ") + kit.book->FileName() +
                                             QLatin1Char('.')))
        << kit.captions.last().toStdString();
    EXPECT_EQ(kit.exporter->LastLapUpdated, 12);
    EXPECT_FALSE(kit.exporter->updateNewLaps);
    EXPECT_FALSE(kit.app.ManualCalculation());
    EXPECT_FALSE(kit.failed);
    // Lap n on the row below the title row plus n; laps 1 to 9 and the titles are not written.
    EXPECT_EQ(kit.At(10, 1), "");
    EXPECT_EQ(kit.At(11, 1), "10");
    EXPECT_EQ(kit.At(13, 1), "12");
    EXPECT_EQ(kit.At(13, 3), "00:01:20.000");
    EXPECT_EQ(kit.At(1, 1), "");

    // A new session: the titles, coloured and not bold, then every lap from 1 on.
    kit.exporter->ResetLaps();
    kit.exporter->Update();
    EXPECT_EQ(kit.At(1, 1), "LAP");
    EXPECT_EQ(kit.At(1, 3), "Time");
    EXPECT_EQ(kit.At(1, 8), "CLS Diff");
    EXPECT_EQ(kit.At(2, 1), "1");
    const SheetStyle title = kit.Sheet().Style(1, 1);
    EXPECT_EQ(title.Fill, kTitleColour);
    EXPECT_EQ(title.Font, ContrastColour(kTitleColour, 0));
    EXPECT_FALSE(title.Bold);
    EXPECT_EQ(kit.exporter->LastLapUpdated, 12);

    // The workbook was saved: the file holds the laps.
    kit.app.Flush();
    SheetApp reader;
    SheetWorkbook& saved = reader.Open(kit.dir.filePath(QStringLiteral("live.xlsx")));
    EXPECT_EQ(saved.Sheet(1)->Text(13, 1), "12");
    EXPECT_EQ(saved.Sheet(1)->Text(1, 1), "LAP");
}

TEST(LiveExport, TitlesGoInTheirOwnOrderAndOnlyWithTitleChecked)
{
    LiveKit kit;
    TeamLaps(kit.model, 1);
    // With every cell box on A1, the cell keeps the title written last.
    for (ExportFieldRow& row : kit.settings.Fields)
        row.Cell = QStringLiteral("A1");
    EXPECT_TRUE(kit.exporter->LiveTitles());
    EXPECT_EQ(kit.At(1, 1), "DiffOnTrack");
    kit.Field(TeamLapField::DiffOnTrack).Enabled = false;
    kit.Field(TeamLapField::LapsDown).Enabled = false;
    EXPECT_TRUE(kit.exporter->LiveTitles());
    EXPECT_EQ(kit.At(1, 1), "Pit Out");
    kit.Sheet().Clear(SheetRange{1, 1, 1, 1});
    kit.settings.Title = false;
    EXPECT_TRUE(kit.exporter->LiveTitles());
    EXPECT_EQ(kit.At(1, 1), "");
}

TEST(LiveExport, MissingDataAndBadCellsNeverStopTheRun)
{
    const QString failure = QString::fromLatin1(kExportInteractiveModeMessage);
    {
        // A cell box without a row: its title cannot be written, the laps land on row n.
        LiveKit kit;
        TeamLaps(kit.model, 5);
        kit.Field(TeamLapField::Lap).Cell = QStringLiteral("C");
        kit.Field(TeamLapField::LapTime).Enabled = false;
        kit.exporter->Update();
        EXPECT_TRUE(kit.Shown(failure));
        EXPECT_EQ(kit.At(5, 3), "5");
        EXPECT_EQ(kit.exporter->LastLapUpdated, 5);
    }
    {
        // A lap without a time is skipped and does not hold the later laps back.
        LiveKit kit;
        TeamLaps(kit.model, 5);
        kit.model.ReferenceCompetitor.LapTimes[3].LapTime = 0;
        EXPECT_FALSE(kit.exporter->UpdateLap(3));
        EXPECT_EQ(kit.exporter->LastLapUpdated, 0);
        kit.exporter->Update();
        EXPECT_EQ(kit.At(4, 1), "");
        EXPECT_EQ(kit.At(5, 1), "4");
        EXPECT_EQ(kit.exporter->LastLapUpdated, 5);
    }
    {
        // No team car: nothing written, the run still ends with its caption.
        LiveKit kit;
        TeamLaps(kit.model, 3);
        kit.model.ReferenceCompetitor.Number.clear();
        kit.exporter->Update();
        EXPECT_EQ(kit.enabled, "Enabled (TeamCar not selected)");
        EXPECT_TRUE(kit.Sheet().Data().Rows().empty());
        EXPECT_TRUE(kit.captions.last().startsWith(QStringLiteral("Update took ")))
            << kit.captions.last().toStdString();
    }
    {
        // More completed laps than the lap list holds: the list's laps only.
        LiveKit kit;
        TeamLaps(kit.model, 4);
        kit.model.ReferenceCompetitor.Laps = 40;
        kit.exporter->Update();
        EXPECT_EQ(kit.exporter->LastLapUpdated, 4);
        EXPECT_EQ(kit.At(5, 1), "4");
    }
    {
        // A sheet whose place is gone since the lists were filled: the lap is reported, not written.
        LiveKit kit;
        TeamLaps(kit.model, 2);
        kit.settings.Sheets.append(QStringLiteral("Gone"));
        kit.Field(TeamLapField::LapTime).Sheet = QStringLiteral("Gone");
        kit.exporter->LastLapUpdated = 1;
        kit.exporter->Update();
        EXPECT_TRUE(kit.Shown(QStringLiteral("Error updating lap 2")));
        EXPECT_EQ(kit.exporter->LastLapUpdated, 1);
    }
    {
        // No workbook: the connection is tried, the window turns red, nothing is written.
        LiveKit kit;
        TeamLaps(kit.model, 12);
        kit.attached = false;
        kit.exporter->Update();
        EXPECT_EQ(kit.reconnects, 1);
        EXPECT_TRUE(kit.failed);
        EXPECT_EQ(kit.captions.last(), "Could not update spreadsheet @ 10:00:00 Last Lap Updated 0/12");
        EXPECT_EQ(kit.exporter->LastLapUpdated, 0);
    }
    {
        // "Enabled" off: nothing at all.
        LiveKit kit;
        TeamLaps(kit.model, 2);
        kit.settings.LiveUpdate = false;
        kit.exporter->Update();
        EXPECT_TRUE(kit.captions.isEmpty());
        EXPECT_EQ(kit.exporter->LastLapUpdated, 0);
    }
}

TEST(LiveExport, AGapAheadLeftOpenIsFilledByTheNextLap)
{
    struct Case
    {
        bool byClass;
        const char* open; // what lap 1's Gap Ahead holds before the car behind finished it
    };
    for (const Case& c : {Case{false, "-"}, Case{true, ""}}) {
        LiveKit kit;
        TeamLaps(kit.model, 2);
        TCompetitorInfo behind;
        behind.Number = QStringLiteral("7");
        behind.ClassName = QStringLiteral("GT");
        kit.model.CompetitorList.append(behind);
        kit.settings.Options.ByClass = c.byClass;
        auto entry = [](const char* number, int32_t elapsed) {
            TLapInfo info;
            info.Number = QString::fromLatin1(number);
            info.ElapsedTime = elapsed;
            return info;
        };
        // Lap 1 is written while only the team car has finished it.
        kit.model.LapChartOrders = {{}, {TLapInfo(), entry("12", 80000)}};
        ASSERT_TRUE(kit.exporter->UpdateLap(1));
        EXPECT_EQ(kit.At(2, 10), c.open) << c.byClass;
        // Then the car behind finishes lap 1, 1.5 s later, and lap 2, 3 s later.
        kit.model.LapChartOrders = {{},
                                    {TLapInfo(), entry("12", 80000), entry("7", 81500)},
                                    {TLapInfo(), entry("12", 160000), entry("7", 163000)}};
        ASSERT_TRUE(kit.exporter->UpdateLap(2));
        EXPECT_EQ(kit.At(2, 10), "1.5") << c.byClass;
        EXPECT_EQ(kit.At(3, 10), "3") << c.byClass;
        EXPECT_EQ(kit.exporter->LastLapUpdated, 2);
    }
}

// A cell box that names no cell leaves its field out of every lap; the run's last caption, which
// names the file written, still says so.
TEST(LiveExport, AFieldLeftOutIsStillNamedWhenTheRunEnds)
{
    LiveKit kit;
    TeamLaps(kit.model, 3);
    kit.Field(TeamLapField::Driver).Cell = QStringLiteral("Team");
    kit.exporter->Update();
    const QString leftOut = ExportNotACellText(QStringLiteral("Driver"), QStringLiteral("Team"));
    EXPECT_TRUE(kit.Shown(leftOut));
    const QString last = kit.captions.last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Update took "))) << last.toStdString();
    EXPECT_TRUE(last.contains(leftOut)) << last.toStdString();
    EXPECT_TRUE(last.endsWith(QStringLiteral(" Written to ") + kit.book->FileName() + QLatin1Char('.')))
        << last.toStdString();
    EXPECT_EQ(kit.At(4, 1), "3");
    EXPECT_EQ(kit.At(4, 2), "");
    // Mended, the next run ends without it.
    kit.Field(TeamLapField::Driver).Cell = QStringLiteral("B1");
    kit.captions.clear();
    kit.exporter->ResetLaps();
    kit.exporter->Update();
    EXPECT_FALSE(kit.captions.last().contains(leftOut)) << kit.captions.last().toStdString();
}

// The lap before the feed was met has no lap time: the export skips its row, and the next lap's
// look-back for an open Gap Ahead leaves it empty too.
TEST(LiveExport, AGapAheadIsNotFilledIntoALapTheExportSkips)
{
    for (const bool byClass : {false, true}) {
        SCOPED_TRACE(byClass);
        LiveKit kit;
        TeamLaps(kit.model, 2);
        kit.model.ReferenceCompetitor.LapTimes[1].LapTime = 0;
        TCompetitorInfo behind;
        behind.Number = QStringLiteral("7");
        behind.ClassName = QStringLiteral("GT");
        kit.model.CompetitorList.append(behind);
        kit.settings.Options.ByClass = byClass;
        auto entry = [](const char* number, int32_t elapsed) {
            TLapInfo info;
            info.Number = QString::fromLatin1(number);
            info.ElapsedTime = elapsed;
            return info;
        };
        kit.model.LapChartOrders = {{},
                                    {TLapInfo(), entry("12", 80000), entry("7", 81500)},
                                    {TLapInfo(), entry("12", 160000), entry("7", 163000)}};
        kit.exporter->Update();
        EXPECT_EQ(kit.exporter->LastLapUpdated, 2);
        EXPECT_EQ(kit.At(3, 10), "3");
        for (int column = 1; column <= 20; ++column)
            EXPECT_EQ(kit.At(2, column), "") << "column " << column;
    }
}
