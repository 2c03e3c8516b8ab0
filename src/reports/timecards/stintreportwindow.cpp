/*
 * Shows the stint table of a session in a grid, follows the model's changes and lets the user
 * sort, edit and lay out the rows. FormShow rebuilds the table and RefreshStintTimes brings it up
 * to date; both end in ShowRows, which sets the paint, loads the model and arranges the columns.
 * Edits start from the popup or a double-click, take the current row's key, go through
 * StintEditing and return to ShowRows or FormShow. The event filter notes the pressed column, the
 * title button and the Shift key, because the later click signals do not carry them. The table
 * object exists from construction on, but its Table() may be null until a rebuild.
 */
#include "reports/timecards/stintreportwindow.h"

#include "feed/feedinput.h"
#include "grids/gridcelldelegate.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/timecards/core/timecardcells.h"
#include "reports/timecards/reportgridoutput.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/dialogs.h"
#include "ui/gridautosize.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>
#include <utility>

namespace {

AnalysisWindowDesign StintReportDesign()
{
    AnalysisWindowDesign design;
    design.Name = QStringLiteral("frmStintReport");
    design.Caption = QStringLiteral("Stint Times Report");
    design.ClientSize = QSize(697, 477);
    // The window fills its own popup in BuildPopup instead.
    design.StandardItems = false;
    design.CloseKey = QKeySequence(Qt::SHIFT | Qt::Key_F2);
    design.CarKinds = CarChangeLaps | CarChangeCrossings | CarChangeEntry;
    design.KeepOnDesktopAfterLoad = true;
    design.ClosesOnlyFloating = true;
    design.ColumnFilesInSettingsFolder = true;
    return design;
}

const QString kStintCaption = QStringLiteral("Stint Times ");

// A date-time value as the grid helpers know it (copy, CSV): days since 1899-12-30.
QDateTime StintDateTimeOf(double value)
{
    const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Rounds to the nearest millisecond: 1.5 becomes 129,600,000 ms, which is noon on 1899-12-31.
    // UTC keeps daylight saving shifts out of the sum.
    return origin.addMSecs(std::llround(value * 86400000.0));
}

} // namespace

// --- The model ------------------------------------------------------------------------------------

void StintReportModel::SetNumbers(bool showMinutes, int timeDigits, double timeInWindowMax)
{
    showMinutes_ = showMinutes;
    timeDigits_ = timeDigits;
    // Handed to the cell styling as the limit for time in window; ApplyPaint passes 0 when no
    // limit applies.
    timeInWindowMax_ = timeInWindowMax;
}

bool StintReportModel::IsDateTime(int column) const
{
    // value() gives an empty string for a column out of range, so such a column is simply no
    // date-time.
    const QString& field = Fields().value(column);
    return field == QLatin1String("TOD_IN") || field == QLatin1String("TOD_OUT");
}

QString StintReportModel::CellText(int row, int column) const
{
    const QVariant value = CellValue(row, column);
    if (value.isNull())
        return {};
    // Tested before the Float case, since a time of day is held as a number too and would
    // otherwise be written as a plain figure.
    if (IsDateTime(column))
        return StintTimeOfDayText(value.toDouble());
    if (Kind(column) == TimeCardFieldKind::Float)
        return StintReportFloatText(value, showMinutes_, timeDigits_);
    return value.toString();
}

QVariant StintReportModel::CellStyle(int row, int column) const
{
    // Without a race model in the paint there is nothing to style by, and the cell gets an empty
    // variant.
    if (!Env().Model)
        return {};
    const QVariant value = CellValue(row, column);
    // The styling gets the row number counted from 1 and the same text that the cell shows.
    return QVariant::fromValue(StyleStintReportCell(Env(), RowStyle(row), row + 1, Fields()[column], Kind(column),
                                                    IsDateTime(column), value, CellText(row, column),
                                                    timeInWindowMax_));
}

QVariant StintReportModel::data(const QModelIndex& index, int role) const
{
    // Only the edit value is converted, for the helpers that read raw values; a null stays null
    // and does not turn into the origin date.
    if (role == Qt::EditRole && index.isValid() && IsDateTime(index.column())) {
        const QVariant value = TimeCardModel::data(index, role);
        return value.isNull() ? value : QVariant(StintDateTimeOf(value.toDouble()));
    }
    return TimeCardModel::data(index, role);
}

