#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "model/changeset.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/live/core/flagtimesmodel.h"
#include "reports/live/core/timelinemonitor.h"
#include "reports/live/flagtimeswindow.h"
#include "reports/live/timelineaudit.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/feedsession.h"
#include "support/inputloopkit.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/pickdialogkit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

std::string FlagLine(const std::string& letter, const std::string& totals = "3E8|2|7D0|1|0|1|12|3|123.5")
{
    return "$F|0|5|R24|" + letter + "|0|" + totals;
}

// Every cell's stored value and text, row by row.
QStringList Cells(const FlagTimesModel& model)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            cells << model.data(index, Qt::EditRole).toString() + u'|' + model.data(index).toString();
        }
    return cells;
}

// The rows the window shows after each flag message, read as they arrive, are the rows a full read
// gives: a new period arrives as an inserted row, a period still running changes in place.
TEST(FlagTimesModel, RowsReadAsTheyArriveEqualAFullRead)
{
    FeedSession feed;
    feed.Model.CurrentSession.RunType = QStringLiteral("R");
    feed.Model.CurrentSession.TrackStatus = QStringLiteral("G");
    SqlDatabase& db = feed.Database.Session;
    FlagTimesModel live;
    QAbstractItemModelTester tester(&live, QAbstractItemModelTester::FailureReportingMode::Fatal);
    live.Rebuild(&db);
    int inserted = 0;
    QObject::connect(&live, &QAbstractItemModel::rowsInserted, &live,
                     [&inserted](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    const std::string lines[] = {FlagLine("G"), FlagLine("G", "3E8|7|7D0|1|0|1|12|3|1"),
                                 FlagLine("Y"), FlagLine("Y", "3E8|9|7D0|4|0|2|12|3|88.25"),
                                 FlagLine("R"), FlagLine("G")};
    for (const std::string& line : lines) {
        feed.Feed(line);
        live.ReadNew(&db);
        FlagTimesModel whole;
        whole.Rebuild(&db);
        ASSERT_EQ(live.Fields(), whole.Fields()) << line;
        ASSERT_EQ(Cells(live), Cells(whole)) << line;
    }
    EXPECT_EQ(live.rowCount(), int(feed.Rows(QStringLiteral("FlagTimes")).size()));
    EXPECT_EQ(inserted, live.rowCount());
    EXPECT_EQ(live.Value(1, QStringLiteral("GreenLaps")).toInt(), 9);
    // An emptied table (a new session) is read anew.
    db.exec("DELETE FROM FlagTimes");
    live.ReadNew(&db);
    EXPECT_EQ(live.rowCount(), 0);
}

// A generated race decoded drain by drain: after every drain the rows read as they arrive are the
// rows a full read of the table gives.
TEST(FlagTimesModel, AGeneratedRaceReadDrainByDrainEqualsAFullRead)
{
    InputLoopKit kit;
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    SqlDatabase& db = kit.Model.Database->Session;
    FlagTimesModel live;
    QAbstractItemModelTester tester(&live, QAbstractItemModelTester::FailureReportingMode::Fatal);
    live.Rebuild(&db);
    int drains = 0;
    kit.FeedInDrains(feed, 2000, [&](const ModelChangeSet&) {
        live.ReadNew(&db);
        FlagTimesModel whole;
        whole.Rebuild(&db);
        EXPECT_EQ(Cells(live), Cells(whole)) << "drain " << drains;
        ++drains;
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(drains, 10);
    EXPECT_GT(live.rowCount(), 1);
}

TEST(FlagTimesModel, NoDatabaseShowsNoRows)
{
    FlagTimesModel model;
    model.Rebuild(nullptr);
    model.ReadNew(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

// The program started with its window management and the live windows.
struct FlagTimesKit : ProgramKit
{
    // `settings`: the program settings file the program finds at its start.
    explicit FlagTimesKit(const QByteArray& settings = {})
    {
        if (!settings.isEmpty()) {
            QFile file(SettingsFile());
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
        });
    }
    ~FlagTimesKit() { WindowSet::ClearFactories(); }
    TfrmFlagTimes* Window() const
    {
        return dynamic_cast<TfrmFlagTimes*>(windows->Find(QStringLiteral("frmFlagTimes")));
    }
    bool started = false;
};

void AddFlagRow(const char* status, double averageSpeed)
{
    TheSessionDatabase().Session.exec(
        QByteArray("INSERT INTO FlagTimes (SessionCode, TrackStatus, ElapsedTime, AverageSpeed) VALUES ('R1', '") +
        status + "', 60, " + QByteArray::number(averageSpeed) + ")");
}

TEST(FlagTimesWindow, ShowsTheRowsWrittenAtTheNextTickWithFlags)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    TfrmFlagTimes* window = kit.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TheSessionDatabase().Session.isOpen());
    QAbstractItemModelTester tester(&window->Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    AddFlagRow("GREEN", 95.5);
    window->show();
    window->FormShow();
    ASSERT_EQ(window->Rows().rowCount(), 1);
    const int speed = window->Grid().FindField(QStringLiteral("AverageSpeed"));
    EXPECT_EQ(window->Rows().data(window->Rows().index(0, speed)).toString(), "95.500");

    AddFlagRow("Y", 0);
    ModelChangeSet other;
    other.markSession(SessionChangeInfo);
    window->TickChanges(other);
    EXPECT_EQ(window->Rows().rowCount(), 1);
    ModelChangeSet flags;
    flags.markSession(SessionChangeFlags);
    window->TickChanges(flags);
    ASSERT_EQ(window->Rows().rowCount(), 2);
    EXPECT_EQ(window->Rows().data(window->Rows().index(1, speed)).toString(), "");

    // Save CSV: the title row, then a line per row with its status and speed.
    QTemporaryDir dir;
    const QString csv = dir.filePath("flags.csv");
    ScopedPickDialogHandlers scoped(PrintAndSaveInto(dir.filePath("flags.pdf"), csv));
    window->Item(QStringLiteral("mnuSaveCSV"))->trigger();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("TrackStatus") && lines[0].contains("AverageSpeed")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("GREEN") && lines[1].contains("95.5")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Y")) << lines[2].toStdString();
}

TEST(FlagTimesWindow, ColumnsResetHideAndKeepTheirLayoutOnlyWhenFilled)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    TfrmFlagTimes* window = kit.Window();
    ASSERT_NE(window, nullptr);
    const QString layout = QFileInfo(SettingsPath).absolutePath() + u'/' + FlagTimesColumnFile;
    QFile::remove(layout);
    // An empty grid (no table read yet) keeps no layout.
    {
        IniFile ini(kit.SettingsFile());
        ASSERT_TRUE(window->SaveSettings(ini, QString(), nullptr));
    }
    EXPECT_FALSE(QFileInfo::exists(layout));

    window->FormShow();
    window->ResetColumns();
    DBGrid& grid = window->Grid();
    EXPECT_TRUE(grid.isColumnHidden(grid.FindField(QStringLiteral("IDX"))));
    EXPECT_TRUE(grid.isColumnHidden(grid.FindField(QStringLiteral("SessionCode"))));
    EXPECT_FALSE(grid.isColumnHidden(grid.FindField(QStringLiteral("Comment"))));
    EXPECT_TRUE(QFileInfo::exists(layout));
    // Every shown title is whole ("LeadChanges", "AverageSpeed" are wider than their values).
    const QFontMetrics titles(grid.horizontalHeader()->font());
    for (int column = 0; column < grid.FieldCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(grid.columnWidth(column), titles.horizontalAdvance(title) + 6) << title.toStdString();
    }

    QAction* hide = window->Item(QStringLiteral("mnuHideColumn"));
    ASSERT_NE(hide, nullptr);
    EXPECT_FALSE(hide->isEnabled());
    const int leader = grid.FindField(QStringLiteral("Leader"));
    window->SetActiveCol(leader, false);
    EXPECT_FALSE(hide->isEnabled());
    window->SetActiveCol(leader, true);
    EXPECT_TRUE(hide->isEnabled());
    hide->trigger();
    EXPECT_TRUE(grid.isColumnHidden(leader));
}

void AuditTrack(RaceModel& model)
{
    model.TrackModel.TimeLines.clear();
    model.CrossingHistory.Clear();
    for (const char* name : {"SF", "T1", "P1"}) {
        TTimeLine line;
        line.Name = QString::fromLatin1(name);
        model.TrackModel.TimeLines.append(line);
    }
    model.CurrentSession.TimeDivisor = 1;
}

void AuditCross(RaceModel& model, int line, const char* car, int64_t elapsed)
{
    LineCrossingHistory& history = model.CrossingHistory;
    TCrossingEntry crossing;
    crossing.Number = history.Intern(QString::fromLatin1(car));
    crossing.ElapsedTime = elapsed;
    crossing.Lap = 1;
    crossing.TrackStatus = history.InternShort(QStringLiteral("G"));
    history.Line(line).LineName = model.TrackModel.TimeLines[line].Name;
    history.Insert(line, crossing, [](const TCrossingEntry&) {});
}

TEST(TimeLineAuditWindow, MonitorsFollowTheirLinesSideBySide)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    auto* audit = dynamic_cast<TfrmTimeLineAudit*>(kit.windows->Find(QStringLiteral("frmTimeLineAudit")));
    ASSERT_NE(audit, nullptr);
    QStringList messages;
    ScopedDialogHandlers dialogs({[&messages](const QString& text, MessageIcon) { messages << text; }, {}, {}});
    RaceModel& model = kit.main->Model();
    AuditTrack(model);
    AuditCross(model, 0, "7", 1000);
    AuditCross(model, 0, "8", 1500);
    AuditCross(model, 1, "7", 500);
    audit->show();
    audit->Rebuild();
    ASSERT_EQ(audit->MonitorCount(), 1);
    // Nothing is added while a monitor has no line.
    audit->AddMonitor();
    EXPECT_EQ(audit->MonitorCount(), 1);
    QAbstractItemModelTester tester(&audit->MonitorRows(0), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(audit->MonitorButtons(0).size(), 3);
    audit->MonitorButtons(0).at(0)->click();
    EXPECT_EQ(audit->MonitorLabel(0).text(), "SF");
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 2);

    audit->AddMonitor();
    ASSERT_TRUE(audit->SelectTimeLine(1, QStringLiteral("T1")));
    audit->AddMonitor();
    ASSERT_TRUE(audit->SelectTimeLine(2, QStringLiteral("P1")));
    ASSERT_EQ(audit->MonitorCount(), 3);
    // Deleting the middle one moves the right one into its place.
    audit->ClickedMonitor = 1;
    audit->DeleteMonitor();
    ASSERT_EQ(audit->MonitorCount(), 2);
    EXPECT_EQ(audit->Monitor(1).TimeLine, "P1");
    EXPECT_FALSE(audit->SelectTimeLine(4, QStringLiteral("SF")));
    EXPECT_EQ(messages, QStringList{"TimeLineMonitors not configured correctly."});

    // Crossings that arrive show at the next tick after the dispatcher's note.
    AuditCross(model, 0, "9", 2500);
    audit->Refresh(RefreshEvent::Crossings);
    audit->TickChanges(ModelChangeSet());
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 3);

    // Team car only, then every car again.
    model.ReferenceCompetitor.Number = QStringLiteral("7");
    QAction* only = audit->Item(QStringLiteral("mnuTeamCarOnly"));
    ASSERT_NE(only, nullptr);
    only->trigger();
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 1);
    only->trigger();
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 3);

    audit->SelectCell(0, 1);
    EXPECT_EQ(audit->SelectedCar, "8");
    EXPECT_TRUE(audit->windowTitle().startsWith(QStringLiteral("Time Line Audit: #8 at 1.500 [TOD: ")))
        << audit->windowTitle().toStdString();

    // Clear Data restarts every monitor on its own line.
    audit->ClearData();
    EXPECT_EQ(audit->Monitor(0).TimeLine, "SF");
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 3);
    EXPECT_EQ(audit->Monitor(1).TimeLine, "P1");

    // The session database opened again took the monitors' tables with it: at the next tick each
    // monitor reads its line again into a table on the new connection.
    const QString file = TheSessionDatabase().Session.fileName();
    ASSERT_TRUE(CreateSessionDatabase(model, file, false).TablesPrepared);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 3);
    EXPECT_TRUE(audit->Monitor(0).Table().isOpen());
}

