// The column editor of the results grid ("Edit Column", "Insert Column", "Delete Column" and the
// title list over the title row) and the "Classes" sub-menus of the grid popups.
//
// Column edits work on the layout in the order the grid shows it (AppSettings::ResultsColumns):
// a grid whose columns the user dragged into another order first takes that order as its own,
// so the column under the mouse is the one edited, inserted before or deleted.

#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/core/optiontoggle.h"
#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "grids/resultsmodel.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "ui/classitems.h"
#include "ui/headerfieldeditor.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

bool IsFixedClassItem(const QAction* item)
{
    const QString name = item->objectName();
    return name == ClassCommand::All || name == ClassCommand::MyClass ||
           name == QLatin1String("mnuLiveSectionsAllClasses") || name == QLatin1String("mnuLiveSectionsMyClass");
}

} // namespace

int ResultsGridCommands::NormaliseColumns(int logical)
{
    QHeaderView* header = results_.View().horizontalHeader();
    const int shown = logical >= 0 && logical < header->count() ? header->visualIndex(logical) : -1;
    results_.StoreColumns();
    if (header->sectionsMoved())
        results_.ApplyColumns(false);
    return shown;
}

void ResultsGridCommands::EditColumn()
{
    ResultsGridView& view = results_.View();
    if (EditColumnIndex < 0 || EditColumnIndex >= results_.Grid().ColumnCount())
        return;
    const int column = NormaliseColumns(EditColumnIndex);
    EditColumnIndex = column;
    QHeaderView* header = view.horizontalHeader();

    // The title cell in view.
    if (header->sectionViewportPosition(column) < 0 ||
        header->sectionViewportPosition(column) + header->sectionSize(column) > header->width()) {
        QScrollBar* bar = view.horizontalScrollBar();
        bar->setValue(std::clamp(header->sectionPosition(column), bar->minimum(), bar->maximum()));
    }

    // The offered titles, sorted as "Sort Column Titles" says, the list as wide as its widest.
    QComboBox& list = fieldEditor_->Combo();
    const QFontMetrics metrics = list.fontMetrics();
    const int arrow = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = 50;
    for (const QString& title : results_.FieldList())
        width = std::max(width, metrics.horizontalAdvance(title) + arrow);
    const QString title = results_.Grid().Title(column);

    width = std::max(width, header->sectionSize(column));
    int left = header->sectionViewportPosition(column);
    if (left + width > header->width())
        left = std::max(header->width() - width, 0);
    fieldEditor_->Start(results_.FieldList(), title, left, width);
    if (title == QLatin1String("Nr"))
        main_.Settings().NumberColumn = column;
}

QComboBox& ResultsGridCommands::FieldCombo()
{
    return fieldEditor_->Combo();
}

void ResultsGridCommands::changeResultsField()
{
    if (fieldEditor_->Editing())
        fieldEditor_->Commit();
    else
        ApplyField(fieldEditor_->Combo().currentText().trimmed());
}

void ResultsGridCommands::ApplyField(const QString& typed)
{
    if (EditColumnIndex < 0 || EditColumnIndex >= results_.Grid().ColumnCount())
        return;
    if (typed.isEmpty()) {
        DeleteColumn();
        return;
    }
    QString title = typed;
    for (const QString& offered : results_.FieldList())
        if (offered.compare(typed, Qt::CaseInsensitive) == 0)
            title = offered;
    results_.Model().SetTitle(EditColumnIndex, title);
    results_.StoreColumns();
    results_.UpdateScoreboard();
    // The column shows its new title and values whole (an inserted column starts at a time's width).
    results_.FitColumn(EditColumnIndex);
}

void ResultsGridCommands::InsertColumn()
{
    const int shown = NormaliseColumns(EditColumnIndex);
    ColumnLayout layout = main_.Settings().ResultsColumns;
    if (shown < 0 || shown >= layout.size()) {
        layout.append(ColumnSetting{QString(), results_.View().horizontalHeader()->defaultSectionSize()});
        EditColumnIndex = int(layout.size()) - 1;
    } else {
        // The new column takes the place and width of the one under the mouse.
        layout.insert(shown, ColumnSetting{QString(), layout[shown].Width});
        EditColumnIndex = shown;
    }
    main_.Settings().ResultsColumns = layout;
    results_.ApplyColumns(false);
    results_.UpdateScoreboard();
    EditColumn();
}

void ResultsGridCommands::DeleteColumn()
{
    if (EditColumnIndex < 0)
        return;
    const int shown = NormaliseColumns(EditColumnIndex);
    ColumnLayout layout = main_.Settings().ResultsColumns;
    // The grid keeps at least one column.
    if (shown < 0 || shown >= layout.size() || layout.size() < 2)
        return;
    layout.removeAt(shown);
    main_.Settings().ResultsColumns = layout;
    results_.ApplyColumns(false);
    results_.UpdateScoreboard();
    if (EditColumnIndex >= layout.size())
        EditColumnIndex = -1;
}

// --- Classes -------------------------------------------------------------------------------------

QMenu* ResultsGridCommands::ClassesMenuOf(QMenu* popup) const
{
    if (!popup)
        return nullptr;
    for (QAction* item : popup->actions()) {
        QString caption = item->text();
        caption.remove(QLatin1Char('&'));
        if (item->menu() && caption == QLatin1String("Classes"))
            return item->menu();
    }
    return nullptr;
}

void ResultsGridCommands::FillClassesSubMenu(QMenu* popup)
{
    FillClassItems(ClassesMenuOf(popup), main_.Classes(), main_.Model().ClassTable, ClassFilter::FileName(),
                   MainWindowName, [this](QAction* item) { main_.toggleMenuItem(item); });
}

void ResultsGridCommands::ClearClassesSubMenu(QMenu* popup)
{
    QMenu* classes = ClassesMenuOf(popup);
    if (!classes)
        return;
    const QList<QAction*> items = classes->actions();
    for (auto item = items.crbegin(); item != items.crend(); ++item)
        if (!IsFixedClassItem(*item))
            delete *item;
}
