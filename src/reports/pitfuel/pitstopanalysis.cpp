/*
 * Runs the pit stop window: a PitStopTable is rebuilt from the race model, loaded into
 * PitStopAnalysisModel and shown in a DBGrid. FormShow is the centre; refresh, model changes, font
 * changes and the options lead there, and it hands over to ShowRows for the caption, paint, rows
 * and column titles. The popup's check marks hold the window's options, read back by item name in
 * Options and ColumnOptions. Without a model or database there is no table, and FormShow returns
 * at once. InstallPitStopAnalysis registers the factory that fills in the services, builds the
 * window and loads its settings.
 */
#include "reports/pitfuel/pitstopanalysis.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/mainwindow.h"
#include "app/setup/setupwiring.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/timecards/reportgridoutput.h"
#include "reports/timecards/stintreportwindow.h"
#include "reports/timecards/timecards.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/classitems.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

const QString kStopsClass = QStringLiteral("TfrmPitStopAnalysis");
const QString kStopsName = QStringLiteral("frmPitStopAnalysis");
const QString kStopsCaption = QStringLiteral("Pit Stops ");

// Object names of the popup's items. BuildPopup writes many of the same names out as literals, so
// both must stay alike, or Checked() asks for an item that does not exist.
const QString kStopsTimeLostVsLeader = QStringLiteral("mnuTimelostvsLeader");
const QString kStopsShowLn = QStringLiteral("mnuShowLn");
const QString kStopsShowSn = QStringLiteral("mnuShowSn");
const QString kStopsShowIn = QStringLiteral("mnuShowIn");
const QString kStopsShowCustom = QStringLiteral("mnuShowCustomSections");
const QString kStopsShowPre = QStringLiteral("mnuShowPrePitLaptimes");
const QString kStopsShowPost = QStringLiteral("mnuShowPostPitLaptimes");
const QString kStopsShowAll = QStringLiteral("mnuShowAll");
const QString kStopsAtChecker = QStringLiteral("mnuAddPitStopAtChecker");
const QString kStopsEngine = QStringLiteral("mnuEngine");
const QString kStopsExcludeOther = QStringLiteral("mnuExcludeOtherClasses");
const QString kStopsAllClasses = QStringLiteral("mnuAllClasses");
const QString kStopsCarColorRows = QStringLiteral("mnuCarColorRows");
const QString kStopsExcludeNonGreen = QStringLiteral("mnuExcludenonGreenStops");
const QString kStopsCustomFilter = QStringLiteral("mnuCustomFilter");

AnalysisWindowDesign PitStopAnalysisDesign()
{
    AnalysisWindowDesign design;
    design.Name = kStopsName;
    design.Caption = QStringLiteral("VI2 - Pit Stop Analysis");
    design.ClientSize = QSize(643, 309);
    design.StandardItems = false;
    design.CloseKey = QKeySequence(Qt::SHIFT | Qt::Key_F2);
    // Laps and pit stops of the cars: the table is built again while the window can be seen.
    design.CarKinds = CarChangeLaps | CarChangeSections | CarChangeEntry;
    design.KeepOnDesktopAfterLoad = true;
    design.ClosesOnlyFloating = true;
    design.ColumnFilesInSettingsFolder = true;
    return design;
}

} // namespace

// --- The model ------------------------------------------------------------------------------------

void PitStopAnalysisModel::SetNumbers(bool showMinutes, int timeDigits, const PitLaneLimit& limit)
{
    showMinutes_ = showMinutes;
    timeDigits_ = timeDigits;
    limit_ = limit;
}

// Floats are laid out by their field's name with the digits given to SetNumbers, other kinds as
// plain text, and a null value stays an empty cell. CellStyle hands this same text on, so style
// and display go by one wording.
QString PitStopAnalysisModel::CellText(int row, int column) const
{
    const QVariant value = CellValue(row, column);
    if (value.isNull())
        return {};
    if (Kind(column) == TimeCardFieldKind::Float)
        return PitStopFloatText(Fields().at(column), value, showMinutes_, timeDigits_);
    return value.toString();
}

