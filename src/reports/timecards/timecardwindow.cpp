/*
 * Shows the laps of a list of cars in a grid, fed by a table that the card fills through card_.
 * Options live as checks on the popup: SyncOptions copies them to card_ before a refresh, and
 * ShowRows then sets the paint, loads the model and lays the columns out again if the fields
 * changed. While filterShown_ is set the rows come from a custom query instead, whose runner
 * answers later through QueryRowsRead or QueryFailed. A negative tag keeps the card from filling
 * its table on a show or refresh. Closing the card drops its cars, query and table, but the window
 * can be shown again.
 */
#include "reports/timecards/timecardwindow.h"

#include "grids/gridcelldelegate.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/timecards/core/timecardfilters.h"
#include "reports/timecards/core/timecardtable.h"
#include "reports/timecards/reportgridoutput.h"
#include "reports/timecards/timecardmodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/userqueryrunner.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/dialogs.h"
#include "ui/gridautosize.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The cars a card shows, kept in its own section so that a card made again at start-up shows them.
const QString CarListKey = QStringLiteral("CarList");

AnalysisWindowDesign TimeCardDesign()
{
    AnalysisWindowDesign design;
    design.Name = QStringLiteral("frmTimeCard");
    design.Caption = QStringLiteral("Time Card");
    // The size a card takes when the settings hold none.
    design.ClientSize = QSize(640, 480);
    design.StandardItems = false;
    design.SettingsStyle = AnalysisWindowDesign::Settings::PlacementSection;
    design.PlacementSection = TimeCardSettingsSection;
    design.KeepOnDesktopAfterLoad = true;
    design.CsvTitle = QStringLiteral("Save CSV File");
    design.CsvFilter = QStringLiteral("CSV files|*.csv|All Files|*.*");
    return design;
}

// Cleared however the scope is left.
struct ClearOnExit
{
    // A reference, so the destructor clears the caller's own flag, also when an exception unwinds
    // the scope.
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

} // namespace

TfrmTimeCard::TfrmTimeCard(AnalysisFrameServices frame, TimeCardServices services, QWidget* parent)
    : AnalysisWindowFrame(TimeCardDesign(), std::move(frame), parent), services_(std::move(services))
{
    model_ = new TimeCardModel(this);
    grid_ = new DBGrid;
    // The two callbacks tie the grid to this window: the first reports the mouse button last
    // pressed on a title, kept by eventFilter, and the second sorts by the chosen column.
    SetUpReportGrid(
        *grid_, model_, GridKind::TimeCard, this, Popup(), [this] { return headerButton_; },
        [this](int column) { SelectIndex(column); });
    grid_->verticalHeader()->hide();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Minutes and time digits are asked for through callbacks, so output follows the settings of
    // that moment. Without a model, times get 3 digits.
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_,
        [this] { return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes")); },
        [this] { return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3; });
    SetContent(output_.get());
    BuildPopup();

    // std::exchange hands over the pending reason and puts Refresh back in one step. The rebuild
    // that showEvent starts therefore runs as Show, and the next one refills the table.
    report.rebuild = [this] { FormShow(std::exchange(showReason_, TimeCardShowReason::Refresh)); };
    // Turns down every refresh event the frame offers.
    report.follows = [](RefreshEvent) { return false; };
    report.fontChanged = [this] { FormShow(TimeCardShowReason::Font); };
    report.loadSettings = [this](const IniFile& ini, const QString& section) {
        // The present list is the default, so a section without the key leaves the cars as they
        // are.
        CarListText = ini.ReadString(section, CarListKey, CarListText);
        QPalette colours = grid_->palette();
        const QColor current = colours.color(QPalette::Text);
        // The font colour is read from the fixed time card section, not from `section` as the car
        // list is. Its default is the present text colour, so a missing entry changes nothing.
        const int saved =
            ini.ReadInteger(TimeCardSettingsSection, QStringLiteral("FontColor"), int(QColorToColour(current)));
        colours.setColor(QPalette::Text, ColourToQColor(uint32_t(saved)));
        grid_->setPalette(colours);
    };
    report.saveSettings = [this](IniFile& ini, const QString& section) {
        ini.WriteString(section, CarListKey, CarListText);
        ini.WriteInteger(TimeCardSettingsSection, QStringLiteral("FontColor"),
                         int(QColorToColour(grid_->palette().color(QPalette::Text))));
    };

    // Model, Database and Input are dereferenced here, so all three must be set, although other
    // methods test some of them for null.
    card_ = std::make_unique<TimeCardTable>(*services_.Model, *services_.Database, *services_.Input, tag_);
}

TfrmTimeCard::~TfrmTimeCard()
{
    // Members are destroyed only after this body, so card_ still exists when the callback drops
    // the table.
    CloseReportGrid(*this, [this] { card_->DropTable(); });
}

void TfrmTimeCard::SetTag(int tag)
{
    // Setting the same tag again keeps the table object with its cars. A different tag swaps in an
    // empty one, which is why NewCard sets the tag before the first refresh.
    if (tag == tag_)
        return;
    tag_ = tag;
    card_ = std::make_unique<TimeCardTable>(*services_.Model, *services_.Database, *services_.Input, tag_);
}

// --- Popup ----------------------------------------------------------------------------------------

