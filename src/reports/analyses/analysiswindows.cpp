#include "reports/analyses/analysiswindows.h"

#include "app/core/gridstylesettingsfill.h"
#include "app/core/refreshdispatchers.h"
#include "app/setup/setupwiring.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/docksites.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/timecarddispatch.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/bestsections.h"
#include "model/racemodel.h"
#include "model/sectionranks.h"
#include "model/tracklookups.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/core/sectionhint.h"
#include "reports/analyses/laptimereport.h"
#include "reports/analyses/reportgrid.h"
#include "reports/analyses/splitanalysiswindow.h"
#include "reports/analyses/trapspeedreport.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <mutex>

namespace {

// The most of the screen's width and height a window fitted to its grid takes: the main window's
// menus and grids stay in view beside it.
constexpr double kMostOfTheScreen = 0.75;

struct GridDesign
{
    const char* name;
    const char* caption;
    int width, height;
    int columns, fixedColumns;
    const char* hint;
    Qt::Key closeKey;
};

const GridDesign kDesigns[] = {
    {"F1", "F1 -  Split Analysis (Fastest Splits)", 641, 265, 6, 5, "Section times for fastest laptime in session",
     Qt::Key_F1},
    {"F2", "F2 - TrapSpeeds", 641, 321, 5, 1, "Fastest Trap Speeds in Session", Qt::Key_F2},
    {"F3", "F3 - Lap Times", 431, 217, 5, 1, "Laptimes in session", Qt::Key_F3},
    {"F4", "F4 -  Split Analysis (Fastest Laps)", 641, 307, 7, 5, "Section times for fastest laptime in session",
     Qt::Key_F4},
};

const GridDesign& DesignOf(const QString& name)
{
    for (const GridDesign& design : kDesigns)
        if (name == QLatin1String(design.name))
            return design;
    return kDesigns[0];
}

} // namespace

AnalysisWindowDesign AnalysisWindowDesignOf(const QString& name)
{
    const GridDesign& grid = DesignOf(name);
    AnalysisWindowDesign design;
    design.Name = QString::fromLatin1(grid.name);
    design.Caption = QString::fromLatin1(grid.caption);
    design.ClientSize = QSize(grid.width, grid.height);
    design.CloseKey = QKeySequence(grid.closeKey);
    if (design.Name == QLatin1String("F3")) {
        // No change-set kind of its own: it follows the lap dispatcher alone ("Manual Update" holds
        // every update back).
        design.CarKinds = 0;
        design.DockSiteWhenLocked = true;
        design.SettingsStyle = AnalysisWindowDesign::Settings::OwnPlacement;
        design.SaveWhenHidden = true;
        design.CsvTitle = QStringLiteral("Save LapTimes as CSV file");
        design.CsvFilter = QStringLiteral("CSV file|*.csv|All Files|*.*");
    } else if (design.Name == QLatin1String("F4")) {
        design.CarKinds = CarChangeLaps;
        design.SettingsStyle = AnalysisWindowDesign::Settings::OwnKeysFirst;
        design.KeepOnDesktopAfterLoad = true;
    } else if (design.Name == QLatin1String("F1")) {
        // Laps and sections of the listed cars (the report looks closer), any car's entry (a class
        // may have changed), any session-wide change.
        design.CarKinds = CarChangeLaps | CarChangeSections | CarChangeEntry;
        design.SessionKinds = SessionChanges(0x7F);
    } else {
        // F2: section times of a car (the report looks whether it is listed) and the track.
        design.CarKinds = CarChangeSections;
        design.SessionKinds = SessionChangeTrack;
    }
    return design;
}