// "Delete Monitor" removes the monitor the user last clicked (on its label or its grid); with no
// monitor clicked, or once the clicked one is gone, it removes none.
TEST(TimeLineAuditWindow, DeleteMonitorRemovesOnlyTheClickedMonitor)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    auto* audit = dynamic_cast<TfrmTimeLineAudit*>(kit.windows->Find(QStringLiteral("frmTimeLineAudit")));
    ASSERT_NE(audit, nullptr);
    AuditTrack(kit.main->Model());
    audit->show();
    audit->Rebuild();
    ASSERT_EQ(audit->MonitorCount(), 1);
    ASSERT_TRUE(audit->SelectTimeLine(0, QStringLiteral("SF")));
    audit->AddMonitor();
    ASSERT_TRUE(audit->SelectTimeLine(1, QStringLiteral("T1")));
    audit->AddMonitor();
    ASSERT_TRUE(audit->SelectTimeLine(2, QStringLiteral("P1")));
    ASSERT_EQ(audit->MonitorCount(), 3);
    const auto lines = [audit] {
        QStringList shown;
        for (int i = 0; i < audit->MonitorCount(); ++i)
            shown << audit->Monitor(i).TimeLine;
        return shown;
    };
    QAction* remove = audit->Item(QStringLiteral("mnuDeleteMonitor"));
    ASSERT_NE(remove, nullptr);

    remove->trigger();
    EXPECT_EQ(lines(), (QStringList{"SF", "T1", "P1"})) << "no monitor clicked";

    QTest::mouseClick(&audit->MonitorLabel(1), Qt::LeftButton);
    remove->trigger();
    EXPECT_EQ(lines(), (QStringList{"SF", "P1"}));
    remove->trigger();
    EXPECT_EQ(lines(), (QStringList{"SF", "P1"})) << "the clicked monitor is gone";

    QTest::mouseClick(audit->MonitorGrid(0).viewport(), Qt::LeftButton);
    remove->trigger();
    EXPECT_EQ(lines(), QStringList{"P1"});
}

