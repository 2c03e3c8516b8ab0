#pragma once

// The rules of the announcement bar and list: the text a race-control message shows, when a
// message is the same one arriving again, when the list's tint fades, and the saved file.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// The shown text of a race-control message: with a real time stamp (a date-time after 1.0) its
// time of day less the session's time-of-day offset, "h:mm:ss - ", then the message; otherwise the
// message alone.
QString RaceControlText(const QString& message, double timestamp, int32_t offsetHours);

// Whether `shown` is the message the bar shows already: the bar's text exactly, or the bar's
// message without its "h:mm:ss - " time. A different message that merely occurs within the bar's
// text (or contains it) is a new message.
bool RepeatsBarText(const QString& barText, const QString& shown);

// The list's tint fades at a status refresh more than 2 seconds after the last entry was added (or
// when the clock was set back since).
bool TintHasFaded(const QDateTime& lastAdded, const QDateTime& now);

// Writes the lines in list order (newest first), each ended by CR LF, in UTF-8. False, with the
// reason in `error`, when the file cannot be created or written; a file that could not be written
// whole is not left behind in part.
bool SaveAnnouncementLines(const QStringList& lines, const QString& fileName, QString* error);
