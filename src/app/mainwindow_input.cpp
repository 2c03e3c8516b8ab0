// The main window and the feed processing: the input loop's commands, questions, captions and
// announcements, and the option items mirrored into the OptionSet.

#include "app/core/announcementboard.h"
#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "feed/timingserverconnection.h"
#include "shared/optionset.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QListWidget>

namespace {

// Marks a check item whose command core code runs (MainMenus::addCoreAction): its command keeps
// the option itself, so a click must not also be copied into the option.
bool CommandOwnsState(const QAction* item)
{
    return item->property(CoreActionProperty).toBool();
}

} // namespace

void TfrmMain::MirrorOptions()
{
    for (const ProgramOptionInfo& info : OptionSet::All()) {
        QAction* item = Item(QString::fromLatin1(info.itemName));
        if (!item || !item->isCheckable())
            continue;
        const ProgramOption option = info.option;
        connect(item, &QAction::toggled, this, [this, item, option](bool checked) {
            if (!CommandOwnsState(item))
                options_.setChecked(option, checked);
        });
    }
    connect(&options_, &OptionSet::changed, this, [this](ProgramOption option, bool checked) {
        if (QAction* item = Item(QString::fromLatin1(OptionSet::Info(option).itemName)))
            item->setChecked(checked);
    });
    PushItemsToOptions();
}

void TfrmMain::PushItemsToOptions()
{
    // Unchecked items first, so a radio group's checked item is the one left standing.
    for (const bool pass : {false, true}) {
        for (const ProgramOptionInfo& info : OptionSet::All()) {
            const QAction* item = Item(QString::fromLatin1(info.itemName));
            if (item && item->isCheckable() && item->isChecked() == pass)
                options_.setChecked(info.option, pass);
        }
    }
}

void TfrmMain::SetItemChecked(const QString& name, bool checked)
{
    if (const std::optional<ProgramOption> option = OptionSet::FindByItemName(name))
        options_.setChecked(*option, checked);
    if (QAction* item = Item(name))
        item->setChecked(checked);
}

void TfrmMain::ConnectInputLoop()
{
    InputLoop& loop = *loop_;

    // Questions, inputs and messages through the dialogs; the loop keeps its own log line.
    const UserPrompts dialogs = DialogUserPrompts();
    loop.Prompts.question = dialogs.question;
    loop.Prompts.input = dialogs.input;
    loop.Prompts.message = dialogs.message;

    // Its commands: File > New > Session, Track, Weather and Options > Filter Session.
    menus_->addCoreActions(loop.Actions());
    connect(&loop, &InputLoop::sessionFilterCaptionChanged, this, [this](const QString& caption) {
        if (QAction* item = Item(QStringLiteral("mnuFilterSession")))
            item->setText(caption);
    });

    connect(&loop, &InputLoop::captionRequested, this, &TfrmMain::SetCaption);
    connect(&loop, &InputLoop::sessionDatabaseNamed, this, [this](const QString& file) { databaseFile_ = file; });

    // The loop's announcements go to the announcement board (list, tint and bar); "Clear" empties
    // both lists.
    AnnouncementList& announcements = loop.Announcements();
    connect(&announcements, &AnnouncementList::added, this,
            [this](const QString& line) { announcements_->AddAnnouncement(line); });
    connect(&announcements, &AnnouncementList::cleared, this, [this] { announcements_->Clear(); });
    connect(&loop, &InputLoop::announcementShown, this,
            [this](const QString& text) { announcements_->ShowBarText(text); });

    // The refresh dispatchers follow what the drains report, once per display tick.
    connect(&loop, &InputLoop::lapRefreshRequested, this, [this] { dispatchers_->Note(RefreshEvent::Laps); });
    connect(&loop, &InputLoop::bestLapRefreshRequested, this, [this] { dispatchers_->Note(RefreshEvent::BestLap); });
    connect(&loop, &InputLoop::sectionRefreshRequested, this,
            [this] { dispatchers_->Note(RefreshEvent::BestSections); });
    connect(&loop, &InputLoop::liveRefreshRequested, this, [this] { dispatchers_->Note(RefreshEvent::Crossings); });

    // "Auto" picked a layout template: its item is checked and the template loaded.
    connect(&loop, &InputLoop::layoutTemplateRequested, this, [this](ProgramOption option) {
        options_.setChecked(option, true);
        const QString item = QString::fromLatin1(OptionSet::Info(option).itemName);
        if (steps.loadAutomaticTemplate)
            steps.loadAutomaticTemplate(item);
        else if (steps.loadTemplate)
            steps.loadTemplate(Item(item));
    });

    // A replayed new session asks its question in front of everything.
    connect(&loop, &InputLoop::newSessionPromptStarting, this, [this] {
        raise();
        activateWindow();
    });
}

void TfrmMain::ConnectTimingServer()
{
    connection_ = std::make_unique<TimingServerConnection>(*loop_, TheRawFeedLog());
    // Made at start-up and not started: "Connect T&&S" (or the connect of the first show) starts it.
    connection_->CreateInputThread();
    // "Connect T&&S", File > New > "Logfile" and Help > "Insert Message".
    menus_->addCoreActions(connection_->Actions());
    // "Vexa WebSocket" runs the connect command as well (its option follows the item first).
    if (QAction* item = Item(QStringLiteral("mnuVexaWebSocket")))
        connect(item, &QAction::triggered, this,
                [this] { connection_->ConnectToTimingScoring(TimingServerConnection::Sender::MenuItem); });
}
