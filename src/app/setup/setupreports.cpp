// The settings dialog's Reports tab: one sub-tab per report window. Its boxes mirror the window's
// popup items, its lists the window's "Classes", "Driver Ratings" and "Select Section" sub-menus,
// its edits some of the window's values, and its buttons run the window's own output commands. The
// tab keeps no option: every fill reads the window, every click writes to it.

#include "app/analysiswindowframe.h"
#include "app/setup/setupdialog.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs the sub-tab's filler whenever the sub-tab becomes visible (its OnShow).
class ReportPageShowWatch : public QObject
{
public:
    // The watch becomes a child of the page, so Qt deletes it together with the page and the
    // caller can drop the pointer. The callback must stay callable for as long as the page exists.
    ReportPageShowWatch(QWidget* page, std::function<void()> shown) : QObject(page), shown_(std::move(shown))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the page handles the event itself, so the fields are already
        // filled when the page comes up. Show arrives again at each return to the sub-tab, so the
        // fill repeats and has to bear repetition.
        if (event->type() == QEvent::Show && watched == parent())
            shown_();
        // The event is only observed: returning true would keep the page from handling its own
        // Show.
        return false;
    }

private:
    std::function<void()> shown_;
};

void SetReportHint(QWidget* control)
{
    // The object name is the key of the hint, so it has to be set before this call. A control
    // without a hint keeps its empty tool tip.
    const QByteArray name = control->objectName().toLatin1();
    if (const char* hint = SetupHint(name.constData()))
        control->setToolTip(QString::fromUtf8(hint));
}

// An owner item by its object name; the names of a few items differ in case between windows.
QAction* ReportItem(const QObject* owner, const QString& name)
{
    // Accepting a null owner lets callers pass the result of ReportOwner straight in; a window
    // that is not there then simply yields no item.
    if (!owner || name.isEmpty())
        return nullptr;
    // The frame's own lookup has precedence; the search through the child actions is the fallback
    // for what it does not find, and for owners that are no frame.
    if (auto* frame = qobject_cast<const AnalysisWindowFrame*>(owner))
        if (QAction* item = frame->Item(name))
            return item;
    const QList<QAction*> items = owner->findChildren<QAction*>();
    // The whole list is searched for the exact name before case is ignored. With "mnuprint" ahead
    // of "mnuPrint", a request for "mnuPrint" thus gets the second item, where a single case-blind
    // pass would stop at the first.
    for (QAction* item : items)
        if (item->objectName() == name)
            return item;
    for (QAction* item : items)
        if (item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// The items of a sub-menu that a list shows: its check items but the fixed ones ("All").
QList<QAction*> ReportListItems(const QObject* owner, const ReportList& list)
{
    QList<QAction*> items;
    const QMenu* menu = owner ? owner->findChild<QMenu*>(QString::fromLatin1(list.subMenu)) : nullptr;
    if (!menu)
        return items;
    // Separators, nested menus and plain commands have no check state that a list row could
    // mirror. Hidden items are kept on purpose: FillReportList needs them for merging and tests
    // their visibility itself.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && !item->menu() && item->isCheckable() && !IsFixedSubMenuItem(item->objectName()))
            items.append(item);
    return items;
}

// The boxes and lists of the class and rating rules of a sub-tab.
struct ReportEnableRule
{
    ReportPage page;
    // The names in a rule are object names of this tab's controls, not of the window's items.
    const char* showAll;    // "" where "Show All Competitors" disables nothing
    const char* exclude;    // "Exclude Other Classes"
    const char* allRatings; // "Include All Ratings"
    const char* classes;
    const char* ratings;
    // An empty name means that the page has no such condition.
    const char* byDrivers; // F4: "Include All Ratings" only while it is checked
};

// Each name has to equal the control name in the box and list tables. The spelling is not regular
// (ckStintShowAllCompetitors beside ckStintsExcludeOtherClasses), and a name that matches nothing
// is passed over silently, so its control would never be disabled.
const ReportEnableRule ReportEnableRules[] = {
    {ReportPage::F1, "", "ckF1ExcludeOtherClasses", "ckF1AllRatings", "lstF1Classes", "lstF1DriverRatings", ""},
    {ReportPage::F2, "", "ckF2ExcludeOtherClasses", "ckF2AllRatings", "lstF2Classes", "lstF2DriverRatings", ""},
    {ReportPage::F4, "", "ckF4ExcludeOtherClasses", "ckF4AllRatings", "lstF4Classes", "lstF4DriverRatings",
     "ckF4ShowByDrivers"},
    {ReportPage::DriverPerformance, "ckDriverPerformanceShowAllCompetitors", "ckDriverPerformanceExcludeOtherClasses",
     "ckDriverPerformanceAllRatings", "lstDriverPerformanceClasses", "lstDriverPerformanceRatings", ""},
    {ReportPage::Stints, "ckStintShowAllCompetitors", "ckStintsExcludeOtherClasses", "ckStintIncludeAllRatings",
     "lstStintsClasses", "lstStintsRatings", ""},
};

} // namespace

QWidget* TfrmSetup::BuildReportsTab()
{
    auto* reports = new QWidget;
    reports->setObjectName(QStringLiteral("tabReports"));
    auto* layout = new QVBoxLayout(reports);
    pgReports_ = new QTabWidget(reports);
    pgReports_->setObjectName(QStringLiteral("pgReports"));
    layout->addWidget(pgReports_);
    // The caption is both the tab's text and, through tabText, the end of the window title once
    // the user switches to it.
    for (const ReportPageInfo& info : ::ReportPages())
        pgReports_->addTab(BuildReportPage(info), QString::fromLatin1(info.caption));
    pgReports_->setCurrentIndex(0);
    // Connected only after the pages are in and the first is selected, because adding the first
    // tab already emits currentChanged and would retitle the dialog while it is still being built.
    // The index is -1 when a tab widget has no page.
    connect(pgReports_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            setWindowTitle(QStringLiteral("Settings - ") + pgReports_->tabText(index));
    });
    return reports;
}

