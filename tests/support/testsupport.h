#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// An hour in milliseconds.
constexpr int32_t OneHour = 3600000;
// A mile in metres, and the distance in metres under which two track positions are the same.
constexpr double kMile = 1609.344;
constexpr double kNear = 1e-6;

// Path of a fixture under tests/data.
QString TestDataPath(const QString& name);
// The folders tests/data and samples (the bundled recordings), without a closing slash.
std::string TestDataDir();
std::string SamplesDir();

// The whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes `bytes` as the whole file, creating its folder; false when that fails.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Lets events run until `done` or a generous deadline (30 s) has passed; whether `done` holds.
bool WaitFor(const std::function<bool()>& done);

// The date-time value (days since 30 December 1899) of 14 December 2026 at h:m:s.
double TestDayAt(int h, int m, int s);

// A feed field read as a hexadecimal number.
int64_t HexValue(const std::string& text);
