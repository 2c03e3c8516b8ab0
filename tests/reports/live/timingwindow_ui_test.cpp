#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/programsettingsstore.h"
#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/fieldfile.h"
#include "reports/live/core/scoreboardtable.h"
#include "reports/live/livewindows.h"
#include "reports/live/timingwindow.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/loggedlines.h"
#include "ui/gridautosize.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

// The program started with its window management, the live windows and the timing windows.
struct TimingKit : ProgramKit
{
    TimingKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
            InstallTimingWindows(m);
        });
    }
    ~TimingKit() { WindowSet::ClearFactories(); }

    TTimingWindow* Open() const { return dynamic_cast<TTimingWindow*>(management->OpenTimingWindow()); }

    bool started = false;
    WindowManagement* management = nullptr;
};

QAction* ItemOf(TTimingWindow& window, const char* name)
{
    return window.Item(QString::fromLatin1(name));
}

QLabel* PanelLabel(TTimingWindow& window, const char* name)
{
    return window.SessionPanel().findChild<QLabel*>(QString::fromLatin1(name));
}

qint64 FlagKey(TTimingWindow& window)
{
    return PanelLabel(window, "imgFlag")->pixmap().cacheKey();
}

// A picture file of the data folder, `size` pixels.
void WritePicture(const QString& relative, QSize size)
{
    QDir().mkpath(QFileInfo(DataFolder + relative).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(DataFolder + relative, "PNG"));
}

} // namespace

// A generated race fed tick by tick: the grids follow it under the model tester, in one grid and
// then in the two-grid qualifying layout.
TEST(TimingWindow, FollowsAGeneratedRaceInOneGridAndInTwoUnderTheModelTester)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("F7_0"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("F7 - Scoreboard"));
    QAbstractItemModelTester first(&window->First().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester second(&window->Second().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 1;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    int ticks = 0;
    int filled = 0;
    const int half = int(std::count(feed.begin(), feed.end(), '\n') / 2 / 400);
    kit.FeedInChunks(feed, 400, [&] {
        ++ticks;
        if (ticks >= half) {
            // Qualifying of the INDY series on a road course: the two-grid layout.
            TSessionInfo& session = kit.model.CurrentSession;
            session.RunType = QStringLiteral("Q");
            session.Series = QStringLiteral("INDY");
            session.SessionCode = QStringLiteral("IQ03");
            kit.model.TrackModel.Oval = false;
            PointViews(kit.model);
        }
        window->RefreshShown();
        const ResultsGrid& grid = window->First().Grid();
        const int number = grid.FindExactTitle(QStringLiteral("Nr"));
        if (number >= 0 && grid.RowCount() > 1 && !grid.Cell(number, 1).trimmed().isEmpty())
            ++filled;
    });
    EXPECT_GT(filled, 0);
    // The last refreshes showed two grids of the same titles, the second with the later records.
    window->RefreshShown();
    EXPECT_TRUE(window->SecondShown());
    EXPECT_EQ(window->Second().Grid().Titles(), window->First().Grid().Titles());
    EXPECT_EQ(window->First().Grid().Titles().first(), QStringLiteral("QRank"));
    const ResultsGrid& right = window->Second().Grid();
    const int number = right.FindExactTitle(QStringLiteral("Nr"));
    ASSERT_GE(number, 0);
    EXPECT_FALSE(right.Cell(number, 1).trimmed().isEmpty());
}

// The rebuild asks: "Refresh" from the dispatchers, and a change of session code or track kind.
TEST(TimingWindow, ASessionOrTrackChangeAndRefreshAskForARebuild)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    window->RefreshShown();
    window->RefreshShown();
    EXPECT_FALSE(window->RebuildPending);
    window->Refresh(RefreshEvent::Rebuild);
    EXPECT_TRUE(window->RebuildPending);
    window->RefreshShown();
    EXPECT_FALSE(window->RebuildPending);
    kit.model.CurrentSession.SessionCode = QStringLiteral("Q2");
    PointViews(kit.model);
    window->FillGrids();
    EXPECT_TRUE(window->RebuildPending);
    window->RefreshShown();
    kit.model.TrackModel.Oval = !kit.model.TrackModel.Oval;
    window->FillGrids();
    EXPECT_TRUE(window->RebuildPending);
}

// After a change of session the columns are laid out for the new session while its rows are still
// short; as its times, gaps and laps arrive every column grows to show its texts whole, with no
// "Refresh" needed. A width the user drags stays as dragged.
TEST(TimingWindow, AfterASessionChangeTheColumnsGrowWithTheirTexts)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    window->show();
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.5;
    settings.seed = 5;
    int ticks = 0;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 300, [&] {
        if (++ticks == 3) {
            kit.model.CurrentSession.SessionCode = QStringLiteral("R2");
            PointViews(kit.model);
        }
        window->RefreshShown();
    });
    window->RefreshShown();
    const ResultsGrid& grid = window->First().Grid();
    ASSERT_GT(grid.RowCount(), 5);
    int shown = 0;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        if (grid.ColumnWidth(c) <= 0)
            continue;
        ++shown;
        EXPECT_GE(grid.ColumnWidth(c), GridColumnContentWidth(window->First().View(), c))
            << grid.Title(c).toStdString();
    }
    EXPECT_GT(shown, 5);

    // A column narrowed by a drag on its title's edge keeps its width.
    QHeaderView* header = window->First().View().horizontalHeader();
    const int column = grid.FindExactTitle(QStringLiteral("Nr"));
    ASSERT_GE(column, 0);
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, header->height() / 2));
    header->resizeSection(column, 8);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge - 20, header->height() / 2));
    window->RefreshShown();
    EXPECT_EQ(grid.ColumnWidth(column), 8);
}

