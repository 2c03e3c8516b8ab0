/*
 * Builds the settings dialog's frame and keeps its controls in step with menu actions and settings
 * that live outside it. A click on a mirrored box or radio changes or triggers the owner's action,
 * and RefreshSettings then fills the controls from the owners again, so the actions hold the truth
 * and the boxes only show it. Filling blocks signals, so that it does not count as a click. One
 * event filter serves the fields, map boxes and labels. Showing the dialog refreshes the settings
 * before the current tab; hiding it ends an open query.
 */
#include "app/setup/setupdialog.h"

#include "sessiondb/userquerymodel.h"

#include "app/core/appsettings.h"
#include "app/setup/core/mapsetup.h"
#include "grids/core/columncatalogue.h"
#include "model/racemodel.h"
#include "reports/pitfuel/pitstopspage.h"
#include "shared/colours.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// The services are moved into services_, so the body must use the member: the parameter is empty
// by then.
TfrmSetup::TfrmSetup(SetupServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), columnEditor_(ColumnCatalogue::OfferedTitles())
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    resize(815, 583);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgMain_ = new QTabWidget(this);
    pgMain_->setObjectName(QStringLiteral("pgMain"));
    layout->addWidget(pgMain_, 1);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(statusBar_);
    statusPanel_->setMinimumWidth(80);
    statusBar_->addWidget(statusPanel_);
    // The last panel: a restore's progress.
    statusRestore_ = new QLabel(statusBar_);
    statusRestore_->setObjectName(QStringLiteral("StatusRestore"));
    statusRestore_->setMinimumWidth(50);
    statusBar_->addWidget(statusRestore_, 1);
    layout->addWidget(statusBar_);

    BuildTabs();
    // Done before the signal is connected, so the caption stays "Setup" until the first change of
    // tab.
    pgMain_->setCurrentIndex(0);
    // The launch button and the "Ignore $T" box of the track editor are not offered; the recent
    // server addresses come from their file.
    LoadRecentAddresses();
    // The caption names the tab once the user changes tabs.
    connect(pgMain_, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when the tab widget has no current page.
        if (index >= 0)
            setWindowTitle(QStringLiteral("Settings - ") + pgMain_->tabText(index));
        // While the dialog is hidden the page is not filled; showEvent calls TabShown for the
        // current page later.
        if (isVisible())
            TabShown(pgMain_->widget(index));
    });

    // Esc hides the dialog from whichever control has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits the key to this dialog and its children, so Esc in the program's other windows is not
    // taken.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

TfrmSetup::~TfrmSetup() = default;

// Searches all descendants by object name, so it finds nested pages too; null if there is none.
QWidget* TfrmSetup::Tab(const QString& objectName) const
{
    return pgMain_->findChild<QWidget*>(objectName);
}

void TfrmSetup::ShowOnTab(const QString& tabName)
{
    // Chosen before show(), so showEvent fills the wanted page. If the dialog is already visible,
    // the tab's own change signal does it. An unknown name leaves the current tab.
    if (QWidget* tab = Tab(tabName))
        pgMain_->setCurrentWidget(tab);
    show();
    raise();
    activateWindow();
}

// The counts are skipped while the dialog is hidden, which saves label updates nobody sees; the
// next call after it is shown brings them up to date.
void TfrmSetup::ShowInputBacklog(qsizetype waiting)
{
    if (isVisible())
        statusPanel_->setText(QString::number(waiting));
}

void TfrmSetup::ShowProcessedCount(int count)
{
    if (isVisible() && labInCount_)
        labInCount_->setText(QString::number(count));
}

