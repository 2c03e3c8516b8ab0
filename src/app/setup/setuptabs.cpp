// The settings dialog's tabs and their controls. Controls carry the object names the owners and
// the tests know them by.

#include "app/setup/setupdialog.h"

#include "app/core/appsettings.h"
#include "app/setup/core/setupbindings.h"
#include "reports/pitfuel/pitstopspage.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

void SetHint(QWidget* control)
{
    // Callers have to name the control first, since the name is the key to its hint. A control
    // without a hint is left as it is.
    const QByteArray name = control->objectName().toLatin1();
    if (const char* hint = SetupHint(name.constData()))
        control->setToolTip(QString::fromUtf8(hint));
}

// A combo that refills its items just before they drop down.
class DropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Optional: while it is unset, the combo opens with the items it already has.
    std::function<void()> aboutToDrop;

    void showPopup() override
    {
        // Has to run before the base class opens the list, which is laid out from the items
        // present at that moment.
        if (aboutToDrop)
            aboutToDrop();
        QComboBox::showPopup();
    }
};

// One name for both directions: the pit stops page reads this item of the main window and writes
// it back through the callbacks set in BuildPitStopsTab.
const QString IndividualMaxLapsItem = QStringLiteral("mnuUseIndividualMaxLaps");

QWidget* NewTab(const char* name)
{
    // Created without a parent; the tab widget it is added to takes it over.
    auto* tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(name));
    return tab;
}

} // namespace

void TfrmSetup::BuildTabs()
{
    // The order of these calls is the order of the tabs.
    pgMain_->addTab(BuildGeneralTab(), QStringLiteral("General"));
    pgMain_->addTab(BuildResultsTab(), QStringLiteral("Session Results"));
    pgMain_->addTab(BuildLiveSectionsTab(), QStringLiteral("Live Sections"));
    pgMain_->addTab(BuildPitStopsTab(), QStringLiteral("Pit Stops"));
    pgMain_->addTab(BuildGraphingTab(), QStringLiteral("Graphing"));
    pgMain_->addTab(BuildTrackMapTab(), QStringLiteral("Track map"));
    pgMain_->addTab(BuildTrackEditorTab(), QStringLiteral("Track Editor"));
    pgMain_->addTab(BuildReportsTab(), QStringLiteral("Reports"));
    pgMain_->addTab(BuildDatabaseTab(), QStringLiteral("Database"));
    // The GPS map tab is never shown.
    const int gps = pgMain_->addTab(BuildGpsMapTab(), QStringLiteral("GPS Map"));
    // The tab is hidden, not removed: the page stays in the tab widget with its index, so its
    // controls exist like those of the other tabs.
    pgMain_->setTabVisible(gps, false);
}

// Creates a named edit, adds it to the form with its caption and registers it under its name in
// edits_, where the fillers look it up. Only a field with an exit handler also gets the event
// filter and the Return key; for the rest the caller connects the signals it needs.
QLineEdit* TfrmSetup::AddEdit(QFormLayout* form, const char* name, const char* caption,
                              std::function<void(QLineEdit*)> onExit)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    SetHint(edit);
    form->addRow(QString::fromUtf8(caption), edit);
    edits_.insert(edit->objectName(), edit);
    if (onExit)
        AdoptEdit(edit, std::move(onExit));
    return edit;
}

// QLabel has no click signal, so the dialog filters the label's events instead. Whether the label
// was made for a single or a double click is stored under its pointer, beside the entry by name.
QLabel* TfrmSetup::AddClickLabel(const char* name, const char* caption, bool doubleClick, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::Panel);
    label->setMargin(3);
    SetHint(label);
    labels_.insert(label->objectName(), label);
    labelDoubleClick_.insert(label, doubleClick);
    label->installEventFilter(this);
    return label;
}

void TfrmSetup::AddOptionBoxes(SetupTab tab, QGridLayout* grid, int columns)
{
    // Continues after whatever the grid already holds, provided its cells were filled without
    // gaps. With two columns and five widgets present, the next box goes to row 2, column 1.
    int at = grid->count();
    for (const OptionBinding& binding : OptionBindings(tab)) {
        auto* box = new QCheckBox(QString::fromUtf8(binding.caption));
        box->setObjectName(QString::fromLatin1(binding.control));
        SetHint(box);
        boxes_.insert(box->objectName(), box);
        // The connection keeps the address of the binding, so the table behind OptionBindings has
        // to outlive the dialog.
        const OptionBinding* row = &binding;
        // clicked is not emitted when code sets the box, so filling the dialog does not apply
        // options.
        connect(box, &QCheckBox::clicked, this, [this, row](bool checked) { OptionClicked(*row, checked); });
        grid->addWidget(box, at / columns, at % columns);
        ++at;
    }
}