// The window's section keeps its state: saved, changed, and read back; "Apply To All" hands it to
// the other windows.
TEST(TimingWindow, SettingsComeBackFromItsSectionAndApplyToAllCopiesThem)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    ItemOf(*window, "mnuAutoDisplayMode")->setChecked(false);
    ItemOf(*window, "mnuShowSpeed")->setChecked(true);
    window->SetTopRow(3);
    window->First().Model().SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Laps")});
    window->showMaximized();
    IniFile ini(kit.folders.Path(QStringLiteral("layout.ini")));
    QString error;
    ASSERT_TRUE(window->SaveSettings(ini, window->OwnSection(), &error)) << error.toStdString();
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("TimingWindow_0"), QStringLiteral("Maximized"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TimingWindow_0"), QStringLiteral("ColumnTitle_2"), QString()), "Laps");

    ItemOf(*window, "mnuAutoDisplayMode")->setChecked(true);
    ItemOf(*window, "mnuShowSpeed")->setChecked(false);
    window->SetTopRow(0);
    window->showNormal();
    window->LoadSettings(ini, window->OwnSection());
    EXPECT_FALSE(ItemOf(*window, "mnuAutoDisplayMode")->isChecked());
    EXPECT_TRUE(ItemOf(*window, "mnuShowSpeed")->isChecked());
    EXPECT_EQ(window->TopRow(), 3);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->NumberColumn(), window->First().Grid().FindExactTitle(QStringLiteral("Nr")));

    TTimingWindow* other = kit.Open();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, window);
    EXPECT_EQ(other->objectName(), QStringLiteral("F7_1"));
    window->First().Model().SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Name")});
    window->ApplyToAll();
    EXPECT_FALSE(ItemOf(*other, "mnuAutoDisplayMode")->isChecked());
    EXPECT_TRUE(ItemOf(*other, "mnuShowSpeed")->isChecked());
    EXPECT_EQ(other->First().Grid().Titles(), window->First().Grid().Titles());
}

// The flag picture follows the track status: a file of the data folder, else the built-in picture;
// it is assigned again only when the status changes or after "Refresh".
TEST(TimingWindow, TheSessionPanelShowsTheFlagOfTheTrackStatus)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    WritePicture(QStringLiteral("images/flag_green.png"), QSize(30, 20));
    TSessionInfo& session = kit.model.CurrentSession;
    session.RunType = QStringLiteral("P");
    session.RunName = QStringLiteral("Practice 2");
    session.TrackStatus = QStringLiteral("G");
    PointViews(kit.model);
    window->UpdateSessionPanel();
    EXPECT_EQ(window->LastFlagPicture(), DataFolder + "images/flag_green.png");
    EXPECT_EQ(PanelLabel(*window, "imgFlag")->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(PanelLabel(*window, "valSession")->text(), QStringLiteral("Practice 2"));
    const qint64 green = FlagKey(*window);
    window->UpdateSessionPanel();
    EXPECT_EQ(FlagKey(*window), green); // the same status: not assigned again
    window->Item(QStringLiteral("mnuRefresh"))->trigger();
    window->UpdateSessionPanel();
    EXPECT_NE(FlagKey(*window), green);

    // No file for yellow: the built-in picture.
    kit.model.ViewSession.TrackStatus = QStringLiteral("Y");
    window->UpdateSessionPanel();
    EXPECT_EQ(window->LastFlagPicture(), DataFolder + "images/flag_yellow.png");
    EXPECT_FALSE(PanelLabel(*window, "imgFlag")->pixmap().isNull());
    EXPECT_NE(PanelLabel(*window, "imgFlag")->pixmap().size(), QSize(30, 20));

    // No status: unflagged, and "U" in the viewed session.
    kit.model.ViewSession.TrackStatus.clear();
    window->UpdateSessionPanel();
    EXPECT_EQ(kit.model.ViewSession.TrackStatus, QStringLiteral("U"));
    EXPECT_EQ(window->LastFlagPicture(), DataFolder + "images/flag_unflagged.png");
}

