/*
 * Keeps a row of monitors, each a group box with line buttons, a label and a grid over that
 * monitor's own table. A line choice goes through SelectTimeLine to the TimeLineMonitor, then
 * RefreshMonitors reads the crossings and ShowRows reloads each grid. "Tn" marks a monitor that
 * has no line yet; it is passed over when reading. The selected car and the clicked index are
 * shared by the whole window. Indexes shift when a monitor is deleted, so signal handlers look
 * theirs up with IndexOf when the event comes.
 */
#include "reports/live/timelineaudit.h"

#include "model/racemodel.h"
#include "reports/live/core/timelinemonitor.h"
#include "reports/timecards/reportgridoutput.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/gridclipboard.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const QString kAuditSection = QStringLiteral("TimeLineAudit");
const QString kAuditCaption = QStringLiteral("Time Line Audit");
// Pixels per monitor when the window floats: three monitors ask for 275 * 3 + 5 = 830.
constexpr int kMonitorWidth = 275;

// The audit's content for the frame: copy and picture of the monitors; no print or CSV of its own.
class TimeLineAuditOutput : public AnalysisOutput
{
public:
    // The text comes from a callback asked at each copy, so it follows the monitor clicked at that
    // moment. The host is only borrowed; nothing here deletes it.
    TimeLineAuditOutput(QWidget* host, std::function<QString()> text) : host_(host), text_(std::move(text)) {}
    QWidget* Widget() override { return host_; }
    void Print(PrintCanvas&, const QString&, int) override {}
    bool SaveCsv(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("Nothing to save");
        return false;
    }
    QString ClipboardText() override { return text_(); }
    // Grabs the host with its children, so the picture shows the monitors side by side as they are
    // scrolled now.
    QImage Image() override { return host_->grab().toImage(); }
    QFont ContentFont() const override { return host_->font(); }
    // Qt hands the host's font down to child widgets for whatever they have not set themselves;
    // the line labels keep their own point size of 20.
    void SetContentFont(const QFont& font) override { host_->setFont(font); }

private:
    QWidget* host_;
    std::function<QString()> text_;
};

} // namespace

// --- The rows of a monitor ------------------------------------------------------------------------

