// The column commands of a timing window: the chooser over a title cell (Edit, Insert and Delete
// Column), dragged columns, and the title row saved to and loaded from field files.
//
// The automatic column set lives in the session field file (the lookup of SessionFieldFile):
// every column command of a window under "Auto Display Mode" writes the title row back to it. A
// resize does not (nor does it ask for a rebuild): it would only write back the row read from the
// file, or put the default set of one session kind into the file that every kind without a file
// of its own reads. A manual set
// lives in the window's settings section alone.

#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/fieldfile.h"
#include "reports/live/core/scoreboardtable.h"
#include "reports/live/timingwindow.h"
#include "shared/apppaths.h"
#include "ui/columntitlepress.h"
#include "ui/dialogs.h"
#include "ui/headerfieldeditor.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

const QString kFieldsFilter = QStringLiteral("Fields|*.fields|All Files|*.*");
const QString kFieldsSuffix = QStringLiteral(".fields");

} // namespace

void TTimingWindow::BuildColumnEditor()
{
    fieldEditor_ = new HeaderFieldEditor(First().View().horizontalHeader(), this);
    fieldEditor_->committed = [this](const QString& typed) {
        First().View().setFocus(Qt::OtherFocusReason);
        TimingColumns columns = CurrentColumns();
        TimingChangeField(columns, MouseCol, typed, FieldList());
        ApplyColumns(columns);
        ColumnsChanged();
    };
    for (ReportGrid* grid : {&First(), second_.get()}) {
        LiveSectionsView& view = grid->View();
        view.viewport()->installEventFilter(this);
        // A header's mouse events arrive at its viewport, not at the header.
        view.horizontalHeader()->viewport()->installEventFilter(this);
        auto* press = new ColumnTitlePress(*view.horizontalHeader());
        connect(view.horizontalHeader(), &QHeaderView::sectionResized, this, [this, press] {
            if (press->Pressed())
                userSizedColumns_ = true;
        });
        // Connected after the grid's own handler, which has moved the column by now.
        connect(view.horizontalHeader(), &QHeaderView::sectionMoved, this, [this, grid] {
            if (grid == second_.get())
                SetTitles(second_->Grid().Titles());
            ColumnMoved();
        });
    }
}

QStringList TTimingWindow::FieldList() const
{
    QStringList codes = ScoreboardChooserCodes();
    codes.sort(Qt::CaseInsensitive);
    return codes;
}

QComboBox& TTimingWindow::FieldCombo()
{
    return fieldEditor_->Combo();
}

TimingColumns TTimingWindow::CurrentColumns() const
{
    const ResultsGrid& grid = Results()->Grid();
    TimingColumns columns;
    columns.Titles = grid.Titles();
    for (int c = 0; c < grid.ColumnCount(); ++c)
        columns.Widths.append(grid.ColumnWidth(c));
    columns.NumberColumn = numberColumn_;
    return columns;
}

void TTimingWindow::ApplyColumns(const TimingColumns& columns)
{
    SetTitles(columns.Titles);
    for (int c = 0; c < columns.Widths.size(); ++c) {
        First().Model().SetColumnWidth(c, columns.Widths[c]);
        second_->Model().SetColumnWidth(c, columns.Widths[c]);
    }
    numberColumn_ = columns.NumberColumn;
}

void TTimingWindow::SortByTitle(int column)
{
    if (!table_ || column < 0 || column >= First().Grid().ColumnCount())
        return;
    TimingSort next{table_->SortFields, sort_.Previous};
    TimingTitleClicked(next, First().Grid().Title(column));
    // A title that names no field (or an index that cannot be made) keeps the order.
    if (table_->SortBy(next.Fields, next.Previous))
        sort_ = next;
    sort_.Fields = table_->SortFields;
    FindNumberColumn();
    FillGrids();
}

void TTimingWindow::OpenTimeCard(const ResultsGrid& grid, int row)
{
    if (numberColumn_ < 0 || numberColumn_ >= grid.ColumnCount() || row < 1 || row >= grid.RowCount() ||
        !timing_.showTimeCard)
        return;
    const QString number = grid.Cell(numberColumn_, row).trimmed();
    if (number.isEmpty())
        return;
    try {
        timing_.showTimeCard(number);
    } catch (...) {
        // A card that cannot open is left unopened.
    }
}

void TTimingWindow::WriteSessionFieldFile()
{
    // A window whose columns are not loaded yet has only blank titles to write.
    const QStringList titles = First().Grid().Titles();
    const bool named =
        std::any_of(titles.begin(), titles.end(), [](const QString& title) { return !title.trimmed().isEmpty(); });
    if (named && Checked(QStringLiteral("mnuAutoDisplayMode")))
        SaveFields(false);
}

void TTimingWindow::ColumnsChanged()
{
    WriteSessionFieldFile();
    Save();
    RebuildPending = true;
    RefreshShown();
}

