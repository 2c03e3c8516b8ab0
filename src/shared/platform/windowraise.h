#pragma once

#include <QString>

#include <functional>
#include <memory>

// Bringing a window of a running instance of the program to the front. The running instance
// listens on a local socket named after the application title and the user; another process asks
// it to raise a window by its class name ("TfrmMain" for the main window).

// Asks the running instance to raise its window of that class. False when no instance listens or
// the request cannot be sent.
bool BringWindowToFront(const QString& windowClassName);

// The listening side. The callback runs on the thread that owns the listener (the main thread)
// with the class name of each request; the shell restores and raises that window.
class WindowRaiseListener
{
public:
    using Callback = std::function<void(const QString& windowClassName)>;

    WindowRaiseListener();
    ~WindowRaiseListener();
    WindowRaiseListener(const WindowRaiseListener&) = delete;
    WindowRaiseListener& operator=(const WindowRaiseListener&) = delete;

    // Starts listening; false when another running instance already listens or the socket cannot
    // be made (a socket left behind by an instance that ended is replaced).
    bool Listen(Callback callback);
    bool IsListening() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// The name of the local socket for the current application title and user.
QString WindowRaiseServerName();