QVariant StintReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Has to agree with data(), which returns a QDateTime for these columns.
    if (role == DBGrid::FieldTypeRole && orientation == Qt::Horizontal && IsDateTime(section))
        return int(QMetaType::QDateTime);
    return TimeCardModel::headerData(section, orientation, role);
}

// --- The window -----------------------------------------------------------------------------------

TfrmStintReport::TfrmStintReport(AnalysisFrameServices frame, StintReportServices services, bool perCar,
                                 QWidget* parent)
    : AnalysisWindowFrame(StintReportDesign(), std::move(frame), parent), services_(std::move(services))
{
    // A child of the window, so it is still there when the destructor deletes the grid that shows
    // it.
    model_ = new StintReportModel(this);
    grid_ = new DBGrid;
    SetUpReportGrid(
        *grid_, model_, GridKind::StintReport, this, Popup(), [this] { return headerButton_; },
        [this](int column) { SelectIndex(column); });
    // SetUpReportGrid watches only the two viewports; key events go to the grid itself, and the
    // Shift state is taken from them.
    grid_->installEventFilter(this);
    // doubleClicked does not tell the modifier keys, hence the noted `shiftHeld_`.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        RunReportCommand([&] { DoubleClick(index.row(), index.column(), shiftHeld_); });
    });
    // The callbacks run at each output, not now, so they may use `table_`, which is made further
    // down, and they follow later changes of the settings.
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_,
        [this] { return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes")); },
        [this] { return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3; },
        // Nothing to write while the window has no table yet.
        [this] { return table_->Table() != nullptr; });
    SetContent(output_.get());
    // Runs before the editing hooks below are assigned, so the popup must look them up when an
    // item is chosen.
    BuildPopup();

    // A rebuild and a changed font both go the long way through FormShow, which fits the column
    // widths again; model changes go through Update, which may do less or nothing.
    report.rebuild = [this] { FormShow(); };
    report.update = [this](const ModelChangeSet& changes) { Update(changes); };
    report.follows = [](RefreshEvent) { return false; };
    report.fontChanged = [this] { FormShow(); };

    // Model and Database are dereferenced here, so both must be set before the window is
    // constructed.
    table_ = std::make_unique<StintReportTable>(*services_.Model, *services_.Database, InputLock(), perCar, tag_);
    setWindowTitle(kStintCaption);
    // Popup and double-click call the editing through these members, so replacing one changes both
    // ways in.
    editStintField = [this](const QString& field) { EditStintField(field); };
    insertStint = [this] { InsertStint(); };
    deleteStint = [this] { DeleteStint(); };
    deleteEmptyPitStops = [this] { DeleteEmptyPitStops(); };
}

TfrmStintReport::~TfrmStintReport()
{
    // Runs in the destructor body, while `table_` and the services it was given are still alive.
    CloseReportGrid(*this, [this] { table_->Drop(); });
}

// Moves the window to another table number. The old table is dropped under its old tag first, and
// the car number is carried over by hand because the new object starts without it.
void TfrmStintReport::SetTag(int tag)
{
    if (tag == tag_)
        return;
    tag_ = tag;
    const QString cars = table_->CarListText;
    const bool perCar = table_->PerCar();
    table_->Drop();
    table_ = std::make_unique<StintReportTable>(*services_.Model, *services_.Database, InputLock(), perCar, tag_);
    table_->CarListText = cars;
}

std::mutex& TfrmStintReport::InputLock()
{
    // Without a feed input there is no shared lock, and the window's own one stands in so that the
    // table always gets a valid mutex.
    return services_.Input ? services_.Input->InputLock : spareLock_;
}

