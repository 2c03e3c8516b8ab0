/*
 * Appends diagnostic lines to a text file, with one mutex held through each operation so that
 * lines written from several threads do not mix.
 */
#include "model/debuglog.h"

DebugLogSink::~DebugLogSink()
{
    close();
}

bool DebugLogSink::open(const QString& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Closed directly and not through close(), which would lock the mutex this thread already
    // holds.
    if (file_.isOpen())
        file_.close();
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void DebugLogSink::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.isOpen())
        file_.close();
}

bool DebugLogSink::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return file_.isOpen();
}

void DebugLogSink::writeLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_.isOpen())
        return;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    file_.write(bytes);
    file_.flush();
}
