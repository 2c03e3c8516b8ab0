/*
 * Ties the live sections grid to the main window: it builds the grid, keeps its columns and
 * answers popup commands, option changes and new tracks. `layout_` is the master copy of titles,
 * order, widths and frozen columns. Commands change the layout and then call ShowLayout, which
 * writes it to the view, the settings, the cell styles and the fastest splits strip. Drags in the
 * header run the other way, into the layout, and `showing_` keeps the two directions apart. Data
 * refreshes go through RefreshLiveSections, which ends in ShowLayout only when a column has to
 * grow.
 */
#include "grids/livesectionspart.h"

#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/optiontoggle.h"
#include "app/mainmenus.h"
#include "app/mainwindow.h"
#include "feed/inputloop.h"
#include "grids/core/gridstyle.h"
#include "grids/gridcelldelegate.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "shared/optionset.h"
#include "ui/columntitlepress.h"
#include "ui/gridautosize.h"
#include "ui/gridclipboard.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace {

// Item names of the popup commands that act on columns.
namespace LiveItem {
// ConnectItems looks the actions up by these names and skips a name without an action, so a
// misspelt one shows only as a command that does nothing.
const QString ResetColumns = QStringLiteral("mnuResetLiveSectionColumns");
const QString ResetSectionColumns = QStringLiteral("mnuResetSectionColumns");
const QString ShowColumnAsSpeed = QStringLiteral("mnuShowColumnAsSpeed");
const QString HideColumn = QStringLiteral("mnuHideColumn");
const QString FreezeColumns = QStringLiteral("mnuFreezeColumns");
const QString Font = QStringLiteral("mnuLiveSectionsFont");
const QString Copy = QStringLiteral("mnuCopyLiveSectionsToClipboard");
const QString CopyGraphic = QStringLiteral("mnuCopyLiveSectionsGraphicToClipboard");
} // namespace LiveItem

// The sender of a main-window step: the application (the main window at start-up) or an item.
LiveSectionsSender SenderOf(const QObject* sender)
{
    if (!sender)
        return LiveSectionsSender::None;
    // An object whose name is not known counts as Other, so a None from this function means that
    // there was no sender at all.
    const LiveSectionsSender named = LiveSectionsSenderOf(sender->objectName());
    return named == LiveSectionsSender::None ? LiveSectionsSender::Other : named;
}

FontSettings FontSettingsOf(const QFont& font, int32_t colour)
{
    FontSettings saved;
    saved.Name = font.family();
    // pointSize() is -1 for a font sized in pixels; the default size of FontSettings then stays.
    saved.Size = font.pointSize() > 0 ? font.pointSize() : saved.Size;
    // One bit per style, so a bold and underlined font gives 1 + 4 = 5.
    saved.Style =
        (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
    saved.Color = colour;
    return saved;
}

// The default row height: the height of a text ("X0g") in the grid's font.
int LiveRowHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

} // namespace