void TfrmTimeCard::BuildPopup()
{
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        // An empty handler is passed on as empty. Wrapped in the lambda below it would throw as
        // soon as the item was chosen.
        if (!handler)
            return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key, {});
        // A command that fails says why and leaves the card as it is.
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key, [handler = std::move(handler)] {
            try {
                handler();
            } catch (const std::exception& e) {
                ShowMessageBox(QString::fromUtf8(e.what()), MessageIcon::Error);
            }
        });
    };
    const auto option = [&](const char* name, const char* caption, bool checked, std::function<void()> handler) {
        QAction* item = add(name, caption, {}, std::move(handler));
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    };
    add("mnuAddtoLaptimeChart", "Add to Laptime Chart", {}, {})->setVisible(false);
    add("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F6), [this] { FormShow(TimeCardShowReason::Refresh); });
    add("mnuUpdateCarList", "Update Car List", {}, [this] { UpdateCarList(); });
    add("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    add("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    add("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    add("mnuCopyImageToClipboard", "Copy Image To Clipboard", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        [this] { CopyGraphic(); });
    add("mnuClose", "Close", QKeySequence(Qt::Key_Escape), [this] { CloseCard(); });
    add("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); });
    add("mnuResetColumns", "Reset Columns", {}, [this] { ResetColumns(); });
    add("mnuCompare2Laps", "Compare 2 Laps", QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { Compare2Laps(); });
    Popup()->addSeparator();
    option("mnuAllSections", "All Sections", false, [this] { ToggleAllSections(); });
    // These options only choose which columns of the existing table are visible, so laying the
    // columns out again is enough.
    const auto resetColumns = [this] { ResetColumns(); };
    option("mnuTrackSections", "Track Sections (Snn)", true, resetColumns);
    option("mnuTrackTrapSections", "Track Trap Sections (Tnn)", false, resetColumns);
    option("mnuPitSections", "Pit Sections (Pnn)", false, resetColumns);
    option("mnuLogicalSections", "Logical Sections (Ln)", false, resetColumns);
    option("mnuIntermediateSections", "Intermediate Sections (In)", false, resetColumns);
    option("mnuCustomSections", "Custom Sections", false, resetColumns);
    option("mnuWeather", "Weather (Temp/Humidity)", false, resetColumns);
    option("mnuEngine", "Engine", false, resetColumns);
    option("mnuTeam", "Team", false, resetColumns);
    Popup()->addSeparator();
    // These options change how the table is filled or drawn, so the table is dropped and made
    // again through UpdateMenuItem.
    const auto rebuild = [this] { UpdateMenuItem(); };
    option("mnuLiveUpdate", "Live Update", false, rebuild);
    option("mnuShowSpeed", "Show as Speed", false, rebuild);
    option("mnuExcludeTowLaps", "Exclude Tow Laps", false, rebuild);
    option("mnuIncludeInvalid", "Include Invalidated Laps", false, rebuild);
    option("mnuShowAll", "Show All Cars", false, rebuild);
    option("mnuCarColorRows", "Car Color Row", false, rebuild);
    // The Mpg reason makes FormShow read the existing table whole and retitle the fuel column,
    // without a refill.
    option("mnuMPG", "MPG", false, [this] { FormShow(TimeCardShowReason::Mpg); })->setVisible(false);
    option("mnuStintFuel", "Stint Fuel", true, {});
    option("mnuIncludeSessionSummary", "Include Session Summary", false, rebuild);
    Popup()->addSeparator();
    // Checkable, but the check is no switch: it mirrors filterShown_ and is put right by
    // SetCustomQuery, QueryRowsRead and LeaveQuery.
    add("mnuCustomQuery", "Custom Query", {}, [this] { SetCustomQuery(); })->setCheckable(true);
    add("mnuTopLapsFilter", "Top Laps Filter", {}, [this] { TopLapsFilter(); });
    // The card's table holds no push-to-pass use per lap: these two filters have nothing to select on.
    add("mnuP2PLaps", "P2P Laps", {}, {})->setEnabled(false);
    add("mnuNonP2PLaps", "Non-P2P Laps", {}, {})->setEnabled(false);
    add("mnuGreenLaps", "Green Laps", {}, [this] { GreenLaps(); });
    add("mnuNonGreenLaps", "Non-Green Laps", {}, [this] { NonGreenLaps(); });
    Popup()->addSeparator();
    add("Savelayout1", "Save layout", {}, [this] { SaveLayout(); });
    add("LoadLayout1", "Load Layout", {}, [this] { LoadLayout(); });
    add("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
}

void TfrmTimeCard::SyncOptions()
{
    // Has to run before each refresh of card_, which sees only these options and not the popup.
    // ShowAllCars also travels back: callers copy it to the check afterwards, since the refresh
    // may have changed it.
    TimeCardOptions& options = card_->Options;
    options.ShowAsSpeed = Checked(QStringLiteral("mnuShowSpeed"));
    options.IncludeInvalidatedLaps = Checked(QStringLiteral("mnuIncludeInvalid"));
    options.ShowAllCars = Checked(QStringLiteral("mnuShowAll"));
    options.IncludeSessionSummary = Checked(QStringLiteral("mnuIncludeSessionSummary"));
    options.Floating = !Docked();
}

// --- Show and refresh -----------------------------------------------------------------------------

namespace {

// Where the grid stands before a refresh: at its last rows (it follows new rows), else on a row.
struct GridPosition
{
    // The defaults mean the last row and first column; Compare2Laps passes a default GridPosition
    // to get just that.
    bool last = true;
    int64_t rowId = -1;
    int column = 0;
};

GridPosition RememberPosition(const DBGrid& grid, const TimeCardModel& model)
{
    GridPosition at;
    const QModelIndex current = grid.currentIndex();
    at.column = current.isValid() ? current.column() : 0;
    const int number = current.isValid() ? current.row() + 1 : 0;
    // Row numbers count from 1 here. With 50 rows, row 41 and up count as the end and row 40 does
    // not. With fewer than 10 rows the position counts as the end even when no row is current.
    at.last = number > model.rowCount() - 10;
    if (!at.last)
        at.rowId = model.RowId(current.row());
    return at;
}

void RestorePosition(DBGrid& grid, const TimeCardModel& model, const GridPosition& at)
{
    if (model.rowCount() == 0 || model.columnCount() == 0)
        return;
    // The new table can have fewer columns than before, so the column is held within range.
    const int column = std::min(at.column, model.columnCount() - 1);
    // The row is found by its id because its place may have moved. If the id is gone, the grid
    // keeps whatever current row it has.
    int row = at.last ? -1 : model.RowOf(at.rowId);
    if (row < 0) {
        if (!at.last)
            return;
        row = model.rowCount() - 1;
    }
    const QModelIndex index = model.index(row, column);
    grid.setCurrentIndex(index);
    grid.scrollTo(index);
}

} // namespace

void TfrmTimeCard::showEvent(QShowEvent* event)
{
    // The frame's rebuild on show is the show handler without a refill.
    showReason_ = TimeCardShowReason::Show;
    // Qt does not support exceptions leaving an event handler, so a failed show ends in a message
    // box.
    try {
        AnalysisWindowFrame::showEvent(event);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), MessageIcon::Error);
    }
    // Needed when the frame did not rebuild or an exception came first; otherwise a later refresh
    // would still run as a show and not refill the table.
    showReason_ = TimeCardShowReason::Refresh;
}

void TfrmTimeCard::FormShow(TimeCardShowReason reason)
{
    // A docked card shows only while its page does.
    if (Docked() && !isVisible())
        return;
    // The window colour is set before the tag test, so a card with a negative tag follows it too.
    // ApplyPaint later takes the band colour from this palette.
    if (services_.windowColour) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, services_.windowColour());
        setPalette(palette);
    }
    if (tag_ < 0)
        return;
    // Cleared on every exit: a refresh that failed does not keep the live update away for good.
    refreshing_ = true;
    const ClearOnExit done{refreshing_};
    // The grid takes no input while its rows are replaced. The local struct enables it again on
    // every way out, exceptions included.
    grid_->setEnabled(false);
    struct Enable
    {
        DBGrid* grid;
        ~Enable() { grid->setEnabled(true); }
    } enable{grid_};

    // `made` tells ShowRows that the table is new, so that changed fields get the first-show
    // widths instead of only the reset ones.
    const bool made = card_->OpenTable();
    if (services_.titleColour) {
        QPalette palette = grid_->horizontalHeader()->palette();
        palette.setColor(QPalette::Button, services_.titleColour());
        palette.setColor(QPalette::Window, services_.titleColour());
        grid_->horizontalHeader()->setPalette(palette);
    }
    if (reason == TimeCardShowReason::Refresh && filterShown_) {
        // A query shown is run again (its rows come when it has run); the card's table is not
        // refilled.
        const GridPosition at = RememberPosition(*grid_, *model_);
        // One query runs at a time. A refresh that comes during a run only leaves a mark, and the
        // run's end starts the query again.
        if (QueryRunning())
            rerunQuery_ = true;
        else
            RunQuery(shownSql_, false);
        ShowRows(made);
        RestorePosition(*grid_, *model_, at);
    } else if (reason == TimeCardShowReason::Refresh) {
        const GridPosition at = RememberPosition(*grid_, *model_);
        // Options and caption go in before the refresh, because it works from them. The check and
        // the window title are then taken back from card_, which may have changed both.
        SyncOptions();
        card_->SetCaption(windowTitle());
        card_->Refresh();
        SetChecked(QStringLiteral("mnuShowAll"), card_->Options.ShowAllCars);
        FollowCaption();
        ShowRows(made);
        RestorePosition(*grid_, *model_, at);
    } else {
        // Shown again (or a new font): the table is read whole, whoever wrote it since.
        ShowRows(made, true);
    }
    // Comes after ShowRows because titles are set by column position in the fields just loaded.
    RetitleColumns();
}

