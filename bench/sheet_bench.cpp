#include <benchmark/benchmark.h>

#include "export/sheet/sheetapp.h"
#include "processmemory.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

// The spreadsheet layer on a million cells (50,000 rows of 20 columns, half numbers, half short
// texts all different): putting them into the model (target 0.15 s and 40 bytes a cell) beside
// libxlsxwriter keeping the same cells in its own memory, saving them as .xlsx (target 1.5 s and
// 30 MB more than before the save at the peak) beside libxlsxwriter alone writing the same cells
// (the floor), and saving a 12,000-cell workbook (target 25 ms).

namespace {

constexpr int BenchRows = 50000;
constexpr int BenchColumns = 20;

double BenchNumber(int row, int column)
{
    return row * 0.001 + column;
}

const std::vector<QString>& BenchTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> made;
        made.reserve(BenchRows * BenchColumns / 2);
        for (int i = 0; i < BenchRows * BenchColumns / 2; ++i)
            made.push_back(QStringLiteral("D%1").arg(i));
        return made;
    }();
    return texts;
}

void FillSheet(SheetWorksheet& sheet, int rows)
{
    const std::vector<QString>& texts = BenchTexts();
    size_t text = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= BenchColumns; ++c) {
            if (c % 2)
                sheet.SetNumber(r, c, BenchNumber(r, c));
            else
                sheet.SetText(r, c, texts[text++]);
        }
}

// The same cells through libxlsxwriter, from ready UTF-8 texts.
const std::vector<std::string>& Utf8BenchTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const QString& t : BenchTexts())
            made.push_back(t.toStdString());
        return made;
    }();
    return texts;
}

void FillXlsxwriterSheet(lxw_worksheet* sheet, int rows = BenchRows)
{
    const std::vector<std::string>& texts = Utf8BenchTexts();
    size_t text = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= BenchColumns; ++c) {
            if (c % 2)
                worksheet_write_number(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), BenchNumber(r, c), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), texts[text++].c_str(), nullptr);
        }
}

void BM_SheetPutMillionCells(benchmark::State& state)
{
    BenchTexts();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<SheetApp>();
        SheetWorksheet& sheet = *app->Open(dir.filePath(QStringLiteral("put.xlsx"))).Sheet(1);
        malloc_trim(0);
        const double before = StatusMegabytes("VmRSS");
        state.ResumeTiming();
        FillSheet(sheet, BenchRows);
        state.PauseTiming();
        const double cells = double(BenchRows) * BenchColumns;
        state.counters["model_bytes_per_cell"] = double(sheet.Data().MemoryBytes()) / cells;
        state.counters["rss_bytes_per_cell"] = (StatusMegabytes("VmRSS") - before) * 1024.0 * 1024.0 / cells;
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetPutMillionCells)->Unit(benchmark::kMillisecond)->Iterations(5);

// Beside the put: libxlsxwriter alone keeping the same cells in memory (its default mode, which
// keeps every cell and a table of shared texts until the workbook is closed), the same ready UTF-8
// texts. The file it then writes is not timed.
void BM_XlsxwriterAlonePutMillionCells(benchmark::State& state)
{
    Utf8BenchTexts();
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("putfloor.xlsx")).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        lxw_workbook* workbook = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        malloc_trim(0);
        const double before = StatusMegabytes("VmRSS");
        state.ResumeTiming();
        FillXlsxwriterSheet(sheet);
        state.PauseTiming();
        state.counters["rss_bytes_per_cell"] =
            (StatusMegabytes("VmRSS") - before) * 1024.0 * 1024.0 / (double(BenchRows) * BenchColumns);
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XlsxwriterAlonePutMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void SaveBench(benchmark::State& state, int rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.xlsx"));
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    FillSheet(*book.Sheet(1), rows);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        book.Sheet(1)->SetNumber(1, 1, ++round); // something to save
        const double before = StatusMegabytes("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        book.Save();
        app.Flush();
        state.PauseTiming();
        state.counters["extra_peak_MB"] = StatusMegabytes("VmHWM") - before;
        if (!book.LastSaveError().isEmpty())
            state.SkipWithError(qPrintable(book.LastSaveError()));
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void BM_SheetSaveMillionCells(benchmark::State& state)
{
    SaveBench(state, BenchRows);
}
BENCHMARK(BM_SheetSaveMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SheetSaveTwelveThousandCells(benchmark::State& state)
{
    SaveBench(state, 600);
}
BENCHMARK(BM_SheetSaveTwelveThousandCells)->Unit(benchmark::kMillisecond);

// Flushes a file or folder to the disk, as the save does before and after putting its file in place.
void FlushToDisk(const char* path, int flags)
{
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The floor: libxlsxwriter alone, constant-memory mode, the same cells from ready UTF-8 texts.
// Durable: the file and its folder are then flushed to the disk, as the program's save does so
// that a crash after "saved" never leaves a short file.
void XlsxwriterAloneBench(benchmark::State& state, int rows, bool durable = false)
{
    Utf8BenchTexts();
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("floor.xlsx")).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        const double before = StatusMegabytes("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        FillXlsxwriterSheet(sheet, rows);
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
        if (durable) {
            FlushToDisk(path.constData(), O_RDONLY);
            FlushToDisk(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        }
        state.PauseTiming();
        state.counters["extra_peak_MB"] = StatusMegabytes("VmHWM") - before;
        state.ResumeTiming();
    }
}

void BM_XlsxwriterAloneMillionCells(benchmark::State& state)
{
    XlsxwriterAloneBench(state, BenchRows);
}
BENCHMARK(BM_XlsxwriterAloneMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the 12,000-cell save: the library alone on the same 600 rows.
void BM_XlsxwriterAloneTwelveThousandCells(benchmark::State& state)
{
    XlsxwriterAloneBench(state, 600);
}
BENCHMARK(BM_XlsxwriterAloneTwelveThousandCells)->Unit(benchmark::kMillisecond);

void BM_XlsxwriterAloneDurableMillionCells(benchmark::State& state)
{
    XlsxwriterAloneBench(state, BenchRows, true);
}
BENCHMARK(BM_XlsxwriterAloneDurableMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsxwriterAloneDurableTwelveThousandCells(benchmark::State& state)
{
    XlsxwriterAloneBench(state, 600, true);
}
BENCHMARK(BM_XlsxwriterAloneDurableTwelveThousandCells)->Unit(benchmark::kMillisecond);

} // namespace
