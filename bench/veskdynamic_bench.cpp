#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "sessiondb/veskdynamic.h"
#include "shared/compression.h"
#include "support/modelbuilder.h"

#include <QBuffer>

#include <chrono>
#include <climits>
#include <malloc.h>

// The competitor list of a 24-hour race (60 cars, 700 laps, 20 sections, 25 timing lines), the
// bulk of a session file: encoded, decoded, deflated at the best level and inflated.
//
// Decoding builds a model of about a gigabyte each time. The allocator is told to keep freed
// memory in the process, and one decode runs before the timing, so the figures measure the
// serializer rather than how fast the kernel hands out fresh pages (slow on virtual machines).

namespace {

struct Snapshot
{
    RaceModel model;
    QByteArray encoded;
    QByteArray compressed;
    double deflateSeconds = 0;

    Snapshot()
    {
        ModelBuildParams params;
        params.cars = 60;
        params.laps = 700;
        params.sections = 20;
        params.lines = 25;
        params.pitStops = 20;
        params.yellowPeriods = 12;
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        BuildRaceModel(model, params);

        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        TVeskDynamic::WriteTo(buffer, model.CompetitorList, 1, {}, true);
        buffer.close();

        QBuffer source(&encoded);
        source.open(QIODevice::ReadOnly);
        QBuffer destination(&compressed);
        destination.open(QIODevice::WriteOnly);
        const auto start = std::chrono::steady_clock::now();
        CompressStream(source, destination);
        deflateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        QBuffer warmUp(&encoded);
        warmUp.open(QIODevice::ReadOnly);
        ArrayOfCompetitors decoded;
        TVeskDynamic::ReadFrom(warmUp, decoded, 1);
    }
};

const Snapshot& TheSnapshot()
{
    static const Snapshot snapshot;
    return snapshot;
}

void BM_SerializeCompetitorList(benchmark::State& state)
{
    const Snapshot& s = TheSnapshot();
    QByteArray out;
    out.reserve(s.encoded.size());
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    for (auto _ : state) {
        buffer.seek(0);
        TVeskDynamic::WriteTo(buffer, s.model.CompetitorList, 1);
    }
    state.SetBytesProcessed(state.iterations() * s.encoded.size());
    state.counters["bytes"] = static_cast<double>(s.encoded.size());
}

void BM_ParseCompetitorList(benchmark::State& state)
{
    const Snapshot& s = TheSnapshot();
    QBuffer buffer;
    buffer.setData(s.encoded);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        buffer.seek(0);
        ArrayOfCompetitors read;
        if (!TVeskDynamic::ReadFrom(buffer, read, 1))
            state.SkipWithError("header mismatch");
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed(state.iterations() * s.encoded.size());
}

void BM_InflateCompetitorList(benchmark::State& state)
{
    const Snapshot& s = TheSnapshot();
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
    state.SetBytesProcessed(state.iterations() * s.encoded.size());
    state.counters["ratio"] = static_cast<double>(s.encoded.size()) / static_cast<double>(s.compressed.size());
}

// Deflating at the best level takes long; the one deflate of the set-up is timed and reported.
void BM_DeflateCompetitorListBest(benchmark::State& state)
{
    const Snapshot& s = TheSnapshot();
    for (auto _ : state)
        state.SetIterationTime(s.deflateSeconds);
    state.SetBytesProcessed(state.iterations() * s.encoded.size());
    state.counters["compressed"] = static_cast<double>(s.compressed.size());
}

} // namespace

BENCHMARK(BM_SerializeCompetitorList)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ParseCompetitorList)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_InflateCompetitorList)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DeflateCompetitorListBest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