// Builds one sub-tab from the shared tables: boxes and edits at the left, lists in the middle,
// command buttons at the right. Rows of other pages are skipped, and a control's object name is
// the link by which the fillers and the enable rules find it later.
QWidget* TfrmSetup::BuildReportPage(const ReportPageInfo& info)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(info.tab));
    const ReportPage which = info.page;
    // Nothing keeps the pointer because the page owns the watch. Only the page's enum value is
    // captured, so the filler looks the window up afresh at every Show.
    new ReportPageShowWatch(page, [this, which] { FillReportPage(which); });

    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 2);
    auto* grid = new QGridLayout;
    if (which == ReportPage::F6) {
        auto* heading = new QLabel(QStringLiteral("Sections to Display"), page);
        heading->setObjectName(QStringLiteral("labSectionsToDisplayOnTimeCard"));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        left->addWidget(heading);
    }
    // Counts the boxes placed in the current grid, not table rows, so skipped rows leave no gaps.
    // With two columns, the box at 3 goes to row 1, column 1.
    int at = 0;
    for (const ReportBox& box : ReportBoxes()) {
        if (box.page != which)
            continue;
        // The time cards' other options below their six section families.
        if (which == ReportPage::F6 && at == 6) {
            // The full grid has to enter the column before the variable is pointed at a new one;
            // otherwise its boxes would belong to no layout. Starting again at 0 puts the next box
            // in the first cell of the new grid.
            left->addLayout(grid);
            left->addSpacing(8);
            grid = new QGridLayout;
            at = 0;
        }
        auto* control = new QCheckBox(QString::fromUtf8(box.caption), page);
        control->setObjectName(QString::fromLatin1(box.control));
        SetReportHint(control);
        boxes_.insert(control->objectName(), control);
        // The lambda keeps the address of the table row, so the table behind ReportBoxes() must
        // outlive the dialog. The same holds for the edit and list rows below.
        const ReportBox* row = &box;
        // clicked comes from the user only, whereas toggled would also fire when a filler sets the
        // box and would send the window's own state back to it as a command.
        connect(control, &QCheckBox::clicked, this, [this, row](bool checked) { ReportBoxClicked(*row, checked); });
        grid->addWidget(control, at / 2, at % 2);
        ++at;
    }
    left->addLayout(grid);

    auto* form = new QFormLayout;
    for (const ReportEdit& edit : ReportEdits()) {
        if (edit.page != which)
            continue;
        const ReportEdit* row = &edit;
        // The empty handler makes AddEdit register the field without an exit action, so leaving it
        // does not apply the same text a second time.
        if (edit.value == ReportValue::F3LapsToAverage) {
            // Applies at every change of its text.
            QLineEdit* field = AddEdit(form, edit.control, edit.caption, {});
            connect(field, &QLineEdit::textChanged, this, [this, row] { ReportEditLeft(*row); });
        } else {
            AddEdit(form, edit.control, edit.caption, [this, row](QLineEdit*) { ReportEditLeft(*row); });
        }
    }
    left->addLayout(form);

    // Shared by the page's special buttons and the command column. Without autoDefault off, Return
    // in one of the edits could press a button of the dialog.
    const auto addButton = [page](const char* name, const char* caption, QBoxLayout* to, Qt::Alignment align = {}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), page);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        SetReportHint(button);
        to->addWidget(button, 0, align);
        return button;
    };
    if (which == ReportPage::F6)
        connect(addButton("btnF6ApplyToAllTimeCards", "Apply To All TimeCards", left, Qt::AlignLeft),
                &QPushButton::clicked, this, &TfrmSetup::ApplyToAllTimeCards);
    // The window and its item are looked up at the click, not while the page is built, so a window
    // opened later is found too.
    if (which == ReportPage::VI2)
        connect(addButton("btnVI2BaseLapTime", "Set Base Laptime", left, Qt::AlignLeft), &QPushButton::clicked, this,
                [this] { ClickAction(ReportItem(ReportOwner(ReportPage::VI2), QStringLiteral("mnuSetBaseLaptime"))); });
    left->addStretch(1);

    auto* lists = new QVBoxLayout;
    bool anyList = false;
    for (const ReportList& list : ReportLists()) {
        if (list.page != which)
            continue;
        anyList = true;
        // Indexed by the list's kind, so the headings must stay in the order of ReportListKind.
        static const char* const headings[] = {"Classes", "Driver Ratings", "Sections"};
        lists->addWidget(new QLabel(QString::fromLatin1(headings[static_cast<int>(list.kind)]), page));
        auto* control = new QListWidget(page);
        control->setObjectName(QString::fromLatin1(list.control));
        SetReportHint(control);
        const ReportList* row = &list;
        // itemChanged reacts to the check mark alone but also to changes made by code, which is
        // why the code that sets check states blocks the list's signals. itemClicked reacts to a
        // click anywhere on the row.
        if (list.onCheck)
            connect(control, &QListWidget::itemChanged, this,
                    [this, row](QListWidgetItem* entry) { ReportListClicked(*row, entry); });
        else
            connect(control, &QListWidget::itemClicked, this,
                    [this, row](QListWidgetItem* entry) { ReportListClicked(*row, entry); });
        lists->addWidget(control, 1);
    }
    if (anyList)
        columns->addLayout(lists, 1);
    else
        delete lists; // a page without lists: the layout would belong to no one

    auto* buttons = new QVBoxLayout;
    // The captions follow the order of ReportAction, because the loop index is cast to it and also
    // selects the button's name. A new action needs its place in all of these arrays.
    static const char* const captions[ReportActionCount] = {"Open Window", "Save CSV", "Copy to Clipboard", "Print",
                                                            "Font"};
    for (int a = 0; a < ReportActionCount; ++a) {
        // An empty name marks a command the page does not offer.
        if (!*info.buttons[a])
            continue;
        const auto action = static_cast<ReportAction>(a);
        connect(addButton(info.buttons[a], captions[a], buttons), &QPushButton::clicked, this,
                [this, which, action] { RunReportAction(which, action); });
    }
    buttons->addStretch(1);
    columns->addLayout(buttons);
    return page;
}

