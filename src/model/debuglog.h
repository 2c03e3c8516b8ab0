#pragma once

// Text output of the race model's diagnostic lines (slow recomputations, errors of the lap
// engine). Nothing opens it unless asked to: a line written while it is closed is dropped, so
// callers write without checking. Safe to use from any thread.

#include <QFile>
#include <QString>

#include <mutex>

class DebugLogSink
{
public:
    DebugLogSink() = default;
    DebugLogSink(const DebugLogSink&) = delete;
    DebugLogSink& operator=(const DebugLogSink&) = delete;
    ~DebugLogSink();

    // Opens the file for appending; false (and closed) when it cannot be opened.
    bool open(const QString& path);
    void close();
    bool isOpen() const;

    // Appends the line (UTF-8, ended by a line feed) and flushes it; dropped while closed.
    void writeLine(const QString& line);

private:
    mutable std::mutex mutex_;
    QFile file_;
};