void TfrmStintReport::BuildPopup()
{
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        // Each handler is wrapped in RunReportCommand, so an exception becomes a message and does
        // not escape into Qt's event loop.
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                       [handler = std::move(handler)] { RunReportCommand(handler); });
    };
    const auto hook = [](const std::function<void()>& call) {
        // Keeps the address of the hook member, not a copy: the member is still empty while the
        // popup is built, and it may be replaced later. It must therefore be a member that lives
        // as long as the popup.
        return [&call] {
            if (call)
                call();
        };
    };
    add("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F5), [this] { FormShow(); });
    add("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    add("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    add("mnuCopyImagetoClipboard", "Copy Image to Clipboard", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        [this] { CopyGraphic(); });
    add("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    add("mnuClose", "Close", QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] { CloseWindow(); });
    Popup()->addSeparator();
    // Disabled until SetActiveCol sees a right press on a column.
    add("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); })->setEnabled(false);
    add("mnuResetColumns", "Reset Columns", {}, [this] {
        ResetColumns();
        RefreshStintTimes();
    });
    add("Savelayout1", "Save layout", {}, [this] { SaveLayout(); });
    add("LoadLayout1", "Load Layout", {}, [this] { LoadLayout(); });
    add("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
    Popup()->addSeparator();
    // The handler only rebuilds; the new check state reaches the table through Options().
    add("mnuIncludeFollowCars", "Include Follow Cars", {}, [this] { FormShow(); })->setCheckable(true);
    add("mnuIncludeAllCars", "Include All Cars", {}, [this] { FormShow(); })->setCheckable(true);
    add("mnuExcludeemptyPITLANEstops", "Exclude empty PITLANE stops", {}, hook(deleteEmptyPitStops))
        ->setStatusTip(QStringLiteral("Delete Empty PitStops"));
    Popup()->addSeparator();
    add("mnuDeleteStint", "Delete Stint", {}, hook(deleteStint));
    // An empty field name asks for the whole stint to be edited, a name for that field alone.
    add("mnuEditStint", "Edit Stint", {}, [this] {
        if (editStintField)
            editStintField(QString());
    });
    add("mnuInsertStint", "Insert Stint", {}, hook(insertStint));
}

// Put together afresh for each use, so popup checks and drive-time limits are never stale. Without
// the `driveTimes` service the limits keep their default.
StintReportOptions TfrmStintReport::Options() const
{
    StintReportOptions options;
    options.IncludeFollowCars = Checked(QStringLiteral("mnuIncludeFollowCars"));
    options.IncludeAllCars = Checked(QStringLiteral("mnuIncludeAllCars"));
    if (services_.driveTimes)
        options.DriveTimes = services_.driveTimes();
    return options;
}

// --- Refresh --------------------------------------------------------------------------------------

void TfrmStintReport::FormShow()
{
    // A docked window shows only while its page does.
    if (Docked() && !isVisible())
        return;
    // With no competitors the table is not made; Update catches up at a later change.
    if (!services_.Model || services_.Model->CompetitorList.isEmpty())
        return;
    // The window colour has to be in the palette before ShowRows, because ApplyPaint takes the
    // grid colour from there.
    if (services_.windowColour) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, services_.windowColour());
        setPalette(palette);
    }
    if (services_.titleColour) {
        QPalette palette = grid_->horizontalHeader()->palette();
        palette.setColor(QPalette::Button, services_.titleColour());
        palette.setColor(QPalette::Window, services_.titleColour());
        grid_->horizontalHeader()->setPalette(palette);
    }
    const bool made = !table_->Table();
    table_->Rebuild(Options());
    // The table made anew is in its first order.
    sort_ = {QString(), QString()};
    // True has the columns fitted again even when the fields are the same as before.
    ShowRows(true);
    (void)made;
}

// The light refresh: unlike FormShow it keeps the sort order and, while the fields stay the same,
// the column widths.
void TfrmStintReport::RefreshStintTimes()
{
    // Noted before the call, which may itself make the table; the new columns then need fitting.
    const bool made = !table_->Table();
    // False means there is nothing new to show, and the grid with its current row is left alone.
    if (!table_->RefreshStintTimes(Options()))
        return;
    ShowRows(made);
}

void TfrmStintReport::Update(const ModelChangeSet& changes)
{
    // A window shown while the competitor list was empty has no table yet: it is made now.
    if (!table_->Table()) {
        FormShow();
        return;
    }
    // Changes that do not touch this window's cars or options cost no refresh.
    if (table_->Concerns(changes, Options()))
        RefreshStintTimes();
}

void TfrmStintReport::TickChanges(const ModelChangeSet& changes)
{
    // The old connection took the table with it: the handle is let go, the frame's rebuild makes it.
    if (changes.hasSession(SessionChangeDatabaseReopened))
        table_->Release();
    AnalysisWindowFrame::TickChanges(changes);
}

void TfrmStintReport::ShowRows(bool made)
{
    setWindowTitle(kStintCaption);
    ApplyPaint();
    const QStringList before = model_->Fields();
    model_->Load(table_->Table());
    // An ordinary refresh skips this block, so widths and hidden columns set by the user survive
    // it.
    if (made || model_->Fields() != before) {
        FitColumns();
        // The drive-times report's layout, when there is one.
        const QString layout = DataFolder + QStringLiteral("AF2_DriveTimesReport.dbg");
        QStringList unknown;
        // A layout that names columns this grid does not have is given up as a whole, in favour of
        // the fitted widths.
        if (QFile::exists(layout) && LoadDBGridColumns(*grid_, layout, &unknown) && !unknown.isEmpty())
            ResetColumns();
    }
    // TimeInWindow shows only with a drive-time window.
    if (const int column = grid_->FindField(QStringLiteral("TimeInWindow")); column >= 0) {
        if (!table_->TimeInWindowShown())
            grid_->setColumnHidden(column, true);
        else if (grid_->isColumnHidden(column) && grid_->columnWidth(column) > 0)
            grid_->setColumnHidden(column, false);
    }
    // Comes after the fitting, since FitColumns picks widths by words such as "Time" in the
    // titles, which an alias need not contain.
    RetitleColumns();
    if (model_->rowCount() > 0) {
        // The newest load ends on its last row: of 12 rows, row 11 becomes current. The column is
        // kept, or 0 is taken when there was no current cell and column() gives -1.
        const QModelIndex last = model_->index(model_->rowCount() - 1, std::max(0, grid_->currentIndex().column()));
        grid_->setCurrentIndex(last);
        grid_->scrollTo(last);
    }
    grid_->viewport()->update();
}

// Gathers the colours, number format and limit that the model needs to draw its cells. It reads
// the palettes of window and grid, so changes to those must come first.
void TfrmStintReport::ApplyPaint()
{
    TimeCardPaint paint;
    double redAbove = 0;
    int digits = 3;
    if (services_.Model) {
        paint.Model = services_.Model;
        digits = services_.Model->CurrentSession.TimeDigits;
        // A divisor of 0 is raised to 1, which keeps the division below valid.
        const int divisor = std::max(1, services_.Model->CurrentSession.TimeDivisor);
        // The limit counts only when both Window and Max are positive. A Max of 72,000,000 with a
        // divisor of 10 gives 7200.0; otherwise `redAbove` stays 0.
        if (const std::optional<DriveTimeLimits> limits = Options().DriveTimes;
            limits && limits->Window > 0 && limits->Max > 0)
            redAbove = double(limits->Max) / divisor / 1000.0;
    }
    // Taken first, because the lines below overwrite some of these settings with the report's own.
    if (services_.gridStyle)
        paint.Settings = services_.gridStyle();
    // Bands of one row on the window's colour.
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    paint.Settings.GridColour = int32_t(QColorToColour(palette().color(QPalette::Window)));
    paint.Settings.FontColour = int32_t(QColorToColour(grid_->palette().color(QPalette::Text)));
    paint.TeamCars = true;
    const bool minutes = services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes"));
    model_->SetNumbers(minutes, digits, redAbove);
    model_->SetPaint(std::move(paint));
}

// --- Columns --------------------------------------------------------------------------------------

int TfrmStintReport::ColumnWidth(const QString& sample) const
{
    // Measured in the grid's current font, so widths have to be fitted again after a font change.
    return QFontMetrics(grid_->font()).horizontalAdvance(sample);
}

void TfrmStintReport::FitColumns()
{
    grid_->ResetColumns();
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const QString field = grid_->FieldName(column);
        const QString title = grid_->DisplayLabel(column);
        const TimeCardFieldKind kind = model_->Kind(column);
        int width = 0;
        // The order of the tests matters: "TimeInWindow" also contains "Time" and must meet the
        // wider "0:00:00.0000" sample before the "0:00.0000" one. The kind of the field decides
        // only when no word in the title does.
        if (field == QLatin1String("Car"))
            width = ColumnWidth(QStringLiteral("000")) + 10;
        else if (title.contains(QLatin1String("TimeInWindow")) || title.contains(QLatin1String("Duration")))
            width = ColumnWidth(QStringLiteral("0:00:00.0000")) + 10;
        else if (title.contains(QLatin1String("Time")) || title.contains(QLatin1String("Average")))
            width = ColumnWidth(QStringLiteral("0:00.0000")) + 10;
        else if (model_->IsDateTime(column) || kind == TimeCardFieldKind::Float)
            width = ColumnWidth(QStringLiteral("00:00:00.0000")) + 10;
        else if (kind == TimeCardFieldKind::Integer)
            width = ColumnWidth(QStringLiteral("Lap_OUT")) + 10;
        else
            width = ColumnWidth(QStringLiteral("XXXXXXXXXXXXXXXXXXX")) + 10;
        // The title shows whole too.
        grid_->setColumnWidth(column, std::max(width, GridTitleWidth(*grid_, title)));
    }
}

// Fits the widths and then sets TimeInWindow either way, hidden without a drive-time window and
// shown with one, whatever the user had chosen.
void TfrmStintReport::ResetColumns()
{
    FitColumns();
    if (const int column = grid_->FindField(QStringLiteral("TimeInWindow")); column >= 0)
        grid_->setColumnHidden(column, !table_->TimeInWindowShown());
}

void TfrmStintReport::RetitleColumns()
{
    RetitleSectionColumns(*model_, services_.Model, services_.mainItemChecked);
}

void TfrmStintReport::HideColumn()
{
    // Choosing the popup item is no press on the grid, so ActiveCol still names the column that
    // was right-clicked.
    HideGridColumn(*grid_, ActiveCol);
}

void TfrmStintReport::SetActiveCol(int column, bool rightButton)
{
    EnableHideColumn(*this, column, rightButton);
    ActiveCol = column;
}

bool TfrmStintReport::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        if (const auto at = ReportGridPressAt(*grid_, watched, press)) {
            // Only a press on the titles counts here; the click handler from SetUpReportGrid reads
            // the button back when the click completes.
            if (at->onTitle)
                headerButton_ = press.button();
            SetActiveCol(at->column, press.button() == Qt::RightButton);
        }
        break;
    }
    case QEvent::KeyPress:
        // Each key press sets the flag afresh from its modifiers, and the release of any key
        // clears it.
        if (watched == grid_)
            shiftHeld_ = static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        break;
    case QEvent::KeyRelease:
        if (watched == grid_)
            shiftHeld_ = false;
        break;
    default:
        break;
    }
    // Nothing is swallowed here; the frame decides whether the event goes on to the grid.
    return AnalysisWindowFrame::eventFilter(watched, event);
}