void TfrmTimeCard::RefreshTimeCard(const QString& carList)
{
    // Unlike FormShow there is no test for visibility, so a card on a docked page that is not
    // showing is filled as well.
    if (tag_ < 0)
        return;
    const GridPosition at = RememberPosition(*grid_, *model_);
    SyncOptions();
    card_->SetCaption(windowTitle());
    // Asked before the refresh, since afterwards a table made by it could not be told from an
    // older one.
    const bool made = !card_->Table();
    card_->RefreshTimeCard(carList);
    SetChecked(QStringLiteral("mnuShowAll"), card_->Options.ShowAllCars);
    FollowCaption();
    // A table made here gets the columns of Reset Columns rather than those of the show handler.
    if (made)
        shownFields_.clear();
    ShowRows(false);
    RestorePosition(*grid_, *model_, at);
    RetitleColumns();
}

void TfrmTimeCard::ShowRows(bool fromShow, bool readWhole)
{
    // The model gets its formats and colours before the rows, so that new rows are not drawn with
    // old settings.
    ApplyPaint();
    // What the card wrote since the last show: a live pass reads only its rows.
    const TimeCardTable::Writes writes = card_->TakeWrites();
    if (filterShown_)
        ShowQueryRows();
    else if (writes.all || readWhole)
        model_->Load(card_->Table());
    else
        model_->LoadChanges(card_->Table(), writes.rows);
    // Draws again even if no row changed, as the paint settings may have.
    grid_->viewport()->update();
    // With the same fields the columns are left alone, which keeps widths and hidden columns the
    // user has set. Callers clear shownFields_ to force a new layout.
    if (model_->Fields() == shownFields_)
        return;
    shownFields_ = model_->Fields();
    if (fromShow)
        FitFirstColumns();
    else
        ResetColumns();
    // Runs last, so a saved layout overrides the widths just set.
    ApplyLayoutFile();
}

