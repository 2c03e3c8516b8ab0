#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "feed/feedinput.h"
#include "feed/inputthread.h"
#include "feed/tallyrig.h"
#include "feed/timingserverconnection.h"
#include "grids/resultsgridpart.h"
#include "model/racemodel.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// The window factories are static state that would carry over into the next test. Clearing them in
// a destructor also covers a test that ends early on a failed ASSERT.
struct ConnectionFactoryReset
{
    ~ConnectionFactoryReset() { WindowSet::ClearFactories(); }
};

// The started program with its settings dialog.
struct ConnectionProgram
{
    // Members are destroyed in reverse order, so declaring this before the kit means the program
    // is gone before the factories are cleared.
    ConnectionFactoryReset factories;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};

    bool Start()
    {
        // The install step runs from within the kit's start, once there is a main window to pass
        // to it.
        return kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); });
    }
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    QComboBox* Address() { return Dialog().findChild<QComboBox*>(QStringLiteral("edtAddress")); }
    QLineEdit* Port() { return Dialog().findChild<QLineEdit*>(QStringLiteral("edtPort")); }
    // The file name is joined without a separator, so the folder path has to end with one.
    QString RecentFile() const { return kit.DataFolderPath() + QStringLiteral("ServerAddress.txt"); }
    QStringList AddressItems()
    {
        QStringList items;
        for (int i = 0; i < Address()->count(); ++i)
            items << Address()->itemText(i);
        return items;
    }
    // Connects the input thread to the server as "Connect T&S" does.
    bool ConnectTo(const StandInTimingServer& server)
    {
        // The two inputs are queued before the menu item is triggered, as they answer its prompts
        // for address and port, in that order.
        kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
        kit.main->Item(QStringLiteral("mnuConnecttoTimingScoring"))->trigger();
        return WaitUntil([&] { return server.Connected() == 1; });
    }
    void Apply() { Dialog().findChild<QPushButton*>(QStringLiteral("btnApply"))->click(); }
};

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SetupConnection, ChoosingARecentAddressMovesItUpAndRewritesTheFileWithCrLf)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    {
        // The inner scope closes the file, so its bytes are written out before the dialog reads
        // it.
        QFile file(program.RecentFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10.0.0.5\r\n10.0.0.9\r\n\r\n10.0.0.5\r\n");
    }
    TfrmSetup& dialog = program.Dialog();
    dialog.LoadRecentAddresses();
    // Loading keeps the lines as they are, including the blank one and the repeated address.
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.0.0.5", "10.0.0.9", "", "10.0.0.5"}));

    // Without an input thread Apply still keeps the list.
    program.Address()->setEditText(QStringLiteral("10.0.0.9"));
    program.Apply();
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.0.0.9", "10.0.0.5", "10.0.0.5"}));
    EXPECT_EQ(ReadBytes(program.RecentFile()), QByteArray("10.0.0.9\r\n10.0.0.5\r\n10.0.0.5\r\n"));

    // A new address goes to the top; an empty one and a bad port add nothing.
    program.Address()->setEditText(QStringLiteral("10.0.0.7"));
    program.Apply();
    EXPECT_EQ(program.AddressItems().first(), QStringLiteral("10.0.0.7"));
    program.Address()->setEditText(QString());
    program.Apply();
    program.Address()->setEditText(QStringLiteral("10.0.0.8"));
    // 70000 is above 65535, the highest TCP port. The field is marked as refused, and the valid
    // address typed beside it is not added to the list either.
    program.Port()->setText(QStringLiteral("70000"));
    program.Apply();
    EXPECT_TRUE(dialog.FieldRefused(program.Port()));
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.0.0.7", "10.0.0.9", "10.0.0.5", "10.0.0.5"}));

    // Ctrl+Del forgets the address shown.
    program.Address()->setEditText(QStringLiteral("10.0.0.9"));
    QTest::keyClick(program.Address(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.0.0.7", "10.0.0.5", "10.0.0.5"}));
}

TEST(SetupConnection, LoadSettingsReadsTheRecentAddressesOfTheChosenFilesFolder)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString otherSettings = other.filePath(QStringLiteral("other.ini"));
    {
        // Opening for writing is enough to create an empty settings file; the recent addresses lie
        // beside it in the same folder.
        QFile settings(otherSettings);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        QFile recent(other.filePath(QStringLiteral("ServerAddress.txt")));
        ASSERT_TRUE(recent.open(QIODevice::WriteOnly));
        recent.write("10.1.1.1\r\n10.1.1.2\r\n");
    }
    // The file chooser is replaced by a function that returns the path at once, so no window waits
    // for a user.
    program.kit.main->ChooseSettingsFile = [&](const QString&) { return otherSettings; };
    program.kit.main->Item(QStringLiteral("mnuLoadSettings"))->trigger();
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.1.1.1", "10.1.1.2"}));

    // A folder without the file leaves the list as it is.
    ASSERT_TRUE(QFile::remove(other.filePath(QStringLiteral("ServerAddress.txt"))));
    program.kit.main->Item(QStringLiteral("mnuLoadSettings"))->trigger();
    EXPECT_EQ(program.AddressItems(), (QStringList{"10.1.1.1", "10.1.1.2"}));
}

TEST(SetupConnection, AThreadThatDoesNotAnswerWithinASecondStillGetsTheNewServerRecorded)
{
    // Written in the relay callback while the test polls it from its own thread, hence atomic.
    std::atomic<bool> held{false};
    // Opened once the test lets the input thread go on (at the latest when the test ends).
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void Open()
        {
            {
                // The flag is set under the mutex that the waiting side checks it with; otherwise
                // the notification could fall between that check and the sleep and be missed.
                const std::lock_guard<std::mutex> lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
        void Wait()
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate lets a wait that begins after Open return at once and ignores spurious
            // wake-ups. The ten-second limit keeps a held thread from blocking forever.
            opened.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
        }
    } release;
    ConnectionProgram program;
    // The deleter opens the gate instead of deleting it, since the gate lives on the stack. Being
    // declared after the program, this guard is destroyed first, so a test that fails halfway
    // frees the input thread before the program is torn down.
    const std::unique_ptr<Gate, std::function<void(Gate*)>> releaseOnExit(&release, [](Gate* gate) { gate->Open(); });
    ASSERT_TRUE(program.Start());
    StandInTimingServer first;
    StandInTimingServer second;
    ASSERT_TRUE(program.ConnectTo(first));
    InputThread* thread = program.kit.main->Connection().Thread();
    ASSERT_NE(thread, nullptr);

    // The input thread is held inside its handling of a received line, so the change step waits.
    program.kit.main->Connection().SetRelayLines([&](QByteArrayView) {
        held = true;
        release.Wait();
    });
    // One complete line is enough to bring the thread into the relay callback, where it stops at
    // the gate.
    first.Send(QByteArrayLiteral("$F,9999,\"00:00:00\",\"12:00:00\",\"00:00:00\",\"Green \"\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));

    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    program.Port()->setText(QString::number(second.Port()));
    dialog.UpdateConnectionSettings();
    // The dialog goes on; after a second the change is recorded as the new primary server.
    EXPECT_TRUE(WaitUntil([&] { return thread->Settings().PrimaryPort == QString::number(second.Port()); }));
    // The old server is not lost: the former primary port moves to the secondary place.
    EXPECT_EQ(thread->Settings().SecondaryPort, QString::number(first.Port()));
    EXPECT_TRUE(held.load());

    // Once free the thread closes the old connection and dials the new server itself.
    release.Open();
    ASSERT_TRUE(WaitUntil([&] {
        thread->RunStep();
        return second.Connected() == 1;
    }));
    // The callback holds references to locals of this test, so it is taken out before they go out
    // of scope.
    program.kit.main->Connection().SetRelayLines(nullptr);
    EXPECT_EQ(thread->Settings().PrimaryPort, QString::number(second.Port()));
}

TEST(SetupConnection, APortChangeReconnectsToTheNewPortAndTheSameServerStaysConnected)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    StandInTimingServer first;
    StandInTimingServer second;
    ASSERT_TRUE(program.ConnectTo(first));
    InputThread* thread = program.kit.main->Connection().Thread();
    ASSERT_NE(thread, nullptr);
    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    // The dialog shows the server that is connected now, so updating without an edit asks for the
    // same one.
    EXPECT_EQ(program.Address()->currentText(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(program.Port()->text(), QString::number(first.Port()));

    // The same server: nothing reconnects.
    dialog.UpdateConnectionSettings();
    thread->RunStep();
    // The count of accepted connections must stay at 1 as well: a quick drop and reconnect would
    // leave one connection open and go unnoticed by the second check.
    EXPECT_EQ(first.Accepted(), 1);
    EXPECT_EQ(first.Connected(), 1);

    // Another port: the thread closes, takes it as its primary server and dials it itself.
    program.Port()->setText(QString::number(second.Port()));
    dialog.UpdateConnectionSettings();
    ASSERT_TRUE(WaitUntil([&] { return thread->Settings().PrimaryPort == QString::number(second.Port()); }));
    ASSERT_TRUE(WaitUntil([&] {
        thread->RunStep();
        return second.Connected() == 1;
    }));
    // The first server learns of the closing only when the socket event arrives, so this is
    // polled, not checked at once.
    EXPECT_TRUE(WaitUntil([&] { return first.Connected() == 0; }));
    EXPECT_EQ(thread->SocketPort(), QString::number(second.Port()));
    EXPECT_EQ(thread->Settings().SecondaryPort, QString::number(first.Port()));
}

TEST(SetupConnection, TheSessionFilterIsUpperCasedAndAStarAsksToBeKept)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    QLineEdit* filter = dialog.findChild<QLineEdit*>(QStringLiteral("edtSessionFilter"));
    // Key events are used instead of setText so that the edit is handled as typing; each key
    // updates the model's filter in upper case.
    QTest::keyClicks(filter, QStringLiteral("r"));
    EXPECT_EQ(program.kit.model.SessionFilter, QStringLiteral("R"));
    const qsizetype asked = program.kit.dialogs.questions.size();
    // The answer is queued before the star is typed, because the question comes up while that key
    // is being handled. With Yes, the filter is written to the settings file.
    program.kit.dialogs.answers.push_back(DialogButton::Yes);
    QTest::keyClicks(filter, QStringLiteral("*"));
    EXPECT_EQ(program.kit.model.SessionFilter, QStringLiteral("R*"));
    EXPECT_EQ(program.kit.dialogs.questions.size(), asked + 1);
    EXPECT_EQ(IniFile(program.kit.SettingsFile())
                  .ReadString(QStringLiteral("Tallyrig"), QStringLiteral("SessionFilter"), QString()),
              QStringLiteral("R*"));

    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_Backspace);
    EXPECT_TRUE(program.kit.model.SessionFilter.isEmpty());
    EXPECT_EQ(program.kit.main->Item(QStringLiteral("mnuFilterSession"))->text(),
              QStringLiteral("Filter Session (disabled)"));
    // Emptying the filter removes the key from the file; it does not leave an empty value behind.
    EXPECT_FALSE(
        IniFile(program.kit.SettingsFile()).ValueExists(QStringLiteral("Tallyrig"), QStringLiteral("SessionFilter")));
}

TEST(SetupConnection, ResetInputEmptiesTheBufferAndZeroesTheCount)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    // The literals are split after \xA6 because a hex escape takes in every hex digit that
    // follows: written together, \xA61 would be read as one character that is too large.
    program.kit.main->Input().Append("$F\xA6"
                                     "1\r\n$F\xA6"
                                     "2\r\n");
    // A count other than zero is set first, so the zero below can only come from the reset.
    program.kit.main->Decoder()->ProcessedCount = 9;
    program.Dialog().findChild<QPushButton*>(QStringLiteral("btnResetInput"))->click();
    EXPECT_EQ(program.kit.main->Input().Size(), 0u);
    EXPECT_EQ(program.kit.main->Decoder()->ProcessedCount, 0);
}

TEST(SetupColumns, TheListsEditTheResultsGridsColumnsAtOnce)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    AppSettings& settings = program.kit.main->Settings();
    settings.ResultsColumns = {{"P", 30}, {"Nr", 40}, {"Laps", 50}};
    // The columns are put straight into the settings, so the grid has to be told to take them over
    // before the dialog is shown.
    FindResultsGrid(*program.kit.main)->ApplyColumns(false);
    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    auto* available = dialog.findChild<QListWidget*>(QStringLiteral("lbxFields"));
    auto* selected = dialog.findChild<QListWidget*>(QStringLiteral("lbxSelected"));
    ASSERT_EQ(selected->count(), 3);
    EXPECT_EQ(available->count(), 57);

    // "Gap" added goes last on the grid.
    available->setCurrentRow(static_cast<int>(dialog.Columns().Available.indexOf(QStringLiteral("Gap"))));
    dialog.findChild<QPushButton*>(QStringLiteral("btnRight"))->click();
    ASSERT_EQ(settings.ResultsColumns.size(), 4);
    EXPECT_EQ(settings.ResultsColumns.last().Title, QStringLiteral("Gap"));
    ResultsGridPart* results = FindResultsGrid(*program.kit.main);
    EXPECT_EQ(results->Grid().ColumnCount(), 4);

    // Moving "Laps" up carries its width.
    selected->setCurrentRow(2);
    dialog.findChild<QPushButton*>(QStringLiteral("btnUP"))->click();
    // "Laps" goes from index 2 to 1, and the selection moves with it, so a further click would
    // move the same column again.
    EXPECT_EQ(settings.ResultsColumns.at(1).Title, QStringLiteral("Laps"));
    EXPECT_EQ(selected->currentRow(), 1);

    // A hint for the clicked code; TOP_ and a per-section field.
    dialog.findChild<QLineEdit*>(QStringLiteral("edtTopLaps"))->setText(QStringLiteral(" 5 "));
    dialog.findChild<QPushButton*>(QStringLiteral("btnAddTopLaps"))->click();
    // The spaces around the 5 are trimmed before the code is put together, giving TOP_5 and not a
    // code with blanks in it.
    EXPECT_EQ(settings.ResultsColumns.last().Title, QStringLiteral("TOP_5"));
    selected->setCurrentRow(selected->count() - 1);
    // Setting the current row does not emit itemClicked, and the hint follows the click, so the
    // signal is sent by hand.
    emit selected->itemClicked(selected->currentItem());
    EXPECT_EQ(selected->toolTip(), QStringLiteral("TOP_5 - Average of top 5 lap"));
    dialog.findChild<QComboBox*>(QStringLiteral("cbxFieldType"))->setEditText(QStringLiteral("BLD_"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnAddCustomField"))->click();
    // A per-section code without a section is answered with a message.
    EXPECT_EQ(program.kit.dialogs.messages.last(), QStringLiteral("Select Section"));
}

TEST(SetupColumns, AfterACodeAddedTwiceTheMoveButtonsMoveTheColumnTheListShows)
{
    ConnectionProgram program;
    ASSERT_TRUE(program.Start());
    AppSettings& settings = program.kit.main->Settings();
    settings.ResultsColumns = {{"P", 30}, {"Nr", 40}, {"Laps", 50}};
    FindResultsGrid(*program.kit.main)->ApplyColumns(false);
    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    auto* selected = dialog.findChild<QListWidget*>(QStringLiteral("lbxSelected"));
    // The same per-section code twice, then the dialog shown again (its refresh).
    for (int twice = 0; twice < 2; ++twice) {
        dialog.findChild<QComboBox*>(QStringLiteral("cbxFieldType"))->setEditText(QStringLiteral("BS_"));
        dialog.findChild<QComboBox*>(QStringLiteral("cbxFieldSection"))->setEditText(QStringLiteral("S1"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnAddCustomField"))->click();
    }
    dialog.hide();
    dialog.show();
    // The titles are read from the settings at each call, so every comparison sees the columns as
    // they are then.
    const auto titles = [&] {
        QStringList list;
        // The const view keeps the loop from detaching the shared list and copying it.
        for (const ColumnSetting& column : std::as_const(settings.ResultsColumns))
            list << column.Title;
        return list;
    };
    ASSERT_EQ(titles(), (QStringList{"P", "Nr", "Laps", "BS_S1", "BS_S1"}));
    // The list shows a repeated code once: five columns, four entries. Behind a repeated code, a
    // list row is therefore no longer the column's index.
    ASSERT_EQ(selected->count(), 4);
    // The row is selected anew before each click, so a move doesn't depend on where the previous
    // one left the selection.
    const auto move = [&](int row, const char* button) {
        selected->setCurrentRow(row);
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    settings.ResultsColumns.move(0, 4); // the first column to the end: P after the two BS_S1
    FindResultsGrid(*program.kit.main)->ApplyColumns(false);
    dialog.hide();
    dialog.show();
    ASSERT_EQ(titles(), (QStringList{"Nr", "Laps", "BS_S1", "BS_S1", "P"}));
    ASSERT_EQ(selected->count(), 4); // Nr, Laps, BS_S1, P
    // "P" up: its column goes before the first BS_S1, the one its neighbour entry stands for.
    move(3, "btnUP");
    // List row 3 is column 4, and its neighbour in row 2 is column 2, so P goes from 4 to 2. A
    // step of a single column would put it between the two BS_S1, and the list would look
    // unchanged.
    EXPECT_EQ(titles(), (QStringList{"Nr", "Laps", "P", "BS_S1", "BS_S1"}));
    EXPECT_EQ(selected->currentRow(), 2);
    EXPECT_EQ(selected->currentItem()->text(), QStringLiteral("P"));
    move(0, "btnDown");
    // Ahead of the repeated code rows and columns still agree, so this is a plain swap of columns
    // 0 and 1.
    EXPECT_EQ(titles(), (QStringList{"Laps", "Nr", "P", "BS_S1", "BS_S1"}));
    EXPECT_EQ(selected->currentItem()->text(), QStringLiteral("Nr"));
    QStringList shown;
    for (int row = 0; row < selected->count(); ++row)
        shown << selected->item(row)->text();
    EXPECT_EQ(shown, (QStringList{"Laps", "Nr", "P", "BS_S1"}));
    // The grid keeps both BS_S1 columns through the moves, although the list names the code once.
    EXPECT_EQ(FindResultsGrid(*program.kit.main)->Grid().ColumnCount(), 5);
}
