/*
 * Turns a byte device into text lines through one growing buffer. ReadLine hands out views into
 * that buffer and moves start_ past them; when the unread bytes hold no LF, Fill drops the
 * consumed front and appends another chunk. AtEnd may refill as well, so it too can invalidate the
 * last view. A read error blocks further reads until Close or Open resets it.
 */
#include "feed/replay/replayfilereader.h"

#include <QFile>

#include <cstring>

namespace {

constexpr qint64 ReadChunk = qint64(1) << 18;

} // namespace

bool ReplayFileReader::Open(const QString& fileName)
{
    return Open(std::make_unique<QFile>(fileName), fileName);
}

bool ReplayFileReader::Open(std::unique_ptr<QIODevice> device, const QString& fileName)
{
    // Closing first means that a failed open leaves no file loaded rather than the previous one;
    // error_ is cleared separately because Close keeps it.
    Close();
    error_.clear();
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly)) {
        error_ = device->errorString();
        return false;
    }
    device_ = std::move(device);
    fileName_ = fileName;
    return true;
}

void ReplayFileReader::Close()
{
    device_.reset();
    fileName_.clear();
    buffer_.clear();
    start_ = 0;
    position_ = 0;
    failed_ = false;
}

qint64 ReplayFileReader::Size() const
{
    return device_ ? device_->size() : 0;
}

bool ReplayFileReader::Fill()
{
    if (!device_ || failed_)
        return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const size_t old = buffer_.size();
    buffer_.resize(old + size_t(ReadChunk));
    const qint64 got = device_->read(buffer_.data() + old, ReadChunk);
    if (got < 0) {
        buffer_.resize(old);
        failed_ = true;
        error_ = device_->errorString();
        return false;
    }
    buffer_.resize(old + size_t(got));
    // A file that is still being written may grow: its end is looked for again at every read.
    return got > 0;
}

bool ReplayFileReader::AtEnd()
{
    if (!device_ || failed_)
        return true;
    if (start_ < buffer_.size())
        return false;
    return !Fill();
}

bool ReplayFileReader::ReadLine(std::string_view& line)
{
    if (!device_ || failed_)
        return false;
    size_t searchFrom = start_;
    for (;;) {
        const char* begin = buffer_.data() + searchFrom;
        const void* lf = std::memchr(begin, '\n', buffer_.size() - searchFrom);
        if (lf) {
            const size_t end = size_t(static_cast<const char*>(lf) - buffer_.data());
            line = std::string_view(buffer_.data() + start_, end - start_);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The dropped CR and the LF count too: "ab\r\n" is handed out as "ab" but moves the
            // position by 4.
            position_ += qint64(end + 1 - start_);
            start_ = end + 1;
            return true;
        }
        const size_t unread = buffer_.size() - start_;
        if (!Fill()) {
            if (failed_)
                return false;
            // The last line has no line end.
            if (start_ == buffer_.size())
                return false;
            line = std::string_view(buffer_.data() + start_, buffer_.size() - start_);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            position_ += qint64(buffer_.size() - start_);
            start_ = buffer_.size();
            return true;
        }
        // Fill moved the unread bytes to the front, so start_ is 0 here and the search skips what
        // is known to hold no LF: with 10 unread bytes it resumes at index 10.
        searchFrom = start_ + unread;
    }
}
