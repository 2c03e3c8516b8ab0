/*
 * Holds the rules of a timing window: which columns it starts with, how clicks change its sorting,
 * classes and columns, and how scoreboard rows spread over one or two grids. Column titles come
 * from a field file or from an ini section, and both routes replace certain titles by their stored
 * form and fall back to built-in lists. The functions work on structures the caller passes in; in
 * the column structure the titles, the widths and the number column's index must stay in step.
 * Filling reads the scoreboard through a temporary filter and writes the grid cells by title.
 */
#include "reports/live/core/timingwindowrules.h"

#include "grids/core/entrantpictures.h"

#include "app/core/classfilter.h"
#include "grids/core/columncatalogue.h"
#include "grids/core/resultsgrid.h"
#include "model/sessionrecords.h"
#include "shared/inifile.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

namespace {

// The default titles of the manual set, by place.
const char* const kTimingManualTitles[] = {
    "CK",   "P",       "Nr",           "Name", "FastTime", "Gap",         "FL",
    "Laps", "LapTime", "\xC2\xB1 FLT", "PTS",  "PTime",    "\xC2\xB1 PT", "ElapsedTime",
    "Diff", "Gap2Us",  "Pits",         "LSP",  "Status",   "BestSpeed",   "LastSpeed",
};

QStringList TimingTitles(std::initializer_list<const char*> titles)
{
    QStringList list;
    for (const char* title : titles)
        list.append(QString::fromUtf8(title));
    return list;
}

QString TimingStoredTitle(const QString& title)
{
    if (title == QLatin1String("LastTime"))
        return QStringLiteral("LapTime");
    if (title == QLatin1String("TOD"))
        return QStringLiteral("ElapsedTime");
    return title;
}

} // namespace

bool TimingTwoGridLayout(const TSessionInfo& session, bool oval)
{
    return session.RunType == QLatin1String("Q") && session.Series == QLatin1String("INDY") && !oval;
}