LiveSectionsPart::LiveSectionsPart(TfrmMain& main)
    : QObject(&main), main_(main), styler_(std::make_unique<GridStyler>())
{
    // FindLiveSections looks for this very name, so the two must change together.
    setObjectName(QStringLiteral("LiveSectionsPart"));
    model_ = new ResultsModel(cells_, this);
    view_ = new LiveSectionsView(main.pnlSplits);
    view_->setModel(model_);
    if (QLayout* layout = main.pnlSplits->layout())
        layout->addWidget(view_);
    model_->SetFont(view_->font());
    // The styler takes the row first and the grid the column first. Both are plain integers, so
    // the compiler would not notice a swap.
    model_->SetCellStyler([this](const ResultsGrid& grid, int column, int row) {
        return styler_->Style(row, column, grid.Cell(column, row));
    });
    view_->Delegate().setFailureCaption([this](const QString& caption) { main_.SetCaption(caption); });

    // The user's column changes reach the layout and the settings at once.
    QHeaderView* header = view_->horizontalHeader();
    // ColumnResized asks this object whether a title is being pressed, so it is made before the
    // resize signal is connected.
    titlePress_ = new ColumnTitlePress(*header);
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int fromVisual, int toVisual) { ColumnMoved(fromVisual, toVisual); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ColumnResized(column, width); });
    connect(view_, &LiveSectionsView::topLeftChanged, this, [this] {
        if (topLeftChanged)
            topLeftChanged(layout_.FrozenColumns(), view_->horizontalScrollBar()->value());
    });
    connect(view_, &QAbstractItemView::clicked, this, [this] { RefreshLiveSections(); });
    // Item views receive their mouse events on the viewport, so the filters are installed there
    // and not on the view and the header themselves.
    view_->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OpenPopup(at); });
    if (main.splMain)
        connect(main.splMain, &QSplitter::splitterMoved, this, [this] { LimitSplitter(); });
    ConnectItems();

    // The main window's steps and hooks.
    main.steps.updateLiveSectionTitles = [this] { UpdateTitles(LiveSectionsSender::Application); };
    main.steps.setLiveSectionColumnWidths = [this](QObject* sender) { SetColumnWidths(SenderOf(sender)); };
    main.steps.applyLiveSectionColumns = [this](bool programSettings) {
        if (programSettings) {
            // None keeps ApplyFont from starting a width pass, which would still work on the old
            // columns: the settings' columns are loaded by the next step.
            ApplyFont(TfrmMain::SettingsFont(main_.Settings().LiveSectionFont), LiveSectionsSender::None);
            ApplyColumns();
            // This must be a copy taken now. SetColumnWidths ends in StoreColumns, which
            // overwrites the settings with the new widths before KeepStoredWidths could compare
            // them.
            const ColumnLayout stored = main_.Settings().LiveSectionColumns;
            SetColumnWidths(LiveSectionsSender::Other);
            if (main_.Settings().LiveSectionWidthsFromFile)
                KeepStoredWidths(stored);
        } else {
            ApplyColumns();
        }
    };
    main.Display().steps.RefreshLiveSections = [this] { RefreshLiveSections(); };
    OptionToggle::Hooks& toggle = main.Toggler().hooks;
    // Only "Show as Speed" turns every title to its time or speed form: any other option change
    // (and applying them all at start-up) keeps the speed choices the user made column by column.
    toggle.updateLiveSectionTitles = [this](const QString& item) {
        if (item.compare(QLatin1String(OptionSet::Info(ProgramOption::AllAsSpeed).itemName), Qt::CaseInsensitive) == 0)
            UpdateTitles(LiveSectionsSender::Other);
        else
            Restyle();
    };
    // The name is mapped without SenderOf, so an item that is not known reaches the layout as None
    // here, not as Other.
    toggle.layOutLiveSectionColumns = [this](const QString& item) { SetColumnWidths(LiveSectionsSenderOf(item)); };
    InputLoop& loop = main.Loop();
    connect(&loop, &InputLoop::liveSectionColumnsRequested, this, [this](int count) { NewTrackColumns(count); });
    connect(&loop, &InputLoop::liveSectionLayoutRequested, this,
            [this](bool standardLayout) { NewTrackLayout(standardLayout); });

    // The grid as the form has it until start-up lays it out: the standard titles.
    view_->SetRowHeight(LiveRowHeight(view_->font()));
    // Changes the layout directly, as ShowLayout follows anyway. The strip's hooks may still be
    // empty at this point, which is why ShowLayout tests them before calling.
    layout_.UpdateTitles(LiveSectionsSender::Application, Context());
    ShowLayout();
}

LiveSectionsPart::~LiveSectionsPart() = default;

QMenu* LiveSectionsPart::Popup() const
{
    return main_.Menus().menu(PopupMenu::LiveSections);
}

bool LiveSectionsPart::TabActive() const
{
    return main_.pgMain && main_.pgMain->currentWidget() == main_.tabPQ;
}