void TfrmTimeCard::FollowCaption()
{
    // A docked card keeps its title, and an empty caption does not wipe the title of a floating
    // one.
    if (!Docked() && !card_->Caption().isEmpty())
        setWindowTitle(card_->Caption());
}

int TfrmTimeCard::ColumnWidth(const QString& sample, const QString& title) const
{
    // The title shows whole too.
    return std::max(QFontMetrics(grid_->font()).horizontalAdvance(sample) + 10, GridTitleWidth(*grid_, title));
}

void TfrmTimeCard::FitFirstColumns()
{
    // The table is empty when it is made: the columns start from Reset Columns rather than from
    // their titles' widths.
    ResetColumns();
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        // There are three answers: no sample keeps what ResetColumns gave, an empty sample hides
        // the column, and text shows it at a width that fits.
        const std::optional<QString> sample = TimeCardFirstSample(grid_->DisplayLabel(column));
        if (!sample)
            continue;
        grid_->setColumnHidden(column, sample->isEmpty());
        if (!sample->isEmpty())
            grid_->setColumnWidth(column, ColumnWidth(*sample, grid_->DisplayLabel(column)));
    }
}

void TfrmTimeCard::ResetColumns()
{
    grid_->ResetColumns();
    TimeCardColumnChecks checks;
    checks.TrackSections = Checked(QStringLiteral("mnuTrackSections"));
    checks.TrackTrapSections = Checked(QStringLiteral("mnuTrackTrapSections"));
    checks.PitSections = Checked(QStringLiteral("mnuPitSections"));
    checks.LogicalSections = Checked(QStringLiteral("mnuLogicalSections"));
    checks.IntermediateSections = Checked(QStringLiteral("mnuIntermediateSections"));
    checks.CustomSections = Checked(QStringLiteral("mnuCustomSections"));
    checks.Weather = Checked(QStringLiteral("mnuWeather"));
    checks.Engine = Checked(QStringLiteral("mnuEngine"));
    checks.Team = Checked(QStringLiteral("mnuTeam"));
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const QString title = grid_->DisplayLabel(column);
        std::optional<QString> kind;
        // When the title names a track section, its kind goes along, so that the matching section
        // check can decide about the column.
        if (services_.Model)
            if (const int s = FindSection(*services_.Model, title); s >= 0)
                kind = services_.Model->TrackModel.Sections.at(s).Kind;
        // An empty sample means the column is hidden; otherwise the sample stands for the widest
        // text expected in it.
        const QString sample = TimeCardResetSample(title, grid_->FieldName(column), kind, checks);
        grid_->setColumnHidden(column, sample.isEmpty());
        if (!sample.isEmpty())
            grid_->setColumnWidth(column, ColumnWidth(sample, title));
    }
}

void TfrmTimeCard::ApplyLayoutFile()
{
    const QString path = SettingsFile(QStringLiteral(".dbg"));
    if (!QFile::exists(path))
        return;
    // A file that cannot be read, or that names fields the table lacks, leaves the columns reset;
    // the file stays as it is.
    QStringList unknown;
    const bool loaded = LoadDBGridColumns(*grid_, path, &unknown);
    int shown = 0;
    for (int column = 0; column < grid_->FieldCount(); ++column)
        if (!grid_->isColumnHidden(column))
            ++shown;
    // A layout that leaves fewer than 6 columns visible is refused as well: with 5 shown the
    // columns go back to the reset state.
    if (!loaded || !unknown.isEmpty() || shown < 6)
        ResetColumns();
}