QVariant PitStopAnalysisModel::CellStyle(int row, int column) const
{
    if (!Env().Model)
        return {};
    const QVariant value = CellValue(row, column);
    return QVariant::fromValue(StylePitStopCell(Env(), RowStyle(row), row + 1, Fields().at(column), Kind(column), value,
                                                CellText(row, column), limit_));
}

// --- The window -----------------------------------------------------------------------------------

TfrmPitStopAnalysis::TfrmPitStopAnalysis(AnalysisFrameServices frame, PitStopAnalysisServices services, QWidget* parent)
    : AnalysisWindowFrame(PitStopAnalysisDesign(), std::move(frame), parent), services_(std::move(services))
{
    model_ = new PitStopAnalysisModel(this);
    grid_ = new DBGrid;
    // The grid asks for headerButton_ through a callback because eventFilter sets it anew at each
    // press on a title; a value passed here would be that of construction time.
    SetUpReportGrid(
        *grid_, model_, GridKind::StintReport, this, Popup(), [this] { return headerButton_; },
        [this](int column) { SelectIndex(column); });
    grid_->installEventFilter(this);
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunReportCommand([&] { DoubleClick(index.row()); }); });
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_,
        [this] { return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes")); },
        [this] { return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3; },
        // Nothing to write while the window has no table yet.
        [this] { return table_ && table_->Table() != nullptr; });
    SetContent(output_.get());
    BuildPopup();

    // The frame reaches the window through these hooks. A model change it passes on leads to a
    // full FormShow, whatever the change set holds, and no RefreshEvent is followed.
    report.rebuild = [this] { FormShow(); };
    report.follows = [](RefreshEvent) { return false; };
    report.update = [this](const ModelChangeSet&) { FormShow(); };
    report.fontChanged = [this] { FormShow(); };
    report.loadSettings = [this](const IniFile& ini, const QString& section) {
        const QString text = ini.ReadString(section, QStringLiteral("CustomFilter"), table_->CustomFilterText());
        // A filter the grammar refuses from the settings is dropped without a question.
        table_->SetCustomFilter(text, UserPrompts{});
    };
    report.saveSettings = [this](IniFile& ini, const QString& section) {
        ini.WriteString(section, QStringLiteral("CustomFilter"), table_->CustomFilterText());
    };

    // Made only when both model and database are there; otherwise table_ stays null, and the
    // refresh, sort and edit commands test it before use.
    if (services_.Model && services_.Database)
        table_ = std::make_unique<PitStopTable>(*services_.Model, *services_.Database, InputLock(), 0);
    setWindowTitle(kStopsCaption);
}

TfrmPitStopAnalysis::~TfrmPitStopAnalysis()
{
    // A destructor must not let an exception out, as that ends the program, so a failed Drop is
    // swallowed.
    try {
        if (table_)
            table_->Drop();
    } catch (...) {
        // The connection may be gone with the program.
    }
    // The grid goes first, while the model it shows still exists.
    delete takeCentralWidget();
}

// Hands the table the feed's own lock, so that table work and feed input can exclude each other.
// Without a feed the window's spare mutex stands in, as the table is given a reference and needs
// some mutex.
std::mutex& TfrmPitStopAnalysis::InputLock()
{
    return services_.Input ? services_.Input->InputLock : spareLock_;
}

// Handlers get no argument: they, or the functions they call, read the item's state through
// Checked(). The mark given here is only the start value.
QAction* TfrmPitStopAnalysis::AddOption(const char* name, const char* caption, bool checked,
                                        std::function<void()> handler)
{
    QAction* item = AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), {},
                            [handler = std::move(handler)] { RunReportCommand(handler); });
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

