#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

// The value encodings of ini files: how numbers and texts are put into and read from the bytes
// after the "=".

// Signed decimal text, or hexadecimal after "$", "0x" or "0X" (at most 8 digits, taken as a
// 32-bit pattern so "$FFFFFFFF" is -1). Nothing else may follow the number.
std::optional<int> ParseIniInteger(QByteArrayView text);
// The same for 64-bit numbers (at most 16 hexadecimal digits).
std::optional<int64_t> ParseIniInt64(QByteArrayView text);
// A decimal number with "." as separator and an optional exponent; when the text has no "." a
// single "," is taken as the separator.
std::optional<double> ParseIniFloat(QByteArrayView text);
// The shortest text that reads back as the same double, with "." as separator.
QByteArray FormatIniFloat(double value);

// Stored bytes as text: UTF-8 when they are valid UTF-8, else Latin-1.
QString DecodeIniText(QByteArrayView bytes);