void TfrmTimeCard::RetitleColumns()
{
    if (!services_.Model)
        return;
    const RaceModel& model = *services_.Model;
    // The alternate name is used only if the main window's item is checked and the section has an
    // alias; otherwise the field name is the title.
    const bool alternate =
        services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuUseAlternateSectionNames"));
    const bool metric = model.CurrentSession.Metric;
    for (int column = 0; column < model_->columnCount(); ++column) {
        const QString field = model_->Fields().at(column);
        // Looks the section up by field name and not by the title shown, so switching the
        // alternate names off brings the first title back.
        if (const int s = FindSection(model, field); s >= 0) {
            const QString& alias = model.TrackModel.Sections.at(s).Alias;
            model_->setHeaderData(column, Qt::Horizontal, alternate && !alias.isEmpty() ? alias : field);
        } else if (field == QLatin1String("LapFuelUsed")) {
            if (QAction* mpg = Item(QStringLiteral("mnuMPG")))
                mpg->setText(metric ? QStringLiteral("L/100Km") : QStringLiteral("MPG"));
            // Unit system and MPG check give four titles: a metric session shows "Lap L/100Km"
            // with the check on and "L/lap" with it off.
            const QString title = Checked(QStringLiteral("mnuMPG"))
                                      ? (metric ? QStringLiteral("Lap L/100Km") : QStringLiteral("Lap MPG"))
                                      : (metric ? QStringLiteral("L/lap") : QStringLiteral("gal/lap"));
            model_->setHeaderData(column, Qt::Horizontal, title);
        }
    }
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmTimeCard::AddCarToTimeCard(const QString& carNumber)
{
    // Joins the present cars with the new one: cars 12 and 34 plus 56 give "12,34,56". On a card
    // without cars the text is just the new number.
    QString list;
    for (const QString& car : card_->Cars())
        list += car + QLatin1Char(',');
    RefreshTimeCard(list + carNumber);
    if (!isVisible())
        show();
}

void TfrmTimeCard::UpdateCarList()
{
    QString list;
    // The comma after the last car lets the user type the next number straight on.
    for (const QString& car : card_->Cars())
        list += car + QLatin1Char(',');
    const std::optional<QString> answer =
        InputQuery(QStringLiteral("Time Card"), QStringLiteral("Cars to display"), list);
    // Cancel gives no value and changes nothing, whereas an emptied field is an answer and goes on
    // to UpdateCarList.
    if (!answer)
        return;
    const GridPosition at = RememberPosition(*grid_, *model_);
    SyncOptions();
    card_->SetCaption(windowTitle());
    card_->UpdateCarList(*answer);
    SetChecked(QStringLiteral("mnuShowAll"), card_->Options.ShowAllCars);
    FollowCaption();
    ShowRows(false);
    RestorePosition(*grid_, *model_, at);
}

void TfrmTimeCard::UpdateMenuItem()
{
    // Saved before the table is dropped: if the new table has other fields, ShowRows resets the
    // columns and reads the layout file again.
    SaveSettingsTo(QString());
    card_->DropTable();
    // The table made anew is in its first order.
    tableSort_ = FirstTableSort();
    FormShow(TimeCardShowReason::Refresh);
    if (services_.tabF6Show)
        services_.tabF6Show();
}

void TfrmTimeCard::ToggleAllSections()
{
    // Checks the five section kinds and never clears them. Custom sections keep their own setting.
    for (const char* name : {"mnuTrackSections", "mnuTrackTrapSections", "mnuPitSections", "mnuLogicalSections",
                             "mnuIntermediateSections"})
        SetChecked(QString::fromLatin1(name), true);
    ResetColumns();
}

void TfrmTimeCard::HideColumn()
{
    // ActiveCol is the column of the last mouse press that eventFilter saw, or -1 if that press
    // was on no column.
    HideGridColumn(*grid_, ActiveCol);
}

void TfrmTimeCard::SetActiveCol(int column, bool rightButton)
{
    EnableHideColumn(*this, column, rightButton);
    ActiveCol = column;
}

bool TfrmTimeCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        const auto at = ReportGridPressAt(*grid_, watched, press);
        // Remembered for the sort callback given to SetUpReportGrid, which needs to know the
        // button used on the title.
        if (at && at->onTitle)
            headerButton_ = press.button();
        // A press outside the grid's columns gives -1, so Hide Column cannot act on a column
        // pressed earlier.
        SetActiveCol(at ? at->column : -1, press.button() == Qt::RightButton);
    }
    // Nothing is consumed here; the press goes on to the frame, so selection and the popup still
    // work.
    return AnalysisWindowFrame::eventFilter(watched, event);
}

void TfrmTimeCard::CloseCard()
{
    // A running query is stopped first: the card stays.
    if (QueryRunning()) {
        queryRunner_->Cancel();
        return;
    }
    // A docked card stays where it is.
    if (!Docked())
        hide();
}

void TfrmTimeCard::hideEvent(QHideEvent* event)
{
    AnalysisWindowFrame::hideEvent(event);
    // Minimised, docked on a tab that is not showing, or on its way into a dock site: the card
    // stays as it is.
    if (!ClosedBy(event))
        return;
    // Closed: its cars, its query and its table go; it answers only an empty car list from now on.
    CarListText.clear();
    // The query is stopped and forgotten before the table goes, so no late result fills the closed
    // card.
    LeaveQuery();
    try {
        card_->DropTable();
    } catch (const SqlError&) {
        // The table goes with the connection.
    }
    // A new table object starts without cars. It keeps the tag, so the same window can be filled
    // again later.
    card_ = std::make_unique<TimeCardTable>(*services_.Model, *services_.Database, *services_.Input, tag_);
    tableSort_ = FirstTableSort();
    model_->Load(nullptr);
    // Forgetting the fields makes the next ShowRows lay out the columns, even if the new table has
    // the same ones.
    shownFields_.clear();
}

void TfrmTimeCard::TickChanges(const ModelChangeSet& changes)
{
    // The table keeps track of the laps the set names, and makes itself again after a reopen.
    card_->TickChanges(changes);
    // The frame comes second, so that whatever it does with the set finds the changes already
    // noted in card_.
    AnalysisWindowFrame::TickChanges(changes);
}

// --- Settings -------------------------------------------------------------------------------------

void TfrmTimeCard::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    // Runs after the settings are in, because the popup checks decide which columns show.
    ResetColumns();
}

void TfrmTimeCard::LoadSettingsFrom(const QString& fileName)
{
    const IniFile ini(fileName.isEmpty() ? ProgramSettingsToRead() : fileName);
    LoadSettings(ini, QString());
}

bool TfrmTimeCard::SaveSettingsTo(const QString& fileName)
{
    const QString file = fileName.isEmpty() ? SettingsFile(QStringLiteral(".ini")) : fileName;
    IniFile ini(file);
    QString error;
    bool saved = SaveSettings(ini, QString(), &error) && ini.UpdateFile();
    // With two fields or fewer no layout is written, so a card without a proper table leaves the
    // saved one alone.
    if (grid_->FieldCount() > 2) {
        const QFileInfo info(file);
        // The layout lies beside the settings file under the same base name:
        // cards/frmTimeCard_2.ini goes with cards/frmTimeCard_2.dbg.
        const QString layout = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dbg");
        // The call stands before `&& saved`, so the layout is written even if saving the settings
        // failed; the result is true only if both worked.
        saved = SaveDBGridColumns(*grid_, layout, &error) && saved;
    }
    return saved;
}

