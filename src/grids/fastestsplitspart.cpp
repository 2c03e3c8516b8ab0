/*
 * Runs the fastest-splits grid in the main window's splits panel and keeps it aligned with the
 * live sections grid. Cell contents are computed in splits_, coloured through styler_ and shown by
 * view_ through model_, so a refresh fills splits_, rebuilds the styles and then publishes. The
 * live sections part drives this through callbacks set in the constructor, for titles, values,
 * scrolling and fonts. Mouse presses are recorded by the event filter and used later, when a
 * double-click is reported.
 */
#include "grids/fastestsplitspart.h"

#include "app/core/appsettings.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/optioncommands.h"
#include "app/core/windowregistry.h"
#include "app/mainmenus.h"
#include "app/mainwindow.h"
#include "grids/core/gridstyle.h"
#include "grids/gridcelldelegate.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "shared/optionset.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"
#include "ui/gridclipboard.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

namespace SplitsItem {
const QString Copy = QStringLiteral("mnuCopyFastestSplitsToClipboard");
const QString CopyGraphic = QStringLiteral("mnuCopyFastestSplitsGraphicToClipboard");
const QString VsP1 = QStringLiteral("mnuVsP1");
} // namespace SplitsItem

QString ItemNameOf(ProgramOption option)
{
    return QString::fromLatin1(OptionSet::Info(option).itemName);
}

} // namespace

FastestSplitsPart::FastestSplitsPart(TfrmMain& main, LiveSectionsPart& live)
    : QObject(&main), main_(main), live_(live), race_(main.Model()), options_(main.Options()), panel_(main.pnlSplits),
      styler_(std::make_unique<GridStyler>())
{
    setObjectName(QStringLiteral("FastestSplitsPart"));
    model_ = new ResultsModel(splits_.Grid(), this);
    // The shared grid colouring reads the same records by row and column.
    model_->SetCellStyler([this](const ResultsGrid& grid, int column, int row) {
        // The styler takes the row first, while the grid's Cell takes the column first.
        return styler_->Style(row, column, grid.Cell(column, row));
    });
    view_ = new LiveSectionsView(main.pnlSplits, GridKind::FastestSplits);
    view_->setModel(model_);
    // Neither scroll bar is needed: LayOut fixes the height to the rows, and the horizontal
    // position is copied from the live grid.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (auto* box = qobject_cast<QBoxLayout*>(main.pnlSplits->layout()))
        box->insertWidget(0, view_);
    view_->Delegate().setFailureCaption([this](const QString& caption) { main_.SetCaption(caption); });
    // Qt delivers mouse presses to the viewport of a scroll area rather than to the view itself,
    // so the filter sits on the viewports of both the cells and the header.
    view_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    panel_->installEventFilter(this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* popup = Popup()) {
            SetPopupComponent(popup, view_);
            popup->popup(view_->viewport()->mapToGlobal(at));
        }
    });
    // The signal's own index is ignored. The cell comes from the press that began the
    // double-click, as recorded by eventFilter, which counts the title row as row 0.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] {
        if (live_.setMinimumSectionTime)
            live_.setMinimumSectionTime(pressedColumn_, pressedRow_);
    });
    ConnectItems();

    live.updateFastestSplitsTitles = [this] { UpdateTitles(); };
    live.updateFastestSplits = [this] { Fill(); };
    live.topLeftChanged = [this](int frozen, int position) {
        view_->SetFrozenColumns(frozen);
        view_->horizontalScrollBar()->setValue(position);
    };
    live.fontChanged = [this](const QFont&) { LayOut(); };
    live.fastestSplitsContentWidth = [this](int column) { return GridColumnContentWidth(*view_, column); };
    main.ValueCommands().hooks.layOutFastestSplits = [this] { LayOut(); };

    // Needs model_ and view_ in place, so it comes last; it gives the grid its first titles,
    // widths and height.
    UpdateTitles();
}

