/*
 * Shows driver stint times in a grid and keeps them up to date while the race runs. Data flows one
 * way: the race model and session database feed table_, RefreshStintTimes loads that result into
 * rows_, and rows_ formats and colours the cells with the texts and clock values ApplyPaint gave
 * it. Menu options are held only as the checked state of the popup's actions and are read back by
 * name. A change of option or limit drops the table and goes through FormShow, while change sets
 * and the one-second timer refresh the table in place. Whoever drops or releases the table must
 * also load nullptr into rows_ or refill it, so the grid does not keep rows of a table that is
 * gone.
 */
#include "reports/timecards/drivetimeswindow.h"

#include "feed/feedinput.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "model/rankrules.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/core/drivetimecommands.h"
#include "reports/timecards/core/timecardcells.h"
#include "reports/timecards/reportgridoutput.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/platform/svatimer.h"
#include "shared/userprompts.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"

#include <QAction>
#include <QFile>
#include <QHideEvent>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace {

const QString kDriveTimesCaption = QStringLiteral("Drive Times Report");

AnalysisWindowDesign DriveTimesDesign()
{
    AnalysisWindowDesign design = DriverReportDesign(QStringLiteral("frmDriveTimesReport"), kDriveTimesCaption,
                                                     QKeySequence(Qt::CTRL | Qt::Key_F2));
    design.SaveWhenDestroyed = true;
    return design;
}

// Milliseconds, multiplied by Divisor() before use: with a divisor of 10 the six hours become
// 216000000 time units.
constexpr int64_t kDefaultWindowMs = 21600000; // 6 hours
constexpr int64_t kDefaultMaxMs = 14400000;    // 4 hours

// The limit items and their captions without a value.
struct LimitItem
{
    // The action's object name, under which BuildPopup adds the item and UpdateLimitCaptions finds
    // it again.
    const char* name;
    // Captions are built from this text and not from the action's current one, so an old value is
    // replaced instead of a second one being added behind it.
    const char* caption;
};
constexpr LimitItem kMaximumItem{"mnuSetMaximumTime", "Set Maximum Time"};
constexpr LimitItem kMinimumItem{"mnuSetMinimumTime", "Set Minimum Time"};
constexpr LimitItem kWindowItem{"mnuSetDriveWindow", "Set Drive Window"};
constexpr LimitItem kMaxInWindowItem{"mnuSetMaxInWindow", "Set Max in Window"};

} // namespace

// --- The model ------------------------------------------------------------------------------------

void DriveTimesModel::SetTexts(const DriveTimesTextOptions& texts, double elapsedSeconds, double remainingSeconds)
{
    // Kept until the next ApplyPaint. The clock values only affect colours, in CellStyle, while
    // the options shape the text of float columns.
    texts_ = texts;
    elapsed_ = elapsedSeconds;
    remaining_ = remainingSeconds;
}

// Float columns go to DriveTimesFloatText even when the value is null, so that function decides
// how a missing time reads. In the other columns null gives an empty text.
QString DriveTimesModel::CellText(int row, int column) const
{
    const QVariant value = CellValue(row, column);
    if (Kind(column) == TimeCardFieldKind::Float)
        return DriveTimesFloatText(Fields()[column], value, texts_);
    if (value.isNull())
        return {};
    return value.toString();
}

// Builds the style in two layers: the time cards' common style first, then the drive-time colours
// on top, which need the row's status, the car's status and the session clock. Without a model
// there is no competitor list to consult, so no style is returned.
QVariant DriveTimesModel::CellStyle(int row, int column) const
{
    if (!Env().Model)
        return {};
    const QVariantList& values = RowValues(row);
    const QString& field = Fields()[column];
    const QVariant value = CellValue(row, column);
    const QString text = CellText(row, column);
    GridCellStyle style =
        StyleTimeCardCell(Env(), RowStyle(row), row + 1, std::nullopt, field, Kind(column), value.isNull(), text);
    // Texts and integers centred, floats right.
    style.Placement = Kind(column) == TimeCardFieldKind::Float ? CellPlacement::Right : CellPlacement::Centre;
    // The status colours apply to cells of other columns too, so it is read from the row by field
    // name. A missing column gives -1 and leaves the status empty.
    const int statusColumn = int(Fields().indexOf(QStringLiteral("Status")));
    const QString rowStatus =
        statusColumn >= 0 && statusColumn < values.size() ? values[statusColumn].toString() : QString();
    // The row's car, found once per fill by its trimmed number (never created).
    const int index = RowStyle(row).Competitor;
    // The index dates from the last fill, so it is checked against the list as it is now; outside
    // it the car counts as not found and its status stays empty.
    const ArrayOfCompetitors& cars = Env().Model->ViewCompetitors();
    const bool found = index >= 0 && index < cars.size();
    const QString carStatus = found ? cars.at(index).Status : QString();
    ApplyDriveTimesColours(style, uint32_t(Env().Settings.GridColour), uint32_t(Env().Settings.FontColour), field,
                           column, value, rowStatus, found, carStatus, elapsed_, remaining_);
    return QVariant::fromValue(style);
}