// The panel runs down the left side, total laps outside races; in INDY road qualifying it is a
// banner across the window above the two grids.
TEST(TimingWindow, TheSessionPanelIsAColumnOrABannerAcrossTheTwoGrids)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    window->resize(900, 600);
    TSessionInfo& session = kit.model.CurrentSession;
    session.RunType = QStringLiteral("P");
    PointViews(kit.model);
    window->LoadColumns();
    window->UpdateSessionPanel();
    QWidget& panel = window->SessionPanel();
    EXPECT_TRUE(PanelLabel(*window, "labTotalLaps")->isVisibleTo(&panel));
    EXPECT_EQ(PanelLabel(*window, "labYellowTime")->text(), QStringLiteral("Yellow Time"));
    EXPECT_LT(panel.width(), 400);
    EXPECT_EQ(panel.width(), PanelLabel(*window, "valSession")->width() + 10);

    session.RunType = QStringLiteral("R");
    session.LapsToGo = 12;
    session.TimeRemainingText = QStringLiteral("0");
    PointViews(kit.model);
    window->LoadColumns();
    window->UpdateSessionPanel();
    EXPECT_FALSE(PanelLabel(*window, "labTotalLaps")->isVisibleTo(&panel));
    EXPECT_EQ(PanelLabel(*window, "labTimeToGo")->text(), QStringLiteral("Laps To Go"));
    EXPECT_EQ(PanelLabel(*window, "valTimeToGo")->text(), QStringLiteral("12"));
    // A new session's time to go arrives after its reset: the clock's next update gives it its
    // caption, not "Laps To Go" above a time.
    session.LapsToGo = 0;
    session.TimeRemainingText = QStringLiteral("0:57:37");
    PointViews(kit.model);
    window->UpdateSessionPanel();
    EXPECT_EQ(PanelLabel(*window, "labTimeToGo")->text(), QStringLiteral("Time To Go"));
    EXPECT_EQ(PanelLabel(*window, "valTimeToGo")->text(), QStringLiteral("0:57:37"));

    session.RunType = QStringLiteral("Q");
    session.Series = QStringLiteral("INDY");
    kit.model.TrackModel.Oval = false;
    PointViews(kit.model);
    window->LoadColumns();
    window->UpdateSessionPanel();
    EXPECT_TRUE(window->SecondShown());
    EXPECT_EQ(PanelLabel(*window, "labYellowTime")->text(), QStringLiteral("Yellow Time"));
    // Three columns of labels left to right, the grids below the banner.
    const int first = PanelLabel(*window, "labSession")->x();
    const int second = PanelLabel(*window, "labTimeOfDay")->x();
    const int third = PanelLabel(*window, "labGreenTime")->x();
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(PanelLabel(*window, "labSession")->y(), PanelLabel(*window, "labTimeOfDay")->y());
    EXPECT_GT(panel.width(), panel.height());
}

// Insert, edit and delete at the clicked column; Save and Load Fields through the file dialog.
TEST(TimingWindow, ColumnsAreEditedAtTheClickedColumnAndKeptInFieldFiles)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    kit.model.CurrentSession.SessionCode = QStringLiteral("P1");
    ItemOf(*window, "mnuAutoDisplayMode")->setChecked(false);
    window->First().Model().SetTitles({"P", "Name", "Nr", "Laps"});
    window->FindNumberColumn();
    ASSERT_EQ(window->NumberColumn(), 2);
    QComboBox& chooser = window->FieldCombo();

    // Insert with no clicked column: a new last column in the chooser; an empty answer removes it.
    window->MouseCol = -1;
    ItemOf(*window, "mnuAddColumn")->trigger();
    EXPECT_EQ(window->First().Grid().ColumnCount(), 5);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_GT(chooser.findText(QStringLiteral("LD")), -1);
    EXPECT_EQ(chooser.currentText(), QString());
    window->ChangeField();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(window->First().Grid().Titles(), QStringList({"P", "Name", "Nr", "Laps"}));

    // A code typed at column 1, then one the list lacks.
    window->MouseCol = 1;
    ItemOf(*window, "mnuEditColumn")->trigger();
    EXPECT_EQ(chooser.currentText(), QStringLiteral("Name"));
    chooser.setEditText(QStringLiteral("laps"));
    window->ChangeField();
    EXPECT_EQ(window->First().Grid().Titles(), QStringList({"P", "Laps", "Nr", "Laps"}));
    ItemOf(*window, "mnuEditColumn")->trigger();
    chooser.setEditText(QStringLiteral("Nonsense"));
    window->ChangeField();
    EXPECT_EQ(window->First().Grid().Titles(), QStringList({"P", "Nr", "Laps"}));
    EXPECT_EQ(window->NumberColumn(), 1);

    // Deleting left of "Nr" moves the number column.
    window->MouseCol = 0;
    ItemOf(*window, "mnuDeleteColumn")->trigger();
    EXPECT_EQ(window->First().Grid().Titles(), QStringList({"Nr", "Laps"}));
    EXPECT_EQ(window->NumberColumn(), 0);

    // Save Fields: a cancel writes nothing; a chosen file gets the title row.
    const QString saved = DataFolder + "mine.fields";
    QList<FileDialogRequest> asked;
    QStringList answers{QString(), saved};
    {
        PickDialogHandlers pick;
        pick.file = [&](const FileDialogRequest& request) {
            asked.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        ScopedPickDialogHandlers handlers(std::move(pick));
        ItemOf(*window, "mnuSaveFields")->trigger();
        EXPECT_FALSE(QFile::exists(saved));
        ItemOf(*window, "mnuSaveFields")->trigger();
    }
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("Save Fields"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Fields|*.fields|All Files|*.*"));
    EXPECT_EQ(asked[0].proposed, DataFolder + ".fields");
    EXPECT_TRUE(asked[0].save);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Nr\r\nLaps\r\n"));
    file.close();

    // Load Fields: a cancel changes nothing, a damaged file neither; a field file gives 50 columns.
    const QString damaged = DataFolder + "damaged.fields";
    QFile bad(damaged);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\x00\x01\x02\xff\x00"
                         "binary",
                         11));
    bad.close();
    FieldFile written;
    written.Titles = QStringList({"P", "Nr", "Name", "FastTime"});
    ASSERT_TRUE(written.Write(DataFolder + "four.fields"));
    answers = QStringList{QString(), damaged, DataFolder + "four.fields"};
    {
        PickDialogHandlers pick;
        pick.file = [&](const FileDialogRequest& request) {
            EXPECT_EQ(request.title, QStringLiteral("Load Fields"));
            EXPECT_FALSE(request.save);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        ScopedPickDialogHandlers handlers(std::move(pick));
        for (int i = 0; i < 2; ++i) {
            ItemOf(*window, "mnuLoadFields")->trigger();
            EXPECT_EQ(window->First().Grid().Titles(), QStringList({"Nr", "Laps"}));
        }
        ItemOf(*window, "mnuLoadFields")->trigger();
    }
    EXPECT_EQ(kit.dialogs.messages.size(), 1); // the damaged file
    EXPECT_EQ(window->First().Grid().ColumnCount(), FieldFile::TimingWindowColumns);
    EXPECT_EQ(window->First().Grid().Titles().mid(0, 5), QStringList({"P", "Nr", "Name", "FastTime", ""}));
    EXPECT_EQ(window->NumberColumn(), 1);
}

