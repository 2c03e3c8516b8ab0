#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "shared/zipreader.h"
#include "support/zipwriter.h"
#include "trackmap/trackmapload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>

#include <mutex>

// Loading a one-point-per-metre map of 5,500 points with its pit lane of 5,500 points, from the
// point files and from a ".zip" holding them. Targets: 5 ms from the files, 15 ms from the archive.
// The floors read the same files (and extract the same entries) and convert the same numbers with
// the libraries alone.
namespace {

QByteArray BenchMapLines(int count, double radius)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        text += QByteArray::number(i) + ',' + QByteArray::number(i) + ',' +
                QByteArray::number(-radius * std::cos(a), 'f', 3) + ',' +
                QByteArray::number(radius * std::sin(a), 'f', 3) + '\n';
    }
    return text;
}

struct BenchMapFiles
{
    QTemporaryDir dir;
    QString outline;
    QString archive;

    BenchMapFiles()
    {
        const QByteArray track = BenchMapLines(5500, 875.0);
        const QByteArray pit = BenchMapLines(5500, 700.0);
        outline = dir.filePath(QStringLiteral("Bench.csv"));
        QFile a(outline);
        if (a.open(QIODevice::WriteOnly))
            a.write(track);
        QFile b(dir.filePath(QStringLiteral("Bench_Pit.csv")));
        if (b.open(QIODevice::WriteOnly))
            b.write(pit);
        archive = dir.filePath(QStringLiteral("Packed.zip"));
        WriteZip(archive, {{"Zipped.csv", track.toStdString()}, {"Zipped_Pit.csv", pit.toStdString()}});
    }
};

void RunMapLoad(benchmark::State& state, bool fromArchive)
{
    const BenchMapFiles files;
    UserPrompts prompts;
    std::mutex lock;
    for (auto _ : state) {
        RaceModel model;
        model.TrackModel.TrackLength = 3.4175;
        TrackMapLoadContext context;
        context.Model = &model;
        context.Lock = &lock;
        context.Prompts = &prompts;
        context.MapsFolder = files.dir.path();
        const TrackMapLoadResult result = LoadTrackMapFile(context, fromArchive ? files.archive : files.outline);
        if (result.Status != TrackMapLoadStatus::Loaded || model.TrackMap.PitPoints.size() != 5500) {
            state.SkipWithError("map not loaded");
            break;
        }
        benchmark::DoNotOptimize(model.TrackMap.TrackPoints.data());
    }
}

// The floor: the same files read with QFile and every number of their lines read with
// std::from_chars (no checks, no lists), and for the archive the same entries extracted by libzip
// (through ZipReader, as the load extracts them) before that.
double ParseEveryNumber(const QByteArray& bytes)
{
    double sum = 0;
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    while (at < end) {
        double value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error == std::errc())
            sum += value;
        at = next + 1;
    }
    return sum;
}

void RunMapLoadFloor(benchmark::State& state, bool fromArchive)
{
    const BenchMapFiles files;
    const QDir folder(files.dir.path());
    for (auto _ : state) {
        QString outline = files.outline;
        if (fromArchive) {
            ZipReader zip;
            if (!zip.Open(files.archive, 10000)) {
                state.SkipWithError("archive not read");
                break;
            }
            for (const char* name : {"Zipped.csv", "Zipped_Pit.csv"})
                if (const ZipReader::Entry* entry = zip.Find(QString::fromLatin1(name)))
                    zip.ExtractTo(*entry, folder.filePath(entry->Name), 64 << 20);
            outline = folder.filePath(QStringLiteral("Zipped.csv"));
        }
        double sum = 0;
        for (const QString& path : {outline, outline.left(outline.size() - 4) + QStringLiteral("_Pit.csv")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                sum += ParseEveryNumber(file.readAll());
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

static void BM_TrackMapLoadFiles(benchmark::State& state)
{
    RunMapLoad(state, false);
}
BENCHMARK(BM_TrackMapLoadFiles)->Unit(benchmark::kMillisecond);

static void BM_TrackMapLoadZip(benchmark::State& state)
{
    RunMapLoad(state, true);
}
BENCHMARK(BM_TrackMapLoadZip)->Unit(benchmark::kMillisecond);

static void BM_TrackMapLoadFloorFiles(benchmark::State& state)
{
    RunMapLoadFloor(state, false);
}
BENCHMARK(BM_TrackMapLoadFloorFiles)->Unit(benchmark::kMillisecond);

static void BM_TrackMapLoadFloorZip(benchmark::State& state)
{
    RunMapLoadFloor(state, true);
}
BENCHMARK(BM_TrackMapLoadFloorZip)->Unit(benchmark::kMillisecond);
