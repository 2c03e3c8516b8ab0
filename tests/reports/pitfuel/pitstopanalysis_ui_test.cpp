/*
 * Runs the pit stop window inside a whole program fed with a generated race, and checks its rows,
 * sorting, columns, saved layouts, printing, CSV, filter and base lap. Each test builds its own
 * kit, which starts the program and installs the windows, asks it for the window through the menu
 * item's name and feeds it the one race text that the tests share. Helpers then read the window's
 * model by field name, so a check compares what the grid holds with the stops kept in the race
 * model. The kit has to be started before its window is asked for, while the feed may come before
 * or after the window is made.
 */
#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/pitfuel/pitstopanalysis.h"
#include "reports/timecards/stintreports.h"
#include "reports/timecards/stintreportwindow.h"
#include "reports/timecards/timecards.h"
#include "ui/dbgrid.h"
#include "ui/pickdialogkit.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// A short race with a pit stop every few minutes.
const std::string& PitStopAnalysisFeed()
{
    // Built on the first call and kept for the rest of the run, so every test of the process gets
    // the same text and the generator runs once.
    static const std::string feed = [] {
        RaceFeedSettings settings;
        settings.cars = 6;
        // A quarter of an hour is 900 s, which at 40 s a lap leaves room for about 22 laps a car,
        // and a stop every 4 minutes gives about three stops each.
        settings.hours = 0.25;
        settings.baseLapMs = 40000;
        settings.lines = 8;
        settings.sections = 6;
        settings.pitEveryMinutes = 4;
        return GenerateRaceFeedText(settings, nullptr);
    }();
    return feed;
}

struct PitStopKit : ProgramKit
{
    PitStopKit()
    {
        // A fatal ASSERT cannot be used in a constructor, so the result of the start is kept in a
        // field, which each test asserts before it touches the window.
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallTimeCards(m);
            InstallStintReports(m);
            InstallPitStopAnalysis(m);
        });
    }
    // The factories are static and would outlive this kit, so they are cleared here; this body
    // runs before the base class is torn down.
    ~PitStopKit() { WindowSet::ClearFactories(); }

    // Sends the text in chunks and then works off what is still queued, so that the checks after
    // it see the whole race. The loop gives up after 10000 rounds, so a queue that never empties
    // cannot hang the test. The displays are updated once more at the end, for the lines handled
    // after the last chunk.
    void Feed(const std::string& feed, int linesPerChunk, const std::function<void()>& afterTick = {})
    {
        FeedInChunks(feed, linesPerChunk, afterTick);
        for (int n = 0; n < 10000 && main->Input().Size() > 0; ++n) {
            main->Loop().ProcessFeedInput();
            QCoreApplication::processEvents();
        }
        main->triggerUpdateDisplays();
    }
    // The window as the PopUps item makes it.
    TfrmPitStopAnalysis* Window()
    {
        // Null stands for three cases, no window management, no window made or a window of another
        // type, so one assertion in the test covers them all.
        WindowManagement* management = FindWindowManagement(*main);
        QWidget* made = management ? management->PopupWindow(QStringLiteral("mnuPitStopAnalysis")) : nullptr;
        return dynamic_cast<TfrmPitStopAnalysis*>(made);
    }
    // Counts the stops the window is expected to list at least. Cars whose number starts with "E"
    // or "SC" are left out, and so is a stop on a lap the car has not completed: with Laps at 12,
    // stops on laps 5, 10 and 13 count as 2.
    int Stops() const
    {
        int stops = 0;
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (!car.Number.startsWith('E') && !car.Number.startsWith("SC"))
                for (const TSectionTimes& stop : car.PitLaneTimes)
                    stops += stop.Lap <= car.Laps ? 1 : 0;
        return stops;
    }

    bool started = false;
};

int StopsFieldColumn(const TfrmPitStopAnalysis& window, const char* field)
{
    // A field the model does not have gives -1.
    return int(window.Model().Fields().indexOf(QString::fromLatin1(field)));
}