void TfrmPitStopAnalysis::BuildPopup()
{
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                       [handler = std::move(handler)] { RunReportCommand(handler); });
    };
    // option() makes a handler that saves the settings and rebuilds the rows; columns() makes one
    // that rebuilds and fits the columns again, saving for some names only. The name is copied
    // into the handler, which runs long after BuildPopup has returned.
    const auto option = [this](const QString& name) { return [this, name] { OptionChanged(name); }; };
    const auto columns = [this](const QString& name) { return [this, name] { ResetColumns(true, name); }; };
    add("mnuSetBaseLaptime", "Set Base Laptime", {}, [this] { SetBaseLaptime(); });
    add("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F5), [this] { FormShow(); });
    add("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    add("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    add("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    add("mnuCopyImageToClipboard", "Copy Image To Clipboard", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        [this] { CopyGraphic(); });
    add("mnuClose", "Close", QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] { CloseWindow(); });
    Popup()->addSeparator();
    AddOption("mnuTimelostvsLeader", "Timelost vs. Leader", false, option(kStopsTimeLostVsLeader));
    Popup()->addSeparator();
    add("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); })->setEnabled(false);
    add("mnuResetColumns", "Reset Columns", {}, columns(QStringLiteral("mnuResetColumns")));
    AddOption("mnuShowLn", "Show All Logical Sections", false, columns(QStringLiteral("mnuShowLn")));
    AddOption("mnuShowSn", "Show Physical Sections", false, columns(QStringLiteral("mnuShowSn")));
    AddOption("mnuShowIn", "Show Intermediate Sections", false, columns(QStringLiteral("mnuShowIn")));
    AddOption("mnuShowCustomSections", "Show Custom Sections", false, columns(QStringLiteral("mnuShowCustomSections")));
    AddOption("mnuShowPrePitLaptimes", "Show Pre Pit Laptimes", true, columns(QStringLiteral("mnuShowPrePitLaptimes")));
    AddOption("mnuShowPostPitLaptimes", "Show Post Pit Laptimes", true,
              columns(QStringLiteral("mnuShowPostPitLaptimes")));
    AddOption("mnuShowAll", "Show All Cars", false, option(kStopsShowAll));
    // This item, like "Exclude non-Green Stops", only rebuilds the table: its handler does not
    // save the settings.
    AddOption("mnuAddPitStopAtChecker", "Add Pit Stop At Checker", true, [this] { FormShow(); });
    AddOption("mnuEngine", "Engine", true, columns(QStringLiteral("mnuEngine")));
    AddOption("mnuExcludeOtherClasses", "Exclude Other Classes", false, option(kStopsExcludeOther));
    // Only "All" is fixed. The items of the single classes are filled in by PrepareClassItems
    // whenever the popup is about to open, from the model's class table of that moment.
    classMenu_ = Popup()->addMenu(QStringLiteral("Classes"));
    classMenu_->setObjectName(QStringLiteral("mnuClasses"));
    QAction* all = classMenu_->addAction(QStringLiteral("All"));
    all->setObjectName(kStopsAllClasses);
    all->setCheckable(true);
    connect(all, &QAction::triggered, this, [this] { RunReportCommand([this] { OptionChanged(kStopsAllClasses); }); });
    AddOption("mnuCarColorRows", "Car Color Rows", false, option(kStopsCarColorRows));
    add("Savelayout1", "Save layout", {}, [this] { SaveLayout(); });
    add("mnuLoadLayout", "Load Layout", {}, [this] { LoadLayout(); });
    add("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
    Popup()->addSeparator();
    AddOption("mnuExcludenonGreenStops", "Exclude non-Green Stops", false, [this] { FormShow(); });
    AddOption("mnuCustomFilter", "Custom Filter", false, [this] { SetCustomFilter(); });
    add("mnuDeleteEmptyPITLANEstops", "Delete Empty PITLANE stops", {}, [this] {
        DeleteEmptyPitStops();
    })->setStatusTip(QStringLiteral("Delete Empty PitStops"));
    connect(Popup(), &QMenu::aboutToShow, this, [this] { PrepareClassItems(); });
}

PitStopTableOptions TfrmPitStopAnalysis::Options() const
{
    PitStopTableOptions options;
    options.ShowAllCars = Checked(kStopsShowAll);
    options.ExcludeOtherClasses = Checked(kStopsExcludeOther);
    options.TimeLostVsLeader = Checked(kStopsTimeLostVsLeader);
    options.ShowPrePitLaptimes = Checked(kStopsShowPre);
    options.ShowPostPitLaptimes = Checked(kStopsShowPost);
    options.AddPitStopAtChecker = Checked(kStopsAtChecker);
    options.ExcludeNonGreenStops = Checked(kStopsExcludeNonGreen);
    options.UseCustomFilter = Checked(kStopsCustomFilter);
    // The callback points at the window's own class filter and not at a copy, so the options must
    // not outlive the window; here they are passed straight into a table call.
    const ClassFilter* classes = &classes_;
    options.classShown = [classes](const QString& className) { return classes->IsShown(className); };
    return options;
}

PitStopColumnOptions TfrmPitStopAnalysis::ColumnOptions() const
{
    PitStopColumnOptions options;
    options.ShowLogicalSections = Checked(kStopsShowLn);
    options.ShowPhysicalSections = Checked(kStopsShowSn);
    options.ShowIntermediateSections = Checked(kStopsShowIn);
    options.ShowCustomSections = Checked(kStopsShowCustom);
    options.ShowPrePitLaptimes = Checked(kStopsShowPre);
    options.ShowPostPitLaptimes = Checked(kStopsShowPost);
    options.Engine = Checked(kStopsEngine);
    return options;
}

void TfrmPitStopAnalysis::TabVI2Show()
{
    if (services_.tabVI2Show)
        services_.tabVI2Show();
}

// --- Refresh --------------------------------------------------------------------------------------

void TfrmPitStopAnalysis::FormShow()
{
    // A docked window shows only while its page does.
    if (Docked() && !isVisible())
        return;
    // Leaving here keeps the rows already shown, for example when the competitor list is empty.
    if (!table_ || !services_.Model || services_.Model->CompetitorList.isEmpty())
        return;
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
    // Where the cursor stood: it returns there unless it stood within ten rows of the end.
    const int before = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    const int rowsBefore = model_->rowCount();
    if (!table_->Rebuild(Options()))
        return;
    // The table made anew is in its first order.
    sort_ = {QString(), QString()};
    ShowRows();
    const int rows = model_->rowCount();
    if (rows > 0) {
        // With 40 rows before and the cursor on row 12, 40 - 12 = 28 is above 10, and the cursor
        // returns to row 12 if the new table still has it. On row 35 the difference is 5, so it
        // goes to the last row, as it does when there was no cursor (before is -1).
        const int row = before >= 0 && rowsBefore - before > 10 && before < rows ? before : rows - 1;
        const QModelIndex at = model_->index(row, std::max(0, grid_->currentIndex().column()));
        grid_->setCurrentIndex(at);
        grid_->scrollTo(at);
    }
}

void TfrmPitStopAnalysis::TickChanges(const ModelChangeSet& changes)
{
    // The old connection took the table with it: the handle is let go, the frame's rebuild makes it.
    if (table_ && changes.hasSession(SessionChangeDatabaseReopened))
        table_->Release();
    // The release must come first, because the frame may call report.update, and so FormShow, from
    // here.
    AnalysisWindowFrame::TickChanges(changes);
}

void TfrmPitStopAnalysis::ShowRows()
{
    // The caption ends in a blank and each car is added with one, so a car is looked for with
    // blanks on both sides: " 1 " is not found in "Pit Stops 11 ", and car 1 is added, while a
    // second 11 is not. A docked window and "Show All Cars" leave the cars out.
    QString caption = kStopsCaption;
    if (!Docked() && !Checked(kStopsShowAll))
        for (const QString& car : table_->ListedCars())
            if (!caption.contains(QLatin1Char(' ') + car + QLatin1Char(' ')))
                caption += car + QLatin1Char(' ');
    if (!table_->FailedCars().isEmpty())
        caption += QStringLiteral("(not listed: ") + table_->FailedCars().join(QLatin1Char(' ')) + QLatin1Char(')');
    setWindowTitle(caption);
    ApplyPaint();
    // The widths are fitted again only when the fields have changed; otherwise a refresh would
    // undo the widths, hidden columns and layout the user has set.
    const QStringList before = model_->Fields();
    model_->Load(table_->Table());
    if (model_->Fields() != before)
        FitColumns();
    RetitleColumns();
    grid_->viewport()->update();
}

void TfrmPitStopAnalysis::ApplyPaint()
{
    TimeCardPaint paint;
    int digits = 3;
    PitLaneLimit limit;
    if (services_.Model) {
        paint.Model = services_.Model;
        digits = services_.Model->CurrentSession.TimeDigits;
        limit.Divisor = std::max(1, services_.Model->CurrentSession.TimeDivisor);
    }
    // Only the two pit times are copied: the given limit has a Divisor too, and copying it whole
    // would overwrite the session's divisor, which is held at 1 or more just above.
    if (services_.pitLaneLimit) {
        const PitLaneLimit given = services_.pitLaneLimit();
        limit.Minimum = given.Minimum;
        limit.BoxToOut = given.BoxToOut;
    }
    if (services_.gridStyle)
        paint.Settings = services_.gridStyle();
    // Bands of one row on the window's colour; the team car's colour without a larger font.
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    paint.Settings.GrowFont = 0;
    paint.Settings.BoldFont = false;
    paint.Settings.CarColorRows = Checked(kStopsCarColorRows);
    // Reads the window's palette, so FormShow must set the window colour before it calls ShowRows.
    paint.Settings.GridColour = int32_t(QColorToColour(palette().color(QPalette::Window)));
    paint.Settings.FontColour = int32_t(QColorToColour(grid_->palette().color(QPalette::Text)));
    paint.TeamCars = true;
    const bool minutes = services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes"));
    model_->SetNumbers(minutes, digits, limit);
    model_->SetPaint(std::move(paint));
}

// --- Columns --------------------------------------------------------------------------------------

void TfrmPitStopAnalysis::FitColumns()
{
    grid_->ResetColumns();
    static RaceModel kNoModel;
    const RaceModel& model = services_.Model ? *services_.Model : kNoModel;
    const PitStopColumnOptions options = ColumnOptions();
    const QFontMetrics metrics(grid_->font());
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        // The sample text does two jobs: empty hides the column, anything else sets its width,
        // plus 10 pixels. A column hidden by hand comes back here if it has a sample.
        const QString sample = PitStopColumnSample(model, grid_->FieldName(column), options);
        if (sample.isEmpty()) {
            grid_->setColumnHidden(column, true);
        } else {
            grid_->setColumnHidden(column, false);
            grid_->setColumnWidth(column, metrics.horizontalAdvance(sample) + 10);
        }
    }
}

void TfrmPitStopAnalysis::ResetColumns(bool refresh, const QString& itemName)
{
    // FormShow fits the columns only when the fields changed, and a changed mark may leave them
    // the same, so FitColumns is called again below.
    if (refresh)
        FormShow();
    grid_->setFont(output_->ContentFont());
    FitColumns();
    TabVI2Show();
    // Of the column options these four are saved at once; physical, intermediate and custom
    // sections are not, and neither is a plain reset.
    if (itemName == kStopsShowLn || itemName == kStopsShowPre || itemName == kStopsShowPost || itemName == kStopsEngine)
        SaveToProgramSettings();
}

// Only hides, never shows: a column the loaded layout hides stays hidden, and one it shows is
// hidden when the present options rule it out.
void TfrmPitStopAnalysis::ApplyLayoutRules()
{
    static RaceModel kNoModel;
    const RaceModel& model = services_.Model ? *services_.Model : kNoModel;
    const PitStopColumnOptions options = ColumnOptions();
    for (int column = 0; column < grid_->FieldCount(); ++column)
        if (PitStopLayoutHidden(model, grid_->FieldName(column), options))
            grid_->setColumnHidden(column, true);
}

void TfrmPitStopAnalysis::RetitleColumns()
{
    RetitleSectionColumns(*model_, services_.Model, services_.mainItemChecked);
}

void TfrmPitStopAnalysis::HideColumn()
{
    HideGridColumn(*grid_, ActiveCol);
}

void TfrmPitStopAnalysis::SetActiveCol(int column, bool rightButton)
{
    EnableHideColumn(*this, column, rightButton);
    // Any other press clears the column to -1, so that a later "Hide Column" does not act on an
    // old one.
    ActiveCol = rightButton ? column : -1;
}

bool TfrmPitStopAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    // Watches presses without taking them: the event goes on to the frame's filter in any case.
    // The button is kept at the press because Qt reports a click on a title only at the release,
    // when the sort handler needs it.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        if (const auto at = ReportGridPressAt(*grid_, watched, press)) {
            if (at->onTitle)
                headerButton_ = press.button();
            // Over the title row "Hide Column" hides the column under the mouse.
            SetActiveCol(at->column, at->onTitle || press.button() == Qt::RightButton);
        }
    }
    return AnalysisWindowFrame::eventFilter(watched, event);
}