void TimeLineAuditModel::SetLook(int timeDivisor, QString selectedCar, uint32_t teamCarColour)
{
    // A session divisor of 0 or less is raised to 1 before it reaches the time texts.
    divisor_ = std::max(1, timeDivisor);
    selectedCar_ = std::move(selectedCar);
    teamCarColour_ = teamCarColour;
    // Only the look changed, so the cells are repainted without a model reset. With no rows the
    // bottom-right index would be invalid, hence the test.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString TimeLineAuditModel::CellText(int row, int column) const
{
    // A row may hold fewer values than there are fields; the missing cells get an empty QVariant
    // instead of a read past the list.
    const QVariantList& values = RowValues(row);
    return TimeLineAuditCellText(Fields().value(column), column < values.size() ? values[column] : QVariant(),
                                 divisor_);
}

// The colour depends on the field, the cell's finished text and whether the row's car is the
// selected one. Without a colour the style keeps its default background and text colour.
QVariant TimeLineAuditModel::CellStyle(int row, int column) const
{
    const QString field = Fields().value(column);
    // Found by name; without a "Car" field the number stays empty and no row counts as selected.
    const int carColumn = Fields().indexOf(QStringLiteral("Car"));
    const QString car = carColumn >= 0 ? RowValues(row).value(carColumn).toString() : QString();
    GridCellStyle style;
    style.Text = CellText(row, column);
    style.Placement = TimeLineAuditRightAligned(field) ? CellPlacement::Right : CellPlacement::Centre;
    // The test for an empty selection keeps rows without a car number from matching when nothing
    // is selected.
    const bool selected = !selectedCar_.isEmpty() && car == selectedCar_;
    if (const std::optional<uint32_t> colour = TimeLineAuditCellColour(field, style.Text, selected, teamCarColour_)) {
        style.Background = int32_t(*colour);
        style.TextColour = int32_t(ContrastColour(*colour, 0));
    }
    return QVariant::fromValue(style);
}

// --- The window -------------------------------------------------------------------------------------

struct TfrmTimeLineAudit::MonitorView
{
    // Owned here, unlike the widgets below, which belong to their Qt parents.
    std::unique_ptr<TimeLineMonitor> monitor;
    QGroupBox* box = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QList<QPushButton*> buttons;
    DBGrid* grid = nullptr;
    // A child of the window, not of the box, so deleting the box leaves it alive; DeleteMonitor
    // deletes it separately.
    TimeLineAuditModel* rows = nullptr;
};

TfrmTimeLineAudit::TfrmTimeLineAudit(const StartupWindowEntry& entry, AnalysisFrameServices frame,
                                     TimeLineAuditServices services, QWidget* parent)
    : TLiveWindow(entry, std::move(frame), parent), services_(std::move(services))
{
    host_ = new QWidget;
    row_ = new QHBoxLayout(host_);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    output_ = std::make_unique<TimeLineAuditOutput>(host_, [this] { return CopyText(); });
    SetContent(output_.get());
    // Filled before any monitor exists; each grid made later is given this same menu.
    BuildPopup();
    // The first rebuild makes a monitor if no layout brought one, so there is something to click.
    report.rebuild = [this] {
        if (monitors_.empty())
            AddMonitor();
        RefreshMonitors();
    };
    report.update = [this](const ModelChangeSet&) { RefreshMonitors(); };
    // The file and section handed in are not used: LoadLayout opens the program settings file
    // itself.
    report.loadSettings = [this](const IniFile&, const QString&) { LoadLayout(); };
    setWindowTitle(kAuditCaption);
}

TfrmTimeLineAudit::~TfrmTimeLineAudit()
{
    // The grids go first, while their models exist.
    delete takeCentralWidget();
}

void TfrmTimeLineAudit::BuildPopup()
{
    // Wraps each handler in RunReportCommand, as the line buttons and double-clicks do, and
    // returns the action so that the caller can make it checkable.
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                       [handler = std::move(handler)] { RunReportCommand(handler); });
    };
    add("mnuAddMonitor", "Add Monitor", {}, [this] { AddMonitor(); });
    // The command removes the monitor the user last clicked; with none clicked it does nothing.
    add("mnuDeleteMonitor", "Delete Monitor", {}, [this] {
        // The test is needed here because DeleteMonitor itself falls back to the last monitor,
        // which LoadLayout relies on.
        if (ClickedMonitor >= 0 && ClickedMonitor < MonitorCount())
            DeleteMonitor();
    });
    add("SaveLayout1", "Save Layout", {}, [this] { SaveLayout(); });
    add("LoadLayout1", "Load Layout", {}, [this] { LoadLayout(); });
    Popup()->addSeparator();
    add("mnuTeamCarOnly", "Team Car Only", {}, [this] { ApplyTeamFilter(); })->setCheckable(true);
    add("mnuCopyDataToClipboard", "Copy Data To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { CopyToClipboard(); });
    add("mnuClearData", "Clear Data", {}, [this] { ClearData(); });
    QAction* top = add("mnuStayOnTop", "Stay On Top", {}, [this] {
        const bool on = Item(QStringLiteral("mnuStayOnTop"))->isChecked();
        // Only a floating window has the flag to change, and only a real difference is worth
        // setting it again.
        if (isWindow() && windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
            // Qt hides a window when its flags change, so the visibility is noted first and
            // restored afterwards.
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, on);
            if (shown)
                show();
        }
    });
    top->setCheckable(true);
    top->setChecked(true);
}

// Like the accessors below it needs a valid index: at() throws std::out_of_range otherwise, also
// for -1, which becomes a huge size_t.
TimeLineMonitor& TfrmTimeLineAudit::Monitor(int index) const
{
    return *monitors_.at(size_t(index))->monitor;
}

DBGrid& TfrmTimeLineAudit::MonitorGrid(int index) const
{
    return *monitors_.at(size_t(index))->grid;
}

TimeLineAuditModel& TfrmTimeLineAudit::MonitorRows(int index) const
{
    return *monitors_.at(size_t(index))->rows;
}

QLabel& TfrmTimeLineAudit::MonitorLabel(int index) const
{
    return *monitors_.at(size_t(index))->label;
}

QList<QPushButton*> TfrmTimeLineAudit::MonitorButtons(int index) const
{
    return monitors_.at(size_t(index))->buttons;
}

int TfrmTimeLineAudit::NextTag()
{
    // Unique in the program: a monitor made before the session database opens names its table
    // without looking at the connection.
    static int tags = 0;
    // Counts from 1 and never goes back, so a deleted monitor's number is not given to a later
    // one.
    return ++tags;
}

