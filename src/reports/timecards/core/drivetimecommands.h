#pragma once

// The commands of the drive-times report that change its limits or the stints themselves: the
// drive window and the most a driver may drive in it, the class maximum and minimum drive times,
// the limit captions, the driver classifications, and the stint clean-ups (merging a stint that
// starts where the car's previous one ended, cutting stints at a red flag, writing the Stints rows
// anew). Each asks through the prompts it is given (a test scripts them) and changes the live
// model holding the input lock; the Stints rows are then written by their one writer
// (sessiondb/stintrows.h).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

class DriveTimesTable;
class IniFile;
class RaceModel;
struct UserPrompts;

// A limit (time units) as the prompts show it: a clock text with three decimals ("06:00:00.000").
QString DriveLimitText(int64_t units, int divisor);

// A limit as the settings dialog shows it: the short clock form without decimals ("4:00:00",
// "30:00", "0").
QString DriveLimitShortText(int64_t units, int divisor);

// A typed limit in time units: a text without ":" is seconds (the program's decimal separator), a
// text with ":" a clock text; nullopt when it cannot be read, so that no limit is lost to a typo.
std::optional<int64_t> ReadDriveLimit(const QString& text, int divisor);

// Asks for a limit with the current value as the default: the answer read as a time (a clock text
// or "6h") in time units; a cancelled prompt keeps `current`; an empty or unreadable answer gives 0
// (which switches the rule off).
int64_t AskDriveLimit(const UserPrompts& prompts, const QString& caption, const QString& prompt, int64_t current,
                      int divisor);

// The caption of a limit item: "Set Maximum Time (4h)" for whole hours, "Set Maximum Time
// (2:30:00h)" else; a value of 0 or less leaves `base` alone.
QString DriveLimitCaption(const QString& base, int64_t value, int divisor);

enum class ClassDriveLimit { Maximum, Minimum };

// Set Maximum Time / Set Minimum Time: asks every class of the class table in order for its limit
// (a cancelled prompt keeps the class's value), writes each at once into `classColorsFile`
// ("MaximumDriveTimes" / "MinimumDriveTimes", key = the class name; a class name that cannot be a
// key is skipped there) and, holding `inputLock`, into the class record. Returns the report's new
// MaxTime (the larger of `current` and every class maximum) or MinTime (the largest class minimum).
int64_t SetClassDriveLimits(RaceModel& model, std::mutex& inputLock, const UserPrompts& prompts,
                            const QString& classColorsFile, ClassDriveLimit kind, int64_t current);

// Save Driver Classifications: Driver = Rating of every row with a rating, in row order, into
// section "Driver Classification" of `ratings`. Returns the number written.
int SaveDriverClassifications(const QList<std::pair<QString, QString>>& ratedDrivers, IniFile& ratings);

// Clean Duplicates: the current session's Stints rows in order of car and start time; a stint that
// starts exactly where the car's previous one ended is merged into it in the car's stint list (end
// time, end lap, driver, end time of day and end rank of the later one), holding `inputLock`; then
// the session's Stints rows are written anew from the lists. Returns the number of merges.
int CleanDuplicateStints(RaceModel& model, std::mutex& inputLock);

// Exclude Red Times: asks for the elapsed time of the red flag; every closed stint of the live
// cars that ends after it and began before it ends at it (its end time of day moved back by as
// much), holding `inputLock`; then the Stints rows are brought up to date. An empty, cancelled or
// unreadable answer changes nothing. Returns the number of stints cut.
int ExcludeRedTimes(RaceModel& model, std::mutex& inputLock, const UserPrompts& prompts);

// Reset Stints: the current session's Stints rows written anew from every car's stint list.
void ResetStints(RaceModel& model, std::mutex& inputLock);

// Filter < 90%: the cars of `cars` whose drivers' total time in the report's table leaves no more
// than a tenth of the session length undriven (elapsed - driven <= 0.1 x length).
QStringList CarsDrivenEnough(DriveTimesTable& table, const QStringList& cars, double elapsedSeconds,
                             double sessionLength);
