#include "feed/rawfeedlog.h"

#include "shared/apppaths.h"
#include "shared/platform/plainfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Suffixed names tried when the session's log refuses appending.
constexpr int kLastLogNumber = 99;

// The log is the program's own plain file: a link or a FIFO at its name is refused (opening a FIFO
// would wait for a reader for good; a link would have the feed written into the file it names).
std::unique_ptr<QFile> OpenForAppending(const QString& path)
{
    auto file = std::make_unique<QFile>();
    if (!OpenPlainFile(*file, path, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

// Something stands at the path: a file, or a link (also one that leads nowhere).
bool Taken(const QString& path)
{
    return QFileInfo::exists(path) || !NotPlainFileKind(path).isEmpty();
}

} // namespace

RawFeedLog::RawFeedLog() = default;

RawFeedLog::~RawFeedLog() = default;

bool RawFeedLog::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

QString RawFeedLog::FileName() const
{
    std::lock_guard lock(mutex_);
    return fileName_;
}

bool RawFeedLog::WriteLocked(QByteArrayView bytes)
{
    if (!file_)
        return false;
    return file_->write(bytes.data(), bytes.size()) == bytes.size();
}

bool RawFeedLog::WriteRaw(QByteArrayView bytes)
{
    std::lock_guard lock(mutex_);
    return WriteLocked(bytes);
}

bool RawFeedLog::WriteLine(const QString& line)
{
    const QByteArray bytes = RawLogLineBytes(line);
    std::lock_guard lock(mutex_);
    return WriteLocked(bytes);
}

bool RawFeedLog::SwitchTo(const QString& path, const QString& closingLine, const QString& openingLine)
{
    std::unique_ptr<QFile> next = OpenForAppending(path);
    if (!next)
        return false;
    const QByteArray closing = closingLine.isEmpty() ? QByteArray() : RawLogLineBytes(closingLine);
    const QByteArray opening = openingLine.isEmpty() ? QByteArray() : RawLogLineBytes(openingLine);
    std::unique_ptr<QFile> previous;
    {
        std::lock_guard lock(mutex_);
        if (!closing.isEmpty())
            WriteLocked(closing);
        previous = std::move(file_);
        file_ = std::move(next);
        fileName_ = path;
        if (!opening.isEmpty())
            WriteLocked(opening);
    }
    // The previous file closes here, outside the lock: writers go to the new one already.
    return true;
}

void RawFeedLog::Close(const QString& closingLine)
{
    std::unique_ptr<QFile> previous;
    {
        std::lock_guard lock(mutex_);
        if (!closingLine.isEmpty())
            WriteLocked(RawLogLineBytes(closingLine));
        previous = std::move(file_);
    }
}

RawFeedLog& TheRawFeedLog()
{
    static RawFeedLog log;
    return log;
}

QString NumberedLogFileName(const QString& path, int number)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
    QString name = base + QLatin1Char('_') + QString::number(number);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

SessionLogResult OpenSessionLog(RawFeedLog& log, const RawLogSession& session, const RawLogStamp& stamp)
{
    SessionLogResult result;
    if (session.SessionCode == QLatin1String("new"))
        return result;

    const QString name = RawLogFileNameFor(session, stamp.Title, stamp.Now.date());
    result.Path = LogFolder + name;
    if (Taken(result.Path)) {
        if (log.SwitchTo(result.Path)) {
            result.Outcome = SessionLogOutcome::Appended;
            return result;
        }
        // The earlier lines stay where they are; this run's lines go into a numbered log beside it.
        const QString note = SessionNoteLine(SessionNote::NewSessionAppendFailed, session, stamp);
        for (int number = 2; number <= kLastLogNumber; ++number) {
            const QString numbered = NumberedLogFileName(result.Path, number);
            const bool existed = Taken(numbered);
            if (log.SwitchTo(numbered, {}, note)) {
                result.Outcome = SessionLogOutcome::AppendFailed;
                result.Path = numbered;
                return result;
            }
            if (!existed)
                break; // not even a new file can be made here
        }
    } else if (log.SwitchTo(result.Path, {}, SessionNoteLine(SessionNote::NewSession, session, stamp))) {
        result.Outcome = SessionLogOutcome::Created;
        return result;
    }

    // The log folder cannot be written: the log goes to the "logfiles" folder of the data folder,
    // which becomes the log folder. The note goes into the log still open, if any.
    log.WriteLine(SessionNoteLine(SessionNote::CloseSecondAttempt, session, stamp));
    if (!DataFolder.isEmpty()) {
        const QString folder = DataFolder + QStringLiteral("logfiles/");
        result.Path = folder + name;
        if (QDir().mkpath(folder) &&
            log.SwitchTo(result.Path, {}, SessionNoteLine(SessionNote::NewSessionSecondAttempt, session, stamp))) {
            LogFolder = folder;
            result.Outcome = SessionLogOutcome::FallbackFolder;
            return result;
        }
    }
    result.Outcome = SessionLogOutcome::Failed;
    result.FailureMessage =
        QStringLiteral("Could not open logifle. Please check write permissions for file ") + result.Path;
    return result;
}
