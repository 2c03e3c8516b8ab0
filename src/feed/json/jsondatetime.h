#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Date-time texts of JSON documents: "2023-05-01T14:05:00.250-05:00" and "2023-05-01T14:05:00Z".
struct JsonDateTimeValue
{
    double DateTime = 0; // the written local date and time, days since 30 December 1899
    int Offset = 0;      // minutes east of UTC
};

// The date-time of a text of at least 20 characters: yyyy-mm-dd, a blank, "T" or "t", hh:nn:ss,
// optionally a point and one or more digits (the first three are the milliseconds), then either
// one final "Z" or "z" or a final "+hh:mm" / "-hh:mm" offset (hours up to 23, minutes up to 59),
// forming a valid date and time. nullopt for any other text.
std::optional<JsonDateTimeValue> ReadJsonDateTime(QStringView text);

// "yyyy-mm-ddThh:nn:ss", ".zzz" unless the milliseconds are 0, then the offset's sign ("+" for 0)
// and its hours (modulo 24) and minutes: "2023-05-01T14:05:00.250-05:00". Raises EJsonError for a
// value outside the years 1 to 9999.
QString FormatJsonDateTime(double dateTime, int offset);
