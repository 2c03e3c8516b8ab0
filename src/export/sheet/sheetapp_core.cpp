/*
 * Keeps the open workbooks and writes their saves on one background thread. Open finds or loads a
 * workbook and makes it active. QueueSave puts a snapshot into waiting_, from which Run takes one
 * job at a time, writes it, records the outcome in the shared save state and calls the reporter.
 * The mutex guards the queue, its flags and the reporter, but not books_ or active_, so calls that
 * use those two must not overlap.
 */
#include "export/sheet/sheetapp.h"

#include "export/sheet/xlsxfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

SheetApp::SheetApp() = default;

SheetApp::~SheetApp()
{
    {
        // Set under the lock so that Run cannot miss it between testing its condition and going to
        // sleep. Run empties the queue before it returns, so the join below waits for the queued
        // saves too.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

SheetWorkbook* SheetApp::Find(const QString& fileName) const
{
    for (const auto& book : books_)
        if (book->FileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return book.get();
    return nullptr;
}

SheetWorkbook& SheetApp::Open(const QString& path)
{
    const QFileInfo info(path);
    const QString full = info.absoluteFilePath();
    if (SheetWorkbook* open = Find(info.fileName())) {
        if (QFileInfo(open->Path()).absoluteFilePath() != full)
            throw SheetError(
                QStringLiteral("A workbook named \"%1\" is already open from %2")
                    .arg(info.fileName(), QDir::toNativeSeparators(QFileInfo(open->Path()).absolutePath())));
        active_ = open;
        return *open;
    }
    // books_ and active_ change only once the workbook is built, so a throw while reading leaves
    // both as they were.
    std::unique_ptr<SheetWorkbook> book;
    if (info.exists()) {
        bool own = false;
        const SheetWorkbookSnapshot contents = ReadXlsxFile(full, readLimit_, &own);
        book = std::make_unique<SheetWorkbook>(*this, full, contents, own);
    } else {
        book = std::make_unique<SheetWorkbook>(*this, full);
    }
    books_.push_back(std::move(book));
    active_ = books_.back().get();
    return *active_;
}

QList<SheetWorkbook*> SheetApp::Workbooks() const
{
    QList<SheetWorkbook*> books;
    for (const auto& book : books_)
        books.append(book.get());
    return books;
}

void SheetApp::Close(SheetWorkbook& book)
{
    const auto at = std::find_if(books_.begin(), books_.end(), [&book](const auto& b) { return b.get() == &book; });
    if (at == books_.end())
        return;
    if (active_ == &book)
        active_ = nullptr;
    books_.erase(at);
    // Closing the active workbook makes the most recently loaded of the others active.
    if (!active_ && !books_.empty())
        active_ = books_.back().get();
}

void SheetApp::SetSaveReporter(std::function<void(const SheetSaveReport&)> reporter)
{
    std::lock_guard<std::mutex> hold(lock_);
    reporter_ = std::move(reporter);
}

void SheetApp::QueueSave(const QString& target, SheetWorkbookSnapshot snapshot, uint64_t generation,
                         std::shared_ptr<SheetSaveState> state)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        Job job{target, std::move(snapshot), generation, std::move(state)};
        // A waiting job for the same target is replaced at its place in the queue. A running job
        // has already left the queue, so a newer request for its file waits behind it.
        const auto same =
            std::find_if(waiting_.begin(), waiting_.end(), [&target](const Job& j) { return j.Target == target; });
        if (same != waiting_.end())
            *same = std::move(job);
        else
            waiting_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void SheetApp::Flush()
{
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return waiting_.empty() && !running_; });
}

void SheetApp::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return; // stopping with nothing left to save
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Set under the same lock as the pop, so Flush cannot find the queue empty and return
        // while this job is still to be written.
        running_ = true;
        hold.unlock();

        QString error;
        try {
            error = WriteXlsxFile(job.Snapshot, job.Target);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        job.Snapshot = {}; // the cells are the workbook's alone again
        {
            std::lock_guard<std::mutex> holdState(job.State->Lock);
            job.State->Error = error;
            if (error.isEmpty()) {
                job.State->SavedGeneration = job.Generation;
                job.State->LastWritten = job.Target;
            }
        }

        hold.lock();
        if (reporter_) {
            // Copied under the lock and called without it, so the reporter may itself queue a save
            // or set another reporter. running_ is still true here, so a reporter that called
            // Flush would wait for ever.
            const auto reporter = reporter_;
            hold.unlock();
            reporter(SheetSaveReport{job.Target, error});
            hold.lock();
        }
        running_ = false;
        idle_.notify_all();
    }
}

SheetApp& TheSheetApp()
{
    static SheetApp app;
    return app;
}