void TfrmTimeLineAudit::AddMonitor()
{
    for (const auto& view : monitors_)
        if (view->monitor->TimeLine == QLatin1String("Tn"))
            return;
    // The monitor is built on the session connection, so without a database none is made.
    if (!services_.Database)
        return;
    auto view = std::make_unique<MonitorView>();
    view->monitor = std::make_unique<TimeLineMonitor>(services_.Database->Session, NextTag());
    view->box = new QGroupBox(host_);
    view->box->installEventFilter(this);
    auto* column = new QVBoxLayout(view->box);
    auto* top = new QHBoxLayout;
    view->buttonRow = new QHBoxLayout;
    view->buttonRow->setSpacing(0);
    top->addLayout(view->buttonRow);
    top->addStretch(1);
    view->label = new QLabel(QStringLiteral("Tn"), view->box);
    QFont big = view->label->font();
    big.setPointSize(20);
    view->label->setFont(big);
    view->label->installEventFilter(this);
    top->addWidget(view->label);
    column->addLayout(top);
    view->rows = new TimeLineAuditModel(this);
    view->grid = new DBGrid;
    SetUpReportGrid(
        *view->grid, view->rows, GridKind::TimeCard, this, Popup(), [] { return Qt::NoButton; }, [](int) {});
    view->grid->setObjectName(QStringLiteral("dbgMonitor"));
    column->addWidget(view->grid, 1);
    // The grid is captured, not its index: after monitor 0 of three is deleted, the grid that was
    // number 2 must report 1.
    connect(view->grid, &QAbstractItemView::doubleClicked, this, [this, grid = view->grid](const QModelIndex& at) {
        const int index = IndexOf(grid);
        RunReportCommand([&] { SelectCell(index, at.row()); });
    });
    row_->addWidget(view->box, 1);
    // Taken before the move; the view lives on the heap, so the reference stays valid when the
    // pointer moves into the vector and when the vector grows.
    MonitorView& made = *view;
    monitors_.push_back(std::move(view));
    RenewButtons(made);
    ShowRows(made);
    // The first monitor's column layout, when one was saved.
    const QString layout = DataFolder + QStringLiteral("TimeLineAudit.dbg");
    // One file serves them all: SaveLayout writes the first monitor's columns and each added
    // monitor reads them.
    if (QFile::exists(layout))
        LoadDBGridColumns(*made.grid, layout);
    // Docked, the width is left to the main window's layout.
    if (isWindow())
        resize(kMonitorWidth * int(monitors_.size()) + 5, height());
}

void TfrmTimeLineAudit::DeleteMonitor()
{
    if (monitors_.empty())
        return;
    const int index =
        ClickedMonitor >= 0 && ClickedMonitor < int(monitors_.size()) ? ClickedMonitor : int(monitors_.size()) - 1;
    // Taken out of the list before its widgets are deleted, so no lookup or refresh can meet a
    // half-deleted monitor. The TimeLineMonitor goes last, when this function returns.
    std::unique_ptr<MonitorView> view = std::move(monitors_[size_t(index)]);
    monitors_.erase(monitors_.begin() + index);
    // The monitors behind the deleted one have moved down by one, so the old index would name a
    // different monitor.
    ClickedMonitor = -1;
    row_->removeWidget(view->box);
    delete view->box; // the grid with it, before its model
    delete view->rows;
    if (isWindow() && !monitors_.empty())
        resize(kMonitorWidth * int(monitors_.size()) + 5, height());
}

void TfrmTimeLineAudit::RenewButtons(MonitorView& view)
{
    // Without a model there are no lines, and existing buttons are removed.
    const int lines = services_.Model ? int(services_.Model->TrackModel.TimeLines.size()) : 0;
    // Runs on every refresh, so it leaves the buttons alone while the number of lines is the same.
    if (view.buttons.size() == lines)
        return;
    qDeleteAll(view.buttons);
    view.buttons.clear();
    for (int i = 0; i < lines; ++i) {
        auto* button = new QPushButton(services_.Model->TrackModel.TimeLines[i].Name, view.box);
        // Text width plus 8, at least 20 pixels: a text of 30 gives 38, one of 9 gives 20.
        button->setFixedWidth(std::max(20, button->fontMetrics().horizontalAdvance(button->text()) + 8));
        connect(button, &QPushButton::clicked, this, [this, button] {
            // The button's parent is the monitor's box, which IndexOf knows; the index is looked
            // up at the click because deletions shift it.
            const int index = IndexOf(button->parent());
            RunReportCommand([&] { SelectTimeLine(index, button->text()); });
        });
        view.buttonRow->addWidget(button);
        view.buttons.append(button);
    }
}