void TfrmSetup::keyPressEvent(QKeyEvent* event)
{
    // Esc is the shortcut's; the dialog's own Esc (reject) would do the same, Enter must not
    // press a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line edit has sent its returnPressed before the key arrives here, so Enter still
        // applies a field although the dialog swallows it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sees the events of the objects it was installed on before they do. Returning true ends an event
// here; the other cases fall through to the base class, so one event can pass several of the tests
// below.
bool TfrmSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field applies it (Enter does the same).
    if (event->type() == QEvent::FocusOut) {
        // Only objects with an entry have a handler. The event is not consumed, because the field
        // has to process its own loss of focus. Handlers get null if the object is not a line
        // edit.
        const auto handler = exitHandlers_.constFind(watched);
        if (handler != exitHandlers_.constEnd())
            (*handler)(qobject_cast<QLineEdit*>(watched));
    }
    // Ctrl+Del forgets the address the combo shows (the file keeps it until the next change).
    if (event->type() == QEvent::KeyPress && (watched == edtAddress_ || watched == edtAddress_->lineEdit())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            const int index = edtAddress_->findText(edtAddress_->currentText(), Qt::MatchFixedString);
            if (index >= 0) {
                // Removing the current item can change the edit text, so the text is saved and put
                // back: the address leaves the list but stays readable in the box.
                const QString text = edtAddress_->currentText();
                edtAddress_->removeItem(index);
                edtAddress_->setEditText(text);
            }
            // Consumed even if the address was not in the list; otherwise the edit would carry out
            // its own Ctrl+Del and delete part of the text.
            return true;
        }
    }
    // A double click on the map file browses for another; Ctrl + an arrow nudges a GPS value (the
    // key goes on to the box).
    if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == u"edtTrackMap") {
        LoadTrackMap();
        return true;
    }
    if (event->type() == QEvent::KeyPress && std::find(gpsBoxes_.begin(), gpsBoxes_.end(), watched) != gpsBoxes_.end())
        AdjustGPSSettings(watched, *static_cast<QKeyEvent*>(event));
    // The colour and font labels open their dialogs by a click or a double click.
    const auto label = labelDoubleClick_.constFind(watched);
    // The stored flag says which gesture counts: true waits for a double click, false acts on the
    // release of the button.
    if (label != labelDoubleClick_.constEnd()) {
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        const bool click = event->type() == QEvent::MouseButtonRelease;
        if ((*label && doubleClick) || (!*label && click)) {
            // This label runs SQL instead of opening a dialog, so it is told apart by name before
            // the colour labels.
            if (watched->objectName() == QLatin1String("lblCustomQuery"))
                UpdateCustomQuery();
            else
                ColourLabelClicked(watched->objectName());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSetup::showEvent(QShowEvent* event)
{
    // The settings are filled before the base class handles the event and before the page's own
    // filling, so the page starts from current values.
    RefreshSettings();
    QDialog::showEvent(event);
    TabShown(pgMain_->currentWidget());
}

// Fills the pages that read their content when they come into view. Other tabs need nothing here,
// and a page object that was not created is passed over.
void TfrmSetup::TabShown(QWidget* tab)
{
    if (!tab)
        return;
    const QString name = tab->objectName();
    if (pitStopsPage_ && name == u"tabPitStops")
        pitStopsPage_->ShowTab();
    else if (name == u"tabGraphing")
        tabGraphingShow();
    else if (name == u"tabGPSMap")
        tabGPSMapShow();
    else if (trackEditorPage_ && name == u"tabTrackEditor")
        trackEditorPage_->Fill(true);
    else if (name == u"tabDatabase")
        tabDatabaseShow();
}

void TfrmSetup::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A query left open would hold its read of the session database (and the journal with it)
    // while nobody looks: it ends, the rows read stay.
    if (customQueryRows_)
        customQueryRows_->Stop();
    // The focus goes back to the main window instead of being left to the window system.
    if (services_.focusMainWindow)
        services_.focusMainWindow();
}

// --- Mirror primitives ------------------------------------------------------------------------

void TfrmSetup::SetItemChecked(const SetupOwner& owner, const QString& itemName, bool checked)
{
    // The owner's own setter takes precedence over the action. QAction::setChecked emits toggled
    // but not triggered, so a handler connected to triggered does not run; callers that need it
    // use ClickItem.
    if (owner.setChecked) {
        owner.setChecked(itemName, checked);
    } else if (owner.item) {
        if (QAction* item = owner.item(itemName))
            item->setChecked(checked);
    }
}

bool TfrmSetup::ItemChecked(const SetupOwner& owner, const QString& itemName)
{
    // Asks the owner first, as SetItemChecked does, so both read and write the same state. An item
    // that does not exist counts as unchecked.
    if (owner.isChecked)
        return owner.isChecked(itemName);
    QAction* item = owner.Exists() ? owner.item(itemName) : nullptr;
    return item && item->isChecked();
}

// Acts as if the user had chosen the menu item. If the owner keeps the checked state itself, the
// change goes through its setter and the signal is sent by hand.
void TfrmSetup::ClickItem(const SetupOwner& owner, const QString& itemName)
{
    QAction* item = owner.Exists() ? owner.item(itemName) : nullptr;
    if (!item)
        return;
    if (!owner.setChecked) {
        ClickAction(item);
        return;
    }
    // A menu's click turns the item over, a radio item that is on too, then runs its handler.
    const bool checked = item->isCheckable() ? !item->isChecked() : false;
    // The state changes before the signal, so the handler already finds the new one. An item that
    // is on gets checked = false here and is off when triggered(false) arrives.
    if (item->isCheckable())
        SetItemChecked(owner, itemName, checked);
    emit item->triggered(checked);
}

void TfrmSetup::ClickAction(QAction* item)
{
    // A disabled action ignores the click, as QAction's own trigger() does.
    if (!item || !item->isEnabled())
        return;
    const bool checked = item->isCheckable() ? !item->isChecked() : false;
    if (item->isCheckable())
        item->setChecked(checked);
    emit item->triggered(checked);
}

// Sets a box from its source without emitting toggled; otherwise a refresh could be taken for a
// change by the user and be written back.
void TfrmSetup::FillQuietly(QAbstractButton* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// The colour is also the mark: FieldRefused recognises a refused field by this background, so
// whatever marks a field has to use this same value.
QColor TfrmSetup::RefusedColour()
{
    return QColor(255, 0, 0);
}

bool TfrmSetup::FieldRefused(const QLineEdit* edit) const
{
    return edit->palette().color(QPalette::Base) == RefusedColour();
}

// Carries a click on a box over to its menu item. ClickThrough leaves the work to the item's own
// handler; the other kinds set the state quietly and then run the step named by the binding.
void TfrmSetup::OptionClicked(const OptionBinding& binding, bool checked)
{
    const SetupOwner& owner = services_.main;
    if (!owner.Exists())
        return;
    const QString itemName = QString::fromLatin1(binding.item);
    if (binding.kind == MirrorKind::ClickThrough) {
        // The box's new state is not used: the click turns the item over from its own state, and
        // the refresh then makes the box agree.
        ClickItem(owner, itemName);
        RefreshSettings();
        return;
    }
    QAction* item = owner.item(itemName);
    if (!item)
        return;
    // An inverted box says the opposite of its item: ticking it passes false, clearing it passes
    // true.
    SetItemChecked(owner, itemName, binding.inverted ? !checked : checked);
    switch (binding.apply) {
    case MirrorApply::Item:
        if (owner.apply)
            owner.apply(item);
        break;
    case MirrorApply::ShowMinutes:
        // The step is applied for mnuShowMinutes, whichever item the box has just changed.
        if (owner.apply)
            owner.apply(owner.item(QStringLiteral("mnuShowMinutes")));
        break;
    case MirrorApply::LayOutSplits:
        if (services_.layOutFastestSplits)
            services_.layOutFastestSplits();
        break;
    }
    // Shows what the owner really took on, including other boxes that depend on the changed item.
    RefreshSettings();
}

void TfrmSetup::RadioClicked(const RadioBinding& radio, int index)
{
    const SetupOwner& owner = services_.main;
    // A button group answers -1 when no button is checked, so the index is tested before it
    // reaches the array.
    if (!owner.Exists() || index < 0 || index >= radio.count)
        return;
    const QString itemName = QString::fromLatin1(radio.items[index]);
    // The radios are told apart by address, so callers must pass these very objects; a copy with
    // equal content would end in the last branch.
    if (&radio == &RaceKindRadio) {
        ClickItem(owner, itemName);
    } else {
        SetItemChecked(owner, itemName, true);
        if (&radio == &DeltaCalculationRadio) {
            // The apply step gets the radio's own box here, not the menu item that was set.
            if (owner.apply)
                owner.apply(radioBoxes_.value(QString::fromLatin1(radio.control)));
        } else if (services_.updateFastestSplitsMenus) {
            services_.updateFastestSplitsMenus(true);
        }
    }
    RefreshSettings();
}

// Looks the name up in turn among the map labels, the font labels and the colour table. Ways that
// change a setting here end in a refresh, except the background colour.
void TfrmSetup::ColourLabelClicked(const QString& name)
{
    struct ColourLabel
    {
        const char* label;
        ColourChoice choice;
    };
    // Pairs a label with the colour it edits. FillColourLabels has its own list to paint them, so
    // a new colour label needs an entry in both; labAnnouncements is missing here because it has a
    // service of its own.
    static const ColourLabel Labels[] = {
        {"labTitleColor", ColourChoice::Title},
        {"labTeamColor", ColourChoice::TeamCar},
        {"labHighlightColor", ColourChoice::Highlight},
        {"labLappedCarColor", ColourChoice::LappedCar},
        {"labShadeColor", ColourChoice::Shaded},
        {"labSessionBestColor", ColourChoice::SessionBest},
        {"labPersonalBestColor", ColourChoice::PersonalBest},
        {"labSetBackgroundColor", ColourChoice::Application},
        {"labFlashColor", ColourChoice::Flash},
    };
    for (const MapLabelBinding& binding : MapLabelBindings())
        if (name == QLatin1String(binding.label)) {
            MapLabelClicked(binding);
            return;
        }
    if (name == QLatin1String("labAnnouncements")) {
        if (services_.setAnnouncementColour)
            services_.setAnnouncementColour();
        if (services_.setAnnouncementFont)
            services_.setAnnouncementFont();
    } else if (name == QLatin1String("labResultsFont")) {
        if (services_.setResultsFont)
            services_.setResultsFont();
    } else if (name == QLatin1String("labLiveSectionsFont")) {
        if (services_.setLiveSectionsFont)
            services_.setLiveSectionsFont();
    } else if (name == QLatin1String("labLiveSectionsDeltaColors")) {
        // This label only leads to another tab; nothing changed, so no refresh follows.
        if (QWidget* tab = Tab(QStringLiteral("tabTrackmap")))
            pgMain_->setCurrentWidget(tab);
        return;
    } else {
        for (const ColourLabel& label : Labels) {
            if (name != QLatin1String(label.label))
                continue;
            if (services_.setColour)
                services_.setColour(label.choice);
            // The background label shows its new colour at the next refresh.
            if (label.choice == ColourChoice::Application)
                return;
        }
    }
    RefreshSettings();
}

// --- The refresh ------------------------------------------------------------------------------

void TfrmSetup::RefreshSettings()
{
    // Fills all pages, not just the visible one, from the owners and settings. It runs when the
    // dialog is shown and after clicks that change something, so it must not itself trigger a
    // change.
    FillNumbers();
    FillColumnLists();
    FillColourLabels();
    FillOptionBoxes();
    FillTrackMapTab();
    if (pitStopsPage_)
        pitStopsPage_->RefreshSettings();
    if (QWidget* page = pgMain_->currentWidget())
        page->update();
}

// The way back of OptionClicked: reads each item and sets its box quietly.
void TfrmSetup::FillOptionBoxes()
{
    const SetupOwner& owner = services_.main;
    if (!owner.Exists())
        return;
    for (const SetupTab tab : {SetupTab::General, SetupTab::Results, SetupTab::LiveSections}) {
        for (const OptionBinding& binding : OptionBindings(tab)) {
            QCheckBox* box = boxes_.value(QString::fromLatin1(binding.control));
            QAction* item = owner.item(QString::fromLatin1(binding.item));
            // A binding whose box was not built or whose item the owner does not know is skipped.
            if (!box || !item)
                continue;
            // Turned over just as in OptionClicked, or each refresh would flip an inverted box:
            // item on gives box off.
            FillQuietly(box, binding.inverted ? !item->isChecked() : item->isChecked());
        }
    }
    // The class box shows only while its item does; the telemetry box never.
    if (QCheckBox* box = boxes_.value(QStringLiteral("ckExcludeOtherClasses")))
        if (QAction* item = owner.item(QStringLiteral("mnuExcludeOtherClasses")))
            box->setVisible(item->isVisible());
    if (QCheckBox* box = boxes_.value(QStringLiteral("ckTelemetryFields"))) {
        FillQuietly(box, false);
        box->setVisible(false);
    }
    for (const RadioBinding* radio : {&RaceKindRadio, &DeltaCalculationRadio, &FastestSplitsRadio})
        FillRadio(*radio);
    if (QLabel* label = labels_.value(QStringLiteral("labLiveSectionsFont")); label && services_.liveSectionsFont)
        label->setFont(services_.liveSectionsFont());
}

void TfrmSetup::FillRadio(const RadioBinding& radio)
{
    QButtonGroup* group = radios_.value(QString::fromLatin1(radio.control));
    if (!group)
        return;
    // Sized for three buttons, so a radio's count must not exceed 3; a fourth item needs a larger
    // array.
    bool checked[3] = {false, false, false};
    for (int i = 0; i < radio.count; ++i)
        if (QAction* item = services_.main.item(QString::fromLatin1(radio.items[i])))
            checked[i] = item->isChecked();
    // The race kind: the first checked item wins; the others: the last.
    int index = group->checkedId();
    if (&radio == &RaceKindRadio) {
        // Runs downwards without stopping, so the lowest checked index is written last: with items
        // 0 and 2 checked, index becomes 2 and then 0.
        for (int i = radio.count - 1; i >= 0; --i)
            if (checked[i])
                index = i;
    } else {
        index = RadioIndexFor(radio, checked, index);
    }
    if (index < 0)
        return;
    if (QAbstractButton* button = group->button(index))
        FillQuietly(button, true);
}

// Paints each colour label in the colour it stands for and the font labels in their fonts. Without
// settings, nothing is touched.
void TfrmSetup::FillColourLabels()
{
    const AppSettings* settings = services_.settings;
    if (!settings)
        return;
    const ColourSettings& c = settings->Colours;
    struct LabelColour
    {
        const char* label;
        int32_t colour;
    };
    const LabelColour colours[] = {
        {"labSetBackgroundColor", c.Application},
        {"labTitleColor", c.Title},
        {"labTeamColor", c.TeamCar},
        {"labHighlightColor", c.Highlight},
        {"labLappedCarColor", c.LappedCar},
        {"labAnnouncements", c.Announcement},
        {"labSessionBestColor", c.SessionBest},
        {"labPersonalBestColor", c.PersonalBest},
        {"labShadeColor", c.Shaded},
        {"labFlashColor", c.Flash},
    };
    for (const LabelColour& entry : colours) {
        QLabel* label = labels_.value(QString::fromLatin1(entry.label));
        if (!label)
            continue;
        const uint32_t background = ResolveColour(static_cast<uint32_t>(entry.colour));
        QPalette palette = label->palette();
        // Starts from the label's present text colour, not a default: a text once turned white or
        // black stays so until a background comes too close to it.
        uint32_t text = QColorToColour(palette.color(QPalette::WindowText));
        // A text too close to its background in lightness becomes white or black.
        if (std::abs(ColourLightness(background) - ColourLightness(text)) < 51)
            text = ColourLightness(background) < 50 ? 0xFFFFFFu : 0u;
        palette.setColor(QPalette::Window, ColourToQColor(background));
        palette.setColor(QPalette::WindowText, ColourToQColor(text));
        // Without this the label does not fill its background, and the Window colour set above
        // would not show.
        label->setAutoFillBackground(true);
        label->setPalette(palette);
    }
    // The sample of the results font stands on the application's background colour; its text
    // colour is left as it is.
    if (QLabel* label = labels_.value(QStringLiteral("labResultsFont")); label && services_.resultsFont) {
        label->setFont(services_.resultsFont());
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ColourToQColor(ResolveColour(static_cast<uint32_t>(c.Application))));
        label->setAutoFillBackground(true);
        label->setPalette(palette);
    }
    // Its colours were set in the loop above; only the font is added here.
    if (QLabel* label = labels_.value(QStringLiteral("labAnnouncements")); label && services_.announcementFont)
        label->setFont(services_.announcementFont());
}