// A new session empties the monitors but keeps them on their lines, whichever monitor was clicked
// last; the new session's crossings then show in them.
TEST(TimeLineAuditWindow, ANewSessionKeepsEveryMonitorOnItsLine)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    auto* audit = dynamic_cast<TfrmTimeLineAudit*>(kit.windows->Find(QStringLiteral("frmTimeLineAudit")));
    ASSERT_NE(audit, nullptr);
    RaceModel& model = kit.main->Model();
    AuditTrack(model);
    AuditCross(model, 0, "7", 1000);
    AuditCross(model, 1, "7", 500);
    audit->show();
    audit->Rebuild();
    ASSERT_TRUE(audit->SelectTimeLine(0, QStringLiteral("SF")));
    audit->AddMonitor();
    ASSERT_TRUE(audit->SelectTimeLine(1, QStringLiteral("T1")));
    ASSERT_EQ(audit->MonitorRows(0).rowCount(), 1);
    QTest::mouseClick(&audit->MonitorLabel(1), Qt::LeftButton);

    kit.main->Loop().ClearData(false);
    kit.main->triggerUpdateDisplays();
    ASSERT_EQ(audit->MonitorCount(), 2);
    EXPECT_EQ(audit->Monitor(0).TimeLine, "SF");
    EXPECT_EQ(audit->Monitor(1).TimeLine, "T1");
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 0);
    EXPECT_EQ(audit->MonitorRows(1).rowCount(), 0);

    AuditTrack(model);
    AuditCross(model, 1, "9", 700);
    audit->Refresh(RefreshEvent::Crossings);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(audit->MonitorRows(0).rowCount(), 0);
    EXPECT_EQ(audit->MonitorRows(1).rowCount(), 1);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes without the lines of one section (its header up to the next header) and
