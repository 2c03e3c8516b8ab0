/*
 * Drives the CSV importer through ProcessUnicode and checks which prompts appear, in what order,
 * and what the window shows afterwards. A fixture replaces the file dialog, question, message box
 * and feed connection with lambdas that append to one list, so a single comparison proves both the
 * steps and their order. The last test swaps the scripted connection for a real one to a local
 * server, to see the question's answer take effect on an open socket. ImportFolder is shared by
 * all importers in the process, so the fixture empties it before and after its life.
 */
#include "export/csvimporter.h"

#include "feed/rawfeedlog.h"
#include "feed/timingserverconnection.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"
#include "support/scopedlogfolder.h"
#include "support/standintimingserver.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The importer with a scripted feed connection, file dialog, question and messages; every step
// lands in `steps` in its order.
struct ImporterFixture
{
    QTemporaryDir dir;
    // The connection service reads this flag when it is called, so a test can set it after the
    // fixture is built.
    bool connected = false;
    bool answerYes = false;
    QString chosen; // the file the dialog gives; empty: cancelled
    QStringList steps;
    QString folderAsked;
    std::unique_ptr<TfrmCSVImporter> importer;
    // Handlers are given by position: message, an unused slot, question. They capture `this` and
    // are declared after the members they write to, so they are destroyed before those members.
    ScopedDialogHandlers dialogs{{[this](const QString& text, MessageIcon) { steps << QStringLiteral("message: ") + text; },
                                  {},
                                  [this](const QString&, const QString& text) {
                                      steps << QStringLiteral("question: ") + text;
                                      return answerYes;
                                  }}};
    ScopedPickDialogHandlers pick{{{}, {}, [this](const FileDialogRequest& request) {
                                       steps << QStringLiteral("file dialog");
                                       folderAsked = request.folder;
                                       EXPECT_EQ(request.filter, QStringLiteral("CSV File|*.csv|All Files|*.*"));
                                       return chosen;
                                   },
                                   {}}};

    ImporterFixture()
    {
        // A folder left from an earlier importer would be offered in place of the start folder
        // "/replays/".
        ImportFolder.clear();
        CsvImporterServices services;
        services.connected = [this] { return connected; };
        services.disconnect = [this] {
            steps << QStringLiteral("disconnect");
            connected = false;
        };
        Rebuild(std::move(services));
    }
    // Replaces the importer with one using the given services. The start folder belongs to the
    // importer, so it has to be set again on the new one.
    void Rebuild(CsvImporterServices services)
    {
        importer = std::make_unique<TfrmCSVImporter>(std::move(services), nullptr);
        importer->SetStartFolder(QStringLiteral("/replays/"));
    }
    ~ImporterFixture() { ImportFolder.clear(); }