TAnalysisWindow::TAnalysisWindow(const QString& name, AnalysisFrameServices services, QWidget* parent)
    : AnalysisWindowFrame(AnalysisWindowDesignOf(name), std::move(services), parent)
{
    const GridDesign& design = DesignOf(name);
    results_ = new ReportGrid(design.columns, design.fixedColumns);
    SetContent(results_);
    LiveSectionsView& view = results_->View();
    view.setToolTip(QString::fromLatin1(design.hint));
    if (name == QLatin1String("F3")) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }
    // Title double-clicks sort, row double-clicks open the row's time card; the overlays of the
    // frozen columns and rows answer as the grid does.
    for (QTableView* table : view.Tables()) {
        connect(table->horizontalHeader(), &QHeaderView::sectionPressed, this,
                [this](int column) { CellPressed(column, 0); });
        connect(table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this](int column) { TitleDoubleClick(column); });
        connect(table, &QAbstractItemView::pressed, this,
                [this](const QModelIndex& index) { CellPressed(index.column(), index.row() + 1); });
        connect(table, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { RowDoubleClick(index.column(), index.row() + 1); });
    }

    if (name == QLatin1String("F3")) {
        // Printed with the title row alone fixed; afterwards the car rows above the laps are fixed
        // again (up to 8 rows).
        report.printing = [this](bool printing) {
            results_->SetFixedRows(printing ? 1 : std::min(results_->Grid().RowCount() - 1, 8));
        };
        // Its own key beside the frame's, between the placement and the font.
        report.loadSettings = [this](const IniFile& ini, const QString& section) {
            TowLapColor = uint32_t(ini.ReadInteger(section, QStringLiteral("TowLapColor"), int(TowLapColor)));
        };
        report.saveSettings = [this](IniFile& ini, const QString& section) {
            ini.WriteInteger(section, QStringLiteral("TowLapColor"), int(TowLapColor));
        };
        hooks.trimTimeCardText = false;
        hooks.timeCardCell = [this](int column, int) {
            return column > 0 ? std::optional<QPoint>(QPoint(column, CarNumberRow)) : std::nullopt;
        };
    } else if (name == QLatin1String("F1")) {
        hooks.timeCardCell = [this](int column, int row) {
            const bool sorted = Checked(QStringLiteral("mnuSortbyIndividualSections"));
            return row > 0 ? std::optional<QPoint>(QPoint(
                                 SplitTimeCardColumn(column, sorted, FirstSectionColumn, SectionColumnCount), row))
                           : std::nullopt;
        };
    } else {
        hooks.timeCardCell = [](int, int row) {
            return row > 0 ? std::optional<QPoint>(QPoint(2, row)) : std::nullopt;
        };
    }
    if (name == QLatin1String("F1") || name == QLatin1String("F4")) {
        AddItem(QStringLiteral("mnuHideColumn"), QStringLiteral("Hide Column"), {}, [this] { HideColumn(); });
        AddItem(QStringLiteral("mnuShowAllColumns"), QStringLiteral("Show All Columns"), {}, [this] {
            if (QAction* item = Item(QStringLiteral("mnuHideDeltas")))
                item->setChecked(false);
            if (QAction* item = Item(QStringLiteral("mnuHideSectionTimes")))
                item->setChecked(false);
            if (QAction* item = Item(QStringLiteral("mnuHideSectionRank")))
                item->setChecked(false);
            SetColumnWidths();
        });
    }
    BuildMenu();
    // A new font: F3 takes the default width for it, F2 also rebuilds, the others take their
    // report's widths.
    report.fontChanged = [this, name] {
        if (name == QLatin1String("F3")) {
            SetDefaultColumnWidth();
            return;
        }
        SetColumnWidths();
        if (name == QLatin1String("F2"))
            Rebuild();
    };
}

void TAnalysisWindow::FitToGrid()
{
    if (Docked())
        return;
    LiveSectionsView& view = Results().View();
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    int width = view.horizontalHeader()->defaultSectionSize();
    for (int column = 0; column < model->columnCount(); ++column)
        width += view.columnWidth(column);
    int height = view.verticalHeader()->defaultSectionSize() + view.horizontalHeader()->height();
    for (int row = 0; row < model->rowCount(); ++row)
        height += view.rowHeight(row);
    const int frameWidth = this->width() - view.viewport()->width();
    const int frameHeight = this->height() - view.viewport()->height() - view.horizontalHeader()->height();
    const QSize fitted = FittedFrame(QSize(width + frameWidth + 20, height + frameHeight + 20), true)
                             .size()
                             .shrunkBy(WindowFrameMargins(*this));
    if (fitted != this->size())
        resize(fitted);
}