AnalysisWindowFrame* TfrmSetup::ReportOwner(ReportPage page) const
{
    // Null stands for both a page without an owner name and a missing lookup service, and the
    // service may return null as well. Callers therefore have to test the result, or hand it to a
    // function that does.
    const ReportPageInfo& info = ReportPageOf(page);
    if (!*info.owner || !services_.reports.window)
        return nullptr;
    return services_.reports.window(QString::fromLatin1(info.owner));
}

bool TfrmSetup::ReportPageShowing(ReportPage page) const
{
    // The inner tab widget keeps its current page while another main tab is in front, so the main
    // tab has to be compared too. The sub-tab is recognised by its object name because no pointers
    // to the pages are kept.
    const QWidget* reports = Tab(QStringLiteral("tabReports"));
    return isVisible() && pgMain_->currentWidget() == reports && pgReports_->currentWidget() &&
           pgReports_->currentWidget()->objectName() == QLatin1String(ReportPageOf(page).tab);
}

// --- Clicks -------------------------------------------------------------------------------------

void TfrmSetup::ReportBoxClicked(const ReportBox& box, bool checked)
{
    const QString itemName = QString::fromLatin1(box.item);
    switch (box.kind) {
    case ReportBoxKind::ClickThrough: {
        AnalysisWindowFrame* owner = ReportOwner(box.page);
        // The box's new state is not handed over: the window's item is clicked, and its own
        // handlers do the rest.
        ClickAction(ReportItem(owner, itemName));
        // The section list follows Section Analysis.
        if (box.page == ReportPage::F3 && itemName == QLatin1String("mnuSectionAnalysis") && owner) {
            // Emitting the signal by hand runs the popup's preparation without opening it. It has
            // to come after the click and before the fill, so that the list reads section items
            // that already reflect the new mode.
            emit owner->Popup()->aboutToShow();
            for (const ReportList& list : ReportLists())
                if (list.page == ReportPage::F3 && list.kind == ReportListKind::Sections)
                    FillReportList(list, owner);
        }
        break;
    }
    case ReportBoxKind::MainCopyApply: {
        const SetupOwner& main = services_.main;
        // The main window's item is asked for only once the window is known to exist.
        QAction* item = main.Exists() ? main.item(itemName) : nullptr;
        if (!item)
            return;
        // The state is copied first and applied second, since the apply step gets only the item
        // and has to find the new state in it.
        SetItemChecked(main, itemName, checked);
        if (main.apply)
            main.apply(item);
        break;
    }
    case ReportBoxKind::CopyApplyNoSender: {
        AnalysisWindowFrame* owner = ReportOwner(box.page);
        QAction* item = ReportItem(owner, itemName);
        if (!item)
            return;
        // setChecked does not emit triggered, so handlers tied to that signal stay quiet, and the
        // work is done by the apply call, which is told the window but not which item changed.
        item->setChecked(checked);
        if (services_.reports.applyWithoutItem)
            services_.reports.applyWithoutItem(owner);
        break;
    }
    case ReportBoxKind::CardColumns:
    case ReportBoxKind::CardTable: {
        if (!services_.reports.timeCards)
            return;
        const QCheckBox* control = boxes_.value(QString::fromLatin1(box.control));
        for (AnalysisWindowFrame* card : services_.reports.timeCards()) {
            QAction* item = ReportItem(card, itemName);
            // A card lacking the item is neither changed nor refreshed; the loop goes on to the
            // next card.
            if (!item || !control)
                continue;
            // The box is read again for each card: a card's refresh may fill it back.
            item->setChecked(control->isChecked());
            // The two card kinds differ only in this flag: true for CardTable, false for
            // CardColumns.
            if (services_.reports.refreshTimeCard)
                services_.reports.refreshTimeCard(card, box.kind == ReportBoxKind::CardTable);
        }
        break;
    }
    }
}

