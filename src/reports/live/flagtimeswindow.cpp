/*
 * Puts a model of flag periods into a grid and looks after that grid's columns, popup menu and
 * stored layout. The report hooks drive it: a rebuild or a font change runs FormShow, which reads
 * the table again, and an update runs ReadNew, which adds to what is there. Both compare the
 * model's field list before and after the read; when it differs, the columns get their default
 * widths first and the stored layout on top. A right click records a column for Hide Column to
 * use.
 */
#include "reports/live/flagtimeswindow.h"

#include "model/racemodel.h"
#include "reports/live/core/flagtimesmodel.h"
#include "reports/timecards/reportgridoutput.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

// Model, grid and output are made in this order because each takes the one before it. The model is
// a child of the window, so it outlives the content that the destructor deletes.
TfrmFlagTimes::TfrmFlagTimes(const StartupWindowEntry& entry, AnalysisFrameServices frame, TimeCardServices services,
                             QWidget* parent)
    : TLiveWindow(entry, std::move(frame), parent), services_(std::move(services))
{
    model_ = new FlagTimesModel(this);
    grid_ = new DBGrid;
    SetUpReportGrid(
        *grid_, model_, GridKind::TimeCard, this, Popup(), [] { return Qt::NoButton; }, [](int) {});
    // Both callbacks look their value up when called, so a menu toggle or a new session's digits
    // count without a new output. Without a model the answer is 3 digits.
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_,
        [this] { return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes")); },
        [this] { return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3; });
    SetContent(output_.get());
    BuildPopup();
    report.rebuild = [this] { FormShow(); };
    report.update = [this](const ModelChangeSet&) { ReadNew(); };
    report.fontChanged = [this] { FormShow(); };
    report.saveSettings = [this](IniFile& ini, const QString&) { SaveColumns(ini); };
}

TfrmFlagTimes::~TfrmFlagTimes()
{
    // The grid goes first, while the model it shows still exists.
    delete takeCentralWidget();
}

void TfrmFlagTimes::BuildPopup()
{
    // Runs each handler through RunReportCommand and returns the action, so that a caller can
    // still set its state.
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                       [handler = std::move(handler)] { RunReportCommand(handler); });
    };
    add("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F5), [this] { FormShow(); });
    add("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    add("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    add("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    add("mnuClose", "Close", QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] { CloseWindow(); });
    Popup()->addSeparator();
    // Disabled until SetActiveCol has a right-clicked column to hide.
    add("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); })->setEnabled(false);
    // The table is read first, so that the columns fitted and saved belong to the current field
    // list.
    add("mnuResetColumns", "Reset Columns", {}, [this] {
        FormShow();
        ResetColumns();
    });
    add("mnuSavelayout", "Save layout", {}, [this] { SaveToProgramSettings(); });
    add("mnuLoadLayout", "Load Layout", {}, [this] { LoadLayout(); });
    add("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
}

void TfrmFlagTimes::FormShow()
{
    if (services_.titleColour) {
        QPalette palette = grid_->horizontalHeader()->palette();
        palette.setColor(QPalette::Button, services_.titleColour());
        palette.setColor(QPalette::Window, services_.titleColour());
        grid_->horizontalHeader()->setPalette(palette);
    }
    // Set before the rows are read, and held at 1 or more so that a zero divisor cannot get
    // through.
    if (services_.Model)
        model_->SetTimeDivisor(std::max(1, services_.Model->CurrentSession.TimeDivisor));
    const QStringList before = model_->Fields();
    model_->Rebuild(services_.Database ? &services_.Database->Session : nullptr);
    // columnsSet_ stays false while the field list is empty, so the first read that brings fields
    // lays the columns out. After that, a rebuild with the same fields keeps the widths the user
    // has set.
    if (!columnsSet_ || model_->Fields() != before) {
        columnsSet_ = !model_->Fields().isEmpty();
        FitColumns();
        LoadLayout();
    }
    grid_->viewport()->update();
}

// Unlike FormShow this leaves the header colours and columnsSet_ alone, and lays the columns out
// again only when the read changed the field list.
void TfrmFlagTimes::ReadNew()
{
    if (services_.Model)
        model_->SetTimeDivisor(std::max(1, services_.Model->CurrentSession.TimeDivisor));
    const QStringList before = model_->Fields();
    model_->ReadNew(services_.Database ? &services_.Database->Session : nullptr);
    if (model_->Fields() != before) {
        FitColumns();
        LoadLayout();
    }
}

// A default width of 0 marks a field that is hidden rather than shown narrow. Widths are measured
// in the grid's present font, so a font change needs a new fit.
void TfrmFlagTimes::FitColumns()
{
    grid_->ResetColumns();
    const QFontMetrics metrics(grid_->font());
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const int width = FlagTimesColumnWidth(
            grid_->FieldName(column), [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        grid_->setColumnHidden(column, width == 0);
        // A title wider than its values ("LeadChanges", "AverageSpeed") is shown whole.
        if (width > 0)
            grid_->setColumnWidth(column, std::max(width, grid_->horizontalHeader()->sectionSizeHint(column)));
    }
}

void TfrmFlagTimes::ResetColumns()
{
    FitColumns();
    SaveToProgramSettings();
}

void TfrmFlagTimes::HideColumn()
{
    HideGridColumn(*grid_, ActiveCol);
}

void TfrmFlagTimes::LoadLayout()
{
    const QString path = DataFolder + FlagTimesColumnFile;
    // A file that cannot be read leaves the columns as they are.
    if (QFile::exists(path))
        LoadDBGridColumns(*grid_, path);
}

void TfrmFlagTimes::SaveColumns(const IniFile& ini)
{
    // A grid of two columns or fewer has not been filled: its layout is not kept.
    if (grid_->FieldCount() <= 2)
        return;
    // The layout goes beside the settings file being written: "/a/b/set.ini" gives "/a/b/".
    // Settings without a file name fall back to the data folder.
    const QString folder = ini.FileName().isEmpty() ? DataFolder : QFileInfo(ini.FileName()).absolutePath() + u'/';
    QString error;
    SaveDBGridColumns(*grid_, folder + FlagTimesColumnFile, &error);
}

// A left click or a click outside the columns clears the recorded column and disables the menu
// item, so Hide Column cannot act on an older click.
void TfrmFlagTimes::SetActiveCol(int column, bool rightButton)
{
    const bool take = rightButton && column >= 0;
    if (QAction* hide = Item(QStringLiteral("mnuHideColumn")))
        hide->setEnabled(take);
    ActiveCol = take ? column : -1;
}

// Only notes which column was pressed, in the cells or in the title row, and then passes the event
// on, so the grid still handles the press itself.
bool TfrmFlagTimes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == grid_->viewport() || watched == grid_->horizontalHeader()->viewport())) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        const int column =
            watched == grid_->viewport() ? grid_->columnAt(at.x()) : grid_->horizontalHeader()->logicalIndexAt(at);
        SetActiveCol(column, press->button() == Qt::RightButton);
    }
    return TLiveWindow::eventFilter(watched, event);
}
