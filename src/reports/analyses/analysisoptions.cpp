/*
 * Builds the popup menus of the analysis windows F1 to F4 and turns clicks on their options into
 * new reports. A click passes through OptionClicked and toggleMenuItem to the toggle of the
 * window, which saves the class marks, adjusts dependent options and rebuilds the report. The
 * check marks themselves hold the option state and are looked up by object name. The class marks
 * are mirrored in classes_, the rating marks in the Ratings file. BuildMenu must run before
 * anything else here looks up an item, and ppmMenuPopup brings the changing entries up to date
 * before the menu opens.
 */
#include "reports/analyses/analysiswindows.h"

#include "app/core/classfilter.h"
#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "reports/analyses/core/analysismenus.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"
#include "ui/classitems.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <mutex>

namespace {

// Name of the dynamic property that tells whether Qt's own flip of the check mark stands or the
// window's toggle makes the change.
const char* const kChecksItself = "checksItself";

bool ChecksItself(const QAction* item)
{
    // An item that never got the property counts as false.
    return item->property(kChecksItself).toBool();
}

} // namespace

// --- The popup menu --------------------------------------------------------------------------------

void TAnalysisWindow::BuildMenu()
{
    // The object name selects the menu table, so it must be set before this call. A window without
    // a table keeps the frame's menu as it is.
    const std::span<const AnalysisMenuItem> entries = AnalysisMenuItems(objectName());
    if (entries.empty())
        return;
    QMenu* popup = Popup();
    // The frame's commands go under this window's names and in its order.
    const std::pair<const char*, const char*> frameNames[] = {
        {"mnuCopytoClipboard", "mnuCopyToClipboard"},
        {"mnuCopyImageToClipboard", "mnuCopyGraphicToClipboard"},
        {"mnuCopyGraphicToClipBoard", "mnuCopyGraphicToClipboard"},
    };
    // removeAction only detaches an item and does not delete it, so the frame's commands can be
    // put back below in the order of the table. actions() returns a copy of the list, which makes
    // removing during the loop possible.
    for (QAction* item : popup->actions())
        popup->removeAction(item);
    QActionGroup* group = nullptr;
    for (const AnalysisMenuItem& entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        // A submenu has to stand in the table before its entries; an entry whose parent is not
        // found goes into the popup itself.
        QMenu* owner = *entry.parent ? SubMenu(QString::fromLatin1(entry.parent)) : popup;
        if (!owner)
            owner = popup;
        if (entry.kind == AnalysisMenuItem::Kind::Separator) {
            popup->addSeparator();
            continue;
        }
        if (entry.kind == AnalysisMenuItem::Kind::SubMenu) {
            auto* sub = new QMenu(caption, popup);
            sub->setObjectName(name);
            popup->addMenu(sub);
            continue;
        }
        // Looked up first under this window's name, then under the frame's name for the same
        // command; only then is a new item made. An item that is reused keeps the action the frame
        // connected to it.
        QAction* item = Item(name);
        for (const auto& [own, frame] : frameNames)
            if (!item && name == QLatin1String(own))
                item = Item(QString::fromLatin1(frame));
        if (!item)
            item = AddItem(name, caption, {}, {});
        // A reused frame item takes this window's name, so later lookups by that name find it.
        item->setObjectName(name);
        item->setText(caption);
        if (*entry.shortcut)
            item->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::PortableText));
        // The item may already be in the popup, for example after AddItem. Taking it out first
        // leaves it in one menu only, at the place the table gives it.
        popup->removeAction(item);
        owner->addAction(item);
        if (entry.kind != AnalysisMenuItem::Kind::Option)
            continue;
        item->setCheckable(true);
        item->setChecked(entry.checked);
        item->setProperty(kChecksItself, entry.checksItself);
        // The radio options of a menu share one group. A QActionGroup is exclusive by default, so
        // checking one of them unchecks the others.
        if (entry.radioGroup) {
            if (!group)
                group = new QActionGroup(popup);
            group->addAction(item);
        }
        // A hidden option stays in the menu with its check mark, so On() can still read it.
        if (entry.hidden) {
            item->setVisible(false);
            item->setEnabled(false);
        }
        if (entry.defaultItem)
            popup->setDefaultAction(item);
        if (entry.runsToggle)
            connect(item, &QAction::triggered, this, [this, item] { OptionClicked(item); });
    }
    // These F3 commands are connected after the loop because their items exist only then.
    if (objectName() == QLatin1String("F3")) {
        if (QAction* item = Item(QStringLiteral("mnuCopyRAWToClipboard")))
            connect(item, &QAction::triggered, this, [this] { CopyRawToClipboard(); });
        if (QAction* item = Item(QStringLiteral("mnuSetHighlightColor")))
            connect(item, &QAction::triggered, this, [this] { SetHighlightColor(); });
        if (QAction* item = Item(QStringLiteral("mnuMyClass")))
            connect(item, &QAction::triggered, this, [this] { SelectOnlyMyClass(); });
        if (QAction* item = Item(QStringLiteral("mnuAllClasses")))
            connect(item, &QAction::triggered, this, [this] { mnuAllClassesClick(); });
    }
    // Runs before each opening, so classes, sections and visibility match the model at that
    // moment.
    connect(popup, &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
}