// Under "Auto Display Mode" a column change lives in the session field file.
TEST(TimingWindow, AnAutomaticColumnChangeIsWrittenToTheSessionFieldFile)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    kit.model.CurrentSession.SessionCode = QStringLiteral("IQ01");
    FieldFile prefix;
    prefix.Titles = QStringList({"P", "Nr", "Name", "Laps"});
    ASSERT_TRUE(prefix.Write(DataFolder + "IQ.fields"));
    PointViews(kit.model);
    window->LoadColumns();
    EXPECT_EQ(window->First().Grid().Titles(), prefix.Titles);
    window->MouseCol = 3;
    ItemOf(*window, "mnuDeleteColumn")->trigger();
    FieldFile read;
    ASSERT_TRUE(read.Read(DataFolder + "IQ.fields", FieldFile::TimingWindowColumns));
    EXPECT_EQ(read.Titles, QStringList({"P", "Nr", "Name"}));
    window->RefreshShown();
    EXPECT_EQ(window->First().Grid().Titles(), QStringList({"P", "Nr", "Name"}));
}

namespace {

// A generated race fed into the window, its columns set by hand.
void FeedRace(TimingKit& kit, TTimingWindow& window, const QStringList& titles)
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 1;
    settings.seed = 3;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 2000, [&] { window.RefreshShown(); });
    ItemOf(window, "mnuAutoDisplayMode")->setChecked(false);
    window.First().Model().SetTitles(titles);
    window.FindNumberColumn();
    window.RebuildPending = true;
    window.RefreshShown();
    // The rebuild took the manual set: these titles first.
    ASSERT_EQ(window.First().Grid().Titles().mid(0, titles.size()), titles);
}

QList<int> ColumnNumbers(const ResultsGrid& grid, int column)
{
    QList<int> values;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (!grid.Cell(column, row).trimmed().isEmpty())
            values.append(grid.Cell(column, row).trimmed().toInt());
    return values;
}

} // namespace

// Double-clicks on a title sort by it, up, down and up again; a title that names no field of the
// table, or one that is not a plain field name, keeps the order. A double-click on a row opens
// the car's time card.
TEST(TimingWindow, TitleDoubleClicksSortAndARowDoubleClickOpensTheTimeCard)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    QAbstractItemModelTester tester(&window->First().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    FeedRace(kit, *window, {"P", "Nr", "Laps", "LD"});
    const ResultsGrid& grid = window->First().Grid();
    ASSERT_GT(grid.RowCount(), 5);
    for (const char* fields : {"Laps", "Laps DESC", "Laps"}) {
        SCOPED_TRACE(fields);
        window->SortByTitle(2);
        EXPECT_EQ(window->Table()->SortFields, QString::fromLatin1(fields));
        EXPECT_EQ(window->PreviousSortFields(), QStringLiteral("P"));
        QList<int> laps = ColumnNumbers(grid, 2);
        ASSERT_GT(laps.size(), 5);
        QList<int> sorted = laps;
        std::sort(sorted.begin(), sorted.end());
        if (QString::fromLatin1(fields).endsWith(QLatin1String("DESC")))
            std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(laps, sorted);
    }
    const QStringList before = [&] {
        QStringList numbers;
        for (int row = 1; row < grid.RowCount(); ++row)
            numbers.append(grid.Cell(1, row));
        return numbers;
    }();
    for (const char* title : {"LD", "Laps; DROP TABLE x", "Nr DESC DESC"}) {
        SCOPED_TRACE(title);
        window->First().Model().SetTitle(3, QString::fromLatin1(title));
        window->SortByTitle(3);
        EXPECT_EQ(window->Table()->SortFields, QStringLiteral("Laps"));
        QStringList after;
        for (int row = 1; row < grid.RowCount(); ++row)
            after.append(grid.Cell(1, row));
        EXPECT_EQ(after, before);
    }

    // The second row's car on a time card.
    QStringList opened;
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& number) { opened.append(number); };
    window->OpenTimeCard(grid, 2);
    EXPECT_EQ(opened, QStringList({grid.Cell(1, 2).trimmed()}));
}