// without the blank lines at the end.
QByteArray WithoutSection(const QByteArray& bytes, const QByteArray& header)
{
    QByteArrayList kept;
    bool inside = false;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith('['))
            inside = line.trimmed() == header;
        if (!inside)
            kept << line;
    }
    return kept.join('\n').trimmed();
}

// The data folder is the program folder (as under scripts/run): "Save Layout" writes the section of
// the program settings file, leaves the program file and the file's other lines as they were, drops
// the keys of an older layout, and "Load Layout" reads the monitors back from there.
TEST(TimeLineAuditWindow, LayoutGoesIntoTheProgramSettingsFileAndComesBack)
{
    FlagTimesKit kit;
    ASSERT_TRUE(kit.started);
    ASSERT_EQ(DataFolder, kit.DataFolderPath());
    auto* audit = dynamic_cast<TfrmTimeLineAudit*>(kit.windows->Find(QStringLiteral("frmTimeLineAudit")));
    ASSERT_NE(audit, nullptr);
    const QByteArray program = FileBytes(kit.program);
    ASSERT_FALSE(program.isEmpty());
    const QByteArray others = "[Colors]\r\nTeamCar=42495\r\n; a comment\r\n\r\n[Layout]\r\nRowsToShade=2\r\n";
    {
        QFile settings(kit.SettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(others + "[TimeLineAudit]\r\nMonitors=5\r\nLine_4=T9\r\n");
    }
    AuditTrack(kit.main->Model());
    audit->AddMonitor();
    audit->SelectTimeLine(0, QStringLiteral("T1"));
    audit->AddMonitor();
    audit->SelectTimeLine(1, QStringLiteral("SF"));
    audit->Item(QStringLiteral("SaveLayout1"))->trigger();

    EXPECT_EQ(FileBytes(kit.program), program);
    const QByteArray saved = FileBytes(kit.SettingsFile());
    EXPECT_EQ(WithoutSection(saved, "[TimeLineAudit]"), WithoutSection(others, "[TimeLineAudit]"));
    const IniFile ini(kit.SettingsFile());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TimeLineAudit"), QStringLiteral("Monitors"), 0), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("TimeLineAudit"), QStringLiteral("Line_1"), QString()), "SF");
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("TimeLineAudit"), QStringLiteral("Line_4")));

    while (audit->MonitorCount() > 0)
        audit->DeleteMonitor();
    audit->Item(QStringLiteral("LoadLayout1"))->trigger();
    ASSERT_EQ(audit->MonitorCount(), 2);
    EXPECT_EQ(audit->Monitor(0).TimeLine, "T1");
    EXPECT_EQ(audit->Monitor(1).TimeLine, "SF");
    EXPECT_EQ(FileBytes(kit.program), program);
}

