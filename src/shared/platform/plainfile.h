#pragma once

// Files the program keeps for itself beside its settings and in its log folder (the run mark, the
// raw feed logs) are plain files. Whatever else stands at such a path (a link, a FIFO, a device, a
// socket, a folder) was put there by someone else: it is neither followed nor waited on. Opening a
// FIFO would wait for its other end for good, and writing through a link would write into the file
// the link names.

#include <QFile>
#include <QString>

// What stands at `path` when it is not a plain file: "a link", "a FIFO", "a folder", "a device",
// "a socket" or "not a plain file"; empty for a plain file or when nothing is there. A link is
// named as a link, wherever it leads.
QString NotPlainFileKind(const QString& path);

// Opens `path` in `file` (ReadOnly, or WriteOnly with Append or Truncate, optionally Unbuffered) as
// a plain file: a link at the path is not followed and a FIFO or device is not waited on; a
// writing open creates a missing file. False, with the reason (the path, and what stands there or
// the system's error), when it is anything else or cannot be opened.
bool OpenPlainFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* reason = nullptr);

// Writes `bytes` to a new file beside `path` and puts it in the place of what stands at `path`
// (a plain file, a link, a FIFO: the name itself is replaced, nothing it leads to is touched), so
// a reader finds the old file or the new one whole. False, with the reason, when it cannot (a
// folder at the path, a folder that cannot be written).
bool ReplaceWithPlainFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