QStringList TimingDefaultColumns(const TSessionInfo& session, bool oval)
{
    if (TimingTwoGridLayout(session, oval)) {
        const bool byPosition =
            session.SessionCode == QLatin1String("IQ01") || session.SessionCode == QLatin1String("IQ02");
        return QStringList{byPosition ? QStringLiteral("P") : QStringLiteral("QRank")} +
               TimingTitles({"Nr", "Name", "FastTime", "LapTime", "Tire", "Laps"});
    }
    if (session.RunType == QLatin1String("R"))
        return oval ? TimingTitles(
                          {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LastSpeed", "Pits", "LSP", "P2P", "Status"})
                    : TimingTitles({"P", "Nr", "Name", "Laps", "Diff", "Gap", "LapTime", "Pits", "LSP", "P2P", "Tire",
                                    "Status"});
    if (session.RunType == QLatin1String("Q") && oval) {
        QStringList titles = TimingTitles({"QRank", "Nr", "Name", "QTotal", "Diff SPD", "QLaps", "QWU"});
        // At least two lap columns: QualifyingLaps of 4 gives QL1 to QL4, while 0 or 1 gives QL1
        // and QL2.
        const int laps = session.QualifyingLaps > 1 ? session.QualifyingLaps : 2;
        for (int k = 1; k <= laps; ++k)
            titles.append(QStringLiteral("QL") + QString::number(k));
        titles.append(QStringLiteral("QStatus"));
        return titles;
    }
    // Qualifying on a road course outside the two-grid layout lands here too.
    return oval ? TimingTitles({"P", "Nr", "Name", "BestSpeed", "FL", "Diff SPD", "Gap SPD", "Laps", "LastSpeed",
                                "BestTime", "LapTime", "Status"})
                : TimingTitles({"P", "Nr", "Name", "FastTime", "FL", "Diff", "Gap", "Laps", "LapTime", "BestSpeed",
                                "LastSpeed", "Status"});
}

QStringList TimingAutomaticColumns(const QStringList& fieldFileTitles, const TSessionInfo& session, bool oval)
{
    QStringList titles;
    for (const QString& title : fieldFileTitles) {
        // A blank title ends the list: "P", "Nr", blank, "Name" yields two titles, fewer than the
        // three required, so the defaults replace them.
        if (title.trimmed().isEmpty())
            break;
        titles.append(TimingStoredTitle(title));
    }
    return titles.size() < 3 ? TimingDefaultColumns(session, oval) : titles;
}

int TimingColumnLimit()
{
    return int(ColumnCatalogue::ExactTitles().size() + ScoreboardChooserCodes().size());
}

int TimingBoundedColumnCount(int count, int limit, const QString& section, const QString& file)
{
    // A negative count becomes 0, so callers can loop up to the result without a test of their
    // own.
    if (count <= limit)
        return std::max(count, 0);
    qWarning().noquote() << QStringLiteral("[%1] of %2: ColCount %3 is more than the %4 columns a timing window "
                                           "takes; the rest are refused.")
                                .arg(section, file)
                                .arg(count)
                                .arg(limit);
    return limit;
}

QStringList TimingManualColumns(const IniFile& ini, const QString& section, int sections, bool deltaPercent,
                                const QStringList& current)
{
    const QString place = ini.SectionExists(section) ? section : QStringLiteral("SessionResults");
    // One section gives 19 columns, three give 15, five give 21. The larger of this and the
    // general limit is passed on, so the default itself is not refused.
    const int byDefault = sections < 2 ? 19 : 3 * sections + 6;
    const int count = TimingBoundedColumnCount(ini.ReadInteger(place, QStringLiteral("ColCount"), byDefault),
                                               std::max(byDefault, TimingColumnLimit()), place, ini.FileName());
    QStringList titles;
    for (int i = 0; i < count; ++i) {
        // A title missing from the ini falls back to the one now at that place, then to the
        // built-in one. Empty results are dropped, so fewer titles than count may come back.
        QString fallback = i < current.size() ? current[i] : QString();
        if (fallback.isEmpty() && i < int(std::size(kTimingManualTitles)))
            fallback = i == 5 && deltaPercent ? QStringLiteral("Delta %") : QString::fromUtf8(kTimingManualTitles[i]);
        const QString title = ini.ReadString(place, QStringLiteral("ColumnTitle_") + QString::number(i), fallback);
        if (!title.isEmpty())
            titles.append(TimingStoredTitle(title));
    }
    return titles;
}

QString TimingSeriesLogo(const QString& dataFolder, const QString& series)
{
    // The series becomes part of a file name; a separator or ".." could lead out of the images
    // folder, so such a name gives an empty path.
    if (series.isEmpty() || series.contains(QLatin1Char('/')) || series.contains(QLatin1Char('\\')) ||
        series.contains(QLatin1String("..")))
        return {};
    return QDir(dataFolder).filePath(QStringLiteral("images/") + series + QStringLiteral(".bmp"));
}

void TimingClassClicked(ClassFilter& classes, const QString& itemName, bool excludeOtherClasses)
{
    if (itemName.isEmpty()) {
        classes.SelectAll();
        return;
    }
    // Unchecks the others but does not check the clicked class itself; if that one is off, nothing
    // is left checked and the last test selects all again.
    if (excludeOtherClasses)
        for (const ClassFilterItem& item : classes.Items())
            if (item.Checked && item.ItemName != itemName)
                classes.SetChecked(item.ItemName, false);
    if (!classes.AnyChecked())
        classes.SelectAll();
}

void FillTimingGrids(ScoreboardTable& table, ResultsGrid& first, ResultsGrid* second, const TimingFillOptions& options)
{
    ReportTable* rows = table.Table();
    const int n = options.ViewOrderLength;
    if (second) {
        // The count includes the title row: 33 entrants give 18, that is 17 places in each grid.
        // With 12 visible rows it becomes 13, and the second grid starts at place 13.
        int count = std::max((n + 1) / 2 + 1, 2);
        // A grid that cannot show all its rows keeps those it shows: the second grid goes on from there.
        if (options.VisibleRows >= 0 && options.VisibleRows <= count)
            count = options.VisibleRows + 1;
        first.SetRowCount(count);
        second->SetRowCount(count);
    } else {
        first.SetRowCount(std::max(n + 1, 2));
    }
    // From a top row on, the grid is as long as the rows it shows.
    const auto cutToTopRow = [&] {
        // Called on every way out, after the cells are written, since the loop below drops places
        // beyond the row count.
        if (options.TopRow > 0 && options.VisibleRows >= 0)
            first.SetRowCount(options.VisibleRows + 1);
    };
    if (!rows || !rows->isOpen()) {
        cutToTopRow();
        return;
    }
    // The extra conditions go onto a copy, and the table's own filter is put back as soon as the
    // rows are read.
    const ReportFilter kept = rows->filter();
    ReportFilter filter = kept;
    if (options.TopRow > 0)
        filter.append({QStringLiteral("P"), ReportCondition::Op::GreaterOrEqual, options.TopRow});
    if (options.ExcludeOtherClasses && !options.TeamClass.isEmpty())
        filter.append({QStringLiteral("CLASS"), ReportCondition::Op::Equal, options.TeamClass});
    rows->setFilter(filter);
    const auto records = rows->readRows();
    rows->setFilter(kept);
    // Row 1 can exist even with no entrants, so its old cells have to be blanked. With 0 visible
    // rows a grid has only its title row, hence the test.
    const auto clearFirstRow = [&](ResultsGrid& grid) {
        for (int c = 0; c < grid.ColumnCount(); ++c)
            if (grid.RowCount() > 1)
                grid.SetCell(c, 1, QString());
    };
    if (records.empty()) {
        clearFirstRow(first);
        if (second)
            clearFirstRow(*second);
        cutToTopRow();
        return;
    }
    const int r = first.RowCount();
    int number = 0;
    for (const auto& [id, values] : records) {
        ++number;
        int target = number;
        // Without PlaceByPosition, or while the position is null, a record goes where the reading
        // order puts it: the first one read stands in row 1 even when TopRow is 10.
        const QVariant& position = values[int(ScoreboardField::P)];
        if (options.PlaceByPosition && !position.isNull())
            target = position.toInt();
        ResultsGrid* grid = &first;
        int row = target;
        if (second) {
            // A grid with only its title row would make the remainder below divide by zero; places
            // beyond both grids are dropped.
            if (r <= 1 || target > 2 * (r - 1))
                continue;
            if (target >= r)
                grid = second;
            // With r at 18, place 17 is row 17 of the first grid, place 18 is row 1 of the second
            // and place 34 its row 17.
            row = (target - 1) % (r - 1) + 1;
        }
        // Row 0 holds the titles and must not be overwritten; a position of 0 or less ends here as
        // well.
        if (row <= 0 || row >= grid->RowCount())
            continue;
        const int competitor = table.RowCompetitor(values);
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const QString text = table.CellText(grid->Title(c), values, competitor, options.Text);
            // An engine with a picture in the images folder shows the picture.
            if (grid->Title(c) == QLatin1String("Engine")) {
                const QString picture = EntrantPicturePath(text);
                if (!picture.isEmpty() && EntrantPicture(picture)) {
                    grid->SetPicture(c, row, picture);
                    continue;
                }
            }
            grid->SetCell(c, row, text);
        }
    }
    cutToTopRow();
}

namespace {

// Only sets the index: a column with another title leaves it alone, which is why
// TimingDeleteColumn clears it itself.
void MarkNumberColumn(TimingColumns& columns, int column)
{
    if (columns.Titles[column] == QLatin1String("Nr"))
        columns.NumberColumn = column;
}

} // namespace

void TimingTitleClicked(TimingSort& sort, const QString& title)
{
    const QString field = title == QLatin1String("POS") ? QStringLiteral("P") : title;
    QString current = sort.Fields;
    const qsizetype desc = current.indexOf(QLatin1String("DESC"));
    if (desc >= 0)
        current.remove(desc, 4);
    // Comparing without DESC tells a new field from a repeated click: "Laps" turns to "Laps DESC"
    // and back, while a click on "P" then keeps "Laps DESC", with its direction, in Previous.
    if (current.trimmed() != field) {
        sort.Previous = sort.Fields;
        sort.Fields = field;
    } else {
        sort.Fields = desc >= 0 ? field : field + QStringLiteral(" DESC");
    }
}

int TimingInsertColumn(TimingColumns& columns, int mouseCol, int width)
{
    columns.Widths.resize(columns.Titles.size(), width);
    const int count = int(columns.Titles.size());
    columns.Titles.append(QString());
    columns.Widths.append(width);
    if (mouseCol < 0 || mouseCol >= count)
        return count;
    // Runs from the end down so that no title is overwritten before it is copied. Inserting at 1
    // into P, Nr, Name gives P, blank, Nr, Name, and the number column moves from 1 to 2.
    for (int c = count; c > mouseCol; --c) {
        columns.Titles[c] = columns.Titles[c - 1];
        columns.Widths[c] = columns.Widths[c - 1];
        MarkNumberColumn(columns, c);
    }
    columns.Titles[mouseCol].clear();
    return mouseCol;
}

bool TimingDeleteColumn(TimingColumns& columns, int mouseCol)
{
    const int count = int(columns.Titles.size());
    if (mouseCol < 0 || mouseCol >= count)
        return false;
    columns.Widths.resize(count, 64);
    // The number column deleted: none is left (a later one is found as the titles move).
    if (columns.NumberColumn == mouseCol)
        columns.NumberColumn = -1;
    // Runs upwards, the reverse of inserting: removing column 0 from P, Nr, Name moves Nr to 0 and
    // the number column with it. The last entry is then left over and removed.
    for (int c = mouseCol; c + 1 < count; ++c) {
        columns.Titles[c] = columns.Titles[c + 1];
        columns.Widths[c] = columns.Widths[c + 1];
        MarkNumberColumn(columns, c);
    }
    columns.Titles.removeLast();
    columns.Widths.removeLast();
    if (columns.NumberColumn >= columns.Titles.size())
        columns.NumberColumn = -1;
    return true;
}

// The text is matched without regard to case but stored in the spelling of the list. Empty or
// unknown text deletes the column and also returns false, so false does not mean that the columns
// are unchanged.
bool TimingChangeField(TimingColumns& columns, int mouseCol, const QString& typed, const QStringList& codes)
{
    if (mouseCol < 0 || mouseCol >= columns.Titles.size())
        return false;
    const QString text = typed.trimmed();
    const auto known = std::find_if(codes.begin(), codes.end(), [&text](const QString& code) {
        return code.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (text.isEmpty() || known == codes.end()) {
        TimingDeleteColumn(columns, mouseCol);
        return false;
    }
    columns.Titles[mouseCol] = *known;
    MarkNumberColumn(columns, mouseCol);
    return true;
}
