/*
 * Starts the whole program through ProgramKit and works its session file and relay menu items, by
 * trigger or key press, up to the announcements, the model and the settings file. File choices
 * come from the ChooseSessionFile function and typed answers from kit.dialogs.inputs, so no dialog
 * waits for a user. Settings a test depends on are written before Start. Loading a session and
 * refusing a peer finish after the call that began them, so those results are polled for with a
 * time limit.
 */
#include "app/core/announcementboard.h"
#include "app/programkit.h"
#include "feed/exchange/relayserver.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "model/competitorregistry.h"
#include "shared/inifile.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Row texts from top to bottom. The tests read the newest announcement with value(0), which gives
// an empty string for an empty list, so a missing line fails the comparison instead of indexing
// out of range.
QStringList ListLines(const QListWidget* list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

} // namespace

TEST(SessionFileMenus, SaveAndLoadSessionRunFromTheirItems)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    for (const auto& [name, keys] : {std::pair{"mnuSaveStream", "Ctrl+S"}, std::pair{"mnuLoadStream", "Ctrl+L"},
                                     std::pair{"mnuUploadLogfile", "Ctrl+U"}}) {
        QAction* item = main.Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(keys)) << name;
    }
    EXPECT_TRUE(main.Loop().hooks.closeSession);

    FindCompetitor(kit.model, "7", true);
    kit.model.CurrentSession.EventName = "Spring Cup";
    const QString file = kit.DataFolderPath() + QStringLiteral("chosen.bin");
    QStringList proposals;
    // One function serves both saving and loading, so the load reads back the file just saved. The
    // proposed name is recorded for the check of its suffix.
    main.ChooseSessionFile = [&](const QString& proposed, bool) {
        proposals.append(proposed);
        return std::optional<QString>(file);
    };
    main.Item(QStringLiteral("mnuSaveStream"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(proposals.value(0)).suffix(), QStringLiteral("bin"));
    EXPECT_TRUE(ListLines(main.lstAnnouncements).value(0).startsWith(QStringLiteral("Session Saved ") + file));

    main.Item(QStringLiteral("mnuLoadStream"))->trigger();
    // The trigger returns before the load is finished. The macro keeps processing events while it
    // waits, which lets the load complete and announce itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        ListLines(main.lstAnnouncements).value(0).startsWith(QStringLiteral("Session Loaded ") + file), 60000);
    EXPECT_EQ(kit.model.CurrentSession.EventName, QStringLiteral("Spring Cup"));

    // A cancelled dialog does nothing.
    main.ChooseSessionFile = [](const QString&, bool) { return std::optional<QString>(); };
    // Neither cancelled command may add an announcement, so the count taken here has to be
    // unchanged after both.
    const int lines = main.lstAnnouncements->count();
    main.Item(QStringLiteral("mnuSaveStream"))->trigger();
    main.Item(QStringLiteral("mnuLoadStream"))->trigger();
    EXPECT_EQ(main.lstAnnouncements->count(), lines);
}

// Ctrl+L: the session file is read while the window goes on answering; the session shown changes
// only once the whole file is loaded.
TEST(SessionFileMenus, TheWindowAnswersWhileASessionFileLoads)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    FindCompetitor(kit.model, "7", true);
    kit.model.CurrentSession.EventName = "Spring Cup";
    const QString file = kit.DataFolderPath() + QStringLiteral("spring.bin");
    ASSERT_TRUE(main.SessionFiles().SaveTo(file));
    // Changed after the save, so the file and the session shown now carry different names and the
    // model tells whether the load has taken effect.
    kit.model.CurrentSession.EventName = "Shown before";
    main.ChooseSessionFile = [&](const QString&, bool) { return std::optional<QString>(file); };

    // A call posted to the window before the key press: it runs as soon as the window answers.
    std::optional<QString> shownWhenAnswered;
    QTimer::singleShot(0, &main, [&] { shownWhenAnswered = kit.model.CurrentSession.EventName; });
    // The shortcut belongs to the window and is only matched while that window is active, so
    // activation is awaited before the key is sent.
    QApplication::setActiveWindow(&main);
    QTRY_VERIFY(main.isActiveWindow());
    QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(
        ListLines(main.lstAnnouncements).value(0).startsWith(QStringLiteral("Session Loaded ") + file), 60000);
    EXPECT_EQ(kit.model.CurrentSession.EventName, QStringLiteral("Spring Cup"));
    // Stops the test if the posted call never ran, since the next line reads the optional's value.
    ASSERT_TRUE(shownWhenAnswered.has_value());
    EXPECT_EQ(*shownWhenAnswered, QStringLiteral("Shown before"));
}

