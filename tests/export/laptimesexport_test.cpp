/*
 * Checks the list of cars whose laps go to a sheet, its way through the settings file, and the
 * export of laps and summary figures into a real workbook. LapTimesKit joins a small race model, a
 * workbook and a LiveExport through the exporter's service callbacks; a test changes the model or
 * the settings, calls the exporter and reads the cells back. Lap n is written n rows below the row
 * named in its cell box, so with "B1" lap 12 is in row 13. Tests clear the cells between calls, so
 * that what they find was written by the last call.
 */
#include "export/exportcells.h"
#include "export/laptimesexport.h"
#include "export/liveexport.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "model/racemodel.h"
#include "shared/inifile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The numbers in row order, so that one comparison checks both which rows are left and their
// order.
QStringList Numbers(const LapTimeList& list)
{
    QStringList numbers;
    for (const LapTimeRow& row : list.Rows())
        numbers.append(row.Number);
    return numbers;
}

// Car `number` with `laps` laps of 83.456 s on a track of the sections "S01" and "S02".
TCompetitorInfo& AddLappedCar(RaceModel& model, const QString& number, int laps)
{
    TCompetitorInfo car;
    car.Number = number;
    car.Laps = laps;
    // A blank entry at index 0 puts lap n at index n.
    car.LapTimes.append(TLapTimes());
    for (int lap = 1; lap <= laps; ++lap) {
        TLapTimes record;
        record.Lap = lap;
        record.LapTime = 83456;
        record.ElapsedTime = 83456 * lap;
        record.Position = 3;
        record.TrackStatus = QStringLiteral("G");
        record.Status = QStringLiteral("T");
        // The two sections add up to the lap: 40000 + 43456 = 83456 ms.
        TSectionTimes first;
        first.SectionTime = 40000;
        TSectionTimes second;
        second.SectionTime = 43456;
        record.Sections = {first, second};
        car.LapTimes.append(record);
    }
    model.CompetitorList.append(car);
    // The reference points into the list, so it holds only until the list grows again.
    return model.CompetitorList.last();
}

// The callbacks hold the kit's address, so it must stay where it was built. The exporter is
// declared last and so is destroyed first, while the application and the model it points to still
// exist.
struct LapTimesKit
{
    QTemporaryDir dir;
    SheetApp app;
    RaceModel model;
    SheetWorkbook* book = nullptr;
    // False makes the workbook callback return null, as if no workbook were open.
    bool attached = true;
    // The callback returns a copy of these as they are when it is called, so a test can change
    // them between two updates.
    LiveExportSettings settings;
    QStringList captions;
    std::unique_ptr<LiveExport> exporter;

    LapTimesKit()
    {
        model.CurrentSession.TimeDigits = 3;
        TSectionData s1;
        s1.Name = QStringLiteral("S01");
        TSectionData s2;
        s2.Name = QStringLiteral("S02");
        model.TrackModel.Sections = {s1, s2};
        book = &app.Open(dir.filePath(QStringLiteral("laps.xlsx")));
        settings.Sheets = book->SheetNames();
        LiveExportServices services;
        services.Model = &model;
        services.App = &app;
        services.workbook = [this] { return attached ? book : nullptr; };
        services.settings = [this] { return settings; };
        services.caption = [this](const QString& text) { captions.append(text); };
        // A clock that stands still keeps the time of day out of the results.
        services.now = [] { return 0.0; };
        exporter = std::make_unique<LiveExport>(services);
    }
    SheetWorksheet& Sheet() const { return *book->Sheet(1); }
    QString At(int row, int column) const { return Sheet().Text(row, column); }
    // A checked row for the car on the first sheet writing only its car number and lap number.
    LapTimeRow& Row(const QString& number)
    {
        // The number must be new to the list: Add refuses a listed one, and the last row would
        // then be some other car's.
        exporter->LapTimes.Add(number, 0);
        LapTimeRow& row = exporter->LapTimes.Rows().last();
        row.Enabled = true;
        row.Sheet = QStringLiteral("Sheet1");
        // Walks the row's cell boxes by member pointer and empties them all except the two kept.
        // The exporter passes over an empty box without counting it as a failure.
        for (const LapTimeRowCell& cell : LapTimeRowCells())
            if (cell.Cell != &LapTimeRow::CarNrCell && cell.Cell != &LapTimeRow::LapCell)
                row.*cell.Cell = QString();
        return row;
    }
};

} // namespace

