/*
 * Converts drive-time limits between time units and text, prompts for them, and edits the stint
 * lists from which the Stints rows are written. A second is 1000 time units multiplied by the
 * session's divisor, which counts as at least 1. The commands that edit stints change the live
 * model's lists under the input lock, recount the car's stints, and then have SyncStintsTable
 * carry the result to the table. Questions to the user are answered before the lock is taken, so
 * an open prompt does not block other holders of it.
 */
#include "reports/timecards/core/drivetimecommands.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stintedits.h"
#include "reports/timecards/core/drivetimes.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "sessiondb/stintrows.h"
#include "shared/inifile.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kHourMs = 3600000.0;
constexpr double kDayMs = 86400000.0;

// A divisor of 0 or below counts as 1, so the conversions can neither divide by zero nor flip the
// sign of a limit.
int SafeDivisor(int divisor)
{
    return std::max(1, divisor);
}

// Seconds as time units, kept within what a class record holds.
int32_t ClassLimitUnits(int64_t units)
{
    // The class record holds 32 bits while the prompts return 64. A negative answer becomes 0, and
    // at divisor 1 the upper bound is about 596 hours.
    return int32_t(std::clamp<int64_t>(units, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

QString DriveLimitText(int64_t units, int divisor)
{
    // 21,600,000 units at divisor 1 are 21600 seconds; at divisor 10 the same six hours are
    // 216,000,000 units.
    return FormatSeconds(double(units) / 1000.0 / SafeDivisor(divisor), false, 3);
}

QString DriveLimitShortText(int64_t units, int divisor)
{
    return FormatSeconds(double(units) / 1000.0 / SafeDivisor(divisor), true, 0);
}

std::optional<int64_t> ReadDriveLimit(const QString& text, int divisor)
{
    const QString trimmed = text.trimmed();
    const std::optional<double> seconds =
        trimmed.contains(QLatin1Char(':')) ? ReadTimeText(trimmed) : ParseDecimalText(trimmed);
    // The size test comes before the multiplication because llround has no defined result outside
    // its 64-bit range. At 1e12 seconds the product is 1e15 times the divisor, which fits for
    // divisors up to about 9000.
    if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 1e12)
        return std::nullopt;
    return std::llround(*seconds * 1000.0 * SafeDivisor(divisor));
}

int64_t AskDriveLimit(const UserPrompts& prompts, const QString& caption, const QString& prompt, int64_t current,
                      int divisor)
{
    const std::optional<QString> answer = AskInput(prompts, caption, prompt, DriveLimitText(current, divisor));
    if (!answer)
        return current;
    // Confirming the default gives back the current limit to the millisecond; with a divisor above
    // 1, finer units are lost in the three decimals of the text.
    return std::llround(ParseTimeText(answer->trimmed()) * 1000.0 * SafeDivisor(divisor));
}

QString DriveLimitCaption(const QString& base, int64_t value, int divisor)
{
    if (value <= 0)
        return base;
    const double hours = double(value) / kHourMs / SafeDivisor(divisor);
    // The formatter is given the bare hour count for whole hours and seconds otherwise. At divisor
    // 1, 14,400,000 units are passed as 4 and read "4h", while 9,000,000 units are 2.5 hours,
    // passed as 9000 seconds, and read "2:30:00h".
    const double shown = hours == std::floor(hours) ? hours : hours * 3600.0;
    return base + QStringLiteral(" (") + FormatSeconds(shown, true, 0) + QStringLiteral("h)");
}

int64_t SetClassDriveLimits(RaceModel& model, std::mutex& inputLock, const UserPrompts& prompts,
                            const QString& classColorsFile, ClassDriveLimit kind, int64_t current)
{
    const bool maximum = kind == ClassDriveLimit::Maximum;
    const QString section = maximum ? QStringLiteral("MaximumDriveTimes") : QStringLiteral("MinimumDriveTimes");
    const QString caption =
        maximum ? QStringLiteral("Set Maximum Drive Time for ") : QStringLiteral("Set Minimum Drive Time for ");
    const QString prompt =
        maximum ? QStringLiteral("Maximum Drive Time (h or h:mm:ss.zzz, ie. \"3h\" or \"3:00:00\" = 3 hours)")
                : QStringLiteral("Minimum Drive Time (h or h:mm:ss.zzz, ie. \"3h\" or \"3:00:00\" = 3 hours)");
    const int divisor = SafeDivisor(model.CurrentSession.TimeDivisor);
    IniFile file(classColorsFile, IniFile::Mode::Direct);
    // The maximum can only rise from the report's current value, whereas the minimum is found
    // afresh from the class answers alone.
    int64_t result = maximum ? current : 0;
    // The class table may grow while a prompt is open: each class is asked by its place then.
    for (qsizetype c = 0; c < model.ClassTable.size(); ++c) {
        const QString name = model.ClassTable.at(c).ClassName;
        const int64_t before =
            maximum ? model.ClassTable.at(c).MaximumDriveTime : model.ClassTable.at(c).MinimumDriveTime;
        const int32_t value = ClassLimitUnits(AskDriveLimit(prompts, caption + name, prompt, before, divisor));
        // A class name that cannot be a key is refused by the file; its record still takes the value.
        file.WriteInteger(section, name, value);
        {
            // The lock covers only the store, not the prompt before it. The size is tested again
            // under the lock because the table may have changed while the user was typing.
            const std::lock_guard<std::mutex> lock(inputLock);
            if (c < model.ClassTable.size()) {
                TClassLeader& leader = model.ClassTable[c];
                (maximum ? leader.MaximumDriveTime : leader.MinimumDriveTime) = value;
            }
        }
        result = std::max<int64_t>(result, value);
    }
    return result;
}

int SaveDriverClassifications(const QList<std::pair<QString, QString>>& ratedDrivers, IniFile& ratings)
{
    int written = 0;
    for (const auto& [driver, rating] : ratedDrivers)
        if (!rating.isEmpty() && ratings.WriteString(QStringLiteral("Driver Classification"), driver, rating))
            ++written;
    return written;
}

int CleanDuplicateStints(RaceModel& model, std::mutex& inputLock)
{
    if (!model.Database || !model.Database->StintsTable)
        return 0;
    SqlTable& stints = *model.Database->StintsTable;
    if (!stints.isOpen())
        stints.open();
    // The car's rows in time order (the table's "Car" index: Number, StartTime, EndTime).
    SqlStatement q = stints.database().prepare("SELECT Number, StartTime, EndTime FROM " +
                                               QuoteSqlName(stints.tableName()).toUtf8() +
                                               " WHERE SessionCode = ? ORDER BY Number, StartTime, EndTime, IDX");
    q.bindText(1, model.CurrentSession.SessionCode);
    struct Row
    {
        QString number;
        int64_t start = 0;
        int64_t end = 0;
    };
    QList<Row> rows;
    // A NULL end is read as 0, which the merge loop takes as no previous end, so nothing is joined
    // to a stint that is still open.
    while (q.step())
        rows.append({q.isNull(0) ? QString() : q.text(0), q.isNull(1) ? 0 : q.int64(1), q.isNull(2) ? 0 : q.int64(2)});
    q.reset();

    int merged = 0;
    {
        const std::lock_guard<std::mutex> lock(inputLock);
        QString car;
        int carIndex = -1;
        int64_t previousEnd = 0;
        for (const Row& row : rows) {
            // The first row of a car only looks up its index and, below, sets the previous end; a
            // stint is therefore not joined to one of another car.
            if (!row.number.isEmpty() && row.number != car) {
                car = row.number;
                carIndex = FindCompetitor(model, car, false);
            } else if (previousEnd > 0 && row.start == previousEnd && carIndex >= 0) {
                TCompetitorInfo& competitor = model.CompetitorList[carIndex];
                QList<TStint>& list = competitor.Stints;
                // The row only tells that two stints touch; the live list is what gets edited. The
                // stint is found by its end time, which works along a chain too: 0-100, 100-200
                // and 200-300 become 0-200, then 0-300, with two merges counted.
                const auto at = std::find_if(list.begin(), list.end(),
                                             [&](const TStint& stint) { return stint.EndTime == previousEnd; });
                if (at != list.end() && at + 1 != list.end()) {
                    const TStint& next = *(at + 1);
                    at->EndTime = next.EndTime;
                    at->EndLap = next.EndLap;
                    at->DriverName = next.DriverName;
                    at->EndTOD = next.EndTOD;
                    at->EndRank = next.EndRank;
                    // When the later stint is still open its end time lies below the start, and
                    // the duration is then held at 0.
                    at->StintDuration = std::max(0, at->EndTime - at->StartTime);
                    list.erase(at + 1);
                    RecountStints(model, competitor);
                    ++merged;
                }
                // The merged row ends where the later one did.
                previousEnd = row.end;
                continue;
            }
            previousEnd = row.end;
        }
    }
    // The lock of the merge loop has been released by its block, since a std::mutex must not be
    // locked twice by one thread.
    if (merged > 0) {
        const std::lock_guard<std::mutex> lock(inputLock);
        SyncStintsTable(model, true);
    }
    return merged;
}

int ExcludeRedTimes(RaceModel& model, std::mutex& inputLock, const UserPrompts& prompts)
{
    const std::optional<QString> answer =
        AskInput(prompts, QStringLiteral("Red Time"), QStringLiteral("Enter Elapsed Time of RED FLAG"), QString());
    if (!answer || answer->trimmed().isEmpty())
        return 0;
    const std::optional<int32_t> ms = ReadTimeTextMs(answer->trimmed());
    if (!ms || *ms < 0)
        return 0;
    const int divisor = SafeDivisor(model.CurrentSession.TimeDivisor);
    // The product is formed in 64 bits and refused above the 32-bit range, because it is stored as
    // a stint's end time further down.
    const int64_t red = int64_t(*ms) * divisor;
    if (red > std::numeric_limits<int32_t>::max())
        return 0;
    int cut = 0;
    const std::lock_guard<std::mutex> lock(inputLock);
    // The live cars: the table mirrors them, whatever a replay shows.
    for (TCompetitorInfo& car : model.CompetitorList) {
        bool changed = false;
        for (qsizetype s = car.Stints.size() - 1; s >= 0; --s) {
            TStint& stint = car.Stints[s];
            // Open stints, and those that began at or after the red flag, keep their times.
            if (stint.EndTime <= 0 || stint.EndTime <= red || stint.StartTime >= red)
                continue;
            stint.EndTime = int32_t(red);
            stint.StintDuration = stint.EndTime - stint.StartTime;
            // Times of day are fractions of a day. At divisor 1, a stint from 1,000,000 to
            // 5,000,000 cut at 3,600,000 lasts 2,600,000 units and ends about 0.0301 days after
            // its start.
            stint.EndTOD = stint.StartTOD + double(stint.StintDuration) / kDayMs / divisor;
            changed = true;
            ++cut;
        }
        if (changed)
            RecountStints(model, car);
    }
    if (cut > 0)
        SyncStintsTable(model, false);
    return cut;
}

void ResetStints(RaceModel& model, std::mutex& inputLock)
{
    const std::lock_guard<std::mutex> lock(inputLock);
    SyncStintsTable(model, true);
}

QStringList CarsDrivenEnough(DriveTimesTable& table, const QStringList& cars, double elapsedSeconds,
                             double sessionLength)
{
    QStringList kept;
    // With 18000 seconds elapsed of a 21600-second session, up to 2160 may be undriven, so a car
    // needs at least 15840 driven seconds. A car with no rows in the table counts as 0 driven.
    for (const QString& car : cars)
        if (elapsedSeconds - table.DrivenSeconds(car) <= 0.1 * sessionLength)
            kept.append(car);
    return kept;
}