void TfrmTimeCard::SaveLayout()
{
    SaveSettingsTo(QString());
}

void TfrmTimeCard::LoadLayout()
{
    ApplyLayoutFile();
}

// --- TimeCardTarget -------------------------------------------------------------------------------

bool TfrmTimeCard::HasResult() const
{
    // Tells that a table exists, not that it holds rows.
    return card_->Table() != nullptr;
}

bool TfrmTimeCard::LiveUpdate() const
{
    return Checked(QStringLiteral("mnuLiveUpdate"));
}

void TfrmTimeCard::SetLiveUpdate(bool checked)
{
    SetChecked(QStringLiteral("mnuLiveUpdate"), checked);
}

bool TfrmTimeCard::ShowAll() const
{
    return Checked(QStringLiteral("mnuShowAll"));
}

QStringList TfrmTimeCard::Cars() const
{
    return card_->Cars();
}

// --- Painting -------------------------------------------------------------------------------------

void TfrmTimeCard::ApplyPaint()
{
    TimeCardPaint paint;
    if (services_.Model) {
        const RaceModel& race = *services_.Model;
        paint.Model = services_.Model;
        paint.Numbers.Metric = race.CurrentSession.Metric;
        paint.Numbers.TrackLength = race.CurrentSession.TrackLength;
        paint.Numbers.TimeDigits = race.CurrentSession.TimeDigits;
    }
    // The main window's style comes first and the card's own values are laid over it; in the other
    // order they would be lost.
    if (services_.gridStyle)
        paint.Settings = services_.gridStyle();
    // The card's own bands: every other row shaded, on the card's colour, in the grid font's colour.
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    paint.Settings.GridColour = int32_t(QColorToColour(palette().color(QPalette::Window)));
    paint.Settings.FontColour = int32_t(QColorToColour(grid_->palette().color(QPalette::Text)));
    paint.Settings.CarColorRows = Checked(QStringLiteral("mnuCarColorRows"));
    paint.Numbers.ShowMinutes =
        services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes"));
    paint.Numbers.ShowAsSpeed = Checked(QStringLiteral("mnuShowSpeed"));
    paint.Numbers.Mpg = Checked(QStringLiteral("mnuMPG"));
    // Two cars or more switch this on; a card with a single car does without it.
    paint.TeamCars = card_->Cars().size() >= 2;
    model_->SetPaint(std::move(paint));
}

// --- Sorting --------------------------------------------------------------------------------------

const ReportSortOrder& TfrmTimeCard::SortOrder() const
{
    // Table and query keep separate orders, so sorting a query's rows does not disturb the order
    // the table has when the query is left.
    return filterShown_ ? querySort_ : tableSort_;
}

void TfrmTimeCard::SelectIndex(int column)
{
    const QString field = grid_->FieldName(column);
    // A column that is not among the model's fields cannot be sorted by, so the click is ignored.
    if (field.isEmpty() || !model_->Fields().contains(field))
        return;
    if (filterShown_) {
        // Query rows are sorted in memory when ShowRows draws them, so only the order is noted
        // here and the query is not run again.
        querySort_ = NextSortOrder(querySort_, field);
        ShowRows(false);
        return;
    }
    ReportTable* table = card_->Table();
    if (!table)
        return;
    // Here the card's table is sorted through its own object, and ShowRows then reads the result.
    SortReportTable(*table, tableSort_, field);
    ShowRows(false);
}

// --- Filters --------------------------------------------------------------------------------------

QString TfrmTimeCard::TableName()
{
    // Opened first so that the name offered in a query is that of a real table. If none can be
    // had, the base name for the tag stands in.
    card_->OpenTable();
    return card_->Table() ? card_->Table()->name() : TimeCardTable::TableBaseName(tag_);
}

bool TfrmTimeCard::QueryRunning() const
{
    return queryRunner_ && queryRunner_->Running();
}

void TfrmTimeCard::RunQuery(const QString& sql, bool fromCommand)
{
    // Failures before the start are thrown, not shown: for a popup command the wrapper in
    // BuildPopup turns them into a message box.
    if (!services_.Database || !services_.Database->Session.isOpen())
        throw SqlError(QStringLiteral("Database is not open"));
    const SqlDatabase& db = services_.Database->Session;
    if (services_.Database->InMemory)
        throw SqlError(QStringLiteral("The session tables are kept in memory ([Database] InMemory=1): a custom "
                                      "query reads only a session database file."));
    // The card's table lives in the program's connection: the query reads a copy of it.
    std::vector<UserSqlTable> tables;
    card_->OpenTable();
    if (ReportTable* table = card_->Table()) {
        UserSqlTable copy;
        copy.Name = table->name();
        for (const SqlColumn& column : table->schema().columns) {
            copy.Columns << column.name;
            copy.Types << column.declaredType;
        }
        // The rows are a temporary result of readRows, so their values can be moved into the copy.
        for (auto& [rowId, values] : table->readRows())
            copy.Rows.push_back(std::move(values));
        tables.push_back(std::move(copy));
    }
    // Made on first use and then kept, so the signals are connected once. As a child of the card
    // it is deleted with it.
    if (!queryRunner_) {
        queryRunner_ = new UserQueryRunner(this);
        // Columns and types are held apart until rows arrive, so a query that fails leaves the
        // shown result whole.
        connect(queryRunner_, &UserQueryRunner::Started, this,
                [this](const QStringList& columns, const QStringList& types) {
                    runningColumns_ = columns;
                    runningTypes_ = types;
                });
        connect(queryRunner_, &UserQueryRunner::RowsRead, this, &TfrmTimeCard::QueryRowsRead);
        connect(queryRunner_, &UserQueryRunner::Failed, this, &TfrmTimeCard::QueryFailed);
    }
    runningSql_ = sql;
    runningFromCommand_ = fromCommand;
    // This run reads the table as it is now and so settles any refresh that was waiting.
    rerunQuery_ = false;
    runningColumns_.clear();
    runningTypes_.clear();
    queryRunner_->Start(db.fileName(), db.generation(), sql, MaxQueryRows, std::move(tables));
}