// Mouse events on a grid arrive at its viewport, so both are compared. Line buttons are not
// matched themselves, only through their box.
int TfrmTimeLineAudit::IndexOf(QObject* control) const
{
    for (size_t i = 0; i < monitors_.size(); ++i) {
        const MonitorView& view = *monitors_[i];
        if (control == view.box || control == view.label || control == view.grid ||
            (view.grid && control == view.grid->viewport()))
            return int(i);
    }
    return -1;
}

bool TfrmTimeLineAudit::SelectTimeLine(int index, const QString& line)
{
    if (index < 0 || index >= int(monitors_.size())) {
        ShowPromptMessage(services_.prompts ? services_.prompts() : UserPrompts{},
                          QStringLiteral("TimeLineMonitors not configured correctly."));
        return false;
    }
    MonitorView& view = *monitors_[size_t(index)];
    if (services_.Model)
        view.monitor->Choose(*services_.Model, line);
    view.label->setText(line);
    // Reads the newly chosen line into the grid; the other monitors are brought up to date in the
    // same pass.
    RefreshMonitors();
    return true;
}

void TfrmTimeLineAudit::SetTimeLine(int index)
{
    if (index < 0 || index >= int(monitors_.size()) || !services_.Model)
        return;
    const std::optional<QString> answer =
        AskInput(services_.prompts ? services_.prompts() : UserPrompts{}, QStringLiteral("Select Timeline"),
                 QStringLiteral("Enter Timeline"), monitors_[size_t(index)]->label->text());
    if (!answer)
        return;
    const QString line = answer->trimmed();
    if (line.isEmpty())
        return;
    TTrackData& track = services_.Model->TrackModel;
    // The comparison is exact, so a name typed in another case counts as a new line.
    const bool known = std::any_of(track.TimeLines.begin(), track.TimeLines.end(),
                                   [&line](const TTimeLine& known) { return known.Name == line; });
    if (!known) {
        TTimeLine added;
        added.Name = line;
        added.TrackLine = line;
        {
            // The input thread reads the track while it decodes.
            std::unique_lock<std::mutex> lock;
            // Without a lock from the services the line is added directly. The lock ends with this
            // block, so the decoder does not wait for the buttons and the refresh below.
            if (services_.inputLock)
                lock = std::unique_lock<std::mutex>(*services_.inputLock);
            track.TimeLines.append(added);
        }
        // The new line needs a button in every monitor, not only in the one whose label was used.
        for (auto& view : monitors_)
            RenewButtons(*view);
    }
    SelectTimeLine(index, line);
}

void TfrmTimeLineAudit::RefreshMonitors()
{
    if (!services_.Model || !services_.Database)
        return;
    for (auto& view : monitors_) {
        // Comes before the "Tn" test, so a monitor without a line still gets its buttons once the
        // track has lines.
        RenewButtons(*view);
        if (view->monitor->TimeLine == QLatin1String("Tn"))
            continue;
        // Caught inside the loop, so one failing monitor does not keep those after it from being
        // read.
        try {
            view->monitor->Refresh(*services_.Model, services_.Database->Session);
        } catch (const SqlError&) {
            // Read again at the next refresh.
        }
        ShowRows(*view);
    }
}

void TfrmTimeLineAudit::ShowRows(MonitorView& view)
{
    const int divisor = services_.Model ? services_.Model->CurrentSession.TimeDivisor : 1;
    // Set before the rows are loaded, so they appear at once with the current selection and
    // divisor.
    view.rows->SetLook(divisor, SelectedCar, services_.teamCarColour ? services_.teamCarColour() : 42495u);
    // The position is judged before Load, which can change the scroll range. The margin is ten
    // section heights: with a height of 20 and a maximum of 1000, a value from 800 up counts as
    // the end.
    QScrollBar* bar = view.grid->verticalScrollBar();
    // The view follows the end unless the user scrolled up.
    const bool atEnd =
        bar->value() >= bar->maximum() - 10 * std::max(1, view.grid->verticalHeader()->defaultSectionSize());
    try {
        // A table whose connection is closed is not read; the model gets null instead.
        view.rows->Load(view.monitor->Table().database().isOpen() ? &view.monitor->Table() : nullptr);
    } catch (const SqlError&) {
        return;
    }
    if (view.grid->horizontalHeader()->count() > 0) {
        // Hidden but kept in the model, because SelectCell reads the time from this column.
        if (const int elapsed = view.grid->FindField(QStringLiteral("ElapsedTime")); elapsed >= 0)
            view.grid->setColumnHidden(elapsed, true);
    }
    if (atEnd)
        view.grid->scrollToBottom();
}