// --- Sorting and double-click ---------------------------------------------------------------------

void TfrmStintReport::SelectIndex(int column)
{
    // `sort_` remembers the former field between clicks, until FormShow clears it.
    SortReportGrid(*grid_, *model_, table_->Table(), sort_, column);
}

std::optional<StintRowKey> TfrmStintReport::RowKey(int row) const
{
    // A negative id marks a row without a record, which has no key.
    const int64_t id = model_->RowId(row);
    return id < 0 ? std::nullopt : table_->KeyOf(id);
}

void TfrmStintReport::DoubleClick(int row, int column, bool shift)
{
    if (!table_->Table() || row < 0 || row >= model_->rowCount())
        return;
    const int carColumn = int(model_->Fields().indexOf(QStringLiteral("Car")));
    // A missing Car column is treated like an empty car number.
    const bool carNull = carColumn < 0 || model_->index(row, carColumn).data(Qt::EditRole).isNull();
    const QString field = column >= 0 ? grid_->FieldName(column) : QString();
    // The clicked row is made current before any action, because the editing hooks find their
    // stint through CurrentKey and not through `row`.
    grid_->setCurrentIndex(model_->index(row, std::max(0, column)));
    switch (StintDoubleClickAction(field, shift, carNull)) {
    case StintDoubleClick::Nothing:
        return;
    case StintDoubleClick::TimeCard:
        if (services_.showTimeCard)
            services_.showTimeCard(model_->index(row, carColumn).data(Qt::EditRole).toString().trimmed());
        return;
    case StintDoubleClick::InsertStint:
        if (insertStint)
            insertStint();
        return;
    case StintDoubleClick::EditField:
        if (editStintField)
            editStintField(field);
        return;
    case StintDoubleClick::EditStint:
        if (editStintField)
            editStintField(QString());
        return;
    }
}

