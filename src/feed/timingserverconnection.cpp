#include "feed/timingserverconnection.h"

#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "model/racemodel.h"

namespace {

const QString kServerCaption = QStringLiteral("Timing and Scoring Server");
const QString kNotConnectedNotice = QStringLiteral(
    "Not connected to the timing server: File > Connect T&S (Shift+F10) asks for its address and connects.");

} // namespace

TimingServerConnection::TimingServerConnection(InputLoop& loop, RawFeedLog& log, QObject* parent)
    : QObject(parent), loop_(loop), log_(log)
{
}

TimingServerConnection::~TimingServerConnection()
{
    EndInputThread();
}

InputThread& TimingServerConnection::CreateInputThread()
{
    if (thread_)
        return *thread_;
    FeedInput& input = loop_.Input();
    thread_ = std::make_unique<InputThread>(
        log_, [&input](QByteArrayView lines) { input.Append(std::string_view(lines.data(), size_t(lines.size()))); });
    // The session texts of the log lines, read under the lock that every writer of the model holds.
    thread_->sessionProvider = [&input, &model = loop_.Model()] {
        const std::lock_guard lock(input.InputLock);
        return RawLogSessionOf(model.CurrentSession);
    };
    thread_->relayLines = [this](QByteArrayView lines) { RelayLines(lines); };
    thread_->debugLog = &loop_.Model().DebugLog;
    thread_->step = step;
    FillLoopHooks(true);
    if (toggleRelayServer)
        toggleRelayServer();
    return *thread_;
}

void TimingServerConnection::SetRelayLines(std::function<void(QByteArrayView lines)> relay)
{
    const std::lock_guard lock(relayMutex_);
    relayLines_ = std::move(relay);
}

void TimingServerConnection::RelayLines(QByteArrayView lines)
{
    const std::lock_guard lock(relayMutex_);
    if (relayLines_)
        relayLines_(lines);
}

void TimingServerConnection::RestartInputThread()
{
    EndInputThread();
    CreateInputThread();
}

void TimingServerConnection::EndInputThread()
{
    if (!thread_)
        return;
    thread_->Stop();
    thread_.reset();
    FillLoopHooks(false);
    // No feed comes in that could go unlogged.
    logFailure_.clear();
}

void TimingServerConnection::FillLoopHooks(bool threadExists)
{
    if (!threadExists) {
        loop_.hooks.writeRawLogLine = nullptr;
        loop_.hooks.startNewRawLog = nullptr;
        return;
    }
    loop_.hooks.writeRawLogLine = [this](const QString& line) { log_.WriteLine(line); };
    loop_.hooks.startNewRawLog = [this] { NewSession(); };
}

bool TimingServerConnection::AskForServer(InputThread& thread)
{
    const ServerConnectionSettings settings = thread.Settings();
    const std::optional<QString> address =
        AskInput(loop_.Prompts, kServerCaption, QStringLiteral("Please enter the Timing and Scoring IP Address."),
                 settings.PrimaryAddr);
    if (!address)
        return false;
    // A cancelled port input keeps the port it offered.
    const QString port =
        AskInput(loop_.Prompts, kServerCaption, QStringLiteral("Please enter the Timing and Scoring Port Number"),
                 settings.PrimaryPort)
            .value_or(settings.PrimaryPort);
    thread.SaveAddresses(*address, port);
    return true;
}

void TimingServerConnection::StartThread(InputThread& thread)
{
    ReportLogFailure(thread.Start());
}

void TimingServerConnection::ConnectToTimingScoring(Sender sender)
{
    const OptionSet& options = loop_.Options();
    if (!options.isChecked(ProgramOption::ConnectTimingScoring)) {
        // Lines already received stay in the input buffer and are decoded as usual: they are in
        // the raw log already, and the session would miss them otherwise.
        EndInputThread();
        if (setWebSocketActive)
            setWebSocketActive(false);
        return;
    }
    InputThread& thread = CreateInputThread();
    if (!thread.IsConnected()) {
        const ServerConnectionSettings settings = thread.Settings();
        if (sender == Sender::MenuItem || settings.PrimaryAddr.isEmpty() || settings.PrimaryPort.isEmpty()) {
            if (!AskForServer(thread)) {
                // Cancel of the address: no connection for this run, and no question at every
                // activation of the window; the status panel says how to connect later.
                loop_.Options().setChecked(ProgramOption::ConnectTimingScoring, false);
                ConnectToTimingScoring(sender);
                loop_.Announcements().add(kNotConnectedNotice);
                return;
            }
        } else
            thread.SaveAddresses(settings.PrimaryAddr, settings.PrimaryPort);
        if (toggleRelayServer)
            toggleRelayServer();
        if (!thread.IsStarted())
            StartThread(thread);
        // Once: a suspension of a replay loop or a session restore still running keeps its count.
        if (thread.IsSuspended())
            thread.Resume();
    }
    if (setWebSocketActive)
        setWebSocketActive(options.isChecked(ProgramOption::VexaWebSocket));
}