void TfrmTimeLineAudit::ApplyTeamFilter()
{
    const QAction* only = Item(QStringLiteral("mnuTeamCarOnly"));
    // The number is taken when the menu item is clicked; unchecked or without a model it is empty.
    const QString car =
        only && only->isChecked() && services_.Model ? QString(services_.Model->ReferenceCompetitor.Number) : QString();
    for (auto& view : monitors_) {
        view->monitor->SetCarFilter(car);
        ShowRows(*view);
    }
}

void TfrmTimeLineAudit::TickChanges(const ModelChangeSet& changes)
{
    const bool reopened = changes.hasSession(SessionChangeDatabaseReopened);
    if (reopened || changes.hasSession(SessionChangeViewReplaced)) {
        for (auto& view : monitors_) {
            // The rows let go of the table first, before Release and Restart work on it.
            view->rows->Load(nullptr);
            if (reopened)
                view->monitor->Release();
            try {
                view->monitor->Restart();
            } catch (const SqlError&) {
                // The rebuild reads the line again.
            }
        }
    }
    // Comes last, so that a rebuild or update run by the base class meets monitors already
    // restarted.
    TLiveWindow::TickChanges(changes);
}

void TfrmTimeLineAudit::ClearData()
{
    for (auto& view : monitors_) {
        view->monitor->Restart();
        // Shows the emptied table at once; a monitor still on "Tn" is passed over by the refresh
        // below.
        ShowRows(*view);
    }
    RefreshMonitors();
}

void TfrmTimeLineAudit::SelectCell(int index, int row)
{
    if (index < 0 || index >= int(monitors_.size()) || !services_.Model)
        return;
    TimeLineAuditModel& rows = *monitors_[size_t(index)]->rows;
    const int car = rows.Fields().indexOf(QStringLiteral("Car"));
    const int elapsed = rows.Fields().indexOf(QStringLiteral("ElapsedTime"));
    if (car < 0 || elapsed < 0 || row < 0 || row >= rows.rowCount())
        return;
    // Both values are copied before ShowRows reloads the grids, after which the same row number
    // could be another crossing.
    SelectedCar = rows.data(rows.index(row, car), Qt::EditRole).toString();
    SelectedElapsed = rows.data(rows.index(row, elapsed), Qt::EditRole).toLongLong();
    const TSessionInfo& session = services_.Model->CurrentSession;
    // Times count in 1/(1000 * divisor) seconds: 83456 at divisor 1 and 834560 at divisor 10 are
    // both 83.456 s. The start time of day is in the same unit, so it is added before dividing.
    const double units = 1000.0 * std::max(1, int(session.TimeDivisor));
    setWindowTitle(kAuditCaption + QStringLiteral(": #") + SelectedCar + QStringLiteral(" at ") +
                   FormatSeconds(SelectedElapsed / units, true, 3) + QStringLiteral(" [TOD: ") +
                   FormatSeconds((SelectedElapsed + session.StartTimeOfDay) / units, true, 3) + QStringLiteral("]"));
    // ShowRows recolours the selected car and may scroll to the end, so the move to the nearest
    // row has to follow it.
    for (auto& view : monitors_) {
        ShowRows(*view);
        TimeLineAuditModel& shown = *view->rows;
        const int at = shown.Fields().indexOf(QStringLiteral("ElapsedTime"));
        if (at < 0 || shown.rowCount() == 0)
            continue;
        // The nearest row is judged by time alone, whichever car it holds. On a tie the earlier
        // row wins: for 5000 among 4000, 4900 and 5100 it is row 1.
        int nearest = 0;
        qint64 best = -1;
        for (int r = 0; r < shown.rowCount(); ++r) {
            const qint64 distance =
                std::llabs(shown.data(shown.index(r, at), Qt::EditRole).toLongLong() - SelectedElapsed);
            if (best < 0 || distance < best) {
                best = distance;
                nearest = r;
            }
        }
        // Keeps the grid's current column; with no current cell that is -1, raised to 0.
        view->grid->setCurrentIndex(shown.index(nearest, std::max(0, view->grid->currentIndex().column())));
        view->grid->scrollTo(view->grid->currentIndex());
    }
}