LiveSectionsContext LiveSectionsPart::Context() const
{
    // Measures in the font the view has at the time of the call, and the function keeps its own
    // copy of the metrics. A new font must therefore be set before a pass that measures texts.
    const QFontMetrics metrics(view_->font());
    return {main_.Model(), main_.Options(), [metrics](const QString& text) { return metrics.horizontalAdvance(text); }};
}

// --- Refresh ---------------------------------------------------------------------------------

void LiveSectionsPart::RefreshLiveSections()
{
    // The order matters: the hook runs before the styles are rebuilt because these read the cells,
    // the model publishes the result, and the columns are fitted last, when the view can be
    // measured with the new texts.
    if (refreshRows)
        refreshRows();
    RebuildStyles();
    model_->Publish();
    FitColumns();
}

bool LiveSectionsPart::FitsColumns() const
{
    // Fitting stops once the user has dragged a width, and while the widths come from the settings
    // file, so that a refresh does not override either choice.
    return !userSizedColumns_ && !main_.Settings().LiveSectionWidthsFromFile;
}

void LiveSectionsPart::FitColumns()
{
    // Row 0 holds the titles, so with fewer than two rows there is no data to fit.
    if (!FitsColumns() || cells_.RowCount() < 2)
        return;
    bool widened = false;
    for (int column = 0; column < layout_.ColumnCount() && column < model_->columnCount(); ++column) {
        // A width of zero or less marks a hidden column; widening it would bring it back.
        const int width = layout_.Width(column);
        if (width <= 0)
            continue;
        int needed = GridColumnContentWidth(*view_, column);
        if (fastestSplitsContentWidth)
            needed = std::max(needed, fastestSplitsContentWidth(column));
        // Columns only grow here, so they do not jump back and forth as values change. A width of
        // 50 with 62 needed by the grid and 58 by the strip becomes 62; a width of 70 stays.
        if (needed > width) {
            layout_.SetWidth(column, needed);
            widened = true;
        }
    }
    if (!widened)
        return;
    // The strip takes the new widths with its titles; its values are written again at once.
    ShowLayout();
    if (updateFastestSplits)
        updateFastestSplits();
}

void LiveSectionsPart::RebuildStyles()
{
    // The style settings are made afresh on each call, so a changed option takes effect with the
    // next refresh or restyle.
    styler_->Rebuild(main_.Model(), GridKind::LiveSections,
                     MakeGridStyleSettings(main_.Settings(), main_.Model(), main_.Options(), GridKind::LiveSections),
                     cells_.Titles(), cells_.RowCount(),
                     [this](int row, int column) { return cells_.Cell(column, row); });
}

void LiveSectionsPart::Restyle()
{
    // The texts stay as they are and only their styles are worked out again, which is enough for
    // an option change that brings no new data.
    RebuildStyles();
    model_->Restyle();
}

// --- Layout onto the grid --------------------------------------------------------------------

void LiveSectionsPart::ShowLayout()
{
    // Moving and resizing sections below makes the header send the same signals as a user's drag.
    // While this flag is set, ColumnMoved and ColumnResized ignore them; otherwise they would
    // write back into the layout being shown.
    showing_ = true;
    QStringList titles;
    titles.reserve(layout_.ColumnCount());
    for (const ColumnSetting& column : layout_.Columns())
        titles.append(column.Title);
    if (titles != cells_.Titles()) {
        // The data rows belong to the old columns: they are blank until the next refresh.
        const int rows = cells_.RowCount();
        // Cutting the grid down to its title row and growing it again drops the old texts but
        // keeps the row count.
        cells_.SetRowCount(1);
        cells_.SetRowCount(rows);
        model_->SetTitles(titles);
    }
    // The layout's order is the grid's: a column the user dragged is already in place there.
    QHeaderView* header = view_->horizontalHeader();
    // Puts the columns in place from the left, so those already placed are not disturbed. From the
    // order 2, 0, 1, column 0 moves to the front (0, 2, 1), then column 1 to the second place (0,
    // 1, 2).
    if (header->sectionsMoved())
        for (int logical = 0; logical < header->count(); ++logical)
            header->moveSection(header->visualIndex(logical), logical);
    for (int c = 0; c < layout_.ColumnCount(); ++c)
        view_->SetWidth(c, std::max(layout_.Width(c), 0));
    view_->SetFrozenColumns(layout_.FrozenColumns());
    showing_ = false;
    // The settings are written from the layout, not from the view. Restyle comes after the new
    // titles because the styles are built from them, and the strip comes last because it copies
    // the finished grid.
    StoreColumns();
    Restyle();
    if (updateFastestSplitsTitles)
        updateFastestSplitsTitles();
}