// --- Sorting and the commands ---------------------------------------------------------------------

void TfrmPitStopAnalysis::SelectIndex(int column)
{
    const QString field = grid_->FieldName(column);
    ReportTable* table = table_ ? table_->Table() : nullptr;
    if (!table || field.isEmpty() || !model_->Fields().contains(field))
        return;
    // Sorting happens in the table, not in the model, so the rows are loaded again afterwards.
    // sort_ carries the earlier order on: sortBy gets First and Previous, and if the database
    // refuses the pair, First alone is tried. An error from that second try goes on to the caller.
    sort_ = NextSortOrder(sort_, field);
    try {
        table->sortBy(sort_.First, sort_.Previous);
    } catch (const SqlError&) {
        table->sortBy(sort_.First);
    }
    model_->Load(table);
    grid_->viewport()->update();
}

void TfrmPitStopAnalysis::DoubleClick(int row)
{
    if (!table_ || !table_->Table() || row < 0 || row >= model_->rowCount())
        return;
    // The column is found by field name, not by a fixed number; a table without the field or a row
    // without a car opens nothing.
    const int carColumn = int(model_->Fields().indexOf(QStringLiteral("Car")));
    if (carColumn < 0)
        return;
    const QVariant car = model_->index(row, carColumn).data(Qt::EditRole);
    if (car.isNull() || car.toString().trimmed().isEmpty())
        return;
    if (services_.showTimeCard)
        services_.showTimeCard(car.toString().trimmed());
}

