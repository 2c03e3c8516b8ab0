#pragma once

#include <QString>

#include "shared/platform/fileversion.h"
#include "shared/platform/hostinfo.h"
#include "shared/platform/knownfolders.h"

class QDateTime;
class QIODevice;

// Thin queries of the system that the program shares: computer and user names, addresses,
// program versions and known folders (from the platform headers above), file dates and open files.

// A local date and time as a date-time value: days since 30 December 1899 00:00, the time of day
// as the fraction (for days before that date the fraction still counts forward from midnight).
double DateTimeValue(const QDateTime& local);
// The current local date and time as a date-time value.
double NowDateTimeValue();

// The local time of the file's last change, cut to the 2-second steps of old file-system stamps
// (10:15:33 gives 10:15:32). The current date and time when no file of that name exists or the
// name is a folder.
double GetFileDateTime(const QString& fileName);

// True when the file is open for reading or for writing; false for none.
bool TextFileIsOpen(const QIODevice* file);