void TfrmTimeCard::QueryRowsRead(const std::vector<QVariantList>& rows, bool atEnd, bool full)
{
    if (!atEnd)
        queryRunner_->Stop(); // more rows than a card shows: the first are kept
    queryRows_.columns = runningColumns_;
    queryRows_.declaredTypes = runningTypes_;
    queryRows_.rows = rows;
    // Only a query from a command takes the card over. A repeated run just brings new rows for the
    // query already shown.
    if (runningFromCommand_) {
        const bool sameQuery = filterShown_ && shownSql_ == runningSql_;
        filterShown_ = true;
        shownSql_ = runningSql_;
        // A new query starts unsorted, since its columns may differ; running the same text again
        // keeps the user's order.
        if (!sameQuery)
            querySort_ = {QString(), QString()};
        SetChecked(QStringLiteral("mnuCustomQuery"), true);
    }
    // Rows of a run whose query is no longer the one shown do not reach the grid.
    if (filterShown_ && shownSql_ == runningSql_) {
        const GridPosition at = RememberPosition(*grid_, *model_);
        ShowRows(false);
        RestorePosition(*grid_, *model_, at);
    }
    // The note about cut-off rows appears only after a command, not on each repeated run. The
    // shift by 20 turns bytes into megabytes: 8388608 gives 8.
    if (!atEnd && runningFromCommand_)
        ShowMessageBox(
            full ? QStringLiteral("The query's rows take more than %1 MB: the first %2 rows are shown.")
                       .arg(UserQueryRunner::PageBytes >> 20)
                       .arg(rows.size())
                 : QStringLiteral("The query gives more than %1 rows: the first %1 are shown.").arg(MaxQueryRows));
    // A refresh came in while this query ran, so it is run once more on the newer table.
    if (rerunQuery_ && filterShown_)
        RunQuery(shownSql_, false);
}

void TfrmTimeCard::QueryFailed(const QString& message, bool cancelled)
{
    // A query that is refused, fails or is cancelled leaves the card showing what it showed.
    if (runningFromCommand_ || cancelled)
        ShowMessageBox(message, cancelled ? MessageIcon::Information : MessageIcon::Error);
    // After a cancel the waiting run is not started, or the query the user just stopped would
    // begin again at once.
    if (rerunQuery_ && filterShown_ && !cancelled)
        RunQuery(shownSql_, false);
}

void TfrmTimeCard::ShowQueryRows()
{
    // A copy is sorted, so queryRows_ keeps the order the query gave and each new sort starts from
    // that.
    ReadOnlyQueryRows sorted = queryRows_;
    SortQueryRows(sorted.columns, sorted.rows, querySort_.First, querySort_.Previous);
    model_->LoadRows(sorted);
}

void TfrmTimeCard::LeaveQuery()
{
    // Stops the runner before the state is cleared. The grid is not reloaded here: the caller does
    // that, with ShowRows or an empty model.
    if (queryRunner_)
        queryRunner_->Stop();
    rerunQuery_ = false;
    filterShown_ = false;
    shownSql_.clear();
    queryRows_ = {};
    querySort_ = {QString(), QString()};
    SetChecked(QStringLiteral("mnuCustomQuery"), false);
}

void TfrmTimeCard::SetCustomQuery()
{
    // The check follows what the card shows, however the command ends.
    struct Check
    {
        // Choosing a checkable item flips its check before anything has run. The destructor sets
        // it back to what the card really shows, also after Cancel or an exception.
        TfrmTimeCard& card;
        ~Check() { card.SetChecked(QStringLiteral("mnuCustomQuery"), card.filterShown_); }
    } check{*this};
    const QString table = TableName();
    // The last text is offered again; only the first use starts from the query for all rows.
    if (querySql_.isEmpty())
        querySql_ = TimeCardAllRowsSql(table);
    const std::optional<QString> answer =
        InputQuery(QStringLiteral("Custom Query (") + table + QLatin1Char(')'),
                   QStringLiteral("Enter Query String, clear to disable Custom Query"), querySql_);
    if (!answer)
        return;
    // A blank answer ends the query: the text goes back to all rows for next time and the card's
    // own table returns.
    if (answer->trimmed().isEmpty()) {
        querySql_ = TimeCardAllRowsSql(table);
        LeaveQuery();
        ShowRows(false);
        return;
    }
    querySql_ = *answer;
    // The rows are shown when they come (QueryRowsRead); a query that is refused or fails leaves
    // the card showing what it showed.
    RunQuery(querySql_, true);
}