// The values come in the present row order of the model, so they change with the sort and the
// filter; read them again after either.
QStringList StopsColumn(const TfrmPitStopAnalysis& window, const char* field)
{
    QStringList values;
    const int column = StopsFieldColumn(window, field);
    for (int row = 0; row < window.Model().rowCount(); ++row)
        values << window.Model().index(row, column).data(Qt::EditRole).toString();
    return values;
}

// The window made by its PopUps item shows the stops of every car as the race arrives, its model
// checked throughout; a show with an empty competitor list leaves the grid as it was.
TEST(PitStopAnalysisWindow, ShowsEveryStopWhileTheRaceIsFed)
{
    PitStopKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitStopAnalysis* window = kit.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "frmPitStopAnalysis");
    // In Fatal mode the first broken model rule, such as rows inserted without notice, ends the
    // run at the place where it happens. It is declared after the kit and so goes away before it.
    QAbstractItemModelTester tester(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    window->SetChecked("mnuShowAll", true);
    window->show();
    EXPECT_EQ(window->Model().rowCount(), 0);
    kit.Feed(PitStopAnalysisFeed(), 300, [&] { window->FormShow(); });
    window->FormShow();
    ASSERT_GT(kit.Stops(), 3);
    // A lower bound, because Stops() skips some cars and laps that the window may still list.
    EXPECT_GE(window->Model().rowCount(), kit.Stops());
    EXPECT_TRUE(window->windowTitle().startsWith("Pit Stops ")) << window->windowTitle().toStdString();

    // Painting every cell creates no car.
    const qsizetype cars = kit.model.CompetitorList.size();
    for (int row = 0; row < window->Model().rowCount(); ++row)
        for (int column = 0; column < window->Model().columnCount(); ++column)
            (void)window->Model().index(row, column).data(CellStyleRole);
    EXPECT_EQ(kit.model.CompetitorList.size(), cars);

    const int rows = window->Model().rowCount();
    // The copy keeps its cars when the model's list is cleared, since Qt containers detach on
    // change.
    const QList<TCompetitorInfo> kept = kit.model.CompetitorList;
    kit.model.CompetitorList.clear();
    window->FormShow();
    EXPECT_EQ(window->Model().rowCount(), rows);
    kit.model.CompetitorList = kept;
}

// While it can be seen the window follows the stops as the race arrives, with no Refresh.
TEST(PitStopAnalysisWindow, AVisibleWindowListsTheStopsAsTheyComeWithoutARefresh)
{
    PitStopKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitStopAnalysis* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->SetChecked("mnuShowAll", true);
    window->show();
    // Only the display update runs after a chunk, and FormShow() is not called, so rows can appear
    // only through the window's own following.
    kit.Feed(PitStopAnalysisFeed(), 300, [&] { kit.main->triggerUpdateDisplays(); });
    ASSERT_GT(kit.Stops(), 3);
    EXPECT_GE(window->Model().rowCount(), kit.Stops());
}

// Title clicks: the same title again descending, a third time ascending; another title keeps the
// one before as its second key. A double click opens the time card of the row's car.
TEST(PitStopAnalysisWindow, SortsByTitlesAndOpensTimeCards)
{
    PitStopKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopAnalysisFeed(), 400);
    TfrmPitStopAnalysis* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->SetChecked("mnuShowAll", true);
    window->show();
    ASSERT_GT(window->Model().rowCount(), 3);
    const int pitLane = StopsFieldColumn(*window, "PitLane");
    const int car = StopsFieldColumn(*window, "Car");
    // Compares as numbers, because as text "9.5" would sort after "10.2".
    const auto numbers = [&] {
        QList<double> values;
        for (const QString& text : StopsColumn(*window, "PitLane"))
            values << text.toDouble();
        return values;
    };
    // Each entry is one click with the sort order expected after it. The clicks build on one
    // another, so their order matters: the last one, on Car, finds PitLane ascending and moves it
    // to the second key.
    const struct
    {
        int column;
        const char* first;
        const char* previous;
    } clicks[] = {
        {pitLane, "PitLane", ""},
        {pitLane, "PitLane DESC", ""},
        {pitLane, "PitLane", ""},
        {car, "Car", "PitLane"},
    };
    for (const auto& click : clicks) {
        window->SelectIndex(click.column);
        EXPECT_EQ(window->SortOrder().First, click.first);
        EXPECT_EQ(window->SortOrder().Previous, click.previous);
        if (click.column != pitLane)
            continue;
        const QList<double> values = numbers();
        const bool descending = QString::fromLatin1(click.first).endsWith("DESC");
        // Neighbours may be equal, as two stops can take the same time.
        for (qsizetype i = 1; i < values.size(); ++i)
            EXPECT_TRUE(descending ? values[i - 1] >= values[i] : values[i - 1] <= values[i]) << click.first;
    }

    QStringList cards;
    // Replaces the opening of a card with a note of the number asked for.
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& number) { cards << number; };
    window->DoubleClick(0);
    EXPECT_EQ(cards, QStringList{StopsColumn(*window, "Car").first().trimmed()});
}

