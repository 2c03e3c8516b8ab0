/*
 * Measures JSON parsing and writing on generated feed lines, one benchmark for each direction and
 * one run per message kind. The lines come from a counter alone, so each run gets the same input,
 * and they are built before timing starts. Throughput is reported in bytes: input bytes when
 * parsing, output bytes when writing.
 */
#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

#include "feed/json/json.h"

// Lines of the web-socket feed as its service sends them: the car state after a lap ($C), a section
// time ($S) and a timing-line crossing ($L) of a 60-car field, one JSON object per line.
namespace {

// The values travel through the benchmark argument as plain integers and are cast back, so they
// also pick the case in FeedLine and the label.
enum FeedKind { CarState = 0, SectionTime = 1, LineCrossing = 2 };

// Everything in a line derives from n: the car cycles fastest and the lap rises every 60 lines.
// For n = 125 the car is 6, the lap 3 and elapsed 3 * 98765 + 6 * 311 = 298161.
QByteArray FeedLine(FeedKind kind, uint32_t n)
{
    const int car = int(n % 60) + 1;
    const int lap = int(n / 60) + 1;
    const int64_t elapsed = int64_t(lap) * 98765 + car * 311;
    // The cast comes before the multiplication because the product does not fit in 32 bits.
    const int64_t timeOfDay = int64_t(1683000000) * 1000000 + elapsed * 1000 + n % 997;
    switch (kind) {
    case CarState:
        // QString::arg fills the lowest-numbered marker left, so the calls must stay in marker
        // order. %7 stands twice and one call fills both, giving rank and overallRank the same
        // value.
        return QStringLiteral("{\"command\":\"$C\",\"number\":\"%1\",\"completedLaps\":%2,\"elapsedTime\":%3,"
                              "\"lastLaptime\":%4,\"fastestLap\":%5,\"fastestLaptime\":%6,\"rank\":%7,"
                              "\"timeBehindLeader\":%8,\"lapsBehindLeader\":%9,\"timeBehindNext\":%10,"
                              "\"lapsBehindNext\":0,\"pitStopcount\":%11,\"lastPitLap\":%12,\"startPos\":%13,"
                              "\"lapsLed\":%14,\"overallRank\":%7,\"overallBestLaptime\":96543,"
                              "\"trackStatus\":\"GF\",\"status\":\"Active\"}")
            .arg(car)
            .arg(lap)
            .arg(elapsed)
            .arg(98000 + int(n * 37 % 2000))
            .arg(lap / 2 + 1)
            .arg(97000 + int(n * 53 % 1000))
            .arg(int(n * 7 % 60) + 1)
            .arg(int64_t(n * 131 % 90000))
            .arg(int(n % 3 == 0))
            .arg(int(n * 17 % 5000))
            .arg(lap / 30)
            .arg(lap / 30 * 30)
            .arg(car)
            .arg(car == 1 ? lap : 0)
            .toUtf8();
    case SectionTime:
        return QStringLiteral("{\"command\":\"$S\",\"number\":\"%1\",\"sectionId\":\"S%2\",\"lastLap\":%3,"
                              "\"elapsedTime\":%4,\"lastSectionTime\":%5,"
                              "\"overallBestSectionTime\":{\"lastSectionTime\":%6,\"number\":\"%7\"},"
                              "\"personalBestSectionTime\":{\"lastSectionTime\":%8}}")
            .arg(car)
            .arg(int(n % 20) + 1)
            .arg(lap)
            .arg(elapsed)
            .arg(4800 + int(n * 29 % 400))
            .arg(4700 + int(n % 50))
            .arg(int(n * 11 % 60) + 1)
            .arg(4750 + int(n % 90))
            .toUtf8();
    // Every 40th line is a pit crossing; with 60 cars that falls on cars 1, 41 and 21 in turn.
    case LineCrossing:
        return QStringLiteral("{\"command\":\"$L\",\"number\":\"%1\",\"timestamp\":%2,\"timeline\":\"TL%3\","
                              "\"elapsedTime\":%4,\"source\":\"T\",\"trackStatus\":\"GF\","
                              "\"crossingStatus\":\"%5\"}")
            .arg(car)
            .arg(timeOfDay)
            .arg(int(n % 25) + 1)
            .arg(elapsed)
            .arg(n % 40 == 0 ? QStringLiteral("Pit") : QStringLiteral("Track"))
            .toUtf8();
    }
    // Reached only when kind holds a value outside the enumerators, which the cast from an
    // argument permits.
    return QByteArray();
}

std::vector<QByteArray> FeedLines(FeedKind kind)
{
    std::vector<QByteArray> lines;
    // 3000 lines make 50 full laps of the 60 cars.
    for (uint32_t n = 0; n < 3000; ++n)
        lines.push_back(FeedLine(kind, n));
    return lines;
}

void SetLabel(benchmark::State& state, FeedKind kind)
{
    state.SetLabel(kind == CarState ? "$C" : kind == SectionTime ? "$S" : "$L");
}

} // namespace

// Each line parsed from its UTF-8 bytes by a parser of its own, as the web-socket client does.
static void BM_JsonParseFeedLines(benchmark::State& state)
{
    const auto kind = FeedKind(state.range(0));
    const std::vector<QByteArray> lines = FeedLines(kind);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            // Constructed per line, so the parser's setup and teardown count in the measured time.
            TJsonParser parser;
            JsonPtr document = parser.ParseUtf8(line);
            benchmark::DoNotOptimize(document.get());
            bytes += line.size();
        }
    }
    // The total over all iterations, which the library divides by the elapsed time.
    state.SetBytesProcessed(bytes);
    SetLabel(state, kind);
}
BENCHMARK(BM_JsonParseFeedLines)->Arg(CarState)->Arg(SectionTime)->Arg(LineCrossing);

// Each parsed line written back as compact UTF-8 text.
static void BM_JsonWriteFeedLines(benchmark::State& state)
{
    const auto kind = FeedKind(state.range(0));
    std::vector<JsonPtr> documents;
    TJsonParser parser;
    // Parsing happens ahead of the timed loop, leaving only ToUtf8 and the release of its result
    // to be measured.
    for (const QByteArray& line : FeedLines(kind))
        documents.push_back(parser.ParseUtf8(line));
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const JsonPtr& document : documents) {
            const QByteArray text = document->ToUtf8();
            benchmark::DoNotOptimize(text.constData());
            bytes += text.size();
        }
    }
    state.SetBytesProcessed(bytes);
    SetLabel(state, kind);
}
BENCHMARK(BM_JsonWriteFeedLines)->Arg(CarState)->Arg(SectionTime)->Arg(LineCrossing);
