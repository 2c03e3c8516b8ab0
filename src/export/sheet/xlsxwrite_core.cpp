// Writes a workbook snapshot as .xlsx with libxlsxwriter in its constant-memory mode (each row is
// written out as the next one starts, so rows go in order), to a new file beside the target that
// replaces it only once complete and on disk.

#include "export/sheet/xlsxfile.h"

#include "export/sheet/xlsxtext.h"
#include "shared/colours.h"
#include "shared/version.h"
#include "shared/zipreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <unistd.h>

namespace {

// 0x00BBGGRR to the library's 0xRRGGBB, where 0 means "not set" and black has a value of its own.
lxw_color_t XlsxColour(uint32_t programColour)
{
    const uint32_t rgb = static_cast<uint32_t>(ColourRed(programColour)) << 16 |
                         static_cast<uint32_t>(ColourGreen(programColour)) << 8 |
                         static_cast<uint32_t>(ColourBlue(programColour));
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Hands out one library format per distinct combination of fill, font colour and bold, so equal
// styles in different sheets share it. The formats belong to the workbook and are freed when it is
// closed, so nothing obtained here may be used after that.
class XlsxFormats
{
public:
    explicit XlsxFormats(lxw_workbook* book) : book_(book) {}
    lxw_format* For(const SheetStyle& style)
    {
        // Null is the library's way of saying "no format", so the default style adds none to the
        // workbook.
        if (style == SheetStyle())
            return nullptr;
        const auto key = std::make_tuple(style.Fill, style.Font, style.Bold);
        const auto known = formats_.find(key);
        if (known != formats_.end())
            return known->second;
        lxw_format* format = workbook_add_format(book_);
        if (style.Fill != SheetNoColour) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, XlsxColour(style.Fill));
        }
        if (style.Font != SheetNoColour)
            format_set_font_color(format, XlsxColour(style.Font));
        if (style.Bold)
            format_set_bold(format);
        formats_[key] = format;
        return format;
    }

private:
    lxw_workbook* book_;
    std::map<std::tuple<uint32_t, uint32_t, bool>, lxw_format*> formats_;
};

QString XlsxErrorText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Writes one sheet's rows; the first failure as text, "" when all went in.
QString WriteXlsxSheet(lxw_worksheet* sheet, const SheetData& data, XlsxFormats& formats)
{
    std::vector<lxw_format*> styleFormats(data.StyleCount());
    // Looked up once per style, so that a cell finds its format by index instead of searching the
    // map.
    for (uint16_t id = 0; id < data.StyleCount(); ++id)
        styleFormats[id] = formats.For(data.Style(id));
    // The snapshot counts columns and rows from 1, the library from 0: column 3 is written as 2. A
    // range of one column has the same first and last index.
    for (const auto& [column, width] : data.ColumnWidths())
        worksheet_set_column(sheet, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1), width,
                             nullptr);
    const std::vector<SheetData::Row>& rows = data.Rows();
    // One buffer serves all cells of the sheet, so its memory is reused from text to text.
    std::string text;
    for (const SheetData::Row& row : rows) {
        const auto at = static_cast<lxw_row_t>(row.Number - 1);
        // The row format has to be set while this row is the current one; once a later row starts,
        // this one has been written out. It is set even for a row without cells.
        if (row.Style != 0)
            worksheet_set_row(sheet, at, LXW_DEF_ROW_HEIGHT, styleFormats[row.Style]);
        for (const SheetData::Cell& cell : row.Cells) {
            const auto column = static_cast<lxw_col_t>(cell.Column() - 1);
            lxw_format* format = styleFormats[cell.Style()];
            lxw_error error = LXW_NO_ERROR;
            switch (cell.Kind()) {
            case SheetCellKind::Blank:
                // A blank cell is written only to carry its format; without one there is nothing
                // to store.
                if (format)
                    error = worksheet_write_blank(sheet, at, column, format);
                break;
            case SheetCellKind::Number:
                // A numeric cell cannot hold NaN or infinity, so such a value goes in as text.
                if (std::isfinite(cell.Number())) {
                    error = worksheet_write_number(sheet, at, column, cell.Number(), format);
                } else {
                    text = SheetNumberText(cell.Number()).toStdString();
                    error = worksheet_write_string(sheet, at, column, text.c_str(), format);
                }
                break;
            case SheetCellKind::Text:
                XlsxEscapeTextInto(text, data.Text(cell.Index()), false);
                // The library takes a C string, which ends at the first NUL; this works because a
                // NUL in the text has already become "_x0000_".
                error = worksheet_write_string(sheet, at, column, text.c_str(), format);
                break;
            case SheetCellKind::Formula: {
                const SheetFormula& f = data.Formula(cell.Index());
                if (f.TextResult) {
                    XlsxEscapeTextInto(text, f.Text, true);
                    error = worksheet_write_formula_str(sheet, at, column, f.Formula.c_str(), format, text.c_str());
                } else {
                    // The number is the stored result, shown until the reading program
                    // recalculates. It must be finite, so NaN and infinity are stored as 0 while
                    // the formula itself stays intact.
                    error = worksheet_write_formula_num(sheet, at, column, f.Formula.c_str(), format,
                                                        std::isfinite(f.Number) ? f.Number : 0.0);
                }
                break;
            }
            }
            if (error != LXW_NO_ERROR)
                return QStringLiteral("cell %1: %2")
                    .arg(SheetCellName(row.Number, cell.Column()), XlsxErrorText(error));
        }
    }
    return QString();
}