QRect TAnalysisWindow::FittedFrame(QSize size, bool withinRoom) const
{
    QRect frame(frameGeometry().topLeft(), size.grownBy(WindowFrameMargins(*this)));
    const QScreen* screen = this->screen();
    if (!screen)
        return frame;
    const QRect area = screen->availableGeometry();
    QSize most = area.size() * kMostOfTheScreen;
    // A window on the screen stays where it is and grows no further than the screen's edges; one
    // the user put partly off the screen keeps its place too.
    if (withinRoom && area.contains(frame.topLeft()))
        most = most.boundedTo(QSize(area.right() + 1 - frame.left(), area.bottom() + 1 - frame.top()));
    frame.setSize(frame.size().boundedTo(most));
    return frame;
}

TAnalysisWindow::~TAnalysisWindow()
{
    // The grid's view (and its model) go first, while the grid they show still exists.
    delete takeCentralWidget();
    delete results_;
}

void TAnalysisWindow::CellPressed(int column, int row)
{
    ActiveCol = column;
    ActiveRow = row;
    if (hooks.cellPressed)
        hooks.cellPressed(column, row);
}

void TAnalysisWindow::TitleDoubleClick(int column)
{
    ActiveCol = column;
    ActiveRow = 0;
    if (!hooks.sortKey) {
        // A window without a sort (F3) opens the time card of the clicked car's column.
        RowDoubleClick(column, 0);
        return;
    }
    const QString key = hooks.sortKey(column);
    if (key.isEmpty())
        return;
    SortOrder = NextSortOrder(SortOrder, key);
    // The table's sort index on the key, then the one before it; a key that names no field of the
    // table leaves its order as it was.
    if (ResultsTable) {
        try {
            ResultsTable->sortBy(SortOrder.First, SortOrder.Previous);
        } catch (const SqlError&) {
        }
    }
    if (QAction* byTime = Item(QStringLiteral("mnuSortByTime")))
        byTime->setChecked(false);
    if (hooks.displayResults)
        hooks.displayResults();
}

void TAnalysisWindow::RowDoubleClick(int column, int row)
{
    ActiveCol = column;
    ActiveRow = row;
    if (!hooks.timeCardCell || !hooks.showTimeCard)
        return;
    const std::optional<QPoint> cell = hooks.timeCardCell(column, row);
    if (!cell)
        return;
    const QString text = Results().Grid().Cell(cell->x(), cell->y());
    try {
        hooks.showTimeCard(hooks.trimTimeCardText ? text.trimmed() : text);
    } catch (...) {
        // A time card that cannot open leaves the window as it is.
    }
}

void TAnalysisWindow::SetDefaultColumnWidth()
{
    LiveSectionsView& view = Results().View();
    const int width = QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("0:00.0000")) + 10;
    view.horizontalHeader()->setDefaultSectionSize(width);
    for (int column = 0; column < Results().Grid().ColumnCount(); ++column)
        view.SetWidth(column, width);
}

void TAnalysisWindow::SetColumnWidths()
{
    if (hooks.setColumnWidths) {
        hooks.setColumnWidths();
        return;
    }
    LiveSectionsView& view = Results().View();
    for (int column = 0; column < Results().Grid().ColumnCount(); ++column)
        view.SetWidth(column, view.horizontalHeader()->defaultSectionSize());
}