QGroupBox* TfrmSetup::AddRadio(const RadioBinding& radio, QWidget* parent)
{
    auto* box = new QGroupBox(QString::fromUtf8(radio.caption), parent);
    box->setObjectName(QString::fromLatin1(radio.control));
    SetHint(box);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(box->objectName() + QStringLiteral("Buttons"));
    for (int i = 0; i < radio.count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(radio.buttons[i]), box);
        // The id is the button's index in the binding, so idClicked delivers that same number to
        // RadioClicked. Without explicit ids, the group would assign negative ones.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // Group and frame are stored under the same name: the group serves the selected index, the
    // frame the radio as a whole.
    radios_.insert(box->objectName(), group);
    radioBoxes_.insert(box->objectName(), box);
    // Only the address is kept, so callers must pass a binding that lives as long as the dialog,
    // not a temporary.
    const RadioBinding* binding = &radio;
    connect(group, &QButtonGroup::idClicked, this, [this, binding](int index) { RadioClicked(*binding, index); });
    return box;
}

QWidget* TfrmSetup::BuildGeneralTab()
{
    QWidget* tab = NewTab("tabGeneral");
    auto* columns = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // The timing server and the folders.
    auto* server = new QGroupBox(QStringLiteral("Timing && Scoring Server"), tab);
    server->setObjectName(QStringLiteral("grpServer"));
    auto* serverForm = new QFormLayout(server);
    edtAddress_ = new QComboBox(server);
    edtAddress_->setObjectName(QStringLiteral("edtAddress"));
    edtAddress_->setEditable(true);
    // Without NoInsert, Return would add whatever was typed to the list of addresses.
    edtAddress_->setInsertPolicy(QComboBox::NoInsert);
    SetHint(edtAddress_);
    serverForm->addRow(QStringLiteral("T&&S Server IP"), edtAddress_);
    // Leaving the address or the port changes the connection; Ctrl+Del forgets an address.
    const auto connectionChange = [this](QLineEdit*) { UpdateConnectionSettings(); };
    // An editable combo contains a line edit that receives events of its own, so both objects are
    // watched and share one handler.
    for (QObject* watched : {static_cast<QObject*>(edtAddress_), static_cast<QObject*>(edtAddress_->lineEdit())}) {
        exitHandlers_.insert(watched, connectionChange);
        watched->installEventFilter(this);
    }
    QLineEdit* port = AddEdit(serverForm, "edtPort", "Port", connectionChange);
    // Setting the text by code does not run the exit handler, so this starting value causes no
    // connection change.
    port->setText(QStringLiteral("50003"));
    auto* local = new DropDownCombo(server);
    cbxLocalAddr_ = local;
    local->setObjectName(QStringLiteral("cbxLocalAddr"));
    local->setEditable(true);
    // Set before currentTextChanged is connected below, so this initial text is not passed on as a
    // chosen local address.
    local->setEditText(QStringLiteral("000.000.000.000"));
    SetHint(local);
    local->aboutToDrop = [this, local] {
        // The wildcard address comes first and is offered even when no service supplies the
        // machine's own addresses.
        QStringList items{QStringLiteral("0.0.0.0")};
        if (services_.localAddresses)
            items += services_.localAddresses();
        // Clearing and refilling changes the current text several times. Unblocked, each change
        // would reach setLocalAddress, with an empty text among them, although the user has only
        // opened the list.
        const QSignalBlocker blocker(local);
        const QString text = local->currentText();
        local->clear();
        local->addItems(items);
        // The text in the field is put back, since clear() has wiped it and the first item added
        // to an empty combo becomes current.
        local->setEditText(text);
    };
    // Reacts to picking an item as well as to each typed character, so the service also receives
    // unfinished addresses.
    connect(local, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (services_.setLocalAddress)
            services_.setLocalAddress(text);
    });
    serverForm->addRow(QStringLiteral("Use Local IP"), local);
    QLineEdit* filter = AddEdit(serverForm, "edtSessionFilter", "Session Filter", {});
    // textEdited comes only from the user's typing, so a text set by code does not start the
    // filtering.
    connect(filter, &QLineEdit::textEdited, this, &TfrmSetup::SessionFilterEdited);
    labInCount_ = new QLabel(QStringLiteral("0"), server);
    labInCount_->setObjectName(QStringLiteral("labInCount"));
    auto* reset = new QPushButton(QStringLiteral("Reset Input"), server);
    reset->setObjectName(QStringLiteral("btnResetInput"));
    reset->setAutoDefault(false);
    SetHint(reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        if (services_.resetInput)
            services_.resetInput();
    });
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(labInCount_, 1);
    countRow->addWidget(reset);
    serverForm->addRow(QStringLiteral("Processed"), countRow);
    AddFolderRow(serverForm, true);
    AddFolderRow(serverForm, false);
    left->addWidget(server);

    // The option boxes and the race kind.
    auto* options = new QGroupBox(QStringLiteral("Options"), tab);
    auto* grid = new QGridLayout(options);
    AddOptionBoxes(SetupTab::General, grid, 2);
    // The three boxes below continue the grid of the option boxes. After seven of those, the first
    // lands in row 3, column 1. They have no row in the binding table and so get no connection to
    // OptionClicked.
    int at = grid->count();
    for (const auto& [name, caption] :
         {std::pair{"ckDoubleBuffered", "Double Buffer"}, std::pair{"ck01ms", "0.1 ms precision"},
          std::pair{"ckDontLogTelemetry", "Don't Log Telemetry"}}) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), options);
        box->setObjectName(QString::fromLatin1(name));
        SetHint(box);
        boxes_.insert(box->objectName(), box);
        grid->addWidget(box, at / 2, at % 2);
        ++at;
    }
    // Kept as the program's setting; every window here is drawn double-buffered whatever it says
    // (its hint says so).
    connect(boxes_.value(QStringLiteral("ckDoubleBuffered")), &QCheckBox::clicked, this, [this](bool on) {
        if (services_.settings)
            services_.settings->DoubleBuffered = on;
    });
    left->addWidget(options);
    left->addWidget(AddRadio(RaceKindRadio, tab));
    left->addStretch(1);

    // The numbers.
    auto* numbers = new QGroupBox(QStringLiteral("Settings"), tab);
    auto* form = new QFormLayout(numbers);
    AddEdit(form, "edtHighlightCar", "Follow Cars", [this](QLineEdit*) { SetHighlightCar(); });
    // No exit handler is given, because this field applies while the user types instead of on
    // leaving.
    QLineEdit* rows = AddEdit(form, "edtRowsToShade", "Rows to Group", {});
    connect(rows, &QLineEdit::textEdited, this, [this] { UpdateRowsToShade(); });
    // One handler for all these fields: it passes the edit along, so FieldChanged can tell which
    // one was left.
    const auto field = [this](QLineEdit* edit) { FieldChanged(edit); };
    AddEdit(form, "edtLapsToAverage", "Laps To Average", field);
    AddEdit(form, "edtMaxLapTime", "Max LapTime", field);
    AddEdit(form, "edtTowThreshold", "Tow Threshold", field);
    AddEdit(form, "edtReportDigits", "Report Digits", field);
    for (const auto& [name, caption] :
         {std::pair{"edtPaceThreshold", "Diff/Pace Threshold"}, std::pair{"edtBrakeThreshold", "Brake Threshold (psi)"},
          std::pair{"edtThrottleThreshold", "Throttle Threshold"},
          std::pair{"edtSteeringThreshold", "Steering Threshold"}}) {
        // These four are created and registered in edits_ like the visible fields, so lookups by
        // name still find them.
        QLineEdit* hidden = AddEdit(form, name, caption, field);
        // Hides the caption together with the field.
        form->setRowVisible(hidden, false);
    }
    right->addWidget(numbers);

    // The colours.
    auto* colours = new QGroupBox(QStringLiteral("Colors"), tab);
    auto* colourGrid = new QGridLayout(colours);
    struct ColourLabel
    {
        const char* name;
        const char* caption;
        // Three labels below use a single click: the background, session best and flash colours.
        // The others need a double click.
        bool doubleClick;
    };
    const ColourLabel labels[] = {
        {"labSetBackgroundColor", "Background color", false},
        {"labTitleColor", "Column Title Color", true},
        {"labTeamColor", "Team Color", true},
        {"labHighlightColor", "Follow Cars Color", true},
        {"labLappedCarColor", "Lapped Car Color", true},
        {"labAnnouncements", "Announcements", true},
        {"labSessionBestColor", "Session Best Color", false},
        {"labPersonalBestColor", "Personal Best Color", true},
        {"labShadeColor", "Shade Color", true},
        {"labFlashColor", "Flash Color", false},
    };
    int n = 0;
    for (const ColourLabel& label : labels) {
        colourGrid->addWidget(AddClickLabel(label.name, label.caption, label.doubleClick, colours), n / 2, n % 2);
        ++n;
    }
    right->addWidget(colours);

    auto* apply = new QPushButton(QStringLiteral("Apply"), tab);
    apply->setObjectName(QStringLiteral("btnApply"));
    // Keeps Return in an edit, which already runs that field's handler, from pressing Apply as
    // well.
    apply->setAutoDefault(false);
    SetHint(apply);
    connect(apply, &QPushButton::clicked, this, &TfrmSetup::ApplySettings);
    right->addWidget(apply, 0, Qt::AlignRight);
    right->addStretch(1);
    return tab;
}