// The mouse on the title row itself: a double-click on a title sorts by it, up and then down; a
// release there (the end of a width drag) saves the widths; the field chooser opened over a narrow
// column is as wide as its longest code and stays inside the title row.
TEST(TimingWindow, TheTitleRowSortsOnADoubleClickSavesWidthsOnAReleaseAndFitsTheChooser)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    window->show();
    FeedRace(kit, *window, {"P", "Nr", "Laps", "LD"});
    QHeaderView* header = window->First().View().horizontalHeader();
    const auto titleAt = [&](int column) {
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    };
    ASSERT_GT(header->sectionSize(2), 0);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, titleAt(2));
    EXPECT_EQ(window->Table()->SortFields, QStringLiteral("Laps"));
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, titleAt(2));
    EXPECT_EQ(window->Table()->SortFields, QStringLiteral("Laps DESC"));

    header->resizeSection(1, 123);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, titleAt(1));
    EXPECT_EQ(
        IniFile(kit.SettingsFile()).ReadInteger(QStringLiteral("TimingWindow_0"), QStringLiteral("ColumnWidth_1"), -1),
        123);

    window->First().Model().SetColumnWidth(3, 12);
    window->MouseCol = 3;
    ItemOf(*window, "mnuEditColumn")->trigger();
    QComboBox& chooser = window->FieldCombo();
    ASSERT_TRUE(chooser.isVisible());
    int longest = 0;
    for (int i = 0; i < chooser.count(); ++i)
        longest = std::max(longest, chooser.fontMetrics().horizontalAdvance(chooser.itemText(i)));
    EXPECT_GE(chooser.width(), longest);
    EXPECT_GE(chooser.width(), chooser.sizeHint().width()); // the text beside the list's arrow
    EXPECT_GE(chooser.x(), 0);
    EXPECT_LE(chooser.geometry().right(), header->width() - 1);
}

// "Print" puts the caption, event and track and the time printed into the title line; "Save CSV"
// starts in the log folder and writes the grid.
TEST(TimingWindow, PrintAndSaveCsvWriteTheGrid)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    FeedRace(kit, *window, {"P", "Nr", "Laps"});
    const ResultsGrid& grid = window->First().Grid();
    const QString pdf = kit.folders.Path(QStringLiteral("scoreboard.pdf"));
    const QString csv = kit.folders.Path(QStringLiteral("scoreboard.csv"));
    QString csvFolder;
    PickDialogHandlers handlers;
    handlers.print = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    handlers.file = [&](const FileDialogRequest& request) {
        csvFolder = request.folder;
        return csv;
    };
    ScopedPickDialogHandlers scoped(handlers);
    ItemOf(*window, "mnuPrint")->trigger();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("F7 - Scoreboard ")) && text.contains(QStringLiteral("(Printed at:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(grid.Cell(1, 1).trimmed())) << text.toStdString();

    ItemOf(*window, "mnuSaveCSV")->trigger();
    EXPECT_EQ(csvFolder, LogFolder);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("P,Nr,Laps")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(grid.Cell(1, 1).trimmed().toLatin1())) << lines[1].toStdString();
}

// The program-settings save writes each visible window into its section, a maximized window with
// its normal bounds; "Load Settings" gives every window its state back.
TEST(TimingWindow, TheProgramSettingsSaveKeepsEveryWindowAndLoadSettingsGivesItBack)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* first = kit.Open();
    TTimingWindow* second = kit.Open();
    ASSERT_TRUE(first && second);
    first->showNormal();
    first->resize(700, 500);
    QCoreApplication::processEvents();
    const QSize normal = first->size();
    first->showMaximized();
    ItemOf(*first, "mnuAutoDisplayMode")->setChecked(false);
    first->SetTopRow(4);
    first->First().Model().SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Laps")});
    ItemOf(*second, "mnuShowSpeed")->setChecked(true);
    QString error;
    ASSERT_TRUE(kit.main->SettingsStore().saveProgramSettings(&error)) << error.toStdString();
    const IniFile saved(ProgramSettingsToRead());
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Application"), QStringLiteral("TimingWindows"), 0), 2);
    EXPECT_TRUE(saved.ReadBool(QStringLiteral("TimingWindow_0"), QStringLiteral("Maximized"), false));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("TimingWindow_0"), QStringLiteral("Width"), 0), normal.width());
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("TimingWindow_0"), QStringLiteral("TopRow"), 0), 4);
    EXPECT_TRUE(saved.ReadBool(QStringLiteral("TimingWindow_1"), QStringLiteral("mnuShowSpeed"), false));

    first->showNormal();
    first->SetTopRow(0);
    ItemOf(*first, "mnuAutoDisplayMode")->setChecked(true);
    ItemOf(*second, "mnuShowSpeed")->setChecked(false);
    kit.management->ReloadExtraWindows(saved);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(first->TopRow(), 4);
    EXPECT_FALSE(ItemOf(*first, "mnuAutoDisplayMode")->isChecked());
    EXPECT_EQ(first->First().Grid().Titles().mid(0, 3), (QStringList{"P", "Nr", "Laps"}));
    EXPECT_TRUE(ItemOf(*second, "mnuShowSpeed")->isChecked());
}