void TfrmPitStopAnalysis::SetBaseLaptime()
{
    if (!table_ || !table_->Table() || !grid_->currentIndex().isValid())
        return;
    const int row = grid_->currentIndex().row();
    // The id is kept because the row number may no longer fit once ShowRows has loaded the table
    // again.
    const int64_t id = model_->RowId(row);
    const int lapColumn = int(model_->Fields().indexOf(QStringLiteral("Lap")));
    const int baseColumn = int(model_->Fields().indexOf(QStringLiteral("BaseLap")));
    if (id < 0 || lapColumn < 0 || baseColumn < 0)
        return;
    const QString lap = model_->index(row, lapColumn).data(Qt::EditRole).toString();
    const QString base = model_->index(row, baseColumn).data(Qt::EditRole).toString();
    const std::optional<QString> answer =
        AskInput(services_.prompts, QStringLiteral("Set base laptime"), QStringLiteral("Lap ") + lap, base);
    if (!answer || !table_->SetBaseLaptime(id, *answer))
        return;
    // ShowRows instead of FormShow: the table has been changed in place, so it is not rebuilt and
    // the sort order kept in sort_ stays.
    ShowRows();
    if (const int shown = model_->RowOf(id); shown >= 0)
        grid_->setCurrentIndex(model_->index(shown, std::max(0, grid_->currentIndex().column())));
}

