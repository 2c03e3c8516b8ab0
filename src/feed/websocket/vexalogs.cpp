/*
 * Builds the names, header lines and time stamps of the feed client's two text logs and appends
 * lines to them. Open drops the file held before and keeps the new one once it has opened, so a
 * non-null file_ means a log that can be written. WriteLine reaches just the file's buffer; Flush,
 * or the destruction of the QFile in Close, passes the text on to the system.
 */
#include "feed/websocket/vexalogs.h"

#include "shared/apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString Header(const char* kind, const QString& programFile, const QDateTime& now)
{
    // The four-argument arg replaces the places in one pass, so a "%1" inside the program path
    // stays as it is.
    return QStringLiteral("*** VEXA WebSocket Client %1 File created by: %2 @ %3 Thread:%4 ***")
        .arg(QLatin1String(kind), programFile, VexaLogTime(now), QString::number(gettid()));
}

} // namespace

VexaLogFile::VexaLogFile() = default;

VexaLogFile::~VexaLogFile() = default;

bool VexaLogFile::Open(const QString& path, const QString& header)
{
    Close();
    // Kept before the steps that can fail, so FileName also names a log that did not open.
    fileName_ = path;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file_ = std::move(file);
    WriteLine(header.toUtf8());
    Flush();
    return true;
}

void VexaLogFile::Close()
{
    file_.reset();
}

bool VexaLogFile::IsOpen() const
{
    return file_ != nullptr;
}

void VexaLogFile::WriteLine(QByteArrayView text)
{
    if (!file_)
        return;
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    bytes.append(text);
    // Empty text still gives a blank line.
    if (!bytes.endsWith('\n'))
        bytes.append("\r\n");
    file_->write(bytes);
}

void VexaLogFile::Flush()
{
    if (file_)
        file_->flush();
}

QString VexaLogName(const QString& programFile, const QDateTime& start, const QString& ending)
{
    return ChangeFileExt(QFileInfo(programFile).fileName(), start.toString(QStringLiteral("_yyyy-MM-dd_hh")) + ending);
}

QString VexaInputLogHeader(const QString& programFile, const QDateTime& now)
{
    return Header("Log", programFile, now);
}

QString VexaErrorLogHeader(const QString& programFile, const QDateTime& now)
{
    return Header("Error", programFile, now);
}

QString VexaLogTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd h:mm:ss.zzz"));
}