// A saved layout is read while the windows are made, before the session database opens: the program
// starts, the audit comes back with its monitors on their lines and at its saved size, and the
// monitors fill once the database is open and their lines are crossed.
TEST(TimeLineAuditWindow, ASavedLayoutComesBackAtTheNextStart)
{
    QByteArray settings;
    {
        FlagTimesKit first;
        ASSERT_TRUE(first.started);
        auto* audit = dynamic_cast<TfrmTimeLineAudit*>(first.windows->Find(QStringLiteral("frmTimeLineAudit")));
        ASSERT_NE(audit, nullptr);
        AuditTrack(first.main->Model());
        audit->show();
        audit->Rebuild();
        ASSERT_EQ(audit->MonitorCount(), 1);
        audit->MonitorButtons(0).at(1)->click();
        audit->Item(QStringLiteral("mnuAddMonitor"))->trigger();
        ASSERT_EQ(audit->MonitorCount(), 2);
        audit->MonitorButtons(1).at(0)->click();
        audit->resize(700, 420);
        QTRY_COMPARE(audit->width(), 700);
        audit->Item(QStringLiteral("SaveLayout1"))->trigger();
        // File > Exit, "Save Settings" answered Yes.
        first.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
        ASSERT_TRUE(first.Close());
        settings = FileBytes(first.SettingsFile());
    }
    ASSERT_TRUE(settings.contains("[TimeLineAudit]"));

    FlagTimesKit next(settings);
    ASSERT_TRUE(next.started);
    auto* audit = dynamic_cast<TfrmTimeLineAudit*>(next.windows->Find(QStringLiteral("frmTimeLineAudit")));
    ASSERT_NE(audit, nullptr);
    ASSERT_EQ(audit->MonitorCount(), 2);
    EXPECT_EQ(audit->Monitor(0).TimeLine, "T1");
    EXPECT_EQ(audit->Monitor(1).TimeLine, "SF");
    EXPECT_EQ(audit->MonitorLabel(1).text(), "SF");
    EXPECT_EQ(audit->width(), 700);
    ASSERT_TRUE(TheSessionDatabase().Session.isOpen());
    RaceModel& model = next.main->Model();
    AuditTrack(model);
    AuditCross(model, 0, "7", 1000);
    AuditCross(model, 0, "8", 1500);
    AuditCross(model, 1, "7", 500);
    audit->show();
    audit->Refresh(RefreshEvent::Crossings);
    next.main->triggerUpdateDisplays();
    QTRY_COMPARE(audit->MonitorRows(0).rowCount(), 1);
    QTRY_COMPARE(audit->MonitorRows(1).rowCount(), 2);
}

} // namespace
