#pragma once

// The replay file: a raw feed log read line by line (8-bit text). A line ends at LF, a CR before
// the LF is dropped, and a last line without a line end counts as a line. The read position and
// the size are those of the file in bytes, for the progress shown while replaying.

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ReplayFileReader
{
public:
    ReplayFileReader() = default;
    ReplayFileReader(const ReplayFileReader&) = delete;
    ReplayFileReader& operator=(const ReplayFileReader&) = delete;

    // Opens the file for reading; false (and the reason in ErrorText()) when it cannot be opened.
    bool Open(const QString& fileName);
    // Reads from a device of the caller's (tests); it is opened for reading when it is not open.
    bool Open(std::unique_ptr<QIODevice> device, const QString& fileName);
    void Close();

    bool IsOpen() const { return device_ != nullptr; }
    QString FileName() const { return fileName_; }

    // True when no byte is left to read (also when no file is open or reading failed).
    bool AtEnd();
    // The next line without its line end, valid until the next call; false at the end of the file
    // or when reading failed (Failed()).
    bool ReadLine(std::string_view& line);

    // Reading failed; the file stays open but gives no more lines.
    bool Failed() const { return failed_; }
    QString ErrorText() const { return error_; }

    // Bytes read so far (lines handed out with their line ends) and the file's size.
    qint64 Position() const { return position_; }
    qint64 Size() const;

private:
    // Reads more of the file behind the unread bytes; false when nothing more came.
    bool Fill();

    std::unique_ptr<QIODevice> device_;
    QString fileName_;
    std::string buffer_;
    size_t start_ = 0; // first unread byte of buffer_
    qint64 position_ = 0;
    bool failed_ = false;
    QString error_;
};