void TfrmPitStopAnalysis::DeleteEmptyPitStops()
{
    if (!table_)
        return;
    table_->DeleteEmptyPitStops(Options());
    FormShow();
}

void TfrmPitStopAnalysis::SetCustomFilter()
{
    if (!table_)
        return;
    // Asked only when the mark was just set. Clearing it leaves the text in the table, where it is
    // offered again next time, and a cancelled question keeps both the mark and the earlier text.
    if (Checked(kStopsCustomFilter)) {
        const QString now = table_->CustomFilterText();
        const std::optional<QString> answer =
            AskInput(services_.prompts, QStringLiteral("Set Custom Filter"),
                     QStringLiteral("Enter Filter. Times in seconds. (") + now + QLatin1Char(')'), now);
        // A refused filter keeps the one before (the table says why).
        if (answer)
            table_->SetCustomFilter(*answer, services_.prompts);
    }
    FormShow();
}

void TfrmPitStopAnalysis::OptionChanged(const QString& itemName)
{
    // "All" acts as a command, not a state: it selects all classes in the filter, copies the
    // result to the items already in the menu, and takes its own mark off again.
    if (itemName == kStopsAllClasses) {
        classes_.SelectAll();
        for (const ClassFilterItem& item : classes_.Items())
            if (QAction* action = classMenu_->findChild<QAction*>(item.ItemName))
                action->setChecked(item.Checked);
        if (QAction* all = classMenu_->findChild<QAction*>(kStopsAllClasses))
            all->setChecked(false);
    }
    // Saved before FormShow, which may return early, for example for a docked window out of sight;
    // the choice is kept either way.
    SaveToProgramSettings();
    FormShow();
    grid_->viewport()->update();
    TabVI2Show();
}