QWidget* TfrmSetup::BuildResultsTab()
{
    QWidget* tab = NewTab("tabResults");
    auto* columns = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    left->addWidget(AddClickLabel("labResultsFont", "Results Font", true, tab));
    auto* options = new QGroupBox(QStringLiteral("Options"), tab);
    auto* grid = new QGridLayout(options);
    AddOptionBoxes(SetupTab::Results, grid, 1);
    left->addWidget(options);
    auto* form = new QFormLayout;
    const auto field = [this](QLineEdit* edit) { FieldChanged(edit); };
    AddEdit(form, "edtResultsDigits", "Results Digits", field);
    AddEdit(form, "edtHoldTime", "Highlight Time", field);
    left->addLayout(form);
    left->addStretch(1);
    // The column lists take the rest of the tab.
    columns->addWidget(BuildColumnEditor(tab), 1);
    return tab;
}

// A four-column grid: the available fields, the add and remove arrows, the selected fields, and
// the up and down arrows. The row below it generates columns that are not in the available list.
QWidget* TfrmSetup::BuildColumnEditor(QWidget* parent)
{
    auto* editor = new QWidget(parent);
    editor->setObjectName(QStringLiteral("pnlColumnLists"));
    auto* layout = new QGridLayout(editor);
    const auto arrow = [editor](const char* name, const char* caption) {
        // The captions are written as UTF-8 bytes, two to a character, so they must go through
        // fromUtf8; read as Latin-1, each arrow would become two wrong characters.
        auto* button = new QPushButton(QString::fromUtf8(caption), editor);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        button->setFixedWidth(32);
        return button;
    };
    layout->addWidget(new QLabel(QStringLiteral("Available Fields"), editor), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Selected Fields"), editor), 0, 2);
    lbxFields_ = new QListWidget(editor);
    lbxFields_->setObjectName(QStringLiteral("lbxFields"));
    lbxSelected_ = new QListWidget(editor);
    lbxSelected_->setObjectName(QStringLiteral("lbxSelected"));
    layout->addWidget(lbxFields_, 1, 0);
    layout->addWidget(lbxSelected_, 1, 2);
    auto* middle = new QVBoxLayout;
    QPushButton* right = arrow("btnRight", "\xCB\x83");
    QPushButton* left = arrow("btnLeft", "\xCB\x82");
    middle->addStretch(1);
    middle->addWidget(right);
    middle->addWidget(left);
    middle->addStretch(1);
    layout->addLayout(middle, 1, 1);
    auto* side = new QVBoxLayout;
    QPushButton* up = arrow("btnUP", "\xCB\x84");
    QPushButton* down = arrow("btnDown", "\xCB\x85");
    side->addStretch(1);
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    layout->addLayout(side, 1, 3);
    // Extra height goes to the row with the lists, not to the headings or the generator row.
    layout->setRowStretch(1, 1);

    // TOP_ and the per-section columns.
    auto* generated = new QGridLayout;
    auto* topLaps = new QLineEdit(editor);
    topLaps->setObjectName(QStringLiteral("edtTopLaps"));
    SetHint(topLaps);
    // Registered by hand because AddEdit needs a form layout and this field sits in a grid. It has
    // no exit handler; its text counts only when the button beside it is pressed.
    edits_.insert(topLaps->objectName(), topLaps);
    generated->addWidget(new QLabel(QStringLiteral("TOP_"), editor), 0, 0);
    generated->addWidget(topLaps, 0, 1);
    QPushButton* addTop = arrow("btnAddTopLaps", "\xCB\x83");
    generated->addWidget(addTop, 0, 2);
    cbxFieldType_ = new QComboBox(editor);
    cbxFieldType_->setObjectName(QStringLiteral("cbxFieldType"));
    cbxFieldType_->setEditable(true);
    cbxFieldType_->setInsertPolicy(QComboBox::NoInsert);
    cbxFieldType_->addItems(SectionFieldTypes());
    // Has to follow addItems, since the first item added to an empty combo becomes current and
    // would replace this text. The prompt itself is no item and cannot be picked from the list.
    cbxFieldType_->setEditText(QStringLiteral("Select"));
    auto* section = new DropDownCombo(editor);
    cbxFieldSection_ = section;
    section->setObjectName(QStringLiteral("cbxFieldSection"));
    section->setEditable(true);
    section->setInsertPolicy(QComboBox::NoInsert);
    section->setEditText(QStringLiteral("Select"));
    // Sections are only ever added here: items from earlier openings stay, unlike in the local
    // address list, which is rebuilt each time.
    section->aboutToDrop = [this, section] {
        if (!services_.sectionNames)
            return;
        QStringList items;
        for (int i = 0; i < section->count(); ++i)
            items << section->itemText(i);
        // Marks where the new names begin. If four items are listed and AppendSections brings the
        // list to six, mid(4) hands just the last two to the combo.
        const int listed = static_cast<int>(items.size());
        AppendSections(items, services_.sectionNames());
        const QSignalBlocker blocker(section);
        const QString text = section->currentText();
        section->addItems(items.mid(listed));
        // The first sections added to an empty combo would change its text, so what the user had
        // typed or chosen is restored.
        section->setEditText(text);
    };
    generated->addWidget(cbxFieldType_, 1, 0);
    generated->addWidget(section, 1, 1);
    QPushButton* addCustom = arrow("btnAddCustomField", "\xCB\x83");
    generated->addWidget(addCustom, 1, 2);
    layout->addLayout(generated, 2, 0, 1, 4);

    connect(lbxFields_, &QListWidget::itemClicked, this, [this] { UpdateHint(lbxFields_); });
    connect(lbxSelected_, &QListWidget::itemClicked, this, [this] { UpdateHint(lbxSelected_); });
    // Double-clicking a row and pressing the arrow lead to the same method, so both ways of adding
    // or removing a field behave alike.
    connect(lbxFields_, &QListWidget::itemDoubleClicked, this, &TfrmSetup::AddField);
    connect(lbxSelected_, &QListWidget::itemDoubleClicked, this, &TfrmSetup::RemoveField);
    connect(right, &QPushButton::clicked, this, &TfrmSetup::AddField);
    connect(left, &QPushButton::clicked, this, &TfrmSetup::RemoveField);
    // The argument is the direction in the list: -1 moves the field one place up, 1 one place
    // down.
    connect(up, &QPushButton::clicked, this, [this] { MoveField(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveField(1); });
    connect(addTop, &QPushButton::clicked, this, &TfrmSetup::AddTopLaps);
    connect(addCustom, &QPushButton::clicked, this, &TfrmSetup::AddCustomField);
    return editor;
}

QWidget* TfrmSetup::BuildLiveSectionsTab()
{
    QWidget* tab = NewTab("tabLiveSections");
    auto* columns = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    left->addWidget(AddClickLabel("labLiveSectionsFont", "Live Sections Font", true, tab));
    auto* form = new QFormLayout;
    // Uses the same handler as the digit fields of the other tabs, so this edit too is applied
    // when it is left or on Return.
    AddEdit(form, "edtLiveSectionDigits", "Live Section Digits", [this](QLineEdit* edit) { FieldChanged(edit); });
    left->addLayout(form);
    auto* options = new QGroupBox(QStringLiteral("Options"), tab);
    auto* grid = new QGridLayout(options);
    AddOptionBoxes(SetupTab::LiveSections, grid, 1);
    left->addWidget(options);
    left->addStretch(1);
    right->addWidget(AddRadio(DeltaCalculationRadio, tab));
    right->addWidget(AddRadio(FastestSplitsRadio, tab));
    QLabel* delta = AddClickLabel("labLiveSectionsDeltaColors",
                                  "Delta Colors also used by Track Map. Set on Track Tab.", true, tab);
    // Without wrapping, the long caption would force the whole right column to its width.
    delta->setWordWrap(true);
    right->addWidget(delta);
    right->addStretch(1);
    return tab;
}

// The page knows nothing of the dialog: it receives plain services and callbacks. Those capturing
// the dialog rely on the page being destroyed no later than the dialog, which holds because it is
// a child of the tab.
QWidget* TfrmSetup::BuildPitStopsTab()
{
    QWidget* tab = NewTab("tabPitStops");
    auto* layout = new QVBoxLayout(tab);
    PitStopsPageServices page;
    page.model = services_.model;
    page.settings = services_.settings;
    page.inputLock = services_.inputLock;
    // The item is looked up at each call, so the page keeps working when the pit windows come into
    // being after the dialog. Null tells it that there is no such item at present.
    page.pitWindowItem = [this](const QString& name) -> QAction* {
        return services_.pitWindows.Exists() ? services_.pitWindows.item(name) : nullptr;
    };
    page.applyMinimumPitStopTime = services_.applyMinimumPitStopTime;
    page.pitStopFont = services_.pitStopFont;
    page.setPitStopFont = services_.setPitStopFont;
    page.individualMaxLaps = [this] { return ItemChecked(services_.main, IndividualMaxLapsItem); };
    page.setIndividualMaxLaps = [this](bool checked) {
        const SetupOwner& owner = services_.main;
        // Null when the main window does not exist or lacks the item; the change is then dropped.
        QAction* item = owner.Exists() ? owner.item(IndividualMaxLapsItem) : nullptr;
        if (!item)
            return;
        // The item gets its new state before the apply step, which receives just the item and
        // reads the state from it.
        SetItemChecked(owner, IndividualMaxLapsItem, checked);
        if (owner.apply)
            owner.apply(item);
    };
    page.overrideAverageLaptime = services_.overrideAverageLaptime;
    page.showPitStopTime = [this](const QString& text) { SetText("edtPitStopTime", text); };
    page.refreshSettings = [this] { RefreshSettings(); };
    // The services are moved into the page, so the local variable must not be used afterwards;
    // later changes go through the page.
    pitStopsPage_ = new PitStopsPage(std::move(page), tab);
    layout->addWidget(pitStopsPage_, 1);
    // The page creates this edit itself. Adopting it adds the hint, the entry in edits_ and the
    // exit handling that AddEdit gives the dialog's own fields.
    AdoptEdit(pitStopsPage_->PitStopDigitsEdit(), [this](QLineEdit* edit) { FieldChanged(edit); });
    return tab;
}

// Gives an existing edit the dialog's treatment: hint, lookup by name, and one handler that serves
// both leaving the field and Return. The edit must already carry its object name, which is the key
// for the first two.
void TfrmSetup::AdoptEdit(QLineEdit* edit, std::function<void(QLineEdit*)> onExit)
{
    if (!edit)
        return;
    SetHint(edit);
    edits_.insert(edit->objectName(), edit);
    // Stored under the edit's pointer, so adopting the same edit again replaces its handler.
    exitHandlers_.insert(edit, onExit);
    edit->installEventFilter(this);
    // The handler is looked up when Return is pressed instead of being captured, so the key runs
    // whatever is registered for the edit at that time and both triggers cannot drift apart.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        const auto handler = exitHandlers_.constFind(edit);
        if (handler != exitHandlers_.constEnd())
            (*handler)(edit);
    });
}

QWidget* TfrmSetup::BuildTrackEditorTab()
{
    QWidget* tab = NewTab("tabTrackEditor");
    auto* layout = new QVBoxLayout(tab);
    // Works on a copy, so services_.trackEditor stays as it was given. Model and input lock are
    // then overwritten with the dialog's own, which makes this page and the pit stops page work on
    // the same data under the same lock.
    TrackEditorServices page = services_.trackEditor;
    page.model = services_.model;
    page.inputLock = services_.inputLock;
    trackEditorPage_ = new TrackEditorPage(std::move(page), tab);
    layout->addWidget(trackEditorPage_, 1);
    // As with the pit stops page, the edit belongs to the embedded page, while the dialog handles
    // its changes through FieldChanged.
    AdoptEdit(trackEditorPage_->MaxTrackTimeEdit(), [this](QLineEdit* edit) { FieldChanged(edit); });
    return tab;
}
