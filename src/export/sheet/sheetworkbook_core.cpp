/*
 * Holds a workbook's sheets, tells whether they differ from what was last saved, and picks the
 * file a save goes to. Changes raise generation_, and the workbook counts as changed while that
 * differs from SavedGeneration, which is shared with the save thread under state_->Lock. Save
 * first settles the target, then compares the generations, and only then queues a snapshot
 * together with the generation it stands for. The sheets point back to the workbook to report
 * their changes.
 */
#include "export/sheet/sheetworkbook.h"

#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetnames.h"
#include "export/sheet/xlsxfile.h"

#include <QDir>
#include <QFileInfo>

SheetWorkbook::SheetWorkbook(SheetApp& app, const QString& path) : app_(&app), path_(path)
{
    for (int n = 1; n <= 3; ++n)
        sheets_.push_back(std::make_unique<SheetWorksheet>(*this, QStringLiteral("Sheet%1").arg(n)));
    generation_ = 1; // not on disk yet
}

SheetWorkbook::SheetWorkbook(SheetApp& app, const QString& path, const SheetWorkbookSnapshot& contents,
                             bool writtenByProgram)
    : app_(&app), path_(path), writtenByProgram_(writtenByProgram), loaded_(true), notCarried_(contents.NotCarried)
{
    // Each sheet shares the snapshot's data, assigned directly and not through Changing(). So
    // generation_ stays 0 like the initial SavedGeneration, and a workbook just read counts as
    // unchanged.
    for (const SheetWorkbookSnapshot::Sheet& sheet : contents.Sheets) {
        auto made = std::make_unique<SheetWorksheet>(*this, UniqueSheetName(sheet.Name, SheetNames()));
        made->data_ = sheet.Data;
        sheets_.push_back(std::move(made));
    }
    // A workbook holds at least one sheet; when the contents bring none, the one added here is a
    // change the file does not have yet.
    if (sheets_.empty()) {
        sheets_.push_back(std::make_unique<SheetWorksheet>(*this, QStringLiteral("Sheet1")));
        generation_ = 1;
    }
}

QString SheetWorkbook::FileName() const
{
    return QFileInfo(path_).fileName();
}

SheetWorksheet* SheetWorkbook::Sheet(int index) const
{
    return index >= 1 && index <= Count() ? sheets_[static_cast<size_t>(index - 1)].get() : nullptr;
}

SheetWorksheet* SheetWorkbook::Sheet(const QString& name) const
{
    const QString valid = ValidSheetName(name);
    for (const auto& sheet : sheets_)
        if (SameSheetName(sheet->Name(), valid))
            return sheet.get();
    return nullptr;
}

QStringList SheetWorkbook::SheetNames() const
{
    QStringList names;
    for (const auto& sheet : sheets_)
        names.append(sheet->Name());
    return names;
}

SheetWorksheet& SheetWorkbook::Add(const QString& name)
{
    QString wanted = name;
    // With the sheets Sheet1, Sheet2 and Sheet4, n starts at 4, finds that name taken and gives
    // Sheet5.
    for (int n = Count() + 1; wanted.isEmpty(); ++n)
        if (!Sheet(QStringLiteral("Sheet%1").arg(n)))
            wanted = QStringLiteral("Sheet%1").arg(n);
    sheets_.push_back(std::make_unique<SheetWorksheet>(*this, UniqueSheetName(wanted, SheetNames())));
    MarkChanged();
    return *sheets_.back();
}

QString SheetWorkbook::Rename(SheetWorksheet& sheet, const QString& name)
{
    QStringList others;
    // The sheet's own name is left out, otherwise renaming "Laps" to "Laps" would give "Laps (2)".
    for (const auto& s : sheets_)
        if (s.get() != &sheet)
            others.append(s->Name());
    const QString unique = UniqueSheetName(name, others);
    if (unique != sheet.name_) {
        sheet.name_ = unique;
        MarkChanged();
    }
    return unique;
}

bool SheetWorkbook::IsDirty() const
{
    std::lock_guard<std::mutex> hold(state_->Lock);
    return state_->SavedGeneration != generation_;
}

QString SheetWorkbook::LastSaveError() const
{
    std::lock_guard<std::mutex> hold(state_->Lock);
    return state_->Error;
}

SheetWorkbookSnapshot SheetWorkbook::Snapshot() const
{
    SheetWorkbookSnapshot snapshot;
    for (const auto& sheet : sheets_)
        snapshot.Sheets.push_back({sheet->Name(), sheet->data_});
    return snapshot;
}

QString SheetExportCopyPath(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    for (int n = 1;; ++n) {
        const QString name = info.completeBaseName() + QStringLiteral("-export") +
                             (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".xlsx");
        const QString candidate = folder.filePath(name);
        // A copy the program wrote earlier is used again, so repeated exports do not pile up. A
        // file that cannot be read counts as not the program's and moves n on.
        if (!QFileInfo::exists(candidate) || IsProgramXlsxFile(candidate))
            return candidate;
    }
}

bool SheetWorkbook::SaveTargetChosen() const
{
    return writtenByProgram_ || overwriteAllowed_ || !exportTarget_.isEmpty() || !QFileInfo::exists(path_);
}

void SheetWorkbook::ChooseSaveTarget(bool intoFile)
{
    if (intoFile) {
        overwriteAllowed_ = true;
        // exportTarget_ takes precedence in SaveTarget, so it must be empty for saves to go into
        // the file itself.
        exportTarget_.clear();
    } else if (exportTarget_.isEmpty()) {
        overwriteAllowed_ = false;
        exportTarget_ = SheetExportCopyPath(path_);
    }
}

QString SheetWorkbook::SaveTargetPath() const
{
    if (!exportTarget_.isEmpty())
        return exportTarget_;
    if (SaveTargetChosen())
        return path_;
    return SheetExportCopyPath(path_);
}

QString SheetWorkbook::SaveTarget(const SheetOverwriteConfirm& confirm, bool* exportCopy)
{
    *exportCopy = false;
    if (!exportTarget_.isEmpty()) {
        *exportCopy = true;
        return exportTarget_;
    }
    if (overwriteAllowed_ || !QFileInfo::exists(path_))
        return path_;
    {
        std::lock_guard<std::mutex> hold(state_->Lock);
        // A file this workbook has already saved to path_ is replaced without opening it again.
        if (state_->LastWritten == path_)
            return path_;
    }
    // The file now on disk decides, not writtenByProgram_, since it may have been replaced after
    // the reading. A yes is remembered in overwriteAllowed_, a no in exportTarget_, so later saves
    // do not ask again.
    if (IsProgramXlsxFile(path_) || (confirm && confirm(path_))) {
        overwriteAllowed_ = true;
        return path_;
    }
    exportTarget_ = SheetExportCopyPath(path_);
    *exportCopy = true;
    return exportTarget_;
}

SheetSaveRequest SheetWorkbook::Save(const SheetOverwriteConfirm& confirm)
{
    SheetSaveRequest request;
    request.Target = SaveTarget(confirm, &request.ExportCopy);
    {
        // Nothing to write when the target already holds this state: the file it was read from, or
        // the last file saved.
        std::lock_guard<std::mutex> hold(state_->Lock);
        const bool current = state_->SavedGeneration == generation_ &&
                             (state_->LastWritten == request.Target ||
                              (state_->LastWritten.isEmpty() && loaded_ && request.Target == path_));
        if (current)
            return request;
    }
    // The generation goes along so that a change made while the save runs still leaves the
    // workbook dirty.
    app_->QueueSave(request.Target, Snapshot(), generation_, state_);
    request.Queued = true;
    return request;
}