void LiveSectionsPart::StoreColumns()
{
    main_.Settings().LiveSectionColumns = layout_.Columns();
}

void LiveSectionsPart::ApplyColumns()
{
    // ShowLayout writes the columns back, so afterwards the settings hold them as the layout took
    // them over.
    layout_.SetColumns(main_.Settings().LiveSectionColumns);
    ShowLayout();
}

void LiveSectionsPart::KeepStoredWidths(const ColumnLayout& stored)
{
    // Widths the settings brought are the ones the user left: a column the pass shows takes its
    // stored width back (the pass still hides what the options hide).
    bool changed = false;
    for (int c = 0; c < layout_.ColumnCount(); ++c) {
        if (layout_.Width(c) <= 0)
            continue;
        const QString& title = layout_.Columns().at(c).Title;
        // Columns are matched by title, since their positions may have changed; a column whose
        // title is not among the stored ones keeps the width the pass gave it.
        const auto kept = std::find_if(stored.begin(), stored.end(),
                                       [&title](const ColumnSetting& column) { return column.Title == title; });
        // A stored 70 replaces a 55 from the pass, but a stored 0 does not hide a column the pass
        // shows.
        if (kept != stored.end() && kept->Width > 0 && kept->Width != layout_.Width(c)) {
            layout_.SetWidth(c, kept->Width);
            changed = true;
        }
    }
    if (changed)
        ShowLayout();
}

void LiveSectionsPart::ColumnMoved(int fromVisual, int toVisual)
{
    if (showing_)
        return;
    // The grid shows the layout's order with every column in its own place: the drag moves the
    // column in the layout, and the header's own move is taken back.
    showing_ = true;
    // Undoing the drag keeps visual and logical indexes equal, so the visual positions can serve
    // as layout positions. For a drag from 5 to 2 the header moves 2 back to 5, then the layout
    // moves its column 5 to 2. The flag stops this call from entering the method again.
    view_->horizontalHeader()->moveSection(toVisual, fromVisual);
    showing_ = false;
    layout_.MoveColumn(fromVisual, toVisual);
    ShowLayout();
}

void LiveSectionsPart::ColumnResized(int column, int width)
{
    if (showing_)
        return;
    // Only a resize made while a title is pressed counts as the user's own and ends the automatic
    // fitting; any other one is just stored.
    if (titlePress_->Pressed())
        userSizedColumns_ = true;
    // The view already has this width, so the layout, the settings and the strip are brought up to
    // date without a full ShowLayout.
    layout_.SetWidth(column, width);
    StoreColumns();
    if (updateFastestSplitsTitles)
        updateFastestSplitsTitles();
}

// --- Passes and commands ---------------------------------------------------------------------

void LiveSectionsPart::UpdateTitles(LiveSectionsSender sender)
{
    layout_.UpdateTitles(sender, Context());
    ShowLayout();
}

void LiveSectionsPart::SetColumnWidths(LiveSectionsSender sender)
{
    // The row height is renewed along with the widths because both depend on the view's font.
    view_->SetRowHeight(LiveRowHeight(view_->font()));
    layout_.SetColumnWidths(sender, Context());
    ShowLayout();
}