// The last row the writer puts out: one with a value, a formatted cell or a row format.
int LastWrittenRow(const SheetData& data)
{
    // Searches from the end, relying on ascending rows. If row 5 holds only unformatted blanks and
    // has no row style, nothing is written for it and row 4 may be the answer; expecting row 5
    // would reject a good file. 0 means that no row is expected.
    const std::vector<SheetData::Row>& rows = data.Rows();
    for (size_t r = rows.size(); r > 0; --r) {
        const SheetData::Row& row = rows[r - 1];
        if (row.Style != 0)
            return row.Number;
        for (const SheetData::Cell& cell : row.Cells)
            if (cell.Kind() != SheetCellKind::Blank || cell.Style() != 0)
                return row.Number;
    }
    return 0;
}

// Checks the file just written: the archive is consistent, and each sheet's part is complete up
// to its last row and its closing tag. (The writer library does not notice every failed write of
// its own temporary files, and would leave a sheet cut short in a file it reports as written.)
QString CheckWrittenFile(const QString& path, const SheetWorkbookSnapshot& book)
{
    ZipReader zip;
    if (!zip.Open(path, 0, true))
        return QStringLiteral("the file written is damaged (%1)").arg(zip.Error());
    for (size_t i = 0; i < book.Sheets.size(); ++i) {
        // The library numbers the sheet parts from 1 in the order the sheets were added, which is
        // the order of the snapshot.
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        const ZipReader::Entry* entry = zip.Find(part);
        if (!entry)
            return QStringLiteral("the file written lacks %1").arg(part);
        const int lastRow = LastWrittenRow(*book.Sheets[i].Data);
        // The closing quote belongs to the tag: without it, a search for row 1 would also be
        // satisfied by row 12.
        const QByteArray rowTag = lastRow > 0 ? "<row r=\"" + QByteArray::number(lastRow) + '"' : QByteArray();
        const QByteArray endTag = "</worksheet>";
        QByteArray carry; // the end of the previous chunk, for a tag split between two
        bool rowSeen = rowTag.isEmpty();
        uint64_t total = 0;
        const QString error = zip.Stream(*entry, 0, &total, [&](const char* data, qint64 size) {
            QByteArray window = carry + QByteArray::fromRawData(data, size);
            if (!rowSeen && window.contains(rowTag))
                rowSeen = true;
            // Keeps as many bytes as the longer tag has, so that a split tag is whole in the next
            // window: for row 1000 the row tag has 13 bytes and the closing tag 12, so 13 are
            // kept. After the last chunk this is also the end of the part, where the closing tag
            // is looked for.
            carry = window.right(std::max(rowTag.size(), endTag.size()));
            return true;
        });
        if (!error.isEmpty())
            return QStringLiteral("the file written cannot be read back (%1)").arg(error);
        if (!rowSeen || !carry.trimmed().endsWith(endTag))
            return QStringLiteral("the sheet \"%1\" was not written whole").arg(book.Sheets[i].Name);
    }
    return QString();
}

