#pragma once

// The connection to the timing and scoring server as the program runs it: the one input thread
// (or none), the raw feed log it writes, and the three commands of the main window that drive
// them: "Connect T&&S" (Shift+F10), File > New > "Logfile" and Help > "Insert Message"
// (Ctrl+Alt+I).
//
// It plugs into the input loop: received lines go into the loop's InputBuffer under InputLock,
// questions and messages go through the loop's Prompts, the loop's raw-log hooks
// (writeRawLogLine, startNewRawLog) are filled while an input thread exists, and the "Logfile"
// command closes the session through the loop's closeSession hook. The main window makes one menu
// item per action of Actions(); the relay server, when it exists, sets SetRelayLines().
//
// Everything here runs on the main thread, never while holding InputLock (ending the thread waits
// for its loop, which reads the session texts under that lock). The loop must outlive this object.

#include "feed/inputthread.h"
#include "shared/coreaction.h"

#include <QByteArrayView>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class InputLoop;
class RawFeedLog;

class TimingServerConnection : public QObject
{
    Q_OBJECT

public:
    // Who runs the connect command: its menu item (the address is asked every time the socket is
    // closed) or the shell at start-up and activation (asked only when none is set).
    enum class Sender { MenuItem, Shell };

    TimingServerConnection(InputLoop& loop, RawFeedLog& log, QObject* parent = nullptr);
    // Ends the input thread.
    ~TimingServerConnection() override;
    TimingServerConnection(const TimingServerConnection&) = delete;
    TimingServerConnection& operator=(const TimingServerConnection&) = delete;

    // --- Hooks -------------------------------------------------------------------------------------
    // Received lines for the relay clients: every batch of complete lines after the input buffer
    // got it. The function runs on the input thread; it may be set or cleared at any time (the
    // relay server sets it when it starts and clears it when it ends).
    void SetRelayLines(std::function<void(QByteArrayView lines)> relay);
    // The relay server follows its menu item; called when an input thread is made and at every
    // connect. Unset while there is no relay server.
    std::function<void()> toggleRelayServer;
    // The web-socket client's activation; unset while there is no web-socket client.
    std::function<void(bool active)> setWebSocketActive;
    // The loop's step for new input threads (one second; tests make it short or zero).
    std::chrono::milliseconds step{1000};

    // --- The input thread ------------------------------------------------------------------------
    // The input thread, or null.
    InputThread* Thread() const { return thread_.get(); }
    // Makes the input thread when there is none (not started: the shell does this at start-up).
    InputThread& CreateInputThread();
    // Ends the input thread and makes a new one, not started.
    void RestartInputThread();
    // Ends the input thread, if any: its connection is closed (with its "Closed" line), its loop
    // ended and waited for, and the raw feed log closed. Lines already received stay in the input
    // buffer. The "Connect T&&S" check state is left as it is (the program's end).
    void EndInputThread();
    // The input thread exists and its socket is connected (the shell connects at start-up and
    // activation only while this is false).
    bool InputConnectionOpen() const { return thread_ && thread_->IsConnected(); }
    // The connection delivers (the session status shows it); false without an input thread.
    bool ConnectionUp() const { return thread_ && thread_->ConnectionUp(); }
    // Why the feed goes unlogged: the message of the last log that could not be opened, until a
    // log opens again or the input thread ends; empty while the feed is logged.
    const QString& FeedLogFailure() const { return logFailure_; }

    // --- The commands ----------------------------------------------------------------------------
    // "Connect T&&S" (after its check state, the option ConnectTimingScoring of the loop's options,
    // changed) and the shell's connect at start-up and activation. While checked and the socket
    // is not connected: asks for the server (always from the menu item, from the shell only when
    // no address or port is set), saves the addresses, starts the thread when it never ran and
    // resumes it once when it is suspended (a replay file that was loaded and closed leaves it
    // suspended once; other suspensions keep their own count). Cancel of the address question
    // unchecks the item for this run (the thread ends as below) and puts a notice saying how to
    // connect into the announcements. Unchecked: ends the thread; lines
    // already received stay in the input buffer and are decoded as usual.
    void ConnectToTimingScoring(Sender sender);
    // Drops the live connection (a replay file is being loaded): unchecks "Connect T&&S" (the
    // option's changed() tells the main window) and ends the input thread as the unchecked command
    // does; an open connection is ended also when the item was unchecked without its command.
    // Nothing when it is not checked and no connection is open.
    void Disconnect();
    // File > New > "Logfile": closes the session's log and opens the next one.
    void NewLogfile();
    // Help > "Insert Message": a comment line in the log.
    void InsertMessage();
    // The input thread's NewSession: opens the log of the current session; a log that cannot be
    // opened anywhere is reported through the prompts.
    void NewSession();

    // The three commands as actions: "Connect T&&S" (check item, Shift+F10), "Logfile"
    // (File/New) and "Insert Message" (Help, Ctrl+Alt+I).
    std::vector<CoreAction> Actions();

private:
    // Asks for the server's address and port and saves them; false when the address was cancelled.
    bool AskForServer(InputThread& thread);
    void StartThread(InputThread& thread);
    // A log that could not be opened: the message, a line in the announcements, and
    // FeedLogFailure() for the session status panel. An empty failure (a log opened) clears it.
    void ReportLogFailure(const QString& failure);
    void FillLoopHooks(bool threadExists);
    void RelayLines(QByteArrayView lines);

    InputLoop& loop_;
    RawFeedLog& log_;
    std::unique_ptr<InputThread> thread_;
    std::mutex relayMutex_;
    std::function<void(QByteArrayView lines)> relayLines_;
    QString logFailure_;
};