// --- The window -----------------------------------------------------------------------------------

TfrmDriveTimesReport::TfrmDriveTimesReport(AnalysisFrameServices frame, DriverReportServices services,
                                           std::shared_ptr<TickClock> clock, QWidget* parent)
    : DriverReportFrame(DriveTimesDesign(), std::move(frame), std::move(services),
                        DriverReportRules{QStringLiteral("frmDriveTimesReport"), false, true, true}, parent)
{
    rows_ = new DriveTimesModel(this);
    // The callback dereferences table_, which is only made further down, so it must not be called
    // before the constructor gets there.
    SetUpContent(rows_, [this] { return table_->Table() != nullptr; });
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunReportCommand([&] { DoubleClick(index.row()); }); });
    BuildPopup();

    // Starting values in time units, valid until loadSettings reads stored ones.
    const int divisor = Divisor();
    DriveTimeWindow = kDefaultWindowMs * divisor;
    DriveTimeMax = kDefaultMaxMs * divisor;

    // The entry points the frame calls. Rebuild throws the table away, Update touches only what
    // changed, and a new font needs just FormShow, which refreshes the existing table.
    report.rebuild = [this] { Rebuild(); };
    report.update = [this](const ModelChangeSet& changes) { Update(changes); };
    report.fontChanged = [this] { FormShow(); };
    report.loadSettings = [this](const IniFile& ini, const QString& section) {
        const int64_t divisor = Divisor();
        // The class limits fall back to the values already held, the two window limits to the
        // scaled defaults. With a model, the class limits read here last only until
        // ReadClassLimits takes them from ClassColors.ini.
        table_->MaxTime = ini.ReadInt64(section, QStringLiteral("MaxTime"), table_->MaxTime);
        table_->MinTime = ini.ReadInt64(section, QStringLiteral("MinTime"), table_->MinTime);
        DriveTimeWindow = ini.ReadInt64(section, QStringLiteral("DriveTimeWindow"), kDefaultWindowMs * divisor);
        DriveTimeMax = ini.ReadInt64(section, QStringLiteral("DriveTimeMax"), kDefaultMaxMs * divisor);
        table_->MaxStintID = std::max(1, ini.ReadInteger(section, QStringLiteral("MaxStintID"), table_->MaxStintID));
        UpdateLimitCaptions();
    };
    report.saveSettings = [this](IniFile& ini, const QString& section) {
        // SetClassLimits and SetWindowLimit change no caption themselves, so the menu texts are
        // brought in line when the settings are saved.
        UpdateLimitCaptions();
        ini.WriteInt64(section, QStringLiteral("MaxTime"), table_->MaxTime);
        ini.WriteInt64(section, QStringLiteral("MinTime"), table_->MinTime);
        ini.WriteInt64(section, QStringLiteral("DriveTimeWindow"), DriveTimeWindow);
        ini.WriteInt64(section, QStringLiteral("DriveTimeMax"), DriveTimeMax);
    };

    table_ = std::make_unique<DriveTimesTable>(*services_.Model, *services_.Database, InputLock(), 0);

    // A null clock falls back to the steady one.
    timer_ = new TSVATimer(this, clock ? std::move(clock) : TickClock::Steady());
    timer_->setObjectName(QStringLiteral("tmrUpdateDisplay"));
    timer_->SetInterval(1000);
    timer_->OnTimer = [this](QObject*) {
        // The timer only refreshes a table that exists; making the first one is left to FormShow.
        if (!isVisible() || !table_->Table())
            return;
        try {
            RefreshStintTimes();
        } catch (const std::exception&) {
            // The next second tries again.
        }
    };
    setWindowTitle(kDriveTimesCaption);
}