namespace {

QPoint TimingCellCentre(QTableView& view, int row, int column)
{
    return view.visualRect(view.model()->index(row, column)).center();
}

} // namespace

// The cells are painted by the scoreboard's rules: the team car's row in the team colour, titles
// by their shown names with the sort arrow.
TEST(TimingWindow, CellsArePaintedInTheColoursOfTheirCarsAndTitlesShowTheSortArrow)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    FeedRace(kit, *window, {"P", "Nr", "Laps", "QRank"});
    const ResultsGrid& grid = window->First().Grid();
    ASSERT_GT(grid.RowCount(), 3);
    const QString second = grid.Cell(1, 2).trimmed();
    kit.model.TeamCars = grid.Cell(1, 1).trimmed() + QLatin1Char(',') + second;
    window->RefreshShown();
    window->resize(900, 600);
    window->show();
    QCoreApplication::processEvents();
    QTableView& view = window->First().View();
    const QImage image = view.viewport()->grab().toImage();
    const QPoint laps = TimingCellCentre(view, 1, 2);
    EXPECT_EQ(image.pixelColor(laps.x() + view.columnWidth(2) / 2 - 2, laps.y()), QColor(255, 165, 0));
    const QAbstractItemModel& model = *view.model();
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("P"));
    window->SortByTitle(2);
    EXPECT_TRUE(model.headerData(2, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
}

// The sort arrow of a title stands at the title's right edge and leaves its text as it was: sorting
// changes only the pixels of the arrow's square in the top right corner of the title.
TEST(TimingWindow, TheSortArrowStandsAtTheRightEdgeOfItsTitle)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    FeedRace(kit, *window, {"P", "Nr", "Laps", "LD"});
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QHeaderView* header = window->First().View().horizontalHeader();
    const int width = header->sectionSize(2);
    ASSERT_GT(width, 20);
    const QRect title(header->sectionViewportPosition(2), 0, width, header->height());
    const QImage before = header->viewport()->grab().toImage();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title.center());
    ASSERT_EQ(window->Table()->SortFields, QStringLiteral("Laps"));
    QCoreApplication::processEvents();
    header->viewport()->repaint();
    const QImage after = header->viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(QRect(header->sectionViewportPosition(2), 0, header->sectionSize(2), header->height()), title);
    const QPixmap arrow = header->model()->headerData(2, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>();
    ASSERT_FALSE(arrow.isNull());
    const QRect corner(title.right() + 1 - 2 - arrow.width(), title.top() + 2, arrow.width(), arrow.height());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = title.left(); x <= title.right() && x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(corner.contains(x, y)) << "changed at " << x - title.left() << ',' << y;
                if (!corner.contains(x, y))
                    return;
            }
    EXPECT_GT(changed, 0);
}

// Ctrl on a car's number asks for its colours (the caption comes back afterwards); Shift inverts
// its check mark; Ctrl on a row adds the car to the time card (or opens one).
TEST(TimingWindow, CtrlAndShiftClicksOnANumberChangeTheCarsColoursAndCheckMark)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    FeedRace(kit, *window, {"P", "Nr", "Laps"});
    window->resize(900, 600);
    window->show();
    QCoreApplication::processEvents();
    const ResultsGrid& grid = window->First().Grid();
    const QString number = grid.Cell(1, 1).trimmed();
    const int car = FindCompetitor(kit.model, number, false);
    ASSERT_GE(car, 0);
    QStringList captions;
    PickDialogHandlers handlers;
    handlers.colour = [&](const QColor&) -> std::optional<QColor> {
        captions.append(window->windowTitle());
        return captions.size() == 1 ? QColor(10, 20, 30) : QColor(200, 210, 220);
    };
    ScopedPickDialogHandlers scoped(handlers);
    QStringList cards;
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& n) { cards.append(n); };
    QTableView& view = window->First().View();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, TimingCellCentre(view, 0, 1));
    EXPECT_EQ(captions, (QStringList{"Change Car Color", "Change Outline Color"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("F7 - Scoreboard"));
    EXPECT_EQ(uint32_t(kit.model.CompetitorList[car].CarColor), RgbColour(10, 20, 30));
    EXPECT_EQ(uint32_t(kit.model.CompetitorList[car].PenColor), RgbColour(200, 210, 220));
    EXPECT_EQ(cards, QStringList{number});

    const bool selected = kit.model.CompetitorList[car].Selected;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, TimingCellCentre(view, 0, 1));
    EXPECT_NE(kit.model.CompetitorList[car].Selected, selected);
    EXPECT_EQ(captions.size(), 2);
}

