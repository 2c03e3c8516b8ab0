#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "sessiondb/veskdynamic.h"
#include "shared/apppaths.h"
#include "shared/compression.h"
#include "support/modelbuilder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <climits>
#include <malloc.h>
#include <memory>

// Session files end to end: a 6-hour race (40 cars × 200 laps) saved to a ".bin" file and loaded
// back into a model (decompression, reading the blocks, every recomputation, the session
// database and its stints rows; the line-crossing question answered No). Then the parts of a
// 24-hour race (60 cars × 700 laps): writing the blocks, deflating, inflating, reading the blocks
// and the whole load, whose recomputation is the load less the reading.

namespace {

ModelBuildParams SixHourRaceParams()
{
    ModelBuildParams params = DayLongRaceParams(7);
    params.cars = 40;
    params.laps = 200;
    return params;
}

// Folders of the session databases in a temporary folder for the life of the benchmark program.
const QTemporaryDir& BenchFolders()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        DataFolder = d.path() + QStringLiteral("/");
        DatabaseFolder = DataFolder;
        SettingsPath = DataFolder + QStringLiteral("corvalo");
        return d;
    }();
    return dir;
}

SnapshotLoadHooks AnswerNo()
{
    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return false; };
    return hooks;
}

void BM_SaveSixHourSessionFile(benchmark::State& state)
{
    const QString file = BenchFolders().path() + QStringLiteral("/six.bin");
    RaceModel model;
    BuildRaceModel(model, SixHourRaceParams());
    for (auto _ : state) {
        QString reason;
        if (!SaveSessionFile(model, file, &reason))
            state.SkipWithError(qPrintable(reason));
    }
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(file).size());
}

void BM_LoadSixHourSessionFile(benchmark::State& state)
{
    const QString file = BenchFolders().path() + QStringLiteral("/six-load.bin");
    {
        RaceModel model;
        BuildRaceModel(model, SixHourRaceParams());
        SaveSessionFile(model, file);
    }
    for (auto _ : state) {
        RaceModel loaded;
        const SessionSnapshotResult result = LoadSessionFile(loaded, file, AnswerNo());
        if (!result.Ok)
            state.SkipWithError(qPrintable(result.Detail));
    }
    TheSessionDatabase().Session.close();
}

// The 24-hour race, its snapshot body and the compressed file, made once.
struct DayLongSession
{
    RaceModel model;
    QByteArray body;
    QByteArray compressed;
    double serializeSeconds = 0;
    double deflateSeconds = 0;

    DayLongSession()
    {
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        BuildRaceModel(model, DayLongRaceParams(7));
        QBuffer out(&body);
        out.open(QIODevice::WriteOnly);
        auto start = std::chrono::steady_clock::now();
        WriteSessionSnapshot(model, out);
        serializeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.close();

        QBuffer source(&body);
        source.open(QIODevice::ReadOnly);
        QBuffer destination(&compressed);
        destination.open(QIODevice::WriteOnly);
        start = std::chrono::steady_clock::now();
        CompressStream(source, destination, SessionFileCompressionLevel);
        deflateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // One load before the timing, so that the figures measure the work rather than how fast
        // the kernel hands out fresh pages (slow on virtual machines); the allocator keeps them.
        BenchFolders();
        QBuffer warmUp(&body);
        warmUp.open(QIODevice::ReadOnly);
        RaceModel loaded;
        ApplySessionSnapshot(loaded, warmUp, AnswerNo());
    }
};

const DayLongSession& TheDayLongSession()
{
    static const DayLongSession session;
    return session;
}

void BM_DayLongSerialize(benchmark::State& state)
{
    const DayLongSession& s = TheDayLongSession();
    QByteArray out;
    out.reserve(s.body.size());
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    for (auto _ : state) {
        buffer.seek(0);
        WriteSessionSnapshot(s.model, buffer);
    }
    state.SetBytesProcessed(state.iterations() * s.body.size());
    state.counters["body_bytes"] = static_cast<double>(s.body.size());
}

// Deflating takes long: the one deflate of the set-up is reported.
void BM_DayLongDeflate(benchmark::State& state)
{
    const DayLongSession& s = TheDayLongSession();
    for (auto _ : state)
        state.SetIterationTime(s.deflateSeconds);
    state.SetBytesProcessed(state.iterations() * s.body.size());
    state.counters["file_bytes"] = static_cast<double>(s.compressed.size());
}

void BM_DayLongInflate(benchmark::State& state)
{
    const DayLongSession& s = TheDayLongSession();
    QBuffer source;
    source.setData(s.compressed);
    source.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        source.seek(0);
        QBuffer destination;
        destination.open(QIODevice::ReadWrite);
        DecompressStream(source, destination);
        benchmark::DoNotOptimize(destination.data().constData());
    }
    state.SetBytesProcessed(state.iterations() * s.body.size());
}

struct SnapshotBlocks
{
    TTrackData track;
    TSessionInfo session;
    ArrayOfCompetitors cars;
    ArrayOfFlagInfo flags;
};

// Reading the four blocks; freeing them again is left out of the time, as in BM_DayLongApply.
void BM_DayLongParse(benchmark::State& state)
{
    const DayLongSession& s = TheDayLongSession();
    QBuffer buffer;
    buffer.setData(s.body);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        buffer.seek(0);
        auto blocks = std::make_unique<SnapshotBlocks>();
        const bool read = TVeskDynamic::ReadFrom(buffer, blocks->track, SessionSnapshotVersion) &&
                          TVeskDynamic::ReadFrom(buffer, blocks->session, SessionSnapshotVersion) &&
                          TVeskDynamic::ReadFrom(buffer, blocks->cars, SessionSnapshotVersion) &&
                          TVeskDynamic::ReadFrom(buffer, blocks->flags, SessionSnapshotVersion);
        if (!read)
            state.SkipWithError("header mismatch");
        state.PauseTiming();
        blocks.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * s.body.size());
}

// Reading, every recomputation, the database and its stints rows (answer No).
void BM_DayLongApply(benchmark::State& state)
{
    const DayLongSession& s = TheDayLongSession();
    BenchFolders();
    QBuffer buffer;
    buffer.setData(s.body);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        buffer.seek(0);
        auto loaded = std::make_unique<RaceModel>();
        const SessionSnapshotResult result = ApplySessionSnapshot(*loaded, buffer, AnswerNo());
        if (!result.Ok)
            state.SkipWithError(qPrintable(result.Detail));
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    TheSessionDatabase().Session.close();
}

} // namespace

BENCHMARK(BM_SaveSixHourSessionFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadSixHourSessionFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DayLongSerialize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DayLongDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DayLongInflate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DayLongParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DayLongApply)->Unit(benchmark::kMillisecond)->Iterations(3);