TfrmDriveTimesReport::~TfrmDriveTimesReport()
{
    // Stopped first, so that no tick can reach the table while it is being dropped.
    timer_->SetEnabled(false);
    CloseReportGrid(*this, [this] { table_->Drop(); });
}

// Time units per millisecond, used both to scale up and to divide. It is held at 1 or more, so a
// divisor of 0 or a missing model cannot cause a division by zero.
int TfrmDriveTimesReport::Divisor() const
{
    return services_.Model ? std::max(1, services_.Model->CurrentSession.TimeDivisor) : 1;
}

ReportTable* TfrmDriveTimesReport::ResultTable() const
{
    return table_->Table();
}

DriveTimeLimits TfrmDriveTimesReport::DriveTimes() const
{
    return {DriveTimeWindow, DriveTimeMax};
}

// The names given here are the only link between an item and its effect: Options, ApplyPaint,
// ResetColumns and toggleMenuItem ask for the checked state by the same strings. Renaming an item
// means changing them there as well.
void TfrmDriveTimesReport::BuildPopup()
{
    AddLeadingItems([this] { AddOption("mnuByCar", "By Driver and Car", false); });
    AddOption("mnuReverseStints", "Reverse Stints", true);
    AddOption("mnuHidePreviousStints", "Hide Previous Stints", false);
    // Used when the cells are drawn or at the next refresh.
    const auto plain = [this](const char* name, const char* caption, bool checked) {
        QAction* item = AddCommand(name, caption, {}, [this] { ApplyPaint(); });
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    };
    plain("mnuShowHours", "Show Hours", false)->setStatusTip(QStringLiteral("Show Times as Hours"));
    plain("mnuTOD", "Times in TOD", false);
    // Options reads this one, not ApplyPaint, so a click takes effect with the next refresh of the
    // table.
    plain("mnuWindowFuture", "Project Time in Window", true);
    // Only the width of the LastStint column depends on this item, so resetting the columns is
    // enough and the table stays.
    QAction* lastWindow = AddCommand("mnuLastWindow", "Last Window", {}, [this] { ResetColumns(); });
    lastWindow->setCheckable(true);
    plain("mnuExpandTotalTime", "TotalTime w/ms", false);
    Popup()->addSeparator();
    AddOption("mnuCarColorRows", "Car Color Rows", false);
    AddCommand("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
    AddCommand(kMaximumItem.name, kMaximumItem.caption, {}, [this] { SetClassLimits(ClassDriveLimit::Maximum); });
    AddCommand(kMinimumItem.name, kMinimumItem.caption, {}, [this] { SetClassLimits(ClassDriveLimit::Minimum); });
    AddCommand(kWindowItem.name, kWindowItem.caption, {}, [this] {
        SetWindowLimit(DriveTimeWindow, QStringLiteral("Set Drive Time Window"),
                       QStringLiteral("Drive Time Window (h:mm:ss.zzz) (ie. \"6:00:00\" or \"6h\" = 6 hours)"));
    });
    AddCommand(kMaxInWindowItem.name, kMaxInWindowItem.caption, {}, [this] {
        SetWindowLimit(
            DriveTimeMax, QStringLiteral("Set Maximum Drive Time in Window"),
            QStringLiteral("Maximum Drive Time in Window (h or h:mm:ss.zzz, ie \"4h\" or \"4:00:00\" = 4 hours)"));
    });
    Popup()->addSeparator();
    AddOutputItems([this] { FormShow(); }, [this] { LoadLayout(); });
    // Without a ratings file nothing is saved, but the report is still rebuilt.
    AddCommand("mnuSaveDriverClassifications", "Save Driver Classifications", {}, [this] {
        if (IniFile* ratings = Ratings())
            SaveDriverClassifications(table_->RatedDrivers(), *ratings);
        Rebuild();
    });
    AddCommand("mnuClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { CloseWindow(); });
    Popup()->addSeparator();
    // This command, Exclude Red Times and Reset Stints work on the model and pass the input lock
    // along. The rebuild after them makes the table from the model's new state.
    AddCommand("mnuCleanDuplicates", "Clean Duplicates", {}, [this] {
        if (services_.Model)
            CleanDuplicateStints(*services_.Model, InputLock());
        Rebuild();
    });
    AddCommand("mnuExcludeRedTimes", "Exclude Red Times", {}, [this] {
        if (services_.Model)
            ExcludeRedTimes(*services_.Model, InputLock(), Prompts());
        Rebuild();
    });
    // Added without a handler because the handler needs the action itself. Qt flips the check mark
    // before it emits triggered, so Filter90percent sees the new state.
    QAction* filter = AddCommand("mnuFilter90percent", "Filter < 90%", {}, {});
    filter->setCheckable(true);
    connect(filter, &QAction::triggered, this, [this, filter] { RunReportCommand([&] { Filter90percent(filter); }); });
    AddCommand("mnuResetStints", "Reset Stints", {}, [this] {
        if (services_.Model)
            ResetStints(*services_.Model, InputLock());
        Rebuild();
    });
}

// With a feed input the report shares the feed's mutex; the fallback only stands in when there is
// none. The same mutex goes to the table and to the stint commands.
std::mutex& TfrmDriveTimesReport::InputLock()
{
    return services_.Input ? services_.Input->InputLock : fallbackLock_;
}

// Writes the current limits behind the base captions, so 14400000 with a divisor of 1 reads as
// four hours. A limit of 0 or less leaves the item's text as it is.
void TfrmDriveTimesReport::UpdateLimitCaptions()
{
    const int divisor = Divisor();
    for (const auto& [item, value] :
         {std::pair{kMaximumItem, table_->MaxTime}, std::pair{kMinimumItem, table_->MinTime},
          std::pair{kWindowItem, DriveTimeWindow}, std::pair{kMaxInWindowItem, DriveTimeMax}})
        if (QAction* action = Item(QString::fromLatin1(item.name)); action && value > 0)
            action->setText(DriveLimitCaption(QString::fromLatin1(item.caption), value, divisor));
}

void TfrmDriveTimesReport::SetClassLimits(ClassDriveLimit kind)
{
    if (!services_.Model)
        return;
    // A reference into the table, so the answer is written straight back. The rebuild below ends
    // in ReadClassLimits, which reads the same ClassColors.ini again, so what SetClassDriveLimits
    // leaves in that file is what the report goes on with.
    int64_t& limit = kind == ClassDriveLimit::Maximum ? table_->MaxTime : table_->MinTime;
    limit = SetClassDriveLimits(*services_.Model, InputLock(), Prompts(),
                                DataFolder + QStringLiteral("ClassColors.ini"), kind, limit);
    ResetColumns();
    SaveToProgramSettings();
    Rebuild();
}

// `limit` refers to DriveTimeWindow or DriveTimeMax, so the answer replaces the member itself. It
// is saved before the rebuild, which picks it up through Options.
void TfrmDriveTimesReport::SetWindowLimit(int64_t& limit, const QString& caption, const QString& prompt)
{
    limit = AskDriveLimit(Prompts(), caption, prompt, limit, Divisor());
    ResetColumns();
    SaveToProgramSettings();
    Rebuild();
}

void TfrmDriveTimesReport::Filter90percent(QAction* sender)
{
    const RaceModel* model = services_.Model;
    if (model && IsRaceRunType(model->CurrentSession) && sender->isChecked()) {
        SetChecked(QStringLiteral("mnuShowAll"), false);
        // The filter judges cars by the times in the table, so one is made if none exists yet.
        if (!table_->Table())
            RefreshStintTimes();
        // Narrows CarList itself. The list survives the rebuild below because FillCarList returns
        // early while the filter is checked in a race.
        CarList = CarsDrivenEnough(*table_, CarList, model->CurrentSession.ElapsedSeconds,
                                   model->CurrentSession.SessionLength);
    }
    // Runs in either case: after unchecking, FillCarList no longer returns early and the frame
    // fills the list again.
    toggleMenuItem(sender);
}

DriveTimesOptions TfrmDriveTimesReport::Options()
{
    DriveTimesOptions options;
    options.ByDriverAndCar = Checked(QStringLiteral("mnuByCar"));
    options.Reverse = Checked(QStringLiteral("mnuReverseStints"));
    options.Project = Checked(QStringLiteral("mnuWindowFuture"));
    options.ShowAll = Checked(QStringLiteral("mnuShowAll"));
    options.AllRatings = Checked(QStringLiteral("mnuAllRatings"));
    options.Window = DriveTimeWindow;
    options.WindowMax = DriveTimeMax;
    options.Ratings = Ratings();
    options.ClassColorsFile = DataFolder + QStringLiteral("ClassColors.ini");
    // A rating without a menu item counts as unchecked.
    options.ratingChecked = [this](const QString& rating) {
        const QAction* item = RatingItem(rating);
        return item && item->isChecked();
    };
    return options;
}

// --- Car list and options -------------------------------------------------------------------------

void TfrmDriveTimesReport::FillCarList()
{
    // A race filtered by "Filter < 90%" keeps the cars the filter left.
    if (services_.Model && IsRaceRunType(services_.Model->CurrentSession) &&
        Checked(QStringLiteral("mnuFilter90percent")))
        return;
    DriverReportFrame::FillCarList();
}

// Settles options that depend on one another, then makes the report anew. The sender may be null,
// as from LoadLayout; then only the rules that do not ask who was clicked apply.
void TfrmDriveTimesReport::toggleMenuItem(QAction* sender)
{
    // Showing all cars and the filter exclude each other; Filter90percent clears the opposite
    // mark.
    if (sender && sender->objectName() == QLatin1String("mnuShowAll"))
        SetChecked(QStringLiteral("mnuFilter90percent"), false);
    // ResetColumns hides the earlier stints only when both options are checked. Unchecking Reverse
    // Stints while the other is on therefore checks it again.
    if (Checked(QStringLiteral("mnuHidePreviousStints")))
        SetChecked(QStringLiteral("mnuReverseStints"), true);
    ApplyOptionChange(sender);
    table_->Drop();
    // Detaches the grid from the dropped table before FormShow makes a new one.
    rows_->Load(nullptr);
    FormShow();
    if (services_.settingsTab)
        services_.settingsTab();
}

// --- Refresh --------------------------------------------------------------------------------------

void TfrmDriveTimesReport::ReadClassLimits()
{
    if (!services_.Model)
        return;
    // Cleared first, so that an empty class table leaves no limit behind from an earlier read.
    table_->MaxTime = 0;
    table_->MinTime = 0;
    const IniFile file(DataFolder + QStringLiteral("ClassColors.ini"));
    // Held for the whole loop because it writes into the model's class table. The mutex is not
    // recursive, so nothing called in the loop may take InputLock again.
    std::lock_guard<std::mutex> lock(InputLock());
    for (auto& leader : services_.Model->ClassTable) {
        leader.MaximumDriveTime = file.ReadInteger(QStringLiteral("MaximumDriveTimes"), leader.ClassName, 0);
        leader.MinimumDriveTime = file.ReadInteger(QStringLiteral("MinimumDriveTimes"), leader.ClassName, 0);
        // Overwritten on every pass: with classes at 14400000 and then 10800000, the table ends
        // with 10800000, while the class entries keep their own values.
        table_->MaxTime = leader.MaximumDriveTime;
        table_->MinTime = leader.MinimumDriveTime;
    }
}

void TfrmDriveTimesReport::FormShow()
{
    // A docked report that is out of sight does no work. An undocked one goes on even when it is
    // not visible yet.
    if (Docked() && !isVisible())
        return;
    TakeMainColour();
    // Read before the refresh, because the table and the column widths depend on MaxTime and
    // MinTime.
    ReadClassLimits();
    ppmMenuPopup();
    FillCarList();
    RefreshStintTimes();
    timer_->SetEnabled(true);
}

// Discards the table, the rows and the sort order. If FormShow returns early because the window is
// docked and hidden, the report stays empty until it is shown or updated again.
void TfrmDriveTimesReport::Rebuild()
{
    table_->Drop();
    rows_->Load(nullptr);
    sort_ = {QString(), QString()};
    FormShow();
}

// Brings the table up to date and passes it to the grid. With `changed` null the drivers of all
// listed cars are refreshed, as the timer does.
void TfrmDriveTimesReport::RefreshStintTimes(const QStringList* changed)
{
    if (!services_.Model || !services_.Database)
        return;
    // While the session database is closed (at start-up, while another session's database takes
    // its place) the report shows nothing and reads nothing: its table belonged to the closed
    // connection. It fills again once the database is open.
    if (!services_.Database->Session.isOpen()) {
        table_->Release();
        rows_->Load(nullptr);
        return;
    }
    FillCarList();
    // Noted before the refresh, which can raise MaxStintID and so add stint columns. Widths are
    // reset only if the table is new, this number moved or the fields differ, for instance when it
    // goes from 3 to 4. Otherwise the one-second refresh would keep undoing widths set by hand.
    const int pairsBefore = table_->MaxStintID;
    const bool hadTable = table_->Table() != nullptr;
    table_->Refresh(CarList, Options(), changed);
    // Comes before Load, so the new rows are already formatted with the current options and clock.
    ApplyPaint();
    const QStringList before = rows_->Fields();
    rows_->Load(table_->Table());
    if (!hadTable || table_->MaxStintID != pairsBefore || rows_->Fields() != before) {
        ResetColumns();
    }
    if (table_->NoEndNotRunning && !Docked())
        setWindowTitle(QStringLiteral("Stint has No End Time, Should be RUNNING"));
    // Puts the cursor on the last row only if there is none, so a refresh does not move the user's
    // selection.
    if (rows_->rowCount() > 0 && !grid_->currentIndex().isValid())
        grid_->setCurrentIndex(rows_->index(rows_->rowCount() - 1, 0));
    // Colours follow the session clock, so cells may need repainting even when their values stayed
    // the same.
    grid_->viewport()->update();
}

void TfrmDriveTimesReport::Update(const ModelChangeSet& changes)
{
    // With no table there is nothing to edit, so the full show path makes one.
    if (!table_->Table()) {
        FormShow();
        return;
    }
    // classCount_ starts at -1, so the first update that gets here with a model also refreshes the
    // menu.
    if (services_.Model && services_.Model->ClassTable.size() != classCount_) {
        classCount_ = services_.Model->ClassTable.size();
        ppmMenuPopup();
    }
    const QStringList before = CarList;
    FillCarList();
    // A lap dispatcher's call refreshes every listed car; a tick's set only the drivers of the cars
    // it names, and of cars new to the list.
    if (UpdateAskedByDispatcher()) {
        RefreshStintTimes();
        return;
    }
    QStringList cars = ChangedDriverCars(*services_.Model, changes, CarList);
    // If the list was 12 and 7, is now 12, 7 and 31, and the change set names 7, then 7 and 31 are
    // refreshed. Car 31 needs its rows although nothing about it changed.
    for (const QString& car : CarList)
        if (!before.contains(car) && !cars.contains(car))
            cars.append(car);
    // An empty list must not be passed on as null, which would mean every car; running stints are
    // left to the timer.
    if (!cars.isEmpty())
        RefreshStintTimes(&cars);
}

void TfrmDriveTimesReport::TickChanges(const ModelChangeSet& changes)
{
    // Must come before the base class handles the change set, which could otherwise lead to a
    // refresh of a table from the closed connection.
    if (changes.hasSession(SessionChangeDatabaseReopened))
        table_->Release();
    AnalysisWindowFrame::TickChanges(changes);
}

// Gathers what the cells need beyond their values: the text options from the menu and the clock
// from the session view. Without a model the clock values stay 0.
void TfrmDriveTimesReport::ApplyPaint()
{
    DriveTimesTextOptions texts;
    texts.ShowHours = Checked(QStringLiteral("mnuShowHours"));
    texts.TimesInTod = Checked(QStringLiteral("mnuTOD"));
    texts.TotalWithMs = Checked(QStringLiteral("mnuExpandTotalTime"));
    texts.ShowMinutes = ShowMinutes();
    texts.TimeDigits = TimeDigits();
    double elapsed = 0;
    double remaining = 0;
    if (services_.Model) {
        const TSessionInfo& view = services_.Model->ViewSession;
        // Time units to seconds: 360000000 with a divisor of 10 gives 36000, which is ten in the
        // morning.
        texts.StartTimeOfDay = double(view.StartTimeOfDay) / 1000.0 / Divisor();
        elapsed = view.ElapsedSeconds;
        remaining = view.RemainingSeconds;
    }
    rows_->SetTexts(texts, elapsed, remaining);
    rows_->SetPaint(ReportPaint());
}

// --- Columns and layout ---------------------------------------------------------------------------

void TfrmDriveTimesReport::ResetColumns()
{
    // Sets widths from sample texts in the current font. A width of 0 takes a column out of sight
    // but leaves its field in the table, so the other code can still read it.
    grid_->ResetColumns();
    const bool hidePrevious =
        Checked(QStringLiteral("mnuHidePreviousStints")) && Checked(QStringLiteral("mnuReverseStints"));
    // Session length in seconds converted to time units, to compare it with DriveTimeWindow.
    const double length = services_.Model ? services_.Model->ViewSession.SessionLength * 1000.0 * Divisor() : 0;
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const QString field = grid_->FieldName(column);
        int width = ColumnWidth(QStringLiteral("00:00:00.000"));
        if (field == QLatin1String("Car"))
            width = ColumnWidth(QStringLiteral("000"));
        else if (field == QLatin1String("Driver"))
            width = ColumnWidth(QStringLiteral("XXXXXXXXXXXXXXXX"));
        else if (field == QLatin1String("Class"))
            width = ColumnWidth(QStringLiteral("XXXXX"));
        else if (field.contains(QLatin1String("Time"))) {
            width = ColumnWidth(field == QLatin1String("TotalTime") && Checked(QStringLiteral("mnuExpandTotalTime"))
                                    ? QStringLiteral("00:00:00.000")
                                    : QStringLiteral("00:00:00"));
            // Limit columns show only if their limit is set. TimeInWindow also needs a session
            // longer than the window: with a divisor of 1 and the six-hour default, a 6-hour race
            // gives 21600000, which is not greater, and hides it, while 24 hours gives 86400000
            // and shows it.
            if ((field == QLatin1String("TimeToMax") && table_->MaxTime <= 0) ||
                (field == QLatin1String("TimeToMin") && table_->MinTime <= 0) ||
                (field == QLatin1String("TimeInWindow") && !(length > double(DriveTimeWindow) && DriveTimeMax > 0)))
                width = 0;
        } else if (field == QLatin1String("Status")) {
            width = ColumnWidth(QStringLiteral("00:00:00"));
        } else if (field == QLatin1String("LastStint")) {
            width = Checked(QStringLiteral("mnuLastWindow")) ? ColumnWidth(QStringLiteral("00:00:00")) : 0;
        } else if (field == QLatin1String("Rating")) {
            width = table_->LongestRating.isEmpty() ? 0 : ColumnWidth(QStringLiteral("00:00:00"));
        } else if (hidePrevious && field.contains(QLatin1String("Stint_")) &&
                   !field.contains(QLatin1String("Stint_1_"))) {
            // The closing underscore in the test matters: Stint_10_ does not contain Stint_1_, so
            // a tenth stint is hidden like the second.
            width = 0;
        }
        SetColumnWidth(column, width);
    }
}

void TfrmDriveTimesReport::LoadLayout()
{
    // With more than five fields the whole report is made anew, without a sender; otherwise only
    // the widths are reset.
    if (grid_->FieldCount() > 5)
        toggleMenuItem(nullptr);
    else
        ResetColumns();
}

// Ignores a row outside the model, such as the -1 of an invalid index, and a result without a Car
// field.
void TfrmDriveTimesReport::DoubleClick(int row)
{
    const int carColumn = int(rows_->Fields().indexOf(QStringLiteral("Car")));
    if (carColumn < 0 || row < 0 || row >= rows_->rowCount())
        return;
    // EditRole asks for the cell's value and not its display text; the car is trimmed before it is
    // used to open the stint report.
    const QVariant car = rows_->index(row, carColumn).data(Qt::EditRole);
    if (!car.isNull() && services_.showStintReport)
        services_.showStintReport(car.toString().trimmed());
}

void TfrmDriveTimesReport::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    // Set after the base class has loaded its settings, so the fixed caption wins over a title set
    // there.
    setWindowTitle(kDriveTimesCaption);
}

// Pauses the refresh while the mouse is busy, so rows do not change under it. A hidden window is
// left alone, or the end of a mouse action would restart the timer that hideEvent stopped.
void TfrmDriveTimesReport::MouseHandling(bool busy)
{
    if (isVisible())
        timer_->SetEnabled(!busy);
}

void TfrmDriveTimesReport::hideEvent(QHideEvent* event)
{
    // The timer goes first, so no tick meets the dropped table. After this the report holds no
    // rows, and showing it again has to pass through FormShow to fill them and restart the timer.
    timer_->SetEnabled(false);
    table_->Drop();
    rows_->Load(nullptr);
    DriverReportFrame::hideEvent(event);
}