TEST(RelayMenus, RelayItemListensAndGetSessionSitsInTheFileMenu)
{
    ProgramKit kit;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
    // unused.
    kit.WriteSettings(QStringLiteral("RelayServer"), QStringLiteral("Port"), QStringLiteral("0"));
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    QAction* getSession = main.Item(QStringLiteral("mnuGetSession"));
    ASSERT_NE(getSession, nullptr);
    EXPECT_EQ(getSession->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+G"));

    QAction* relay = main.Item(QStringLiteral("mnuRelayServer"));
    ASSERT_NE(relay, nullptr);
    EXPECT_FALSE(main.Relay().IsListening());
    relay->trigger(); // checks it; the address and port prompts are cancelled and keep their values
    EXPECT_TRUE(relay->isChecked());
    EXPECT_TRUE(main.Relay().IsListening());
    EXPECT_EQ(main.Relay().settings.Address, QStringLiteral("127.0.0.1"));
    // The same item switches the relay off, and its caption is then the plain one.
    relay->trigger();
    EXPECT_FALSE(main.Relay().IsListening());
    EXPECT_EQ(relay->text(), QStringLiteral("Relay Server"));
}

TEST(RelayMenus, AllowedPeersTypedAtTheRelayItemAreKeptInTheSettingsFile)
{
    ProgramKit kit;
    kit.WriteSettings(QStringLiteral("RelayServer"), QStringLiteral("Port"), QStringLiteral("0"));
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    // Address and port confirmed as offered, then the allowed peers typed.
    kit.dialogs.inputs = {QString(), QString(), QStringLiteral("192.168.1.20, 10.1.0.0/16")};
    // The item asks for address, port and allowed peers in that order, taking one input for each.
    // The peers question is therefore the third, at index 2 of the recorded questions.
    main.Item(QStringLiteral("mnuRelayServer"))->trigger();
    ASSERT_TRUE(main.Relay().IsListening());
    EXPECT_TRUE(kit.dialogs.questions.value(2).contains(QStringLiteral("Other computers")))
        << kit.dialogs.questions.join(u'\n').toStdString();
    EXPECT_EQ(main.Relay().settings.AllowedPeers, QStringLiteral("192.168.1.20, 10.1.0.0/16"));
    // Read from disk through a new IniFile, so the list is shown to be stored and not merely held
    // by the running relay.
    const IniFile ini(kit.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("RelayServer"), QStringLiteral("AllowedPeers"), QString()),
              QStringLiteral("192.168.1.20, 10.1.0.0/16"));

    // Turned off and on again: the listener serves the stored list.
    main.Item(QStringLiteral("mnuRelayServer"))->trigger();
    // Three empty answers: at the peers question too, an empty answer keeps the stored list and
    // does not clear it.
    kit.dialogs.inputs = {QString(), QString(), QString()};
    main.Item(QStringLiteral("mnuRelayServer"))->trigger();
    EXPECT_EQ(main.Relay().settings.AllowedPeers, QStringLiteral("192.168.1.20, 10.1.0.0/16"));
}

// A second computer the relay does not list is refused, and the announcement says where the list
// is set: the Relay Server item's question, kept in the program settings file.
TEST(RelayMenus, ARefusedComputerIsAnnouncedWithWhereToListIt)
{
    // This machine's own network address stands for a second computer (no loopback address).
    QHostAddress other;
    // Takes the first IPv4 address that is not loopback; the isNull test keeps later ones from
    // replacing it.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && other.isNull())
            other = address;
    if (other.isNull())
        GTEST_SKIP() << "no network address besides loopback";

    ProgramKit kit;
    // Listening on every interface is needed here, because the peer connects to the machine's
    // network address, which a listener on loopback would not receive.
    kit.WriteSettings(QStringLiteral("RelayServer"), QStringLiteral("Address"), QStringLiteral("0.0.0.0"));
    kit.WriteSettings(QStringLiteral("RelayServer"), QStringLiteral("Port"), QStringLiteral("0"));
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    main.Item(QStringLiteral("mnuRelayServer"))->trigger(); // the questions keep what they offer
    ASSERT_TRUE(main.Relay().IsListening());

    QTcpSocket peer;
    // Binding fixes the source address of the connection, so the relay sees the peer under the
    // address that the expected message names.
    ASSERT_TRUE(peer.bind(other));
    // The settings hold port 0, so the port really in use has to be asked of the relay once it
    // listens.
    peer.connectToHost(other, quint16(main.Relay().ListeningPort()));
    // contains on a string list matches whole entries, so this must be the complete announcement,
    // including the settings file's path and the final full stop.
    const QString refused = QStringLiteral("Relay: refused ") + other.toString() +
                            QStringLiteral(", not in the allowed peers. List it at File > Relay Server (Allowed "
                                           "Peers), kept as [RelayServer] AllowedPeers in ") +
                            kit.SettingsFile() + QLatin1Char('.');
    ASSERT_TRUE(WaitUntil([&] { return main.Announcements().Lines().contains(refused); }))
        << main.Announcements().Lines().join(u'\n').toStdString();
}