FastestSplitsPart::~FastestSplitsPart() = default;

QMenu* FastestSplitsPart::Popup() const
{
    return main_.Menus().menu(PopupMenu::FastestSplits);
}

// The styles are rebuilt before publishing, so the new titles are not shown with colours worked
// out for the old ones. Widths follow, since ApplyWidths counts the columns of model_.
void FastestSplitsPart::UpdateTitles()
{
    splits_.UpdateTitles(main_.Model(), main_.Options(), {live_.Layout(), main_.Settings().DiffThreshold});
    RebuildStyles();
    model_->Publish();
    model_->Restyle();
    ApplyWidths();
    view_->SetFrozenColumns(live_.Layout().FrozenColumns());
    LayOut();
}

void FastestSplitsPart::ApplyWidths()
{
    // A negative width counts as 0. New widths can change the scroll range, so the position is
    // taken from the live grid again afterwards.
    for (int c = 0; c < model_->columnCount(); ++c)
        view_->SetWidth(c, std::max(splits_.Width(c), 0));
    view_->horizontalScrollBar()->setValue(live_.View().horizontalScrollBar()->value());
}

void FastestSplitsPart::Fill()
{
    splits_.Fill(main_.Model(), main_.Options(), {live_.Layout(), main_.Settings().DiffThreshold});
    RebuildStyles();
    model_->Publish();
}

void FastestSplitsPart::RebuildStyles()
{
    const ResultsGrid& grid = splits_.Grid();
    QStringList liveTitles;
    for (const ColumnSetting& column : live_.Layout().Columns())
        liveTitles.append(column.Title);
    // Settings are gathered anew on each rebuild, so changed options take effect with the next
    // fill. The accessor swaps its arguments because Cell expects the column first.
    styler_->Rebuild(
        main_.Model(), GridKind::FastestSplits,
        MakeGridStyleSettings(main_.Settings(), main_.Model(), main_.Options(), GridKind::FastestSplits), grid.Titles(),
        grid.RowCount(), [&grid](int row, int column) { return grid.Cell(column, row); }, liveTitles);
}

void FastestSplitsPart::LayOut()
{
    // Nothing is laid out while the panel is hidden; a later resize of the panel calls this again.
    if (!panel_ || !view_ || !panel_->isVisible())
        return;
    view_->setVisible(!options_.isChecked(ProgramOption::HideFastestSplits));
    const int rowHeight = QFontMetrics(view_->font()).height();
    view_->SetRowHeight(rowHeight);
    view_->horizontalHeader()->setFixedHeight(rowHeight);
    view_->FrozenView().horizontalHeader()->setFixedHeight(rowHeight);
    const std::array<bool, kFastestSplitsRows> shown = FastestSplits::ShownRows(race_, options_);
    const int lineWidth = view_->showGrid() ? 1 : 0;
    // With a row height of 16 and grid lines on, the title row gives 17, each shown row adds 17
    // and each hidden row adds 1.
    int height = rowHeight + lineWidth; // the title row
    for (int row = 1; row < kFastestSplitsRows; ++row) {
        // Grid row 0 is the title row, which the header draws, so grid row 1 is view row 0. The
        // frozen view hides the same rows, or its columns would no longer line up with the rest.
        view_->setRowHidden(row - 1, !shown[size_t(row)]);
        view_->FrozenView().setRowHidden(row - 1, !shown[size_t(row)]);
        height += (shown[size_t(row)] ? rowHeight : 0) + lineWidth;
    }
    view_->setFixedHeight(height + 4 + 2 * view_->frameWidth());
}

