#pragma once

// An in-memory workbook: its worksheets in order, and its file. Saving writes the whole workbook as
// .xlsx on the application's save thread from a snapshot; the workbook stays changed until a save of
// its latest state has succeeded, so a failed save is made again by the next one.
//
// A file that the program did not write (it lacks the program's document property) is the user's
// own: a save overwrites it only when the user chose so (ChooseSaveTarget) or the caller's
// confirmation says yes, and otherwise writes "<name>-export.xlsx" beside it, which later saves then
// keep using.

#include "export/sheet/sheetworksheet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SheetApp;

// A copy of a workbook's sheets for the save thread; the cells are shared until either side changes.
struct SheetWorkbookSnapshot
{
    struct Sheet
    {
        QString Name;
        QSharedDataPointer<SheetData> Data;
    };
    std::vector<Sheet> Sheets;
    // What the file read held that a save does not write ("merged cells", "charts or pictures",
    // "number formats" ...), each kind once; empty for a workbook the program made.
    QStringList NotCarried;
};

// What the save thread reports back to the workbook.
struct SheetSaveState
{
    std::mutex Lock;
    uint64_t SavedGeneration = 0;
    QString Error;       // of the last save that ended; "" when it succeeded
    QString LastWritten; // the file the last successful save wrote
};

// Asked with the path of a workbook the program did not write: true overwrites it.
using SheetOverwriteConfirm = std::function<bool(const QString& path)>;

struct SheetSaveRequest
{
    QString Target;          // the file the save writes
    bool ExportCopy = false; // Target is the "-export" copy beside the workbook's own file
    bool Queued = false;     // false: nothing had changed since the last save
};

class SheetWorkbook
{
public:
    // A new workbook with "Sheet1" to "Sheet3", to be saved at `path`.
    SheetWorkbook(SheetApp& app, const QString& path);
    // The workbook read from `path`: its sheets as read, and whether the program wrote it.
    SheetWorkbook(SheetApp& app, const QString& path, const SheetWorkbookSnapshot& contents, bool writtenByProgram);
    SheetWorkbook(const SheetWorkbook&) = delete;
    SheetWorkbook& operator=(const SheetWorkbook&) = delete;

    const QString& Path() const { return path_; }
    QString FileName() const; // without folder

    int Count() const { return static_cast<int>(sheets_.size()); }
    // 1-based; nullptr outside 1..Count().
    SheetWorksheet* Sheet(int index) const;
    // By name regardless of case, the name made valid first; nullptr when there is none.
    SheetWorksheet* Sheet(const QString& name) const;
    // A new sheet after the last; an empty name gives the first free "SheetN". The name is made
    // valid and unique.
    SheetWorksheet& Add(const QString& name = QString());
    // Returns the name the sheet got (made valid, and unique among the others).
    QString Rename(SheetWorksheet& sheet, const QString& name);
    QStringList SheetNames() const;

    bool WrittenByProgram() const { return writtenByProgram_; }
    // What of the file read a save does not carry (see SheetWorkbookSnapshot::NotCarried).
    const QStringList& NotCarried() const { return notCarried_; }
    // Whether saves of a workbook the program did not write go into its own file or into the
    // named copy has been chosen (always true for the program's own workbooks).
    bool SaveTargetChosen() const;
    // The user's choice: saves write the file itself (`intoFile`) or "<name>-export.xlsx".
    void ChooseSaveTarget(bool intoFile);
    // The file the next save writes (the choice not made yet: the copy).
    QString SaveTargetPath() const;
    // Changed since the last successful save (a new workbook is changed until first saved).
    bool IsDirty() const;
    // The reason the last finished save failed; "" when it succeeded or none has ended.
    QString LastSaveError() const;
    // Queues a save of the current state when it changed (see the class comment for the file).
    SheetSaveRequest Save(const SheetOverwriteConfirm& confirm = {});
    SheetWorkbookSnapshot Snapshot() const;

    // Called by every change of a sheet.
    void MarkChanged() { ++generation_; }

private:
    QString SaveTarget(const SheetOverwriteConfirm& confirm, bool* exportCopy);

    SheetApp* app_;
    QString path_;
    bool writtenByProgram_ = true;
    bool loaded_ = false; // read from path_
    std::vector<std::unique_ptr<SheetWorksheet>> sheets_;
    uint64_t generation_ = 0;
    std::shared_ptr<SheetSaveState> state_ = std::make_shared<SheetSaveState>();
    QString exportTarget_;          // the "-export" copy once chosen
    bool overwriteAllowed_ = false; // the file at path_ may be replaced
    QStringList notCarried_;
};

// The name of the copy written beside a workbook the program did not write: "<name>-export.xlsx",
// then "<name>-export (2).xlsx" ... while such a file exists and was not written by the program.
QString SheetExportCopyPath(const QString& path);