void TfrmSetup::ApplyToAllTimeCards()
{
    if (!services_.reports.timeCards)
        return;
    // All items of a card are set before its single refresh. With three cards and eight filled
    // boxes that is 24 writes but three refreshes, where clicking the boxes one by one would
    // refresh each card eight times.
    for (AnalysisWindowFrame* card : services_.reports.timeCards()) {
        for (const ReportBox& box : ReportBoxes()) {
            // Boxes not marked as filled never took their state from a card, so copying them could
            // overwrite a card's setting with a meaningless one.
            if (box.page != ReportPage::F6 || !box.filled)
                continue;
            const QCheckBox* control = boxes_.value(QString::fromLatin1(box.control));
            if (QAction* item = ReportItem(card, QString::fromLatin1(box.item)); item && control)
                item->setChecked(control->isChecked());
        }
        if (services_.reports.refreshTimeCard)
            services_.reports.refreshTimeCard(card, false);
    }
}

void TfrmSetup::ReportListClicked(const ReportList& list, QListWidgetItem* entry)
{
    if (!entry)
        return;
    auto* control = entry->listWidget();
    // A section is one at a time.
    if (list.kind == ReportListKind::Sections) {
        // Each setCheckState below emits itemChanged, which may be connected to this very method;
        // without the blocker it would call itself for every row it changes.
        const QSignalBlocker blocker(control);
        // The clicked row ends up checked even if the click had just cleared its mark, so one
        // section stays selected.
        for (int i = 0; i < control->count(); ++i)
            control->item(i)->setCheckState(control->item(i) == entry ? Qt::Checked : Qt::Unchecked);
    }
    QAction* match = nullptr;
    // Rows hold no pointer to their item, so the item is found again by caption and the first
    // match wins. If the window is gone the list of items is empty and the case below applies.
    for (QAction* item : ReportListItems(ReportOwner(list.page), list))
        if (ReportCaptionMatches(list, item->text(), entry->text())) {
            match = item;
            break;
        }
    // An empty message means that a missing item is passed over in silence.
    if (!match) {
        if (*list.missingMessage)
            ShowMessageBox(QString::fromLatin1(list.missingMessage));
        return;
    }
    ClickAction(match);
}