void LiveSectionsPart::ResetSectionColumns()
{
    layout_.ResetSectionColumns(Context());
    ShowLayout();
}

void LiveSectionsPart::ResetColumns()
{
    view_->SetRowHeight(LiveRowHeight(view_->font()));
    layout_.ResetColumns(Context());
    ShowLayout();
}

void LiveSectionsPart::ShowAsSpeed()
{
    // The grid is shown again only if the layout reports a change.
    if (layout_.ShowColumnAsSpeed(popupColumn_, Context()))
        ShowLayout();
}

void LiveSectionsPart::HideColumn()
{
    // Acts on the column remembered from the last mouse press or popup, not on a current cell of
    // the view.
    layout_.HideColumn(popupColumn_);
    ShowLayout();
}

void LiveSectionsPart::FreezeColumns()
{
    // An empty caption means that nothing is to change. Otherwise the returned text becomes the
    // menu item's new caption.
    const QString caption = layout_.FreezeColumns(popupColumn_);
    if (caption.isEmpty())
        return;
    if (QAction* item = main_.Item(LiveItem::FreezeColumns))
        item->setText(caption);
    ShowLayout();
}

void LiveSectionsPart::SetLiveSectionsFont()
{
    // Without a chosen font nothing changes. Passing Other makes ApplyFont run the width pass, so
    // the columns are measured in the new font.
    if (const std::optional<QFont> font = PickFont(view_->font(), view_->window()))
        ApplyFont(*font, LiveSectionsSender::Other);
}

void LiveSectionsPart::ApplyFont(const QFont& font, LiveSectionsSender sender)
{
    // The page's panel carries the font: both grids on it take it.
    main_.pnlSplits->setFont(font);
    view_->SetRowHeight(LiveRowHeight(font));
    model_->SetFont(font);
    // A QFont carries no colour, so the stored one is handed through; otherwise choosing a font
    // would lose it.
    main_.Settings().LiveSectionFont = FontSettingsOf(font, main_.Settings().LiveSectionFont.Color);
    if (fontChanged)
        fontChanged(font);
    // This comes last because the pass measures in the view's font, which the panel must have
    // passed on by then. With None the caller sees to the widths itself.
    if (sender != LiveSectionsSender::None)
        SetColumnWidths(sender);
}

// --- A new track -----------------------------------------------------------------------------

void LiveSectionsPart::NewTrackColumns(int count)
{
    layout_.SetColumnCount(count);
    ShowLayout();
}

void LiveSectionsPart::NewTrackLayout(bool standardLayout)
{
    if (standardLayout) {
        // The standard widths replace those the settings brought: the columns fit their texts again.
        main_.Settings().LiveSectionWidthsFromFile = false;
        // Called on the layout itself, so the grid is not shown in between; SetColumnWidths shows
        // titles and widths together.
        layout_.UpdateTitles(LiveSectionsSender::Application, Context());
        SetColumnWidths(LiveSectionsSender::None);
    } else if (main_.steps.loadLiveSectionLayout) {
        // The settings carry the columns both ways: they get the current layout before the step
        // runs, and ApplyColumns reads back what they hold after it.
        StoreColumns();
        main_.steps.loadLiveSectionLayout();
        ApplyColumns();
    }
    // Runs in both cases, and also when there is no step to load a layout, so the titles are
    // brought up to date for the new track either way.
    UpdateTitles(LiveSectionsSender::None);
}

// --- Splitter, mouse and popup ---------------------------------------------------------------

