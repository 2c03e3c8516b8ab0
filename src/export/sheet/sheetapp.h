#pragma once

// The spreadsheet application the exports write through: the open workbooks by file name, the
// active one (the last loaded), two flags the exports set (manual calculation, visible) and the
// thread that saves workbooks. Saves are coalesced per file: one runs, at most one more waits (a
// newer request replaces the waiting one). The program has one (TheSheetApp); tests make their own.

#include "export/sheet/sheetworkbook.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The outcome of one save, reported on the save thread.
struct SheetSaveReport
{
    QString Target;
    QString Error; // "" on success
};

class SheetApp
{
public:
    SheetApp();
    ~SheetApp(); // waits for the saves
    SheetApp(const SheetApp&) = delete;
    SheetApp& operator=(const SheetApp&) = delete;

    // The workbook of `path`: the open one of that file, else the file read (a file that does not
    // exist gives a new workbook with three sheets). It becomes the active workbook. Throws
    // SheetError naming the file when it cannot be read, or when a workbook of the same file name
    // from another folder is open.
    SheetWorkbook& Open(const QString& path);
    // The open workbook of that file name (without folder, regardless of case), or nullptr.
    SheetWorkbook* Find(const QString& fileName) const;
    SheetWorkbook* Active() const { return active_; }
    QList<SheetWorkbook*> Workbooks() const;
    // Forgets the workbook (a save already queued still runs).
    void Close(SheetWorkbook& book);

    // Waits until every queued save has ended.
    void Flush();
    // Queues a save; used by SheetWorkbook::Save.
    void QueueSave(const QString& target, SheetWorkbookSnapshot snapshot, uint64_t generation,
                   std::shared_ptr<SheetSaveState> state);
    // Called on the save thread after each save.
    void SetSaveReporter(std::function<void(const SheetSaveReport&)> reporter);

    // The largest archive entry a workbook file may unpack to.
    void SetReadLimit(uint64_t bytes) { readLimit_ = bytes; }
    uint64_t ReadLimit() const { return readLimit_; }

    // Recorded only: nothing calculates, nothing is shown.
    bool ManualCalculation() const { return manualCalculation_; }
    void SetManualCalculation(bool manual) { manualCalculation_ = manual; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

private:
    struct Job
    {
        QString Target;
        SheetWorkbookSnapshot Snapshot;
        uint64_t Generation = 0;
        std::shared_ptr<SheetSaveState> State;
    };
    void Run();

    std::vector<std::unique_ptr<SheetWorkbook>> books_;
    SheetWorkbook* active_ = nullptr;
    uint64_t readLimit_ = uint64_t{512} << 20;
    bool manualCalculation_ = false;
    bool visible_ = false;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> waiting_; // at most one per target
    bool running_ = false;
    bool stopping_ = false;
    std::function<void(const SheetSaveReport&)> reporter_;
    std::thread thread_;
};

// The program's one spreadsheet application.
SheetApp& TheSheetApp();