// --- The report actions ---------------------------------------------------------------------------

void TfrmSetup::RunReportAction(ReportPage page, ReportAction action)
{
    const ReportPageInfo& info = ReportPageOf(page);
    const SetupReportServices& reports = services_.reports;
    // Taken from the same index as the button, so actionItems must also keep the order of
    // ReportAction.
    const QString itemName = QString::fromLatin1(info.actionItems[static_cast<int>(action)]);
    // The time cards: each open card's own font dialog, in list order.
    if (page == ReportPage::F6) {
        if (action == ReportAction::Font && reports.timeCards)
            for (AnalysisWindowFrame* card : reports.timeCards())
                if (QAction* item = ReportItem(card, itemName))
                    item->trigger();
        return;
    }
    // Uses buttonOwner, which is separate from the owner whose items fill the boxes. The window is
    // looked up anew at each call, so the code after a toggle sees what the toggle left behind.
    const auto window = [&reports, &info]() -> AnalysisWindowFrame* {
        return reports.window ? reports.window(QString::fromLatin1(info.buttonOwner)) : nullptr;
    };
    switch (action) {
    case ReportAction::OpenWindow:
        if (AnalysisWindowFrame* shown = window()) {
            shown->show();
            shown->raise();
        }
        return;
    case ReportAction::SaveCsv:
    case ReportAction::CopyToClipboard:
        // Shown once when hidden; hidden and shown again when floating, so that it is computed anew;
        // a minimised or docked window is only brought forward.
        if (reports.togglePopUp) {
            const QString popupItem = QString::fromLatin1(info.popupItem);
            // The first toggle shows a hidden window, and the test then finds it visible and
            // stops. A visible one that the toggle hid is found invisible and toggled back. If
            // there is no window after the first toggle, nothing more is toggled.
            reports.togglePopUp(popupItem);
            if (AnalysisWindowFrame* shown = window(); shown && !shown->isVisible())
                reports.togglePopUp(popupItem);
        }
        // Has to run before the item is triggered below, so that the pit stops are refreshed ahead
        // of the save.
        if (page == ReportPage::VI2 && action == ReportAction::SaveCsv && reports.refreshPitStops)
            reports.refreshPitStops();
        break;
    case ReportAction::Print:
    case ReportAction::Font:
        break;
    }
    // ReportItem accepts a null window, so a command for a window that cannot be found does
    // nothing.
    if (QAction* item = ReportItem(window(), itemName))
        item->trigger();
}

