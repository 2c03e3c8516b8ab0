#pragma once

// A stand-in timing and scoring server on the loopback interface for tests of the input thread:
// a TCP listener on 127.0.0.1 with a port of the system's choice, running on a thread of its own
// so that a test may wait on it without running an event loop.
//
// It plays the lines it is given to every client as it connects, sends more on request, stays
// silent otherwise, drops its clients on request, and can stop listening (connections are then
// refused). RefusingPort holds a port where nothing listens.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;
class StandInServerCore;

class StandInTimingServer
{
public:
    // Starts listening; Port() is 0 when that failed.
    StandInTimingServer();
    ~StandInTimingServer();
    StandInTimingServer(const StandInTimingServer&) = delete;
    StandInTimingServer& operator=(const StandInTimingServer&) = delete;

    quint16 Port() const { return port_.load(); }

    // Bytes sent to each client right after it connects (lines with their CR LF).
    void SetGreeting(const QByteArray& bytes);
    // Sends the bytes to every connected client now.
    void Send(const QByteArray& bytes);
    // Closes every client connection (the server keeps listening).
    void DropClients();
    // Stops listening and closes the clients: connects are refused from now on (the port stays
    // the server's, so no other socket takes it meanwhile).
    void StopListening();

    // Connections accepted so far.
    int Accepted() const { return accepted_.load(); }
    // Clients connected now.
    int Connected() const { return connected_.load(); }

private:
    friend class StandInServerCore;
    // Binds the port the server listened on, without listening (on the server's thread).
    void KeepPort(quint16 port);

    std::unique_ptr<QThread> thread_;
    StandInServerCore* core_ = nullptr;
    std::atomic<quint16> port_{0}; // set on the server's thread
    std::atomic<int> accepted_{0};
    std::atomic<int> connected_{0};
    int keptPort_ = -1; // holds the port once the server stopped listening
};

// A loopback port where nothing listens, held for the object's lifetime: a dial to it is refused,
// and no other socket takes it meanwhile (neither another test's server nor a dial's own end, which
// could connect a dial to itself).
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no port could be held.
    quint16 Port() const { return port_; }

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

// A loopback listener that never accepts: its queue of waiting connections is kept full, so a
// connect to Port() hangs (the system drops the handshake) until the object goes.
class HangingTimingServer
{
public:
    HangingTimingServer();
    ~HangingTimingServer();
    HangingTimingServer(const HangingTimingServer&) = delete;
    HangingTimingServer& operator=(const HangingTimingServer&) = delete;

    // 0 when the listener could not be set up.
    quint16 Port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1; // the connection that fills the queue
    quint16 port_ = 0;
};

// Waits until `done` holds, processing the calling thread's events meanwhile; false when
// `timeout` ran out first. The default bound only keeps a broken connection from hanging the test
// run: a sanitizer build on a busy machine meets it with room.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::minutes(1));