// --- Settings and layouts -------------------------------------------------------------------------

QString PitStopsLayoutFile()
{
    // The layout lies in the folder of the settings file, so it moves along with it.
    return QFileInfo(SettingsFile(QStringLiteral(".ini"))).path() + QStringLiteral("/VI2_PitStops.dbg");
}

void TfrmStintReport::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    // Puts the fixed caption back after the frame's loading, whatever title that may have set.
    setWindowTitle(kStintCaption);
}

void TfrmStintReport::LoadSettingsFrom(const QString& fileName)
{
    // An empty name stands for the program's own settings.
    const IniFile ini(fileName.isEmpty() ? ProgramSettingsToRead() : fileName);
    LoadSettings(ini, QString());
}

void TfrmStintReport::SaveLayout()
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    QString error;
    // A settings file that cannot be written still gets the column layout.
    if (SaveSettings(ini, QString(), &error))
        ini.UpdateFile();
    // A grid with at most two fields has no real table behind it, and saving it would overwrite a
    // useful layout.
    if (grid_->FieldCount() > 2)
        SaveDBGridColumnsEntry(*grid_, PitStopsLayoutFile(), StintReportLayoutEntry, &error);
}

void TfrmStintReport::LoadLayout()
{
    // The table made anew first, so that the loaded columns are the ones shown.
    FormShow();
    const QString file = PitStopsLayoutFile();
    if (QFile::exists(file))
        LoadDBGridColumnsEntry(*grid_, file, StintReportLayoutEntry);
    int shown = 0;
    for (int column = 0; column < grid_->FieldCount(); ++column)
        shown += grid_->isColumnHidden(column) ? 0 : 1;
    // A layout that leaves five columns or fewer counts as unusable: with 12 fields and 7 hidden,
    // 5 remain and the columns are reset, while 6 would be kept.
    if (shown <= 5) {
        ResetColumns();
        RefreshStintTimes();
    }
}