    // Writes the bytes unchanged and returns the full path. The QFile closes on leaving the
    // function, so the content is on disk before the importer opens it.
    QString File(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

} // namespace

TEST(CsvImporter, FileIsShownAndNeverIdentified)
{
    ImporterFixture f;
    EXPECT_EQ(f.importer->objectName(), QStringLiteral("frmCSVImporter"));
    EXPECT_EQ(f.importer->windowTitle(), QStringLiteral("CSV Importer"));
    EXPECT_FALSE(f.importer->btnApply->isEnabled());
    EXPECT_TRUE(f.importer->cbxPitStops->isChecked());
    EXPECT_TRUE(f.importer->cbxLaps->isChecked());
    EXPECT_FALSE(f.importer->cbxRaceRank->isChecked());

    // UTF-16 little endian: a two-byte mark, then three characters of two bytes each, 8 bytes in
    // all. The length is passed because the text holds zero bytes; without it the array would end
    // after "L", at 3 bytes.
    f.chosen = f.File("report.csv", QByteArray("\xFF\xFE" "L\0a\0p\0", 8));
    f.importer->ProcessUnicode();
    EXPECT_EQ(f.steps, (QStringList{QStringLiteral("file dialog"), QStringLiteral("message: Could not identify Report Type")}));
    EXPECT_EQ(f.folderAsked, QStringLiteral("/replays/"));
    EXPECT_EQ(f.importer->mmoOutput->toPlainText(), QStringLiteral("Lap"));
    EXPECT_EQ(f.importer->edtFilename->text(), f.chosen);
    EXPECT_EQ(ImportFolder, QDir::toNativeSeparators(f.dir.path() + QLatin1Char('/')));
    EXPECT_FALSE(f.importer->btnApply->isEnabled());
    EXPECT_TRUE(f.importer->btnProcess->isEnabled());

    // The next dialog starts in the folder of the last file.
    f.chosen.clear();
    // A cancelled dialog leaves the shown text as it was and Process File enabled.
    f.importer->ProcessUnicode();
    EXPECT_EQ(f.folderAsked, ImportFolder);
    EXPECT_EQ(f.importer->mmoOutput->toPlainText(), QStringLiteral("Lap"));
    EXPECT_TRUE(f.importer->btnProcess->isEnabled());
}

TEST(CsvImporter, UnreadableFileGivesItsMessageAndProcessFileWorksAgain)
{
    ImporterFixture f;
    // The path is never created, so opening it fails after the dialog has accepted it.
    f.chosen = f.dir.filePath(QStringLiteral("gone.csv"));
    f.importer->ProcessUnicode();
    // Exactly two steps: the dialog and one message naming the file. The message about the report
    // type must not follow, and the size check guards the index below.
    ASSERT_EQ(f.steps.size(), 2);
    EXPECT_TRUE(f.steps[1].contains(QStringLiteral("gone.csv"))) << f.steps[1].toStdString();
    EXPECT_EQ(f.importer->mmoOutput->toPlainText(), QStringLiteral("Memo1"));
    EXPECT_TRUE(f.importer->btnProcess->isEnabled());
}

TEST(CsvImporter, DisconnectQuestionWhileTheFeedIsConnected)
{
    const QString question = QStringLiteral("question: Disconnect from the timing server before loading the file?");
    struct Case
    {
        bool connected;
        bool yes;
        QStringList before; // the steps before the file dialog
        bool stillConnected;
    };
    // While disconnected no question comes, whatever the answer would be. No keeps the connection
    // but still goes on to the file dialog; Yes disconnects before that dialog opens.
    for (const Case& c : {Case{false, true, {}, false}, Case{true, false, {question}, true},
                          Case{true, true, {question, QStringLiteral("disconnect")}, false}}) {
        ImporterFixture f;
        f.connected = c.connected;
        f.answerYes = c.yes;
        f.chosen = f.File("report.csv", "Car\n");
        f.importer->ProcessUnicode();
        const QStringList expected = c.before + QStringList{QStringLiteral("file dialog"),
                                                            QStringLiteral("message: Could not identify Report Type")};
        EXPECT_EQ(f.steps, expected);
        EXPECT_EQ(f.connected, c.stillConnected);
        EXPECT_EQ(f.importer->mmoOutput->toPlainText(), QStringLiteral("Car\n"));
    }
}

TEST(CsvImporter, DisconnectQuestionDropsTheTimingServerOnlyWhenAnsweredYes)
{
    const QString question = QStringLiteral("question: Disconnect from the timing server before loading the file?");
    struct Case
    {
        bool connected;
        bool yes;
        bool asked;
        bool stillConnected;
    };
    for (const Case& c : {Case{false, true, false, false}, Case{true, false, true, true}, Case{true, true, true, false}}) {
        QTemporaryDir root;
        ScopedProgramFolders folders{root.path()};
        ScopedLogFolder logFolder;
        InputLoopKit kit;
        RawFeedLog log;
        // Holds references to the loop and the log, so both are declared before it and outlive it.
        TimingServerConnection connection{kit.Loop, log};
        connection.step = std::chrono::milliseconds::zero();
        StandInTimingServer server;
        if (c.connected) {
            QStringList answers{QStringLiteral("127.0.0.1"), QString::number(server.Port())};
            kit.Loop.Prompts.input = [&answers](const QString&, const QString&, const QString&) {
                return answers.isEmpty() ? std::optional<QString>() : std::optional<QString>(answers.takeFirst());
            };
            connection.Actions()[0].trigger();
            ASSERT_NE(connection.Thread(), nullptr);
            connection.Thread()->RunStep();
            // Waits for both ends, as the client can see its socket open before the server has
            // counted it.
            ASSERT_TRUE(WaitUntil([&] { return connection.InputConnectionOpen() && server.Connected() == 1; }));
        }

        // Declared after the connection, so the importer goes first and its services never reach a
        // destroyed connection.
        ImporterFixture f;
        // From here the fixture's `connected` flag plays no part, and a disconnect is no longer
        // recorded in `steps`.
        f.Rebuild(CsvImporterConnection([&connection] { return &connection; }));
        f.answerYes = c.yes;
        bool openAtTheDialog = false;
        f.chosen = f.File("report.csv", "Car\n");
        // Takes over from the fixture's file dialog to sample the connection at the moment the
        // dialog opens. After Yes it must already be closed there, not merely by the end.
        ScopedPickDialogHandlers pick{{{}, {}, [&](const FileDialogRequest&) {
                                           openAtTheDialog = connection.InputConnectionOpen();
                                           return f.chosen;
                                       },
                                       {}}};
        f.importer->ProcessUnicode();
        EXPECT_EQ(f.steps.contains(question), c.asked);
        EXPECT_EQ(openAtTheDialog, c.stillConnected);
        EXPECT_EQ(connection.InputConnectionOpen(), c.stillConnected);
        EXPECT_EQ(f.importer->mmoOutput->toPlainText(), QStringLiteral("Car\n"));
        if (c.connected) {
            // The server notices a dropped socket some time after the client closes it, so its
            // count is polled. After No the count is still 1 and the wait ends at once.
            EXPECT_TRUE(WaitUntil([&] { return server.Connected() == (c.stillConnected ? 1 : 0); }));
        }
        // Once the connection is gone its action must not stay checked; with the connection kept,
        // this line accepts either state.
        EXPECT_FALSE(connection.Actions()[0].isChecked() && !c.stillConnected);
    }
}