TEST(LapTimeList, RowsAreAddedOnceMovedUpWhenDeletedAndRenamedOnlyToNewNumbers)
{
    LapTimeList list;
    // Add returns whether a row was added; its second argument is the number of section cells the
    // row gets.
    EXPECT_TRUE(list.Add(QStringLiteral("7"), 3));
    EXPECT_FALSE(list.Add(QStringLiteral("7"), 3));
    EXPECT_FALSE(list.Add(QString(), 3));
    EXPECT_TRUE(list.Add(QStringLiteral("8"), 2));
    EXPECT_TRUE(list.Add(QStringLiteral("9"), 3));
    EXPECT_EQ(Numbers(list), QStringList({"7", "8", "9"}));
    EXPECT_EQ(list.Rows().at(0).SectionCells.size(), 3);
    EXPECT_EQ(list.Rows().at(0).CarNrCell, "A1");
    EXPECT_EQ(list.Rows().at(0).FlagCell, "E1");
    EXPECT_EQ(list.Rows().at(0).Sheet, "Select");

    LapTimeRow& third = list.Rows()[2];
    third.Enabled = true;
    // Every value set here differs from a new row's, so a field left behind by Delete would show.
    third.Sheet = QStringLiteral("Laps");
    third.LapCell = QStringLiteral("C4");
    third.SectionCells = {QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("Z1")};
    third.LastLapUpdated = 17;
    list.Rows()[1].SectionCells = {QStringLiteral("s1"), QStringLiteral("s2")};
    // Row "9" moves into the place of "8". That place has two section cells and "9" has three, so
    // X1 and Y1 move and Z1 is dropped.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Rows().at(0).Number, "7");
    const LapTimeRow& moved = list.Rows().at(1);
    EXPECT_EQ(moved.Number, "9");
    EXPECT_TRUE(moved.Enabled);
    EXPECT_EQ(moved.Sheet, "Laps");
    EXPECT_EQ(moved.LapCell, "C4");
    EXPECT_EQ(moved.LastLapUpdated, 17);
    // Section cells move where both rows have one; the row keeps its own number of them.
    EXPECT_EQ(moved.SectionCells, QStringList({"X1", "Y1"}));

    // Renaming to an empty or a listed number would lose a row when the list is read back.
    EXPECT_FALSE(list.Rename(1, QString()));
    EXPECT_FALSE(list.Rename(1, QStringLiteral("7")));
    // A row may be given its own number again: the check for a listed number must leave out the
    // row itself.
    EXPECT_TRUE(list.Rename(1, QStringLiteral("9")));
    EXPECT_TRUE(list.Rename(1, QStringLiteral("10")));
    EXPECT_EQ(Numbers(list), QStringList({"7", "10"}));

    list.Rows()[0].Sheet = QStringLiteral("First");
    list.ApplyFirstSheetToAll();
    EXPECT_EQ(list.Rows().at(1).Sheet, "First");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(LapTimeList, TheCarListGoesThroughTheSettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.ini"));
    LapTimeList list;
    for (const char* number : {"1", "2", "3", "4", "5"})
        list.Add(QString::fromLatin1(number), 0);
    list.Rows()[1].Enabled = true;
    list.Rows()[1].Sheet = QStringLiteral("Laps");
    list.Rows()[1].CrossingCell = QStringLiteral("Z9");
    list.Rows()[1].DriverCell = QStringLiteral("Q9"); // not kept
    {
        // Each IniFile lives in its own block and is written by UpdateFile, so the next one reads
        // what is really on disk.
        IniFile ini(file);
        list.Save(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Saving three rows after five leaves no stale row behind them.
    list.Delete(4);
    // Deleting from the end keeps the lower indexes valid; "1", "2" and "3" are left, in sections
    // Car_0 to Car_2.
    list.Delete(3);
    {
        IniFile ini(file);
        list.Save(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const IniFile ini(file);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Car_2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Car_3")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Car_4")));
    LapTimeList loaded;
    loaded.Add(QStringLiteral("old"), 0);
    // Load replaces the rows already listed, so "old" is gone. The 4 sets the number of section
    // cells, though the rows were saved with none.
    loaded.Load(ini, 4);
    EXPECT_EQ(Numbers(loaded), QStringList({"1", "2", "3"}));
    const LapTimeRow& row = loaded.Rows().at(1);
    EXPECT_TRUE(row.Enabled);
    EXPECT_EQ(row.Sheet, "Laps");
    EXPECT_EQ(row.CrossingCell, "Z9");
    // The saved row had Q9; the driver cell is not in the file, so the default of a new row comes
    // back.
    EXPECT_EQ(row.DriverCell, "F1");
    EXPECT_EQ(row.SectionCells.size(), 4);
    EXPECT_EQ(row.LastLapUpdated, 0);

    // Reading stops at the first missing section.
    const QString gap = dir.filePath(QStringLiteral("gap.ini"));
    {
        // Car_1 is left out on purpose: number "6" in Car_2 must not be reached.
        IniFile write(gap);
        write.WriteString(QStringLiteral("Car_0"), QStringLiteral("RegNr"), QStringLiteral("5"));
        write.WriteString(QStringLiteral("Car_2"), QStringLiteral("RegNr"), QStringLiteral("6"));
        ASSERT_TRUE(write.UpdateFile());
    }
    loaded.Load(IniFile(gap), 0);
    EXPECT_EQ(Numbers(loaded), QStringList({"5"}));
    // A file that does not exist reads as empty.
    loaded.Load(IniFile(dir.filePath(QStringLiteral("none.ini"))), 0);
    EXPECT_EQ(loaded.Count(), 0);
}

TEST(LapTimesExport, OneLapOfACarGoesToItsLapRow)
{
    LapTimesKit kit;
    AddLappedCar(kit.model, QStringLiteral("7"), 12);
    LapTimeRow& row = kit.Row(QStringLiteral("7"));
    const TLapTimes lap = kit.model.CompetitorList.at(0).LapTimes.at(12);
    // UpdateLapTimes is called directly here, so the test hands over the settings itself, and
    // again after each change to them.
    kit.exporter->SetSettings(kit.settings);
    // For each of the sections S01 to S03 this gives its index on the track, or -1 where the track
    // has none of that name.
    const QList<int> sections = LapTimeSectionIndexes(kit.model, 3);
    EXPECT_EQ(sections, QList<int>({0, 1, -1}));
    ASSERT_TRUE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    EXPECT_EQ(kit.At(13, 1), "7");
    // The car number is stored as text and the lap as a number, though both look alike when read
    // back as text.
    EXPECT_EQ(kit.Sheet().Data().Find(13, 1)->Kind(), SheetCellKind::Text);
    EXPECT_EQ(kit.At(13, 2), "12");
    EXPECT_EQ(kit.Sheet().Data().Find(13, 2)->Kind(), SheetCellKind::Number);
    EXPECT_EQ(row.LastLapUpdated, 12);

    // Both lap-time forms, the flag, the status and the section times (none for an absent "S03").
    row.LapTimeCell = QStringLiteral("C1");
    row.FlagCell = QStringLiteral("E1");
    row.CrossingCell = QStringLiteral("D1");
    row.RankCell = QStringLiteral("H1");
    row.SectionCells = {QStringLiteral("K1"), QStringLiteral("L1"), QStringLiteral("M1")};
    ASSERT_TRUE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    // 83456 ms is 1 min 23.456 s. With LapTimeMinutes off the same lap is written as plain
    // seconds, 83.456.
    EXPECT_EQ(kit.At(13, 3), "00:01:23.456");
    EXPECT_EQ(kit.At(13, 4), "T");
    EXPECT_EQ(kit.At(13, 5), "G");
    EXPECT_EQ(kit.At(13, 8), "3");
    EXPECT_EQ(kit.At(13, 11), "40");
    EXPECT_EQ(kit.At(13, 12), "43.456");
    // Index -1 for the third section leaves M13 without any cell, not with an empty one.
    EXPECT_EQ(kit.Sheet().Data().Find(13, 13), nullptr);
    kit.settings.Options.LapTimeMinutes = false;
    kit.exporter->SetSettings(kit.settings);
    ASSERT_TRUE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    EXPECT_EQ(kit.At(13, 3), "83.456");
    EXPECT_TRUE(kit.captions.isEmpty());

    // A cell box that names no column: that cell's caption, the rest of the lap and its last lap
    // stay as they were.
    row.LastLapUpdated = 4;
    // "12" has no letter and so names no column. The last written lap was set to 4 beforehand to
    // show that a failed write does not move it on to 12.
    row.LapCell = QStringLiteral("12");
    EXPECT_FALSE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    EXPECT_EQ(kit.captions.last(), "Lap - Please make sure Excel is not in Interactive Mode.");
    EXPECT_EQ(row.LastLapUpdated, 4);

    // No sheet chosen, or no workbook: nothing, and nothing shown.
    kit.captions.clear();
    // Both cases return false like a failed write but show no caption, since nothing has gone
    // wrong in the sheet.
    row.Sheet = QString::fromLatin1(kExportNoSheet);
    EXPECT_FALSE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    row.Sheet = QStringLiteral("Sheet1");
    kit.attached = false;
    EXPECT_FALSE(kit.exporter->UpdateLapTimes(row, lap, 12, sections));
    EXPECT_TRUE(kit.captions.isEmpty());
}

TEST(LapTimesExport, TheTimerAndTheButtonsTakeTheirLaps)
{
    LapTimesKit kit;
    AddLappedCar(kit.model, QStringLiteral("7"), 8);
    // The returned reference is not kept, because adding the next row may move the rows. This row
    // comes first, so the exporter has to pass over it to reach car "7".
    kit.Row(QStringLiteral("99")); // no such car yet: the row waits
    LapTimeRow& row = kit.Row(QStringLiteral("7"));
    // The timer starts at the row's last written lap (lap 1 for a new row).
    kit.exporter->LiveUpdateCheck();
    EXPECT_EQ(kit.At(2, 2), "1");
    EXPECT_EQ(kit.At(9, 2), "8");
    EXPECT_EQ(row.LastLapUpdated, 8);
    kit.Sheet().Clear(SheetRange{1, 1, 20, 5});
    row.LastLapUpdated = 5;
    // Starting again at lap 5 writes rows 6 to 9; row 5, which belongs to lap 4, stays empty.
    kit.exporter->LiveUpdateCheck();
    EXPECT_EQ(kit.At(5, 2), "");
    EXPECT_EQ(kit.At(6, 2), "5");
    EXPECT_EQ(kit.At(9, 2), "8");
    // Nothing new: the timer writes nothing.
    kit.Sheet().Clear(SheetRange{1, 1, 20, 5});
    // The last written lap is now 8, the same as the car's laps, so unlike the call before it this
    // one does not repeat that lap.
    kit.exporter->LiveUpdateCheck();
    EXPECT_EQ(kit.At(9, 2), "");
    // "Update New" writes the last written lap again; "Update All Laps" every lap.
    row.LastLapUpdated = 6;
    // True starts at each row's last written lap, here 6 in row 7; false starts at lap 1 whatever
    // was written before.
    kit.exporter->UpdateAllLaps(true);
    EXPECT_EQ(kit.At(6, 2), "");
    EXPECT_EQ(kit.At(7, 2), "6");
    EXPECT_EQ(kit.At(9, 2), "8");
    kit.exporter->UpdateAllLaps(false);
    EXPECT_EQ(kit.At(2, 2), "1");
    EXPECT_TRUE(kit.captions.last().startsWith(QStringLiteral("Update took "))) << kit.captions.last().toStdString();
    // An unchecked row takes no part.
    kit.Sheet().Clear(SheetRange{1, 1, 20, 5});
    row.Enabled = false;
    row.LastLapUpdated = 0;
    // With the last written lap at 0 all eight laps are due, so only the unchecked box can keep
    // the sheet empty.
    kit.exporter->RefreshLapTimes();
    EXPECT_EQ(kit.At(2, 2), "");
}

TEST(LapTimesExport, TheLeaderFiguresFollowTheirIntervalAndTheTeamFiguresEveryPendingLap)
{
    LapTimesKit kit;
    TCompetitorInfo& leader = AddLappedCar(kit.model, QStringLiteral("1"), 0);
    leader.AverageGreenLap = 83456;
    // Places count from 1, so index 0 is a filler and index 1 stands for the leader.
    kit.model.MainOrder = {TScoreboard(), TScoreboard{0, 0}};
    // This is a copy of the leader under another number, so its laps do not follow the leader's
    // and the loop below has to set both.
    kit.model.ReferenceCompetitor = leader;
    kit.model.ReferenceCompetitor.Number = QStringLiteral("5");
    kit.settings.LiveUpdate = true;
    kit.settings.P1UpdateInterval = QStringLiteral("5");
    kit.settings.P1Laps = {true, QStringLiteral("A20"), QStringLiteral("Sheet1")};
    kit.settings.P1Average = {true, QStringLiteral("B20"), QStringLiteral("Sheet1")};
    kit.settings.TeamLaps = {true, QStringLiteral("C20"), QStringLiteral("Sheet1")};
    QList<int> written;
    for (int laps = 0; laps <= 11; ++laps) {
        kit.Sheet().Clear(SheetRange{20, 1, 20, 3});
        kit.model.CompetitorList[0].Laps = laps;
        kit.model.ReferenceCompetitor.Laps = laps;
        // Marks a lap as pending. LiveUpdateCheck uses the mark up, so it must be set again before
        // each call; the last check of this test leaves it out and nothing is written.
        kit.exporter->updateNewLaps = true;
        kit.exporter->LiveUpdateCheck();
        // The row was cleared at the start of the round, so text here means the leader figures
        // were written now. Zero laps reads "0" and counts as written.
        if (!kit.At(20, 1).isEmpty()) {
            written.append(kit.At(20, 1).toInt());
            EXPECT_EQ(kit.At(20, 2), "00:01:23.456");
        }
        EXPECT_EQ(kit.At(20, 3), QString::number(laps));
    }
    // With an interval of 5, laps 0 to 11 give three writes, while the team figure was checked on
    // all twelve rounds.
    EXPECT_EQ(written, QList<int>({0, 5, 10}));
    // Without a pending lap the summaries stay.
    kit.Sheet().Clear(SheetRange{20, 1, 20, 3});
    kit.exporter->LiveUpdateCheck();
    EXPECT_EQ(kit.At(20, 3), "");
}

TEST(LapTimesExport, IntervalsThatAreNoWholeNumberAboveZeroCountAsOne)
{
    // Spaces around the number are ignored, but "2.5" is not cut down to 2: it counts as no whole
    // number and gives 1.
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"5", 5}, {" 2 ", 2}, {"x", 1},
                                                 {"", 1},  {"0", 1}, {"-3", 1},  {"2.5", 1}};
    for (const auto& [text, interval] : cases)
        EXPECT_EQ(ExportInterval(QString::fromLatin1(text)), interval) << text;
}