void TfrmTimeCard::TopLapsFilter()
{
    const std::optional<QString> answer = InputQuery(QStringLiteral("Top Laps Filter"),
                                                     QStringLiteral("Enter Number of Fast Laps to Include"), QString());
    if (!answer)
        return;
    const std::optional<int> laps = ReadTopLapCount(*answer);
    if (!laps) {
        ShowMessageBox(InvalidTopLapCountMessage(*answer));
        return;
    }
    // The filter only prepares the text. SetCustomQuery shows it in its dialog, where it can still
    // be edited or cancelled before it runs.
    querySql_ = TimeCardTopLapsSql(TableName(), *laps);
    SetCustomQuery();
}

void TfrmTimeCard::GreenLaps()
{
    // As with the top laps, this replaces the text kept in querySql_, so it is offered again even
    // if the dialog is cancelled.
    querySql_ = TimeCardGreenLapsSql(TableName());
    SetCustomQuery();
}

void TfrmTimeCard::NonGreenLaps()
{
    querySql_ = TimeCardNonGreenLapsSql(TableName());
    SetCustomQuery();
}

// --- Two-car comparison ---------------------------------------------------------------------------

void TfrmTimeCard::Compare2Laps()
{
    if (tag_ < 0 || !services_.Model)
        return;
    RaceModel& race = *services_.Model;
    // A card without a table (closed, reached through the main window's command) makes it first.
    card_->OpenTable();
    QString prefill;
    // Offers up to two cars, leaving out the entry "X": cars 12, 34 and 56 give "12,34,".
    for (const QString& car : card_->Cars().mid(0, 2))
        if (car != QLatin1String("X"))
            prefill += car + QLatin1Char(',');
    const QString caption = QStringLiteral("Compare 2 Cars");
    const std::optional<QString> answer = InputQuery(caption, QStringLiteral("Car 1[,Car 2[,ElapsedTime]]:"), prefill);
    if (!answer)
        return;
    CompareCarsAnswer cars = SplitCompareCarsAnswer(*answer);
    // Looked up, never created: a typed number is no new competitor.
    const auto lapsOf = [&race](const QString& number) -> const QList<TLapTimes>* {
        // The false keeps the lookup from adding a competitor; the result is checked against the
        // list before it is used as an index.
        const int index = FindCompetitor(race, number, false);
        if (index < 0 || index >= race.CompetitorList.size()) {
            ShowMessageBox(QStringLiteral("Could not find Car ") + number);
            return nullptr;
        }
        const QList<TLapTimes>& laps = race.CompetitorList.at(index).LapTimes;
        if (CompletedLapCount(laps) == 0) {
            ShowMessageBox(QStringLiteral("Car ") + number + QStringLiteral(" has no lap data."));
            return nullptr;
        }
        return &laps;
    };
    // Both cars are checked before the card is touched, so a wrong number or a Cancel up to here
    // leaves the card as it was.
    if (!lapsOf(cars.Car1))
        return;
    if (!cars.Car2) {
        const std::optional<QString> second = InputQuery(caption, QStringLiteral("Car 2:"), QString());
        if (!second)
            return;
        cars.Car2 = second->trimmed();
    }
    if (!lapsOf(*cars.Car2))
        return;

    // The card shows the two cars' laps, on its own table.
    LeaveQuery();
    const GridPosition at = RememberPosition(*grid_, *model_);
    SyncOptions();
    // An empty caption goes in, so the title of the earlier car list is not carried over to the
    // two cars.
    card_->SetCaption(QString());
    card_->UpdateCarList(cars.Car1 + QLatin1Char(',') + *cars.Car2);
    SetChecked(QStringLiteral("mnuShowAll"), card_->Options.ShowAllCars);
    FollowCaption();
    ShowRows(false);
    RestorePosition(*grid_, *model_, at);

    QString timeText = cars.ElapsedText.value_or(QString());
    if (timeText.trimmed().isEmpty()) {
        const std::optional<QString> typed = InputQuery(caption, QStringLiteral("ElapsedTime"), QString());
        // Cancel at this point leaves the card on the two cars' laps, without the time filter.
        if (!typed)
            return;
        timeText = *typed;
    }
    const std::optional<double> seconds = ReadTimeText(timeText.trimmed());
    if (!seconds) {
        ShowMessageBox(QStringLiteral("Could not calculate ElapsedTime:") + timeText);
        return;
    }
    // Brings the seconds into the session's time units: 83.5 with a divisor of 10 gives 835000. A
    // divisor of 0 counts as 1, as it would otherwise turn every time into 0.
    const int divisor = std::max(1, race.CurrentSession.TimeDivisor);
    const auto time = int64_t(std::llround(*seconds * 1000.0 * divisor));
    // The lap lists are read again: the refresh may have filled in elapsed times.
    const QList<TLapTimes>* first = lapsOf(cars.Car1);
    const QList<TLapTimes>* second = first ? lapsOf(*cars.Car2) : nullptr;
    if (!second)
        return;
    const double a = TimeCardSeconds(race, CompareMoment(*first, time));
    const double b = TimeCardSeconds(race, CompareMoment(*second, time));
    ReportTable* table = card_->Table();
    if (!table)
        return;
    using Op = ReportCondition::Op;
    // Either car may have the earlier moment, so the bounds are put in order: 100.5 and 98.2 keep
    // the laps from 98.2 to 100.5, both ends included.
    table->setFilter({{QStringLiteral("ElapsedTime"), Op::GreaterOrEqual, std::min(a, b)},
                      {QStringLiteral("ElapsedTime"), Op::LessOrEqual, std::max(a, b)}});
    ShowRows(false);
    // The row remembered earlier may be filtered out now, so the default position is used, which
    // goes to the last row.
    RestorePosition(*grid_, *model_, GridPosition{});
}