void TAnalysisWindow::OptionClicked(QAction* item)
{
    // An item that does not check itself leaves its state to the toggle.
    if (!ChecksItself(item))
        item->setChecked(!item->isChecked());
    toggleMenuItem(item);
}

QMenu* TAnalysisWindow::SubMenu(const QString& name) const
{
    return Popup()->findChild<QMenu*>(name);
}

bool TAnalysisWindow::On(const char* name) const
{
    // A missing item reads as off, so an option can be asked for without knowing whether this
    // window has it.
    const QAction* item = Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

void TAnalysisWindow::SetOn(const char* name, bool on)
{
    // setChecked does not emit triggered, so changing a mark from code does not start another
    // toggle.
    if (QAction* item = Item(QString::fromLatin1(name)))
        item->setChecked(on);
}

void TAnalysisWindow::SetItemEnabled(const char* name, bool enabled)
{
    if (QAction* item = Item(QString::fromLatin1(name)))
        item->setEnabled(enabled);
}

QList<QAction*> TAnalysisWindow::ClassItems() const
{
    // Entries of the class menu that stand for no class are left out, so callers can treat the
    // result as classes only.
    QList<QAction*> items;
    if (const QMenu* classes = SubMenu(QStringLiteral("mnuClasses")))
        for (QAction* item : classes->actions())
            if (!ClassOfItem(item).isEmpty())
                items.append(item);
    return items;
}

QList<QAction*> TAnalysisWindow::SectionItems() const
{
    const QMenu* sections = SubMenu(QStringLiteral("mnuSelectSection"));
    return sections ? sections->actions() : QList<QAction*>();
}

QString TAnalysisWindow::RatingsSection() const
{
    // F4 keeps its rating marks in a group of its own, so hiding a rating there does not hide it
    // in F1.
    return objectName() == QLatin1String("F4") ? QStringLiteral("BestLap") : QStringLiteral("BestSplits");
}

// Returns the item of a rating and creates it on first use, so repeated calls add no duplicates.
// The result is null when the window has no ratings menu.
QAction* TAnalysisWindow::RatingItem(const QString& rating)
{
    QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    if (!ratings)
        return nullptr;
    const QString name = ClassFilter::ItemName(rating);
    for (QAction* item : ratings->actions())
        if (item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    QString caption = rating;
    // A single & in a menu caption marks the shortcut letter; doubled, it is shown as a character.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(caption, ratings);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setProperty(kChecksItself, true);
    // A rating is shown until the user unchecks it: without a ratings file or an entry the mark is
    // on.
    item->setChecked(!Ratings || Ratings->ReadBool(RatingsSection(), name, true));
    connect(item, &QAction::triggered, this, [this, item] { OptionClicked(item); });
    ratings->addAction(item);
    return item;
}

void TAnalysisWindow::FillSectionItems()
{
    QMenu* sections = SubMenu(QStringLiteral("mnuSelectSection"));
    if (!sections)
        return;
    // Sections can be chosen only while the section analysis is on; otherwise the whole submenu is
    // hidden.
    const bool shown = On("mnuSectionAnalysis");
    sections->menuAction()->setVisible(shown);
    sections->menuAction()->setEnabled(shown);
    if (!shown || !Model)
        return;
    for (const auto& section : Model->TrackModel.Sections) {
        const QList<QAction*> items = sections->actions();
        // Only sections not yet listed are added, so filling again keeps the existing items and
        // the user's choice.
        const bool known = std::any_of(items.cbegin(), items.cend(),
                                       [&](const QAction* item) { return item->text() == section.Name; });
        if (known || section.Name.isEmpty())
            continue;
        auto* item = new QAction(section.Name, sections);
        item->setObjectName(QStringLiteral("mnu") + section.Name);
        item->setCheckable(true);
        // ToggleF3 flips these marks itself, since it also has to uncheck the other sections.
        item->setProperty(kChecksItself, false);
        connect(item, &QAction::triggered, this, [this, item] { OptionClicked(item); });
        sections->addAction(item);
    }
}

void TAnalysisWindow::ppmMenuPopup()
{
    // Also called when the feed brings other classes and when F1 becomes the active window, so it
    // must not rely on the menu being open.
    const QString name = objectName();
    const bool f1 = name == QLatin1String("F1");
    if (name == QLatin1String("F3"))
        FillSectionItems();
    if (f1 || name == QLatin1String("F4")) {
        // F1 and F4 write the name of this item with a different case.
        const char* byDrivers = f1 ? "mnuShowbyDrivers" : "mnuShowByDrivers";
        if (QMenu* ratings = SubMenu(QStringLiteral("mnuRatings")))
            ratings->menuAction()->setVisible(On(byDrivers));
        if (QAction* item = Item(QString::fromLatin1(byDrivers)))
            item->setVisible(true);
    }
    if (Model) {
        ArrayOfLeaders& classTable = ViewClassTable(*Model);
        const QString teamClass = Model->ReferenceCompetitor.ClassName;
        // The class is named in the caption only when there is a choice of at least two classes
        // and the reference car has one.
        if (name == QLatin1String("F3") && classTable.size() >= 2 && !teamClass.isEmpty())
            if (QAction* myClass = Item(QStringLiteral("mnuMyClass")))
                myClass->setText(QStringLiteral("My Class (") +
                                 QString(teamClass).replace(QLatin1Char('&'), QStringLiteral("&&")) + QLatin1Char(')'));
        FillClassItems(SubMenu(QStringLiteral("mnuClasses")), classes_, classTable, ClassFilter::FileName(), name,
                       [this](QAction* item) { toggleMenuItem(item); });
    }
    if (f1)
        ShowIncludeItems();
}

void TAnalysisWindow::ShowIncludeItems()
{
    // These columns are only hidden while averages are shown. Their marks stay, so the earlier
    // choice applies again afterwards.
    const bool shown = !On("mnuAverageTimes");
    for (const char* name : {"mnuIncludeLap", "mnuIncludeElapsedTime", "mnuIncludeTOD"})
        if (QAction* item = Item(QString::fromLatin1(name)))
            item->setVisible(shown);
}

// --- Option toggles ----------------------------------------------------------------------------------

void TAnalysisWindow::SaveRatingState(const QAction* sender)
{
    const QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    // Called for any toggle of F1 and F4, so the sender is first checked to be an item of the
    // ratings menu.
    if (Ratings && sender && ratings && ratings->actions().contains(sender))
        Ratings->WriteBool(RatingsSection(), sender->objectName(), sender->isChecked());
}

void TAnalysisWindow::SaveClassStates(QAction* sender)
{
    const QList<QAction*> items = ClassItems();
    // Outside F3 the "All" item works as a command: it checks the classes and then clears its own
    // mark, ready for the next click. F3 has its own handler, mnuAllClassesClick.
    if (sender && sender->objectName() == QLatin1String("mnuAllClasses") && objectName() != QLatin1String("F3")) {
        for (QAction* item : items)
            item->setChecked(true);
        sender->setChecked(false);
    }
    // classes_ takes the marks before the early return below, so the filter in memory follows them
    // even when no file is written.
    for (const QAction* item : items)
        classes_.SetChecked(item->objectName(), item->isChecked());
    // With fewer than two classes, or with the class menu hidden, there is no real choice, and the
    // stored one is left alone.
    const QMenu* classes = SubMenu(QStringLiteral("mnuClasses"));
    if (!classes || !classes->menuAction()->isVisible() || !Model || ViewClassTable(*Model).size() < 2)
        return;
    // Nothing left checked would show nobody: "All" checks them all again, and the file holds them
    // so.
    if (!items.isEmpty() &&
        std::none_of(items.cbegin(), items.cend(), [](const QAction* item) { return item->isChecked(); })) {
        for (QAction* item : items)
            item->setChecked(true);
        classes_.SelectAll();
    }
    QString error;
    // A failed save is reported if a handler is set, and the toggle then carries on with the new
    // marks.
    if (!classes_.Save(ClassFilter::FileName(), objectName(), &error) && hooks.saveFailed)
        hooks.saveFailed(ClassFilter::FileName(), error);
}

void TAnalysisWindow::toggleMenuItem(QAction* sender)
{
    // The sender may be null, in which case the toggles run without a clicked item. A window with
    // another name does nothing.
    const QString name = objectName();
    if (name == QLatin1String("F1"))
        ToggleF1(sender);
    else if (name == QLatin1String("F2"))
        ToggleF2(sender);
    else if (name == QLatin1String("F3"))
        ToggleF3(sender);
    else if (name == QLatin1String("F4"))
        ToggleF4(sender);
}

void TAnalysisWindow::ToggleF1(QAction* sender)
{
    const QString item = sender ? sender->objectName() : QString();
    if (item == QLatin1String("mnuVsCar")) {
        // The reference car is offered on first use, later the car entered last.
        if (CompareCarNumber.isEmpty() && Model)
            CompareCarNumber = Model->ReferenceCompetitor.Number;
        CompareCarNumber = InputBox(QStringLiteral("Compare vs Specific Car"),
                                    QStringLiteral("Enter Car to compare with"), CompareCarNumber);
    }
    const bool byDrivers = On("mnuShowbyDrivers");
    // The by-drivers view rules out the rolling lap and the comparison with P1, and allows
    // averages only together with the database option.
    SetItemEnabled("mnuBestRollingLap", !byDrivers);
    SetItemEnabled("mnuVsP1", !byDrivers);
    SetItemEnabled("mnuAverageTimes", !byDrivers || On("mnuUseDatabase"));
    SaveRatingState(sender);
    SaveClassStates(sender);
    if (Model) {
        // The flag lives in the shared model and is set on each toggle, but the costly
        // recalculation runs only when this very option was clicked.
        Model->IgnoreInLapSectionTimes = On("mnuIgnoreInLapSectionTimes");
        if (item == QLatin1String("mnuIgnoreInLapSectionTimes")) {
            // Starts out empty so that a window without an InputLock can work without one. When
            // there is one, it is held over the whole loop, so the cars are recalculated as one
            // step, and released before the dialog below opens.
            std::unique_lock<std::mutex> lock;
            if (InputLock)
                lock = std::unique_lock<std::mutex>(*InputLock);
            for (TCompetitorInfo& car : Model->ViewCompetitors())
                RecalculateBestSections(*Model, car, -1);
        }
    }
    // Rolling lap and averages exclude each other, so checking one clears the other. A non-empty
    // item name means sender is not null.
    if (item == QLatin1String("mnuBestRollingLap") && sender->isChecked())
        SetOn("mnuAverageTimes", false);
    if (item == QLatin1String("mnuAverageTimes") && sender->isChecked()) {
        SetOn("mnuBestRollingLap", false);
        const QString answer =
            InputBox(QStringLiteral("Average Section Times"),
                     QStringLiteral("Number of top section times to use (or %)."), AverageCountText(AverageCount));
        // An answer that cannot be read keeps the previous count.
        if (const std::optional<double> count = ParseAverageCount(answer))
            AverageCount = *count;
        // A negative count turns the option off again: -5 clears the mark and leaves 1 as the
        // count for the next time.
        if (AverageCount < 0) {
            AverageCount = 1;
            sender->setChecked(false);
        }
    }
    // Comes after the average dialog, which may have cleared the mark this depends on.
    ShowIncludeItems();
    Finish();
}

void TAnalysisWindow::ToggleF2(QAction* sender)
{
    SaveClassStates(sender);
    if (sender && sender->objectName() == QLatin1String("mnuSortByTime") && ResultsTable) {
        try {
            // Top speed goes first and the former main key breaks ties. Unchecking returns to the
            // two keys kept in SortOrder, which this option does not change. A sort the table
            // refuses is ignored, and the rebuild follows either way.
            if (sender->isChecked())
                ResultsTable->sortBy(QStringLiteral("TopSpeed DESC"), SortOrder.First);
            else
                ResultsTable->sortBy(SortOrder.First, SortOrder.Previous);
        } catch (const SqlError&) {
        }
    }
    Rebuild();
    SetColumnWidths();
    if (hooks.displayResults)
        hooks.displayResults();
    if (hooks.settingsTab)
        hooks.settingsTab();
}

void TAnalysisWindow::ToggleF3(QAction* sender)
{
    SaveClassStates(sender);
    const QString item = sender ? sender->objectName() : QString();
    // Makes the flip that OptionClicked took back.
    if (sender && !ChecksItself(sender)) {
        sender->setChecked(!sender->isChecked());
        // Sections act like radio buttons that can all be off: checking one clears the others, and
        // clicking the checked one leaves none.
        if (sender->isChecked() && SectionItems().contains(sender))
            for (QAction* other : SectionItems())
                if (other != sender)
                    other->setChecked(false);
    }
    if (item == QLatin1String("mnuVsLaps")) {
        if (sender->isChecked())
            Results().Grid().SetRowCount(3);
        SetItemEnabled("mnuTOD", !sender->isChecked());
    }
    if (item == QLatin1String("mnuSortByLapTimes")) {
        const bool sorted = sender->isChecked();
        SetItemEnabled("mnuVsLaps", !sorted);
        // Unchecking the sort frees mnuTOD only if mnuVsLaps, which blocks it as well, is off.
        SetItemEnabled("mnuTOD", !sorted && !On("mnuVsLaps"));
    }
    // The section items are also filled when the analysis is already on but the list is still
    // empty, as when the track arrived later.
    if (item == QLatin1String("mnuSectionAnalysis") || (On("mnuSectionAnalysis") && SectionItems().isEmpty()))
        FillSectionItems();
    // Emptied before Rebuild, so no rows made under the former options remain.
    if (ResultsTable)
        ResultsTable->empty();
    Rebuild();
    if (hooks.settingsTab)
        hooks.settingsTab();
}

void TAnalysisWindow::ToggleF4(QAction* sender)
{
    SaveRatingState(sender);
    // The by-drivers item is triggered twice, so its mark ends as it began while its toggle runs
    // for both states with the new class setting. Those inner calls have another sender and do not
    // come back into this branch.
    if (sender && sender->objectName() == QLatin1String("mnuExcludeOtherClasses") && On("mnuShowByDrivers"))
        if (QAction* byDrivers = Item(QStringLiteral("mnuShowByDrivers"))) {
            byDrivers->trigger();
            byDrivers->trigger();
        }
    SaveClassStates(sender);
    if (hooks.settingsTab)
        hooks.settingsTab();
    SetColumnWidths();
    Rebuild();
}

void TAnalysisWindow::Finish()
{
    // The settings page is filled before the report is rebuilt, so it shows the new options first.
    if (hooks.settingsTab)
        hooks.settingsTab();
    Rebuild();
}

void TAnalysisWindow::SelectOnlyMyClass()
{
    const QString teamClass = Model ? Model->ReferenceCompetitor.ClassName : QString();
    // The marks are set directly, which emits no triggered signal, so a single rebuild at the end
    // covers the whole change.
    for (QAction* item : ClassItems())
        item->setChecked(ClassOfItem(item) == teamClass);
    // classes_ has to follow the marks here because this path does not go through SaveClassStates.
    classes_.SelectOnly(teamClass);
    if (ResultsTable)
        ResultsTable->empty();
    Rebuild();
}

void TAnalysisWindow::mnuAllClassesClick()
{
    if (!Model)
        return;
    const QList<QAction*> items = ClassItems();
    // Only classes in the current class table are checked; an item left from another class keeps
    // its mark. The mark and classes_ change together.
    for (const TClassLeader& leader : ViewClassTable(*Model))
        for (QAction* item : items)
            if (ClassOfItem(item) == leader.ClassName) {
                item->setChecked(true);
                classes_.SetChecked(item->objectName(), true);
            }
}