// --- The value edits ------------------------------------------------------------------------------

void TfrmSetup::ReportEditLeft(const ReportEdit& edit)
{
    const SetupReportServices& reports = services_.reports;
    const QLineEdit* field = edits_.value(QString::fromLatin1(edit.control));
    if (!field || !reports.setValueText)
        return;
    // The text is handed over unparsed and the service reports whether it was stored. Pages other
    // than the two below need nothing further here.
    const bool stored = reports.setValueText(edit.value, field->text());
    switch (edit.page) {
    // A rejected text leaves the stored value as it was, so the costly rebuild is skipped.
    case ReportPage::DriverPerformance:
        if (stored && reports.rebuildDriverPerformance)
            reports.rebuildDriverPerformance();
        break;
    case ReportPage::Stints:
        // Saved and rebuilt whatever was typed; the fill back shows the stored value.
        if (reports.applyWithoutItem)
            if (AnalysisWindowFrame* owner = ReportOwner(ReportPage::Stints))
                reports.applyWithoutItem(owner);
        break;
    default:
        break;
    }
}

// --- The fillers ----------------------------------------------------------------------------------

void TfrmSetup::FillReportPage(ReportPage page)
{
    // The order matters: edits and boxes first, then the popup and the lists, and the enable rules
    // last, because they read the check states just filled in and must override any enabled state
    // copied from the items.
    const ReportPageInfo& info = ReportPageOf(page);
    if (page == ReportPage::F6) {
        // From the first open card; with none the boxes keep their states.
        const QList<AnalysisWindowFrame*> cards =
            services_.reports.timeCards ? services_.reports.timeCards() : QList<AnalysisWindowFrame*>();
        if (cards.isEmpty() || !cards.first())
            return;
        FillReportBoxes(page, cards.first());
        return;
    }
    if (page == ReportPage::F8)
        return;
    AnalysisWindowFrame* owner = ReportOwner(page);
    if (!owner)
        return;
    FillReportEdits(page);
    // buttons[0] is the Open Window button, the first of the action captions. It is offered only
    // while the window is hidden.
    if (info.openOnlyWhileHidden)
        if (auto* open = findChild<QPushButton*>(QString::fromLatin1(info.buttons[0])))
            open->setVisible(!owner->isVisible());
    FillReportBoxes(page, owner);
    // The owner's popup brought up to date (its class and section items), then the lists.
    bool popupReady = false;
    for (const ReportList& list : ReportLists()) {
        if (list.page != page)
            continue;
        // The signal is emitted once per fill, however many lists the page has, and not at all for
        // a page without lists.
        if (!popupReady) {
            emit owner->Popup()->aboutToShow();
            popupReady = true;
        }
        FillReportList(list, owner);
    }
    ApplyReportEnableRules(page);
}

void TfrmSetup::FillReportBoxes(ReportPage page, AnalysisWindowFrame* owner)
{
    for (const ReportBox& box : ReportBoxes()) {
        if (box.page != page || !box.filled)
            continue;
        QCheckBox* control = boxes_.value(QString::fromLatin1(box.control));
        const QString itemName = QString::fromLatin1(box.item);
        // One page may mix sources: these boxes mirror an item of the main window, the others an
        // item of the page's own window.
        QAction* item = box.kind == ReportBoxKind::MainCopyApply
                            ? (services_.main.Exists() ? services_.main.item(itemName) : nullptr)
                            : ReportItem(owner, itemName);
        if (!control || !item)
            continue;
        // The box is set without being treated as a click, which would write the value back to the
        // window.
        FillQuietly(control, item->isChecked());
        // Boxes without this mark keep their enabled state, which may be governed by the enable
        // rules instead.
        if (box.followsEnabled)
            control->setEnabled(item->isEnabled());
    }
}