QString TfrmTimeLineAudit::CopyText() const
{
    if (monitors_.empty())
        return {};
    // With no valid click the first monitor is copied, whereas DeleteMonitor falls back to the
    // last.
    const int index = ClickedMonitor >= 0 && ClickedMonitor < int(monitors_.size()) ? ClickedMonitor : 0;
    const int digits = services_.Model ? services_.Model->CurrentSession.TimeDigits : 3;
    return DBGridText(*monitors_[size_t(index)]->grid, false, digits);
}

void TfrmTimeLineAudit::SaveLayout()
{
    if (SettingsPath.isEmpty())
        return;
    // The program settings file; the section is written anew, so keys of monitors since deleted go.
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    ini.EraseSection(kAuditSection);
    ini.WriteInteger(kAuditSection, QStringLiteral("Top"), y());
    ini.WriteInteger(kAuditSection, QStringLiteral("Left"), x());
    ini.WriteInteger(kAuditSection, QStringLiteral("Width"), width());
    ini.WriteInteger(kAuditSection, QStringLiteral("Height"), height());
    // The lines are numbered from 0: three monitors give Line_0 to Line_2. LoadLayout stops at a
    // line stored as "Tn".
    ini.WriteInteger(kAuditSection, QStringLiteral("Monitors"), int(monitors_.size()));
    for (size_t i = 0; i < monitors_.size(); ++i)
        ini.WriteString(kAuditSection, QStringLiteral("Line_") + QString::number(i), monitors_[i]->monitor->TimeLine);
    ini.UpdateFile();
    if (!monitors_.empty()) {
        QString error;
        SaveDBGridColumns(*monitors_.front()->grid, DataFolder + QStringLiteral("TimeLineAudit.dbg"), &error);
    }
}

void TfrmTimeLineAudit::LoadLayout()
{
    if (SettingsPath.isEmpty())
        return;
    const IniFile ini(ProgramSettingsToRead());
    // Without a saved section the present monitors stay as they are.
    if (!ini.SectionExists(kAuditSection))
        return;
    if (isWindow())
        move(ini.ReadInteger(kAuditSection, QStringLiteral("Left"), x()),
             ini.ReadInteger(kAuditSection, QStringLiteral("Top"), y()));
    while (!monitors_.empty()) {
        // With no clicked monitor DeleteMonitor takes the last one, so each pass removes one and
        // the loop ends.
        ClickedMonitor = -1;
        DeleteMonitor();
    }
    const int count = ini.ReadInteger(kAuditSection, QStringLiteral("Monitors"), 0);
    for (int i = 0; i < count; ++i) {
        const QString line = ini.ReadString(kAuditSection, QStringLiteral("Line_") + QString::number(i), QString());
        AddMonitor();
        // A monitor without a line lets no later one be added: the rest of the layout is skipped.
        if (line.isEmpty() || line == QLatin1String("Tn") || int(monitors_.size()) != i + 1)
            break;
        // The list was emptied first and now holds i + 1 monitors, so i is the one just added.
        SelectTimeLine(i, line);
    }
    // The saved size, not the width the added monitors asked for.
    if (isWindow())
        resize(ini.ReadInteger(kAuditSection, QStringLiteral("Width"), width()),
               ini.ReadInteger(kAuditSection, QStringLiteral("Height"), height()));
}

bool TfrmTimeLineAudit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press elsewhere keeps the earlier choice. The event is not consumed, so the grid still
        // handles the press.
        if (const int index = IndexOf(watched); index >= 0)
            ClickedMonitor = index;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Only the label opens the prompt; a double-click on a grid row arrives through its
        // doubleClicked signal.
        for (size_t i = 0; i < monitors_.size(); ++i)
            if (watched == monitors_[i]->label) {
                RunReportCommand([&] { SetTimeLine(int(i)); });
                return true;
            }
    }
    return TLiveWindow::eventFilter(watched, event);
}
