/*
 * Turns the decoded cars of a race model into standings rows, and those rows into CSV text.
 * RunningOrderRows collects the indices of the cars with a usable place, sorts the indices and
 * only then copies the figures out, so RunningOrderCsv needs no model.
 */
#include "replaystat/runningorder.h"

#include "model/racemodel.h"

#include <algorithm>

namespace {

// The running order holds places below this (a completed-lap message's rank of 65535 or more
// leaves it alone).
constexpr int32_t MaxRunningOrderPlace = 65535;

// Inner quotes are doubled: 7"A becomes "7""A". Text without a special character comes back as it
// is.
std::string CsvText(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::vector<RunningOrderRow> RunningOrderRows(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    // A divisor of zero or less counts as 1, so the divisions below cannot divide by zero.
    const int64_t divisor = model.CurrentSession.TimeDivisor > 0 ? model.CurrentSession.TimeDivisor : 1;
    // Whether the running order names the car at its own place.
    auto named = [&](int32_t index) {
        const int32_t place = cars.at(index).Position;
        // A car's place can lie beyond the end of MainOrder, so the size is tested before the
        // entry is read.
        return place < model.MainOrder.size() && model.MainOrder.at(place).CompetitorIndex == index;
    };
    std::vector<int32_t> ranked;
    for (int32_t index = 0; index < int32_t(cars.size()); ++index) {
        const int32_t place = cars.at(index).Position;
        if (place >= 1 && place < MaxRunningOrderPlace)
            ranked.push_back(index);
    }
    // Cars equal in place and in being named keep their order in the car list.
    std::stable_sort(ranked.begin(), ranked.end(), [&](int32_t a, int32_t b) {
        const int32_t placeA = cars.at(a).Position;
        const int32_t placeB = cars.at(b).Position;
        return placeA != placeB ? placeA < placeB : named(a) && !named(b);
    });

    std::vector<RunningOrderRow> rows;
    rows.reserve(ranked.size());
    for (const int32_t index : ranked) {
        const TCompetitorInfo& car = cars.at(index);
        RunningOrderRow row;
        row.position = car.Position;
        row.car = car.Number.toStdString();
        row.laps = car.Laps;
        // The sign is tested before dividing: -5 / 10 is 0 in integers and would pass for a known
        // time.
        row.elapsedMs = car.ElapsedTime >= 0 ? car.ElapsedTime / divisor : -1;
        row.bestLapMs = car.FastTime > 0 ? car.FastTime / divisor : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RunningOrderCsv(const std::vector<RunningOrderRow>& rows)
{
    std::string csv = "position,car,laps,elapsed_ms,best_lap_ms\n";
    for (const RunningOrderRow& row : rows) {
        csv += std::to_string(row.position) + ',' + CsvText(row.car) + ',' + std::to_string(row.laps) + ',';
        if (row.elapsedMs >= 0)
            csv += std::to_string(row.elapsedMs);
        csv += ',';
        if (row.bestLapMs > 0)
            csv += std::to_string(row.bestLapMs);
        csv += '\n';
    }
    return csv;
}