void TfrmSetup::FillReportList(const ReportList& list, AnalysisWindowFrame* owner)
{
    auto* control = findChild<QListWidget*>(QString::fromLatin1(list.control));
    if (!control)
        return;
    // Two views of the same menu: all items feed the merge, while only the visible ones decide
    // which rows are shown.
    QList<ReportListEntry> items;
    QList<QAction*> shownItems;
    for (QAction* item : ReportListItems(owner, list)) {
        items.append({item->text(), item->isChecked()});
        if (item->isVisible())
            shownItems.append(item);
    }
    QList<ReportListEntry> entries;
    // The present rows go into the merge with their current marks, so entries the window no longer
    // offers can survive there.
    for (int i = 0; i < control->count(); ++i)
        entries.append({control->item(i)->text(), control->item(i)->checkState() == Qt::Checked});
    // The loop below writes entry i to row i and never changes the text of an existing row. The
    // merge therefore has to keep old entries in their places and add new ones at the end.
    MergeReportList(entries, list, items);
    // Without the blocker, each check state set here would emit itemChanged and come back through
    // ReportListClicked as if the user had clicked it.
    const QSignalBlocker blocker(control);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // With three rows and five entries, rows 0 to 2 are updated and rows 3 and 4 created. A
        // new item appends itself to the list, which owns it, so the row count keeps step with the
        // index.
        QListWidgetItem* entry = i < control->count() ? control->item(int(i)) : nullptr;
        if (!entry) {
            entry = new QListWidgetItem(entries[i].text, control);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        }
        entry->setCheckState(entries[i].checked ? Qt::Checked : Qt::Unchecked);
        // An entry stays, but only the owner's shown items are listed: a class of an earlier
        // session, hidden in the owner's menu, is hidden here too.
        entry->setHidden(std::none_of(shownItems.cbegin(), shownItems.cend(), [&](const QAction* item) {
            // The same caption comparison as in ReportListClicked, so a row shown here has an item
            // that a click can find.
            return ReportCaptionMatches(list, item->text(), entries[i].text);
        }));
    }
    control->setVisible(true);
}

void TfrmSetup::FillReportEdits(ReportPage page)
{
    if (!services_.reports.valueText)
        return;
    for (const ReportEdit& edit : ReportEdits()) {
        if (edit.page != page)
            continue;
        QLineEdit* field = edits_.value(QString::fromLatin1(edit.control));
        // No value means that the field keeps what it shows, which differs from an empty text,
        // which clears it.
        const std::optional<QString> text = services_.reports.valueText(edit.value);
        if (!field || !text)
            continue;
        // F3's field applies on change: a new text reads back the same value and computes F3 again.
        if (field->text() != *text)
            field->setText(*text);
    }
}

void TfrmSetup::ApplyReportEnableRules(ReportPage page)
{
    const auto box = [this](const char* name) -> QWidget* {
        return *name ? boxes_.value(QString::fromLatin1(name)) : nullptr;
    };
    // An empty name or an unknown box counts as unchecked, so a page without "Show All
    // Competitors" gets false here and only its other conditions apply.
    const auto checked = [this](const char* name) {
        const QCheckBox* control = *name ? boxes_.value(QString::fromLatin1(name)) : nullptr;
        return control && control->isChecked();
    };
    // Lists are searched among the dialog's children because, unlike boxes, they are not kept in a
    // map.
    const auto list = [this](const char* name) { return findChild<QListWidget*>(QString::fromLatin1(name)); };
    const auto enable = [](QWidget* control, bool on) {
        if (control)
            control->setEnabled(on);
    };
    for (const ReportEnableRule& rule : ReportEnableRules) {
        if (rule.page != page)
            continue;
        const bool all = checked(rule.showAll);
        enable(box(rule.exclude), !all);
        // For F4 the box is usable only while ckF4ShowByDrivers is checked. On the other pages
        // byDrivers is empty, so that half of the condition is true and only "Show All
        // Competitors" matters.
        enable(box(rule.allRatings), !all && (!*rule.byDrivers || checked(rule.byDrivers)));
        // Each list is usable only while its own box is unchecked. On Stints, checking "Show All
        // Competitors" disables both boxes and both lists at once; clearing it brings back
        // whatever the boxes' marks allow.
        enable(list(rule.classes), !all && !checked(rule.exclude));
        enable(list(rule.ratings), !all && !checked(rule.allRatings));
    }
}