void TimingServerConnection::Disconnect()
{
    OptionSet& options = loop_.Options();
    if (options.isChecked(ProgramOption::ConnectTimingScoring))
        options.setChecked(ProgramOption::ConnectTimingScoring, false);
    else if (!InputConnectionOpen())
        return;
    // Also when the option was turned off without its command while the socket stayed open: the
    // connection is dropped all the same.
    ConnectToTimingScoring(Sender::MenuItem);
}

void TimingServerConnection::NewSession()
{
    if (!thread_)
        return;
    const SessionLogResult result = OpenSessionLog(log_, thread_->Session(), thread_->Stamp());
    if (result.Outcome == SessionLogOutcome::Failed)
        ReportLogFailure(result.FailureMessage);
    else if (result.Outcome != SessionLogOutcome::Skipped)
        ReportLogFailure(QString());
}

void TimingServerConnection::ReportLogFailure(const QString& failure)
{
    logFailure_ = failure;
    if (failure.isEmpty())
        return;
    // The feed goes on unlogged: the announcements keep the fact after the message is closed.
    loop_.Announcements().add(QStringLiteral("Feed log not written: ") + failure);
    ShowPromptMessage(loop_.Prompts, failure, PromptMessageKind::Error);
}

void TimingServerConnection::NewLogfile()
{
    if (!thread_)
        return;
    if (log_.IsOpen()) {
        log_.WriteLine(NewLogfileLine(thread_->Session(), thread_->Stamp()));
        // The session close saves the session and, while connected, gives the log its final name
        // and opens the log between sessions; the next log opens before that one closes.
        if (loop_.hooks.closeSession)
            loop_.hooks.closeSession(true);
    }
    NewSession();
}

void TimingServerConnection::InsertMessage()
{
    // Without a connection there is no log to write into: the user is told so before typing.
    if (!thread_ || !log_.IsOpen()) {
        ShowPromptMessage(loop_.Prompts,
                          QStringLiteral("Insert Message: no feed log is open (not connected to the timing server), "
                                         "so the message cannot be written."),
                          PromptMessageKind::Warning);
        return;
    }
    const std::optional<QString> text =
        AskInput(loop_.Prompts, QStringLiteral("Add Comment"), QStringLiteral("Insert Message in Logfile"), QString());
    // A cancelled input writes nothing; an empty text is a comment of its own.
    if (!text)
        return;
    log_.WriteLine(CommentLine(*text, QDateTime::currentDateTime()));
}

std::vector<CoreAction> TimingServerConnection::Actions()
{
    CoreAction connectItem;
    connectItem.objectName = QStringLiteral("mnuConnecttoTimingScoring");
    connectItem.caption = QStringLiteral("Connect T&&S");
    connectItem.shortcut = QStringLiteral("Shift+F10");
    connectItem.checkable = true;
    connectItem.isChecked = [this] { return loop_.Options().isChecked(ProgramOption::ConnectTimingScoring); };
    connectItem.trigger = [this] {
        OptionSet& options = loop_.Options();
        options.setChecked(ProgramOption::ConnectTimingScoring,
                           !options.isChecked(ProgramOption::ConnectTimingScoring));
        ConnectToTimingScoring(Sender::MenuItem);
    };

    CoreAction logfileItem;
    logfileItem.objectName = QStringLiteral("mnuNewLogfile");
    logfileItem.caption = QStringLiteral("Logfile");
    logfileItem.menu = QStringLiteral("File/New");
    logfileItem.trigger = [this] { NewLogfile(); };

    CoreAction messageItem;
    messageItem.objectName = QStringLiteral("mnuInsertMessage");
    messageItem.caption = QStringLiteral("Insert Message");
    messageItem.shortcut = QStringLiteral("Ctrl+Alt+I");
    messageItem.menu = QStringLiteral("Help");
    messageItem.trigger = [this] { InsertMessage(); };

    return {connectItem, logfileItem, messageItem};
}