// Flushes the file (or folder) to the disk.
bool SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // The close comes first in the condition so that the descriptor is released even when the sync
    // failed.
    return ::close(fd) == 0 && synced;
}

// Together with the process id this gives each save a temporary name of its own, also when several
// threads save at once.
std::atomic<int> TemporaryXlsxNumber{0};

} // namespace

// Returns "" on success, else a message for the user. The steps depend on their order: write,
// close, check, copy permissions, flush, rename. Until the rename the target is untouched, so a
// failure before it leaves the old file as it was.
QString WriteXlsxFile(const SheetWorkbookSnapshot& book, const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    // The temporary file lies in the target's folder because a rename can replace a file in one
    // step only within one file system.
    const QString temporary = QDir(folder).filePath(QStringLiteral(".%1.%2-%3.tmp")
                                                        .arg(info.fileName())
                                                        .arg(QCoreApplication::applicationPid())
                                                        .arg(++TemporaryXlsxNumber));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // For use only when no workbook is open, since it deletes the file the library writes to.
    const auto fail = [&](const QString& reason) {
        QFile::remove(temporary);
        return QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(target), reason);
    };

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(temporaryName.constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("the writer could not start"));
    const QByteArray version = ProgramVersionText().toUtf8();
    QString failure;
    if (const lxw_error e = workbook_set_custom_property_string(workbook, SheetProgramProperty, version.constData()))
        failure = XlsxErrorText(e);
    XlsxFormats formats(workbook);
    for (const SheetWorkbookSnapshot::Sheet& s : book.Sheets) {
        // A failure only ends the loop; control must still reach workbook_close, which frees the
        // workbook.
        if (!failure.isEmpty())
            break;
        const QByteArray name = s.Name.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.constData());
        if (!sheet) {
            failure = QStringLiteral("the sheet name \"%1\" was refused").arg(s.Name);
            break;
        }
        const QString error = WriteXlsxSheet(sheet, *s.Data, formats);
        if (!error.isEmpty())
            failure = QStringLiteral("sheet \"%1\", %2").arg(s.Name, error);
    }
    // Cleared so that an old error is not blamed on the close, and saved right after it because
    // later calls may change it.
    errno = 0;
    const lxw_error closed = workbook_close(workbook); // frees the workbook in every case
    const int closeErrno = errno;
    // The first failure outranks the result of the close, which may be a mere consequence of it.
    if (!failure.isEmpty())
        return fail(failure);
    if (closed != LXW_NO_ERROR)
        return fail(XlsxErrorText(closed) +
                    (closeErrno == 0 ? QString()
                                     : QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(closeErrno)) +
                                           QLatin1Char(')')));
    if (const QString damage = CheckWrittenFile(temporary, book); !damage.isEmpty())
        return fail(damage);
    // A new file gets default permissions, so those of the file about to be replaced are carried
    // over.
    if (info.exists())
        QFile::setPermissions(temporary, QFile::permissions(target));
    // Flushed before the rename; otherwise a crash could leave the target's name on a file whose
    // contents never reached the disk.
    if (!SyncPath(temporary, O_RDONLY))
        return fail(QStringLiteral("the file could not be flushed to the disk"));
    // On POSIX this replaces an existing target in one step, whereas QFile::rename refuses to
    // overwrite.
    if (std::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Makes the rename itself durable. The result is not used, as the new file is already in
    // place.
    SyncPath(folder, O_RDONLY | O_DIRECTORY);
    return QString();
}