void TAnalysisWindow::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    if (objectName() == QLatin1String("F1") && isWindow()) {
        // A size larger than its fit gives it was left by no user (a fit before it was bounded):
        // the bounded size, beside the main window.
        const QSize fitted = FittedFrame(size(), false).size().shrunkBy(WindowFrameMargins(*this));
        if (fitted != size()) {
            resize(fitted);
            ForgetOwnPlace();
        }
    }
    if (objectName() == QLatin1String("F4"))
        SetColumnWidths();
    else
        SetDefaultColumnWidth();
}

void TAnalysisWindow::changeEvent(QEvent* event)
{
    AnalysisWindowFrame::changeEvent(event);
    // F1 makes its class items current when it becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && objectName() == QLatin1String("F1"))
        ppmMenuPopup();
}

void TAnalysisWindow::SetHighlightColor()
{
    if (const std::optional<QColor> chosen = PickColour(ColourToQColor(TowLapColor), this))
        TowLapColor = QColorToColour(*chosen);
}

void TAnalysisWindow::HideColumn()
{
    if (ActiveCol >= 0 && ActiveCol < Results().Grid().ColumnCount())
        Results().View().SetWidth(ActiveCol, 0);
}

// --- Installation ----------------------------------------------------------------------------------

namespace {

AnalysisFrameServices ServicesOf(TfrmMain& main)
{
    return MainWindowFrameServices(main);
}

// What F3 and F4 ask of the program: its colours, its report decimals and, after a lap
// correction, every window's refresh.
BestLapReportServices LapServices(const QPointer<TfrmMain>& owner)
{
    BestLapReportServices services;
    services.gridStyle = [owner] {
        return owner ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(),
                                             GridKind::AnalysisReport)
                     : GridStyleSettings();
    };
    services.reportDigits = [owner] { return owner ? owner->Settings().ReportDigits : 4; };
    // As an option toggle does: every window refreshes its best laps, sections and laps.
    services.refreshWindows = [owner] {
        if (!owner)
            return;
        owner->Dispatchers().RefreshBestLapPopups();
        owner->Dispatchers().RefreshSectionPopups();
        owner->Dispatchers().RefreshLapPopups();
    };
    return services;
}