// --- Stint editing --------------------------------------------------------------------------------

std::optional<StintRowKey> TfrmStintReport::CurrentKey() const
{
    if (!table_->Table())
        return std::nullopt;
    const QModelIndex current = grid_->currentIndex();
    // Names the row that the edits work on; without a current cell there is none.
    return current.isValid() ? RowKey(current.row()) : std::nullopt;
}

// The editing asks and reports through these callbacks, so the dialogs are chosen here alone.
StintEditPrompts TfrmStintReport::Prompts() const
{
    StintEditPrompts prompts;
    prompts.input = [](const QString& caption, const QString& prompt, const QString& value) {
        return InputQuery(caption, prompt, value);
    };
    prompts.message = [](const QString& text) { ShowMessageBox(text); };
    prompts.yesNo = [](const QString& caption, const QString& text) { return AskYesNo(caption, text); };
    return prompts;
}

void TfrmStintReport::EditStintField(const QString& field)
{
    // The key is taken before any prompt opens, so the edit stays with this stint even if the
    // current row changes meanwhile.
    const std::optional<StintRowKey> key = CurrentKey();
    if (!key || !services_.Model || !services_.Input)
        return;
    StintEditing editing(*services_.Model, *services_.Input, *table_);
    editing.Options = Options();
    // Shown again only when the edit reports a change; false keeps the column widths while the
    // fields stay the same.
    if (editing.Edit(*key, field, Prompts()))
        ShowRows(false);
}

void TfrmStintReport::InsertStint()
{
    const std::optional<StintRowKey> key = CurrentKey();
    if (!key || !services_.Model || !services_.Input)
        return;
    StintEditing editing(*services_.Model, *services_.Input, *table_);
    editing.Options = Options();
    // As with editing, a refused or cancelled insert leaves the grid untouched.
    if (editing.Insert(*key, Prompts()))
        ShowRows(false);
}

void TfrmStintReport::DeleteStint()
{
    const std::optional<StintRowKey> key = CurrentKey();
    // Asks for a current row but not for a key, unlike the other edits.
    if (!table_->Table() || !grid_->currentIndex().isValid() || !services_.Model || !services_.Input)
        return;
    StintEditing editing(*services_.Model, *services_.Input, *table_);
    editing.Options = Options();
    // A row that names no stint still has the Stints rows rewritten.
    editing.Delete(key.value_or(StintRowKey()), Prompts());
    // Shown in any case, since the rows may have been rewritten even when no stint was named.
    ShowRows(false);
}

void TfrmStintReport::DeleteEmptyPitStops()
{
    if (!services_.Model || !services_.Input)
        return;
    StintEditing editing(*services_.Model, *services_.Input, *table_);
    editing.RemoveEmptyPitStops();
    // The removal is not tied to the current row, so the table is built anew, which also returns
    // it to its first order.
    FormShow();
}