// A double-click on the top logo picks a picture: it is shown and kept in section "F7"; a new
// window starts with it. A cancel changes nothing.
TEST(TimingWindow, TheTopLogoIsPickedByADoubleClickAndKeptForNewWindows)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    WritePicture(QStringLiteral("images/club.png"), QSize(40, 30));
    QString answer;
    PickDialogHandlers handlers;
    handlers.file = [&](const FileDialogRequest&) { return answer; };
    ScopedPickDialogHandlers scoped(handlers);
    EXPECT_FALSE(window->ChangeLogo(1));
    answer = DataFolder + QStringLiteral("images/club.png");
    EXPECT_TRUE(window->ChangeLogo(1));
    EXPECT_EQ(PanelLabel(*window, "imgLogo1")->pixmap().size(), QSize(40, 30));
    EXPECT_EQ(IniFile(ProgramSettingsToRead()).ReadString(QStringLiteral("F7"), QStringLiteral("Logo1"), QString()),
              answer);
    window->hide();
    TTimingWindow* next = kit.Open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(PanelLabel(*next, "imgLogo1")->pixmap().size(), QSize(40, 30));
}

// "Background Color" colours the plain rows; the background, the font colour and the program's
// rows-to-shade go into the window's section, and a window that reads the section paints its rows
// in that background and text colour.
TEST(TimingWindow, TheBackgroundAndTheFontColourAreKeptInTheWindowsSection)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    kit.main->Settings().RowsToShade = 3;
    window->RefreshShown();
    const ResultsGrid& grid = window->First().Grid();
    ASSERT_GT(grid.RowCount(), 1);
    PickDialogHandlers pick;
    pick.colour = [](const QColor&) -> std::optional<QColor> { return QColor(20, 40, 60); };
    {
        ScopedPickDialogHandlers handlers(pick);
        ItemOf(*window, "mnuBackgroundColor")->trigger();
    }
    window->RefreshShown();
    EXPECT_EQ(uint32_t(window->Styler().Style(grid, 0, 1).Cell.Background), RgbColour(20, 40, 60));

    IniFile ini(kit.folders.Path(QStringLiteral("layout.ini")));
    QString error;
    ASSERT_TRUE(window->SaveSettings(ini, window->OwnSection(), &error)) << error.toStdString();
    const QString section = window->OwnSection();
    EXPECT_EQ(uint32_t(ini.ReadInteger(section, QStringLiteral("Background"), 0)), RgbColour(20, 40, 60));
    EXPECT_TRUE(ini.ValueExists(section, QStringLiteral("FontColor")));
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("RowsToShade"), 0), 3);

    // Another window reads a background and a font colour of its own.
    ini.WriteInteger(section, QStringLiteral("Background"), int(RgbColour(250, 240, 200)));
    ini.WriteInteger(section, QStringLiteral("FontColor"), int(RgbColour(0, 0, 128)));
    TTimingWindow* other = kit.Open();
    ASSERT_NE(other, nullptr);
    other->LoadSettings(ini, section);
    other->RefreshShown();
    const ResultsGrid& otherGrid = other->First().Grid();
    ASSERT_GT(otherGrid.RowCount(), 1);
    const GridCellStyle plain = other->Styler().Style(otherGrid, 0, 1).Cell;
    EXPECT_EQ(uint32_t(plain.Background), RgbColour(250, 240, 200));
    EXPECT_EQ(uint32_t(plain.TextColour), RgbColour(0, 0, 128));
}

namespace {

// The one timing window that the main window's "Scoreboard" item opens.
TTimingWindow* OpenByScoreboardItem(TimingKit& kit)
{
    kit.main->Item(QStringLiteral("mnuScoreboard"))->trigger();
    const QList<AnalysisWindow*>& opened = kit.registry.Group(WindowGroup::TimingWindows);
    return opened.size() == 1 ? dynamic_cast<TTimingWindow*>(opened.front()) : nullptr;
}

} // namespace