void WireReport(TAnalysisWindow& window, TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    const QString name = window.objectName();
    TAnalysisWindow* self = &window;
    window.Model = &main.Model();
    window.InputLock = &main.Input().InputLock;
    window.Ratings = main.DriverRatings();
    // A session load or the feed brought other classes.
    QObject::connect(&main.Loop(), &InputLoop::classesChanged, &window, [self] { self->ppmMenuPopup(); });
    window.hooks.showTimeCard = [owner](const QString& car) {
        if (owner && owner->TimeCards().hooks.showTimeCard)
            owner->TimeCards().hooks.showTimeCard(car);
    };
    const ReportPage page = name == QLatin1String("F1")   ? ReportPage::F1
                            : name == QLatin1String("F2") ? ReportPage::F2
                            : name == QLatin1String("F3") ? ReportPage::F3
                                                          : ReportPage::F4;
    window.hooks.settingsTab = [owner, page] {
        if (owner)
            FillSetupReportPage(*owner, page);
    };
    const auto titles = [self] { return self->Results().Grid().Titles(); };
    if (name == QLatin1String("F1")) {
        // The layout sorted by individual sections keeps its own order.
        window.hooks.sortKey = [titles, self](int column) {
            return self->Checked(QStringLiteral("mnuSortbyIndividualSections")) ? QString()
                                                                                : SplitSortKey(column, titles());
        };
        QAction* recalculate = window.Item(QStringLiteral("mnuRecalculate"));
        QObject::connect(recalculate, &QAction::triggered, &window, [owner] {
            if (!owner)
                return;
            RaceModel& model = owner->Model();
            {
                const std::lock_guard<std::mutex> lock(owner->Input().InputLock);
                for (TCompetitorInfo& car : model.CompetitorList)
                    RecalculateBestSections(model, car, -1);
                RankBestSections(model);
            }
            // The window follows at its next refresh (the recalculation marks the best sections
            // changed).
        });
        WireSplitAnalysis(window, main);
        // The section hint: where the car set its best time of the clicked section (memory mode,
        // without Average Times).
        window.hooks.cellPressed = [owner, self](int column, int row) {
            if (!owner || column <= 0 || row <= 0)
                return;
            for (const char* item : {"mnuAverageTimes", "mnuUseDatabase"})
                if (self->Checked(QString::fromLatin1(item)))
                    return;
            const ResultsGrid& grid = self->Results().Grid();
            const int first = self->FirstSectionColumn;
            const int count = std::max(1, self->SectionColumnCount);
            const int group = first + count * ((column - first) / count);
            const bool bySections = self->Checked(QStringLiteral("mnuSortbyIndividualSections"));
            int carColumn = grid.FindTitle(QStringLiteral("Nr"));
            int sectionColumn = column >= first ? group : -1;
            if (bySections && column >= first) {
                carColumn = group;
                sectionColumn = group + 1;
            }
            if (carColumn < 0 || sectionColumn < 0 || sectionColumn >= grid.ColumnCount() ||
                grid.Cell(carColumn, row).trimmed().isEmpty())
                return;
            if (const std::optional<QString> hint =
                    SectionHint(owner->Model(), grid.Cell(carColumn, row), grid.Title(sectionColumn).trimmed(),
                                grid.Cell(sectionColumn, row), owner->Settings().ReportDigits))
                self->Results().View().setToolTip(*hint);
        };
    } else if (name == QLatin1String("F2")) {
        auto* traps = new TrapSpeedReport(window, main.Model(), TheSessionDatabase());
        traps->reportDigits = [owner] { return owner ? owner->Settings().ReportDigits : 4; };
        traps->styleSettings = [owner] {
            return owner ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(),
                                                 GridKind::AnalysisReport)
                         : GridStyleSettings();
        };
        window.hooks.sortKey = [titles, owner](int column) {
            return TrapSortKey(column, titles(), owner ? owner->Model().TrackModel.SpeedTrapCount : 0);
        };
    } else if (name == QLatin1String("F3")) {
        new LapTimeReport(window, main.Model(), TheSessionDatabase(), &main.Input().InputLock, LapServices(owner));
    } else if (name == QLatin1String("F4")) {
        new BestLapReport(window, main.Model(), TheSessionDatabase(), &main.Input().InputLock, LapServices(owner));
        window.hooks.sortKey = [titles, owner](int column) {
            if (!owner)
                return QString();
            const RaceModel& model = owner->Model();
            return BestLapSortKey(column, titles(), model.TrackModel.SectorCount,
                                  [&model](const QString& title) { return FindSection(model, title) >= 0; });
        };
    }
    // Copies show the sections' display names while "Use Alternate Section Names" is checked.
    if (name != QLatin1String("F3"))
        window.Results().clipboardTitle = [owner](const QString& title) {
            if (!owner)
                return QString();
            const QAction* alternate = owner->Item(QStringLiteral("mnuUseAlternateSectionNames"));
            if (!alternate || !alternate->isChecked())
                return QString();
            const RaceModel& model = owner->Model();
            const int section = FindSection(model, title.trimmed());
            return section >= 0 ? model.TrackModel.Sections.at(section).Alias : QString();
        };
}

} // namespace

void InstallAnalysisWindows(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    for (const GridDesign& design : kDesigns) {
        const QString name = QString::fromLatin1(design.name);
        WindowSet::SetFactory(QStringLiteral("T") + name, [owner, name](const StartupWindowEntry&, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            auto* window = new TAnalysisWindow(name, ServicesOf(*owner), parent);
            WireReport(*window, *owner);
            // F3 reads the program settings file itself, without the program file's own ini.
            const QString file =
                name == QLatin1String("F3") ? SettingsFile(QStringLiteral(".ini")) : ProgramSettingsToRead();
            window->LoadSettings(IniFile(file), QString());
            return MadeWindow{window, window};
        });
    }
}
