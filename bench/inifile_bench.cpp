#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "app/core/programsettingsreader.h"
#include "shared/inifile.h"

#include <QFile>
#include <QTemporaryDir>

// An ini file of N keys in one section, as a hostile settings file or a grid of many columns
// holds them ("ColumnTitle_i" and "ColumnWidth_i" pairs): read whole, then every key looked up.
// Target: 100,000 keys in well under a second.
namespace {

struct ColumnFile
{
    QTemporaryDir dir;
    QString path;

    explicit ColumnFile(int keys)
    {
        path = dir.filePath(QStringLiteral("columns.ini"));
        QByteArray text = "[SessionResults]\n";
        for (int i = 0; i < keys / 2; ++i) {
            const QByteArray n = QByteArray::number(i);
            text += "ColumnTitle_" + n + "=T" + n + "\nColumnWidth_" + n + "=10\n";
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};

} // namespace

static void BM_IniFileReadEveryKey(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const ColumnFile file(keys);
    const QString section = QStringLiteral("SessionResults");
    QStringList names;
    for (int i = 0; i < keys / 2; ++i)
        names << QStringLiteral("ColumnTitle_%1").arg(i) << QStringLiteral("ColumnWidth_%1").arg(i);
    for (auto _ : state) {
        const IniFile ini(file.path);
        int64_t found = 0;
        for (const QString& name : names)
            found += ini.ReadString(section, name, QString()).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * keys);
}
BENCHMARK(BM_IniFileReadEveryKey)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every key of an empty buffered file written anew, then the file as text.
static void BM_IniFileWriteEveryKey(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const QString section = QStringLiteral("SessionResults");
    QStringList names;
    for (int i = 0; i < keys; ++i)
        names << QStringLiteral("Key_%1").arg(i);
    for (auto _ : state) {
        IniFile ini{QString()};
        for (const QString& name : names)
            ini.WriteString(section, name, QStringLiteral("1"));
        benchmark::DoNotOptimize(ini.ToBytes().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * keys);
}
BENCHMARK(BM_IniFileWriteEveryKey)->Arg(100000)->Unit(benchmark::kMillisecond);

// The results and live-sections column lists of a settings file of 100,000 column keys read as
// start-up reads them (the lists end at MaxLayoutColumns).
static void BM_ReadColumnLists100000Keys(benchmark::State& state)
{
    const ColumnFile file(100000);
    for (auto _ : state) {
        const IniFile ini(file.path);
        AppSettings settings;
        benchmark::DoNotOptimize(ReadResultsColumns(ini, settings, ColumnRead::Positional));
    }
}
BENCHMARK(BM_ReadColumnLists100000Keys)->Unit(benchmark::kMillisecond);