// Columns: Reset Columns with "Show Pre Pit Laptimes" off gives Pit-1 .. Pit-4 no width; a
// layout saved here and one saved by the stint report both stay in "VI2_PitStops.dbg".
TEST(PitStopAnalysisWindow, ColumnsAndTheSharedLayoutFile)
{
    PitStopKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopAnalysisFeed(), 400);
    TfrmPitStopAnalysis* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->SetChecked("mnuShowAll", true);
    window->show();
    DBGrid& grid = window->Grid();
    ASSERT_TRUE(window->Checked("mnuShowPrePitLaptimes"));
    // The item starts checked, so one trigger turns it off.
    window->Item("mnuShowPrePitLaptimes")->trigger();
    ASSERT_FALSE(window->Checked("mnuShowPrePitLaptimes"));
    for (const char* field : {"Pit-1", "Pit-2", "Pit-3", "Pit-4"})
        EXPECT_TRUE(grid.isColumnHidden(StopsFieldColumn(*window, field))) << field;
    EXPECT_FALSE(grid.isColumnHidden(StopsFieldColumn(*window, "Pit+1")));

    const int inLap = StopsFieldColumn(*window, "InLap");
    // HideColumn() works on the active column, which therefore has to be set first.
    window->ActiveCol = inLap;
    window->HideColumn();
    ASSERT_TRUE(grid.isColumnHidden(inLap));
    TfrmStintReport* stints = ShowStintReport(*kit.main, kit.model.CompetitorList.first().Number);
    ASSERT_NE(stints, nullptr);
    // The stint report saves first and this window second, so a save that replaced the whole file
    // would lose the first entry and fail the check below.
    stints->Item("Savelayout1")->trigger();
    window->Item("Savelayout1")->trigger();
    QFile saved(PitStopsLayoutFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains(PitStopAnalysisLayoutEntry.toUtf8()));
    EXPECT_TRUE(bytes.contains(StintReportLayoutEntry.toUtf8()));

    // Brings the hidden column back first, so that its hiding after the load can only come from
    // the file.
    window->ResetColumns(true);
    EXPECT_FALSE(grid.isColumnHidden(inLap));
    window->Item("mnuLoadLayout")->trigger();
    EXPECT_TRUE(grid.isColumnHidden(inLap));
    // A layout file that cannot be read is left aside.
    {
        // Opening for writing empties the file, and the end of the block closes it, so the text is
        // on disk before the load.
        QFile broken(PitStopsLayoutFile());
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a layout");
    }
    window->Item("mnuLoadLayout")->trigger();
    EXPECT_GT(window->Model().rowCount(), 0);
}