void TTimingWindow::EditColumn()
{
    if (MouseCol < 0 || MouseCol >= First().Grid().ColumnCount())
        return;
    LiveSectionsView& view = First().View();
    QHeaderView* header = view.horizontalHeader();
    // The first column, or one out of view: the window widens to show every column.
    if (header->sectionViewportPosition(MouseCol) <= 0 && isWindow()) {
        int columns = 0;
        for (int c = 0; c < header->count(); ++c)
            columns += header->sectionSize(c);
        resize(std::max(width(), width() - view.viewport()->width() + columns), height());
    }
    if (header->sectionViewportPosition(MouseCol) < 0 ||
        header->sectionViewportPosition(MouseCol) + header->sectionSize(MouseCol) > header->width()) {
        QScrollBar* bar = view.horizontalScrollBar();
        bar->setValue(std::clamp(header->sectionPosition(MouseCol), bar->minimum(), bar->maximum()));
    }
    const QFont font = view.font();
    const int fontSize = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    fieldEditor_->Combo().setFont(font);
    const QString title = First().Grid().Title(MouseCol);
    fieldEditor_->Start(FieldList(), title, std::max(header->sectionViewportPosition(MouseCol), 0),
                        std::max(header->sectionSize(MouseCol), 10 * fontSize));
    if (title == QLatin1String("Nr"))
        numberColumn_ = MouseCol;
}

void TTimingWindow::ChangeField()
{
    if (fieldEditor_->Editing())
        fieldEditor_->Commit();
}

void TTimingWindow::InsertColumn()
{
    TimingColumns columns = CurrentColumns();
    const int width =
        MouseCol >= 0 && MouseCol < columns.Widths.size() ? columns.Widths[MouseCol] : ResultsGrid::DefaultColumnWidth;
    MouseCol = TimingInsertColumn(columns, MouseCol, width);
    ApplyColumns(columns);
    First().Model().Publish();
    EditColumn();
}

void TTimingWindow::DeleteColumn()
{
    TimingColumns columns = CurrentColumns();
    if (!TimingDeleteColumn(columns, MouseCol))
        return;
    ApplyColumns(columns);
    if (MouseCol >= columns.Titles.size())
        MouseCol = -1;
    ColumnsChanged();
}

void TTimingWindow::ColumnMoved()
{
    WriteSessionFieldFile();
    Save();
    FindNumberColumn();
}

bool TTimingWindow::SaveFields(bool ask)
{
    const QString sessionFile =
        SessionFieldFile(DataFolder, timing_.Model ? timing_.Model->CurrentSession.SessionCode : QString());
    QString path = sessionFile;
    if (ask) {
        FileDialogRequest request;
        request.title = QStringLiteral("Save Fields");
        request.folder = DataFolder;
        request.proposed = sessionFile;
        request.filter = kFieldsFilter;
        request.defaultSuffix = kFieldsSuffix;
        request.save = true;
        path = PickFile(request, this);
        if (path.isEmpty())
            return false;
    }
    FieldFile file;
    file.Titles = First().Grid().Titles();
    QString error;
    if (!file.Write(path, &error)) {
        // Written on its own (a resize, a column change) a failure only costs the file.
        if (ask)
            ShowMessageBox(error, MessageIcon::Error);
        return false;
    }
    return true;
}

void TTimingWindow::LoadFields()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Load Fields");
    request.folder = DataFolder;
    request.filter = kFieldsFilter;
    request.defaultSuffix = kFieldsSuffix;
    const QString path = PickFile(request, this);
    if (!path.isEmpty()) {
        FieldFile file;
        QString error;
        if (file.Read(path, FieldFile::TimingWindowColumns, &error)) {
            TimingColumns columns = CurrentColumns();
            columns.Titles = file.Titles;
            while (columns.Titles.size() < FieldFile::TimingWindowColumns)
                columns.Titles.append(QString());
            columns.Widths.resize(columns.Titles.size(), ResultsGrid::DefaultColumnWidth);
            ApplyColumns(columns);
            FindNumberColumn();
            WriteSessionFieldFile();
        } else {
            ShowMessageBox(error, MessageIcon::Error);
        }
    }
    Save();
}

bool TTimingWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == panel_) {
        if (type == QEvent::Resize)
            ResetSessionInfo();
        if (type == QEvent::MouseButtonDblClick) {
            ToggleBorders();
            return true;
        }
        return false;
    }
    if (watched == client_ && type == QEvent::MouseButtonDblClick) {
        ToggleFullScreenMode();
        return true;
    }
    if ((watched == logo_ || watched == logo2_) && type == QEvent::MouseButtonDblClick) {
        ChangeLogo(watched == logo2_ ? 2 : 1);
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return TLiveWindow::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    for (ReportGrid* grid : {&First(), second_.get()}) {
        LiveSectionsView& view = grid->View();
        int row = -1;
        if (watched == view.horizontalHeader()->viewport()) {
            MouseCol = view.horizontalHeader()->logicalIndexAt(at);
            row = 0;
        } else if (watched == view.viewport()) {
            const QModelIndex index = view.indexAt(at);
            MouseCol = index.isValid() ? index.column() : -1;
            row = index.isValid() ? index.row() + 1 : -1;
        } else {
            continue;
        }
        if (type == QEvent::MouseButtonDblClick) {
            if (row == 0)
                SortByTitle(MouseCol);
            else if (row > 0)
                OpenTimeCard(grid->Grid(), row);
            return true;
        }
        // A release on the titles keeps the widths dragged there.
        if (type == QEvent::MouseButtonRelease && row == 0)
            Save();
        if (type == QEvent::MouseButtonRelease && row > 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            CellReleased(grid->Grid(), MouseCol, row, mouse->button(), mouse->modifiers());
        }
    }
    return TLiveWindow::eventFilter(watched, event);
}