void LiveSectionsPart::LimitSplitter()
{
    QSplitter* splitter = main_.splMain;
    if (!splitter || !main_.pnlSessionResults || !main_.pgMain)
        return;
    const int results = splitter->indexOf(main_.splRunningOrder);
    const int page = splitter->indexOf(main_.pgMain);
    // indexOf gives -1 for a widget that is not in this splitter, and the sizes below must not be
    // indexed with it.
    if (results < 0 || page < 0)
        return;
    QList<int> sizes = splitter->sizes();
    const int minimum = main_.pnlSessionResults->minimumHeight();
    if (sizes[results] >= minimum)
        return;
    // The page gives up what the results lack, so the sum stays the same: with a minimum of 120,
    // sizes of 90 and 400 become 120 and 370. Results collapsed to 0 are opened to the minimum
    // too.
    sizes[page] -= minimum - sizes[results];
    sizes[results] = minimum;
    splitter->setSizes(sizes);
}

bool LiveSectionsPart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == view_->viewport()) {
            const QModelIndex index = view_->indexAt(at);
            // A press below the last row hits no cell but may still hit a column, so the column is
            // looked up by x alone; it is -1 beside the columns.
            popupColumn_ = index.isValid() ? index.column() : view_->columnAt(at.x());
            // Rows are counted with the titles as row 0, so model row 0 becomes 1, and -1 means no
            // row.
            popupRow_ = index.isValid() ? index.row() + 1 : -1;
        } else if (watched == view_->horizontalHeader()->viewport()) {
            popupColumn_ = view_->horizontalHeader()->logicalIndexAt(at);
            popupRow_ = 0;
        }
    }
    // The press is only noted and passed on, so selecting, clicking and dragging work as before.
    return QObject::eventFilter(watched, event);
}

void LiveSectionsPart::OpenPopup(const QPoint& at)
{
    // Looked up again because a context menu can also be opened from the keyboard, with no mouse
    // press before it.
    const QModelIndex index = view_->indexAt(at);
    popupColumn_ = index.isValid() ? index.column() : view_->columnAt(at.x());
    popupRow_ = index.isValid() ? index.row() + 1 : -1;
    QMenu* popup = Popup();
    if (!popup)
        return;
    SetPopupComponent(popup, view_);
    popup->popup(view_->viewport()->mapToGlobal(at));
}

void LiveSectionsPart::ConnectItems()
{
    // Each slot is tied to this object as context, so the connections end with it. A missing item
    // is skipped.
    const auto on = [this](const QString& name, auto slot) {
        if (QAction* item = main_.Item(name))
            connect(item, &QAction::triggered, this, slot);
    };
    on(LiveItem::ResetColumns, [this] { ResetColumns(); });
    on(LiveItem::ResetSectionColumns, [this] { ResetSectionColumns(); });
    on(LiveItem::ShowColumnAsSpeed, [this] { ShowAsSpeed(); });
    on(LiveItem::HideColumn, [this] { HideColumn(); });
    on(LiveItem::FreezeColumns, [this] { FreezeColumns(); });
    on(LiveItem::Font, [this] { SetLiveSectionsFont(); });
    on(LiveItem::Copy, [this] { GridToClipboard(view_, QStringLiteral("\t")); });
    // Ctrl+C and Ctrl+Shift+C copy the grid that has the focus: the popup's grid also before the
    // popup was first opened.
    SetPopupComponent(Popup(), view_);
    for (const QString& name : {LiveItem::Copy, LiveItem::CopyGraphic})
        view_->TakeShortcut(main_.Item(name));
    on(LiveItem::CopyGraphic, [this] { CopyImageToClipboard(main_.Item(LiveItem::CopyGraphic)); });
}

LiveSectionsPart& InstallLiveSections(TfrmMain& main)
{
    // A second call returns the part already there, so the signals and hooks are not connected
    // twice.
    if (LiveSectionsPart* existing = FindLiveSections(main))
        return *existing;
    // The main window becomes the parent and deletes the part, so the caller must not.
    return *new LiveSectionsPart(main);
}

LiveSectionsPart* FindLiveSections(const TfrmMain& main)
{
    return main.findChild<LiveSectionsPart*>(QStringLiteral("LiveSectionsPart"), Qt::FindDirectChildrenOnly);
}