void TfrmPitStopAnalysis::PrepareClassItems()
{
    if (!services_.Model)
        return;
    FillClassItems(classMenu_, classes_, services_.Model->ClassTable, ClassFilter::FileName(), kStopsName,
                   [this](QAction* item) {
                       // The filter must be changed before OptionChanged runs, because the rebuild
                       // asks classes_ through the classShown callback.
                       classes_.SetChecked(ClassOfItem(item), item->isChecked());
                       RunReportCommand([&] { OptionChanged(item->objectName()); });
                   });
    // "Exclude Other Classes" goes with the class items.
    if (QAction* exclude = Item(kStopsExcludeOther))
        exclude->setVisible(classMenu_->menuAction()->isVisible());
}

// --- Settings and layouts -------------------------------------------------------------------------

void TfrmPitStopAnalysis::SaveLayout()
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    QString error;
    // A settings file that cannot be written still gets the column layout.
    if (SaveSettings(ini, QString(), &error))
        ini.UpdateFile();
    // A grid with two fields or fewer writes nothing, so an empty grid does not replace the saved
    // layout.
    if (grid_->FieldCount() > 2)
        SaveDBGridColumnsEntry(*grid_, PitStopsLayoutFile(), PitStopAnalysisLayoutEntry, &error);
}

void TfrmPitStopAnalysis::LoadLayout()
{
    const QString file = PitStopsLayoutFile();
    // A layout that cannot be read is left aside.
    if (QFile::exists(file) && LoadDBGridColumnsEntry(*grid_, file, PitStopAnalysisLayoutEntry))
        ApplyLayoutRules();
    // With more than five fields OptionChanged rebuilds without fitting the columns, as long as
    // the fields stay the same, so the loaded widths survive. A smaller grid goes through
    // ResetColumns, which fits them.
    if (grid_->FieldCount() > 5)
        OptionChanged(QStringLiteral("mnuLoadLayout"));
    else
        ResetColumns(true);
}

// --- Installation ---------------------------------------------------------------------------------

void InstallPitStopAnalysis(TfrmMain& main)
{
    // The factory stays registered in WindowSet and may be called after the main window is gone;
    // the QPointer then reads null. The service callbacks hold it for the same reason.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(kStopsClass, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        PitStopAnalysisServices services;
        static_cast<TimeCardServices&>(services) = TimeCardServicesOf(*owner, GridKind::StintReport);
        // The hook is looked up at the double click, not here, so one set after the window was
        // made still works.
        services.showTimeCard = [owner](const QString& car) {
            if (owner && owner->TimeCards().hooks.showTimeCard)
                owner->TimeCards().hooks.showTimeCard(car);
        };
        services.tabVI2Show = [owner] {
            if (owner)
                FillSetupReportPage(*owner, ReportPage::VI2);
        };
        // Read from the settings at each ApplyPaint, so changed pit times show at the next
        // refresh.
        services.pitLaneLimit = [owner] {
            PitLaneLimit limit;
            if (owner) {
                limit.Minimum = owner->Settings().MinimumRequiredPitTime;
                limit.BoxToOut = owner->Settings().PitBoxToPitOutTime;
            }
            return limit;
        };
        services.prompts = DialogUserPrompts();
        auto* window = new TfrmPitStopAnalysis(MainWindowFrameServices(*owner), std::move(services), parent);
        window->setObjectName(entry.ObjectName);
        const IniFile ini(ProgramSettingsToRead());
        // Settings are loaded after construction, because the popup items and report hooks they
        // concern are made by the constructor.
        window->LoadSettings(ini, QString());
        return MadeWindow{window, window};
    });
}
