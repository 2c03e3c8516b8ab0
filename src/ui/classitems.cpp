/*
 * Keeps a menu's class items in step with the class table. Each item carries its raw class name in
 * a dynamic property, by which later calls recognise it and leave other items alone.
 */
#include "ui/classitems.h"

#include "app/core/classfilter.h"
#include "model/classes.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

const char* const kClassItemProperty = "className";

} // namespace

QString ClassOfItem(const QAction* item)
{
    return item ? item->property(kClassItemProperty).toString() : QString();
}

void FillClassItems(QMenu* classes, ClassFilter& filter, const ArrayOfLeaders& classTable, const QString& file,
                    const QString& section, const std::function<void(QAction*)>& clicked)
{
    if (!classes)
        return;
    // Returns before filter.Fill, so the filter keeps its earlier contents.
    if (classTable.size() < 2) {
        classes->menuAction()->setVisible(false);
        return;
    }
    classes->menuAction()->setVisible(true);
    const QList<QAction*> items = classes->actions();
    for (QAction* item : items)
        if (const QString name = ClassOfItem(item); !name.isEmpty())
            item->setVisible(FindClassIn(classTable, name) >= 0);

    filter.Fill(classTable, file, section);
    for (const TClassLeader& leader : classTable) {
        if (leader.ClassName.isEmpty())
            continue;
        const auto existing = std::find_if(items.cbegin(), items.cend(),
                                           [&](const QAction* item) { return ClassOfItem(item) == leader.ClassName; });
        // An item already present keeps its check state and the handler it was created with.
        if (existing != items.cend()) {
            (*existing)->setVisible(true);
            continue;
        }
        QString caption = leader.ClassName;
        // Qt takes a single & in a caption as a mnemonic mark, so "A&B" becomes "A&&B"; the
        // property keeps the undoubled name for matching.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(caption, classes);
        item->setObjectName(ClassFilter::ItemName(leader.ClassName));
        item->setProperty(kClassItemProperty, leader.ClassName);
        item->setCheckable(true);
        item->setChecked(filter.IsShown(leader.ClassName));
        // triggered, unlike toggled, is not emitted by setChecked, so checking an item from code
        // does not run the handler.
        if (clicked)
            QObject::connect(item, &QAction::triggered, classes, [clicked, item] { clicked(item); });
        classes->addAction(item);
    }
}