// With `fromItem` false only the titles are refreshed. With it true, the map windows that are
// found also get the new state of the option.
void FastestSplitsPart::UpdateMenus(bool fromItem)
{
    UpdateTitles();
    if (!fromItem)
        return;
    const bool vsP1 = main_.Options().isChecked(ProgramOption::VsP1Optimal);
    for (const QString& key : {WindowKey::PrimaryMap, WindowKey::BestSplitsMap}) {
        auto* window = dynamic_cast<QObject*>(main_.Windows().Find(key));
        if (!window)
            continue;
        // The window's own item is found by object name. Setting its check mark does not emit
        // triggered, so slots connected to that signal do not run again.
        if (auto* item = window->findChild<QAction*>(SplitsItem::VsP1))
            item->setChecked(vsP1);
        // The window is known here only as a QObject, so the method is called by name, and only
        // after its meta-object confirms that it has one.
        if (window->metaObject()->indexOfMethod("UpdateMenuItems()") >= 0)
            QMetaObject::invokeMethod(window, "UpdateMenuItems");
    }
}

bool FastestSplitsPart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::Resize) {
        LayOut();
    } else if (event->type() == QEvent::MouseButtonPress && view_) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == view_->viewport()) {
            // Rows are stored one higher than the view's, so view row 1 becomes 2. A press below
            // the last row has no valid index: the column is then taken from the x position and
            // the row is -1.
            const QModelIndex index = view_->indexAt(at);
            pressedColumn_ = index.isValid() ? index.column() : view_->columnAt(at.x());
            pressedRow_ = index.isValid() ? index.row() + 1 : -1;
        } else if (watched == view_->horizontalHeader()->viewport()) {
            pressedColumn_ = view_->horizontalHeader()->logicalIndexAt(at);
            pressedRow_ = 0;
        }
    }
    // Presses are only noted here and passed on, so selection and double-clicks still work as
    // usual.
    return QObject::eventFilter(watched, event);
}

void FastestSplitsPart::ConnectItems()
{
    // An item name that the main window does not know is skipped, leaving the other connections in
    // place.
    const auto on = [this](const QString& name, auto slot) {
        if (QAction* item = main_.Item(name))
            connect(item, &QAction::triggered, this, slot);
    };
    // These options affect which rows are shown or whether the grid is visible, so a new layout is
    // enough and no values are filled again.
    for (const ProgramOption hide : {ProgramOption::HideTeamCar, ProgramOption::HideDeltaRank,
                                     ProgramOption::HideLiveTeam, ProgramOption::HideFastestSplits})
        on(ItemNameOf(hide), [this] { LayOut(); });
    for (const ProgramOption radio : {ProgramOption::VsOptimal, ProgramOption::VsP1Optimal})
        on(ItemNameOf(radio), [this] { UpdateMenus(true); });
    on(SplitsItem::Copy, [this] { GridToClipboard(view_, QStringLiteral("\t")); });
    // Ctrl+C and Ctrl+Shift+C copy the grid that has the focus: the popup's grid also before the
    // popup was first opened.
    SetPopupComponent(Popup(), view_);
    for (const QString& name : {SplitsItem::Copy, SplitsItem::CopyGraphic})
        view_->TakeShortcut(main_.Item(name));
    on(SplitsItem::CopyGraphic, [this] { CopyImageToClipboard(main_.Item(SplitsItem::CopyGraphic)); });
}

// Calling this twice gives the same part, as the existing one is looked up first. The live
// sections part must be installed before it, otherwise the result is null. The new part is a child
// of the main window, which deletes it.
FastestSplitsPart* InstallFastestSplits(TfrmMain& main)
{
    if (FastestSplitsPart* existing = FindFastestSplits(main))
        return existing;
    LiveSectionsPart* live = FindLiveSections(main);
    return live ? new FastestSplitsPart(main, *live) : nullptr;
}

FastestSplitsPart* FindFastestSplits(const TfrmMain& main)
{
    // Relies on the object name set in the constructor and on the part being a direct child of the
    // main window.
    return main.findChild<FastestSplitsPart*>(QStringLiteral("FastestSplitsPart"), Qt::FindDirectChildrenOnly);
}
