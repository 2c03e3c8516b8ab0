#include "app/core/runmarker.h"

#include "shared/inifile.h"
#include "shared/platform/plainfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

const QString kRunMarkSection = QStringLiteral("Run");
// A mark is a few lines; a bigger file is no mark of ours.
constexpr qint64 kMaxMarkBytes = 64 * 1024;

} // namespace

RunMarker::RunMarker(QString path) : path_(std::move(path)) {}

bool RunMarker::RunningCopy(int64_t pid)
{
    if (pid <= 0 || pid == int64_t(getpid()))
        return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !exe.isEmpty() && QFileInfo(exe) == QFileInfo(QCoreApplication::applicationFilePath());
}

void RunMarker::Say(const QString& text) const
{
    if (Report)
        Report(text);
}

std::optional<RunRecord> RunMarker::Begin()
{
    std::optional<RunRecord> previous;
    if (const QString kind = NotPlainFileKind(path_); !kind.isEmpty()) {
        // Not a mark this program wrote: what it leads to is not read, and this run's mark takes
        // its place.
        Say(QStringLiteral("The run mark ") + path_ + QStringLiteral(" is ") + kind +
            QStringLiteral(", not a plain file: it is not read and this run's mark replaces it"));
    } else if (QFileInfo::exists(path_)) {
        const IniFile ini(path_, IniFile::Mode::Buffered, kMaxMarkBytes);
        RunRecord record;
        record.Pid = ini.ReadInt64(kRunMarkSection, QStringLiteral("Pid"), 0);
        record.Database = ini.ReadString(kRunMarkSection, QStringLiteral("Database"), QString());
        record.RawLog = ini.ReadString(kRunMarkSection, QStringLiteral("RawLog"), QString());
        if (RunningCopy(record.Pid))
            return std::nullopt; // the mark is that copy's
        previous = record;
    }
    record_ = RunRecord{int64_t(getpid()), QString(), QString()};
    kept_ = Write();
    return previous;
}

void RunMarker::Update(const QString& database, const QString& rawLog)
{
    if (!kept_ || (database == record_.Database && rawLog == record_.RawLog))
        return;
    record_.Database = database;
    record_.RawLog = rawLog;
    Write();
}

void RunMarker::End()
{
    if (!kept_)
        return;
    kept_ = false;
    QFile::remove(path_);
}

bool RunMarker::Write()
{
    // Written whole or not at all: a kill during the write leaves the mark before it. The new file
    // takes the name's place; a link there is replaced, not followed.
    const QString text = QLatin1Char('[') + kRunMarkSection + QStringLiteral("]\r\nPid=") +
                         QString::number(record_.Pid) + QStringLiteral("\r\nDatabase=") + record_.Database +
                         QStringLiteral("\r\nRawLog=") + record_.RawLog + QStringLiteral("\r\n");
    QString reason;
    if (ReplaceWithPlainFile(path_, text.toUtf8(), &reason))
        return true;
    Say(QStringLiteral("The run mark cannot be written: ") + reason);
    return false;
}
