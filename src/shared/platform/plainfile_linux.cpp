/*
 * Opens and replaces files while refusing to act on anything but a regular file. Opening relies on
 * flags that neither follow a link nor wait, then checks the opened descriptor itself before
 * handing it to the QFile. Replacing writes a temporary file in the same folder and renames it
 * over the target. Failures go through Refuse(), which fills in the caller's reason.
 */
#include "shared/platform/plainfile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty means a regular file, so callers can treat any text as the name of an obstacle.
QString KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a plain file");
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns false so that a caller can report and fail in one statement; `reason` may be null.
bool Refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QString NotPlainFileKind(const QString& path)
{
    struct stat info = {};
    // lstat() describes a link itself rather than its target. Any failure gives the empty text,
    // not just a missing file.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return KindOfMode(info.st_mode);
}

bool OpenPlainFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* reason)
{
    // O_NOFOLLOW covers just the last part of the path; links among the parent folders are still
    // followed.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if (mode.testFlag(QIODevice::WriteOnly)) {
        flags |= O_WRONLY | O_CREAT;
        if (mode.testFlag(QIODevice::Append))
            flags |= O_APPEND;
        else if (mode.testFlag(QIODevice::Truncate))
            flags |= O_TRUNC;
    } else {
        flags |= O_RDONLY;
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) {
        // Saved first, because the lstat() in NotPlainFileKind() can overwrite errno.
        const int error = errno;
        // A link at the path (O_NOFOLLOW), or a FIFO that no one reads (O_NONBLOCK).
        if (const QString kind = NotPlainFileKind(path); !kind.isEmpty())
            return Refuse(reason, path + QStringLiteral(" is ") + kind + QStringLiteral(", not a plain file"));
        return Refuse(reason, path + QStringLiteral(": ") + SystemError(error));
    }
    // Checking the descriptor instead of the path means the file tested is the file used, even if
    // the name is replaced meanwhile.
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString kind = KindOfMode(info.st_mode);
        ::close(fd);
        return Refuse(reason, path + QStringLiteral(" is ") + (kind.isEmpty() ? QStringLiteral("unreadable") : kind) +
                                  QStringLiteral(", not a plain file"));
    }
    // A plain file never blocks: reads and writes go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Refuse(reason, path + QStringLiteral(": ") + file.errorString());
    }
    return true;
}

bool ReplaceWithPlainFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    if (NotPlainFileKind(path) == QLatin1String("a folder"))
        return Refuse(reason, path + QStringLiteral(" is a folder, not a plain file"));
    // The temporary file must be in the target's folder, since rename() cannot cross file systems.
    QTemporaryFile next(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!next.open())
        return Refuse(reason, path + QStringLiteral(": ") + next.errorString());
    // Flushing brings write errors out before the old file is replaced. On an early return the
    // temporary file is removed automatically.
    if (next.write(bytes) != bytes.size() || !next.flush())
        return Refuse(reason, path + QStringLiteral(": ") + next.errorString());
    ::fsync(next.handle());
    next.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // rename() replaces the name at `path` itself: a link there is not followed.
    if (std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return Refuse(reason, path + QStringLiteral(": ") + SystemError(errno));
    // The temporary name is gone after the rename, so there is nothing left for the destructor to
    // remove.
    next.setAutoRemove(false);
    return true;
}
