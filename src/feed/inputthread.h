#pragma once

// The input thread: owns the TCP connection to the timing and scoring server.
//
// Once a step (a second in the program) its loop keeps the connection alive: it dials the primary
// server while the connection is down, closes a connection that stayed silent for more than the
// idle time-out, and resets a connect that hangs for more than twice that. Every complete line
// received (ended by CR LF) is written, exactly as received, to the raw feed log, then appended to
// the input buffer, then handed to the relay hook. The connection lines ("$V" ... "Start Log",
// "Connected", "Closed", "Reset Input Connection (idle)") go into the log as well.
//
// Pausing: Suspend() and Resume() count; while the count is above 0 (a replay file is loaded, a
// session is being restored) the thread neither dials nor reads, and received data waits in the
// socket. Each Suspend() needs one Resume().
//
// Threads: the object itself belongs to the thread that made it (the main thread); its loop, the
// socket and the hooks below run on a thread of its own. Start() and Stop() are called on the
// owner thread, as are Suspend() and Resume(); the state queries may be called from any thread.

#include "feed/rawlogtext.h"
#include "feed/serverconnectionsettings.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class DebugLogSink;
class QThread;
class RawFeedLog;
class InputConnection;

class InputThread : public QObject
{
    Q_OBJECT

public:
    // Reads the connection settings of the program settings file. Lines go to `log`, then to
    // `appendToInput` (the input buffer under its lock). The thread does not run before Start().
    explicit InputThread(RawFeedLog& log, std::function<void(QByteArrayView lines)> appendToInput,
                         QObject* parent = nullptr);
    ~InputThread() override;
    InputThread(const InputThread&) = delete;
    InputThread& operator=(const InputThread&) = delete;

    // --- Hooks, set before Start() ---------------------------------------------------------------
    // The session texts for the log's lines and names. Called on the input thread as well, so it
    // must be safe to call from there (the program copies them from the race model under the input
    // lock). Unset: empty texts.
    std::function<RawLogSession()> sessionProvider;
    // Every batch of received lines (one or more, each with its CR LF) after the input buffer got
    // them: the relay server passes them on to its clients. Runs on the input thread; unset: none.
    std::function<void(QByteArrayView lines)> relayLines;
    // The debug output for the "SocketClosing" line (the race model's DebugLog); null: none.
    DebugLogSink* debugLog = nullptr;
    // The application title and version text named by the log lines (the program's by default).
    QString title;
    QString version;
    // Length of one step of the loop (1 s in the program). Zero: no step runs by itself, only
    // RunStep() steps the loop (tests count steps that way).
    std::chrono::milliseconds step{1000};

    // --- Settings --------------------------------------------------------------------------------
    ServerConnectionSettings Settings() const;
    // Replaces the settings; the next dial uses them.
    void SetSettings(const ServerConnectionSettings& settings);
    // The address the user entered: becomes the primary pair (the previous primary the secondary
    // one) and the four address keys are saved to the program settings file; the next dial uses it.
    void SaveAddresses(const QString& address, const QString& port);
    // The "change server" command, one step on the thread: the connection is closed (a dial in
    // progress is abandoned) and the entered server becomes the primary one; then serverChanged()
    // follows. The addresses are not saved here (the owner thread does that on the notice); the
    // loop dials the new server at its next step. Before Start() the settings change at once and
    // the notice follows as well.
    void ChangeServer(const QString& address, const QString& port);

    // --- Life ------------------------------------------------------------------------------------
    // Starts the loop: when the raw feed log is open it gets the line "*** Close Session from
    // Thread.Execute - ..."; then the log of the current session is opened (OpenSessionLog, on the
    // calling thread). Its failure message, if any, is returned (the caller shows it); the thread
    // runs either way. Nothing when already started.
    QString Start();
    // Closes the connection, ends the loop and waits for it, then closes the raw feed log. Not
    // called while holding the input lock (the loop may wait for it).
    void Stop();
    bool IsStarted() const { return started_; }
    // Runs one step of the loop now, on its thread, and waits for it. Nothing before Start().
    void RunStep();

    // --- Pause counter ---------------------------------------------------------------------------
    void Suspend();
    // Ends one Suspend(); at 0 the loop goes on (and reads what waited in the socket).
    void Resume();
    int SuspendCount() const { return suspendCount_.load(); }
    bool IsSuspended() const { return SuspendCount() > 0; }

    // --- State -----------------------------------------------------------------------------------
    // True from the "connected" state or any received line until the "closed" state.
    bool ConnectionUp() const { return connectionUp_.load(); }
    // The socket is in the connected state.
    bool IsConnected() const { return connected_.load(); }
    // Closes the connection now (the loop dials again at its next step unless stopped).
    void CloseConnection();
    // The loop holds a socket (from its first dial until the connection is ended).
    bool HasSocket() const { return hasSocket_.load(); }
    // Steps (seconds in the program) since the last received line or the last dial.
    int IdleSeconds() const { return idleSeconds_.load(); }
    // The server address and port the socket dialled last (empty before the first dial).
    QString SocketAddress() const;
    QString SocketPort() const;

signals:
    // The connection went to the closed state (a close, a lost connection or a failed dial).
    void connectionClosed();
    // A ChangeServer step ran: the connection is closed and the new server is the primary one.
    void serverChanged();

public:
    // The stamp (server, program, now) of lines written for this thread.
    RawLogStamp Stamp() const;
    RawLogSession Session() const;

private:
    friend class InputConnection;
    void RotateServer(const QString& address, const QString& port);

    RawFeedLog& log_;
    std::function<void(QByteArrayView)> appendToInput_;
    mutable std::mutex settingsMutex_;
    ServerConnectionSettings settings_;
    std::atomic<int> suspendCount_{0};
    std::atomic<bool> connectionUp_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> hasSocket_{false};
    std::atomic<int> idleSeconds_{0};
    QString socketAddress_; // guarded by settingsMutex_
    QString socketPort_;
    bool started_ = false;
    std::unique_ptr<QThread> thread_;
    InputConnection* connection_ = nullptr; // lives on thread_
};