// Print (PDF with its header, title and footer), Save CSV (UTF-8, "." decimals under a comma
// locale), the custom filter (a refused one keeps the one before) and the base lap.
TEST(PitStopAnalysisWindow, OutputFilterAndBaseLap)
{
    PitStopKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopAnalysisFeed(), 400);
    kit.model.CurrentSession.EventName = "Autumn Cup";
    kit.model.CurrentSession.TrackName = "Harbour Park";
    TCompetitorInfo& first = kit.model.CompetitorList.first();
    first.LastName = QStringLiteral("Pérez");
    // The driver's name is held per lap as well, so it is changed on each lap of the car; the
    // accented letter is what tests the encoding.
    for (TLapTimes& lap : first.LapTimes)
        lap.DriverName = QStringLiteral("Pérez");
    TfrmPitStopAnalysis* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->SetChecked("mnuShowAll", true);
    window->show();
    ASSERT_GT(window->Model().rowCount(), 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("stops.pdf");
    const QString csv = dir.filePath("stops.csv");
    ScopedPickDialogHandlers scoped(PrintAndSaveInto(pdf, csv));
    window->Item("mnuPrint")->trigger();
    // Holds the default locale of the moment. German writes a decimal comma, and it applies only
    // while the CSV is saved, so the later checks run under the usual locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    window->Item("mnuSaveCSV")->trigger();
    QLocale::setDefault(saved);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    const QStringList lines = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    // One line is the heading, so 13 lines stand for 12 rows.
    EXPECT_EQ(lines.size() - 1, window->Model().rowCount());
    EXPECT_TRUE(text.contains("Pérez"));
    EXPECT_TRUE(text.contains(QRegularExpression(",\\d+\\.\\d+"))) << lines.value(1).toStdString();
    QProcess pdfText;
    pdfText.start("pdftotext", {pdf, "-"});
    // Where pdftotext is missing, fails or takes over 20 seconds, the checks of the PDF's text are
    // skipped and the test goes on.
    if (pdfText.waitForFinished(20000) && pdfText.exitCode() == 0) {
        // Letters the PDF joined into ligatures ("ff" of a random title) are split again.
        const QString printed =
            QString::fromUtf8(pdfText.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(printed.contains("Autumn Cup-Harbour Park (Printed at:")) << printed.toStdString();
        EXPECT_GE(printed.count(ReportPrintHeader()), 2) << printed.toStdString();
        EXPECT_TRUE(printed.contains("PitLane"));
    }

    // A filter the grammar takes, then one it refuses: the first stays.
    kit.dialogs.inputs = {QStringLiteral("Lap>0")};
    window->Item("mnuCustomFilter")->trigger();
    EXPECT_EQ(window->Stops().CustomFilterText(), "Lap>0");
    const int rows = window->Model().rowCount();
    // Triggering a checkable item flips it, so it is unchecked here for the next trigger to switch
    // it on and ask for a filter again.
    window->SetChecked("mnuCustomFilter", false);
    kit.dialogs.inputs = {QStringLiteral("1=1; DROP TABLE x")};
    window->Item("mnuCustomFilter")->trigger();
    EXPECT_EQ(window->Stops().CustomFilterText(), "Lap>0");
    EXPECT_EQ(window->Model().rowCount(), rows);
    EXPECT_FALSE(kit.dialogs.messages.isEmpty());

    // The base lap of the current row's lap; an answer that is no number changes nothing.
    window->Grid().setCurrentIndex(window->Model().index(0, 0));
    const QString lap = StopsColumn(*window, "Lap").first();
    kit.dialogs.inputs = {QStringLiteral("abc")};
    window->Item("mnuSetBaseLaptime")->trigger();
    // Read between the refused answer and the valid one, so the last check can show that 61.5 was
    // not there already.
    const QString before = StopsColumn(*window, "BaseLap").first();
    window->Grid().setCurrentIndex(window->Model().index(0, 0));
    kit.dialogs.inputs = {QStringLiteral("1:01.5")};
    window->Item("mnuSetBaseLaptime")->trigger();
    const QStringList laps = StopsColumn(*window, "Lap");
    const QStringList bases = StopsColumn(*window, "BaseLap");
    // The base lap belongs to the lap number and not to one row, so every row with that lap must
    // show it: "1:01.5" is 60 + 1.5 = 61.5 seconds.
    for (qsizetype row = 0; row < laps.size(); ++row)
        if (laps[row] == lap) {
            EXPECT_DOUBLE_EQ(bases[row].toDouble(), 61.5) << row;
        }
    EXPECT_NE(before.toDouble(), 61.5);
}

} // namespace