// The window's font is kept under "FontName" in its section. A section that spells the key "Font"
// (an older file) is read all the same, once: the window writes it back under "FontName" alone. A
// second program started in the same folder opens its timing window in that font.
TEST(TimingWindow, TheFontIsReadFromTheKeyItIsWrittenUnder)
{
    struct Case
    {
        const char* what;
        const char* section; // the lines of [TimingWindow_0]
    };
    const Case cases[] = {
        {"FontName alone", "FontName=Fixture Sans\r\nFontSize=15\r\n"},
        {"the older spelling alone", "Font=Fixture Sans\r\nFontSize=15\r\n"},
        {"both: FontName holds", "Font=Older Serif\r\nFontName=Fixture Sans\r\nFontSize=15\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray settings;
        {
            TimingKit kit;
            ASSERT_TRUE(kit.started);
            {
                QFile file(kit.SettingsFile());
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(QByteArray("\r\n[TimingWindow_0]\r\n") + c.section);
            }
            TTimingWindow* window = OpenByScoreboardItem(kit);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->font().family(), "Fixture Sans");
            EXPECT_EQ(window->font().pointSize(), 15);
            EXPECT_EQ(window->First().ContentFont().family(), "Fixture Sans");

            // Closed, it is saved under the key it reads.
            window->close();
            const IniFile saved(kit.SettingsFile());
            EXPECT_EQ(saved.ReadString(QStringLiteral("TimingWindow_0"), QStringLiteral("FontName"), QString()),
                      "Fixture Sans");
            EXPECT_FALSE(saved.ValueExists(QStringLiteral("TimingWindow_0"), QStringLiteral("Font")));
            QFile file(kit.SettingsFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            settings = file.readAll();
        }
        // The next program with that settings file.
        TimingKit next;
        ASSERT_TRUE(next.started);
        {
            QFile file(next.SettingsFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(settings);
        }
        TTimingWindow* window = OpenByScoreboardItem(next);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->font().family(), "Fixture Sans");
        EXPECT_EQ(window->font().pointSize(), 15);
    }
}

// A double-click on the window's border maximises it without a border and back; a double-click on
// the session panel (on one of its labels) takes the border away and gives it back.
TEST(TimingWindow, DoubleClicksOnTheWindowAndThePanelToggleFullScreenAndBorders)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isWindow());
    window->showNormal();
    QCoreApplication::processEvents();
    const auto frameless = [&] { return window->windowFlags().testFlag(Qt::FramelessWindowHint); };
    QAction* hideBorders = ItemOf(*window, "mnuHideBorders");

    QLabel* session = PanelLabel(*window, "valSession");
    ASSERT_NE(session, nullptr);
    QTest::mouseDClick(session, Qt::LeftButton);
    EXPECT_TRUE(frameless());
    EXPECT_TRUE(hideBorders->isChecked());
    QTest::mouseDClick(session, Qt::LeftButton);
    EXPECT_FALSE(frameless());
    EXPECT_FALSE(hideBorders->isChecked());

    // The border area around the panel and the grids belongs to the window.
    QWidget* client = window->centralWidget();
    QTest::mouseDClick(client, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(frameless());
    QTest::mouseDClick(client, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(frameless());
}

namespace {

int ColumnsExtent(QTableView& view)
{
    int width = 0;
    for (int c = 0; c < view.model()->columnCount(); ++c)
        if (!view.isColumnHidden(c))
            width += view.columnWidth(c);
    return width;
}

int RowsExtent(QTableView& view)
{
    int height = 0;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        height += view.rowHeight(r);
    return height;
}

} // namespace

// "Autosize" fits the window to its grid: a large window shrinks and a small one grows until every
// column and row shows without room to spare; from a top row on, the grid is as long as the rows
// shown and stays so from one refresh to the next.
TEST(TimingWindow, AutosizeFitsTheWindowToItsGrid)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    FeedRace(kit, *window, {"P", "Nr", "Laps"});
    QTableView& view = window->First().View();
    QAction* autosize = ItemOf(*window, "mnuAutosize");
    const auto fits = [&] {
        QCoreApplication::processEvents();
        const int slackX = view.viewport()->width() - ColumnsExtent(view);
        const int slackY = view.viewport()->height() - RowsExtent(view);
        EXPECT_GE(slackX, 0);
        EXPECT_LT(slackX, 12);
        EXPECT_GE(slackY, 0);
        EXPECT_LT(slackY, view.verticalHeader()->defaultSectionSize());
    };
    for (const QSize start : {QSize(1500, 950), QSize(420, 160)}) {
        SCOPED_TRACE(start.width());
        autosize->setChecked(false);
        window->resize(start);
        QCoreApplication::processEvents();
        autosize->trigger();
        ASSERT_TRUE(autosize->isChecked());
        // Two display ticks: the second one after the first size has been laid out.
        for (int tick = 0; tick < 2; ++tick) {
            window->RefreshShown();
            QCoreApplication::processEvents();
        }
        fits();
    }
    window->SetTopRow(3);
    for (int tick = 0; tick < 2; ++tick) {
        window->RefreshShown();
        QCoreApplication::processEvents();
    }
    const QSize settled = window->size();
    const int rows = window->First().Grid().RowCount();
    window->RefreshShown();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), settled);
    EXPECT_EQ(window->First().Grid().RowCount(), rows);
    EXPECT_EQ(rows, view.viewport()->height() / view.verticalHeader()->defaultSectionSize() + 1);
}

// A "ColCount" of a damaged settings file or template never gives the window more columns than it
// knows codes, not even for a moment while the settings are read; the rest are refused with a
// logged line.
TEST(TimingWindow, AColumnCountBeyondTheCatalogueIsRefusedWithALoggedLine)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    IniFile ini(kit.folders.Path(QStringLiteral("damaged.ini")));
    const QString section = window->OwnSection();
    ini.WriteInteger(section, QStringLiteral("ColCount"), 20000);
    ResultsModel& model = window->First().Model();
    int most = 0;
    const auto note = [&] { most = std::max(most, model.columnCount()); };
    QObject::connect(&model, &QAbstractItemModel::columnsInserted, window, note);
    QObject::connect(&model, &QAbstractItemModel::modelReset, window, note);
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, window, note);
    QStringList logged;
    {
        const ScopedLoggedLines lines;
        window->LoadSettings(ini, section);
        logged = lines.Lines();
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, TimingColumnLimit());
    EXPECT_TRUE(logged.filter(QStringLiteral("ColCount 20000")).size() == 1) << logged.join(u'\n').toStdString();
}
