/*
 * Builds the pit-stop settings page and carries values between its widgets and form_, which holds
 * the texts and does the calculating and checking. A command on the fuel or planner fields copies
 * the typed texts into form_, runs there, and in most cases copies the results back. The builders
 * register widgets by object name, and later code finds them by that name. Changes that replace
 * the fuel rows run inside model_->Replace so the grid follows them. Results meant for the rest of
 * the program leave through optional callbacks in services_.
 */
#include "reports/pitfuel/pitstopspage.h"

#include "app/core/appsettings.h"
#include "app/setup/core/setupvalues.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/pitfuel/fueleconomymodel.h"
#include "shared/colours.h"
#include "shared/gaptext.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

// Shared by the export and import dialogs. Captions and patterns alternate between the bars, and
// one pattern entry may hold several masks split by semicolons.
const QString kFuelCsvFilter = QStringLiteral("CSV Files|*.csv;*.txt|All Files|*.*");

// The fields of the fuel-economy group and the form's field each one is.
struct PitFuelEdit
{
    // Must equal the object name given to AddEdit, because it is the lookup key. With a name that
    // was never registered, ReadTexts would store an empty text and ShowTexts would show nothing.
    const char* name;
    FuelField field;
};
// One table drives three places: ReadTexts, ShowTexts and the validating branch of FieldLeft. A
// fuel field built with AddEdit but absent here would be neither read, shown nor validated.
constexpr PitFuelEdit kPitFuelEdits[] = {
    {"edtFuelEconomy_G", FuelField::Green},    {"edtFuelEconomy_Y", FuelField::Yellow},
    {"edtPerLap_G", FuelField::PerLapGreen},   {"edtPerLap_Y", FuelField::PerLapYellow},
    {"edtPerTank_G", FuelField::PerTankGreen}, {"edtPerTank_Y", FuelField::PerTankYellow},
    {"edtCapacity", FuelField::Capacity},      {"edtFuelEconomyTrackLength", FuelField::TrackLength},
    {"edtTotalLaps", FuelField::TotalLaps},    {"edtPaceLaps", FuelField::PaceLaps},
    {"edtYellowLaps", FuelField::YellowLaps},
};

// The five display options of the pit windows: box, item.
constexpr std::pair<const char*, const char*> kPitWindowBoxes[] = {
    {"ckDrawAllPitStops", "mnuDrawAllPitStops"},
    {"ckDrawTireType", "mnuDrawTireType"},
    {"ckDrawPitLap", "mnuDrawPitLap"},
    {"ckShowAllCarsPitWindows", "mnuShowAllPitWindows"},
    {"ckZoomInPitWindows", "mnuZoomInPitWindows"},
};

// Gives the form the same model, settings and input lock the page uses, so both work on one state.
// The questions and messages of the form go through the dialog prompts.
PitStopsContext PitFormContext(const PitStopsPageServices& services)
{
    PitStopsContext context;
    context.Model = services.model;
    context.Settings = services.settings;
    context.InputLock = services.inputLock;
    context.Prompts = DialogUserPrompts();
    context.Format = services.format;
    return context;
}

void FillLabelColour(QLabel* label, int32_t colour)
{
    // The labels come from a map lookup that yields null for an unknown name, so null is accepted
    // and ignored.
    if (!label)
        return;
    // The stored value is resolved to a real colour first, because the contrasting text colour on
    // the next lines must be worked out from the colour that is actually painted.
    const uint32_t fill = ResolveColour(static_cast<uint32_t>(colour));
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ColourToQColor(fill));
    palette.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(fill, 0)));
    // A QLabel does not paint its Window colour on its own. Without this the palette would change
    // the text colour but leave the background as it was.
    label->setAutoFillBackground(true);
    label->setPalette(palette);
}

} // namespace

// form_ is built from services_, not from the parameter, which has been moved from by then. This
// relies on services_ being declared before form_ in the class, since members are initialised in
// declaration order. The constructor only builds widgets; the values arrive with ShowTab and
// RefreshSettings.
PitStopsPage::PitStopsPage(PitStopsPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), form_(PitFormContext(services_))
{
    setObjectName(QStringLiteral("PitStopsPage"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    left->addWidget(BuildFuelGroup(), 1);
    right->addWidget(BuildPlannerGroup());
    right->addWidget(BuildPitGroup());
    right->addStretch(1);
}

PitStopsPage::~PitStopsPage() = default;

// --- Building ------------------------------------------------------------------------------------

QLineEdit* PitStopsPage::AddEdit(QGridLayout* grid, int row, int column, const char* name, const char* caption,
                                 bool onExit)
{
    // Created without a parent: the layout adopts it once that layout belongs to a widget. The
    // caption goes into the given column and the edit into the next, so column 3 puts the caption
    // in 3 and the edit in 4, leaving 5 for a unit label. A null caption leaves the first cell
    // free for a widget of the caller.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    if (caption)
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, column);
    grid->addWidget(edit, row, column + 1);
    edits_.insert(edit->objectName(), edit);
    // Fields with onExit are handled both when the focus leaves and on Return. Return does not
    // move the focus, so the same text can be handled a second time when the field is left
    // afterwards; the handlers have to bear being repeated.
    if (onExit) {
        exitFields_.insert(edit, true);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { FieldLeft(edit); });
    }
    return edit;
}

QLabel* PitStopsPage::AddLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    labels_.insert(label->objectName(), label);
    return label;
}

QCheckBox* PitStopsPage::AddBox(const char* name, const char* caption, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    boxes_.insert(box->objectName(), box);
    return box;
}

QWidget* PitStopsPage::BuildFuelGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Fuel Economy"), this);
    group->setObjectName(QStringLiteral("grpFuelEconomy"));
    auto* layout = new QVBoxLayout(group);
    auto* fields = new QGridLayout;
    // Green in the first pair of columns, yellow in the second.
    AddEdit(fields, 0, 0, "edtFuelEconomy_G", "Green", true);
    // The unit texts given here stand only until the first ShowTab, when ShowUnits replaces them
    // with those of the form.
    fields->addWidget(AddLabel("labEconomyUnitG", QStringLiteral("MPG"), group), 0, 2);
    AddEdit(fields, 0, 3, "edtFuelEconomy_Y", "Yellow", true);
    fields->addWidget(AddLabel("labEconomyUnitY", QStringLiteral("MPG"), group), 0, 5);
    AddEdit(fields, 1, 0, "edtPerLap_G", "Per Lap", true);
    fields->addWidget(AddLabel("labPerLapUnitG", QStringLiteral("g/Lap"), group), 1, 2);
    AddEdit(fields, 1, 3, "edtPerLap_Y", "Per Lap", true);
    fields->addWidget(AddLabel("labPerLapUnitY", QStringLiteral("g/Lap"), group), 1, 5);
    AddEdit(fields, 2, 0, "edtPerTank_G", "Laps/Tank", true);
    AddEdit(fields, 2, 3, "edtPerTank_Y", "Laps/Tank", true);
    AddEdit(fields, 3, 0, "edtCapacity", "Capacity", true);
    fields->addWidget(AddLabel("labCapacityUnit", QStringLiteral("Gallons"), group), 3, 2);
    AddEdit(fields, 3, 3, "edtFuelEconomyTrackLength", "Length", true);
    fields->addWidget(AddLabel("labLengthUnit", QStringLiteral("Miles"), group), 3, 5);
    AddEdit(fields, 4, 0, "edtTotalLaps", "Race Laps", true);
    AddEdit(fields, 4, 3, "edtPaceLaps", "Pace Laps", true);
    AddEdit(fields, 5, 0, "edtYellowLaps", "Yellow Laps", true);
    fields->addWidget(AddLabel("txtStopsRequired", QString(), group), 5, 3, 1, 3);
    layout->addLayout(fields);
    // Editing one of the six economy fields marks the form changed.
    for (const char* name :
         {"edtFuelEconomy_G", "edtFuelEconomy_Y", "edtPerLap_G", "edtPerLap_Y", "edtPerTank_G", "edtPerTank_Y"})
        connect(edits_.value(QString::fromLatin1(name)), &QLineEdit::textEdited, this,
                [this] { form_.Changed = true; });

    // The model shows the rows held in form_ rather than a set of its own. Code that swaps or
    // rebuilds form_.Rows therefore has to do it inside model_->Replace, or the grid would keep
    // working with the old rows.
    model_ = new FuelEconomyModel(form_, this);
    grid_ = new QTableView(group);
    grid_->setObjectName(QStringLiteral("sgdFuelEconomy"));
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { GridDoubleClicked(index.row(), index.column()); });
    gridMenu_ = new QMenu(grid_);
    const auto addItem = [this](const char* name, const char* caption, void (PitStopsPage::*command)()) {
        QAction* item = gridMenu_->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        if (command)
            connect(item, &QAction::triggered, this, command);
        return item;
    };
    addItem("mnuExportFuelEconomy", "Export Fuel Economy (CSV)", &PitStopsPage::ExportFuelEconomy);
    addItem("mnuImportFuelEconomy", "Import Fuel Economy (CSV)", &PitStopsPage::ImportFuelEconomy);
    addItem("mnuLinkToSpreadsheet", "Link to Spreadsheet", nullptr)->setVisible(false);
    // For a scroll area such as a table view, Qt reports this position in viewport coordinates.
    // Mapping from the grid itself would shift the menu by the height of the header.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { gridMenu_->popup(grid_->viewport()->mapToGlobal(at)); });
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("Reset"), group);
    reset->setObjectName(QStringLiteral("btnResetFuelEconomy"));
    reset->setToolTip(QStringLiteral("Apply Fuel Economy to all cars in list, set as default."));
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &PitStopsPage::ResetFuelEconomy);
    auto* save = new QPushButton(QStringLiteral("Save"), group);
    save->setObjectName(QStringLiteral("btnSaveFuelEconomy"));
    save->setToolTip(QStringLiteral("Apply and Save Fuel Economy changes."));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &PitStopsPage::SaveFuelEconomy);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    return group;
}

QWidget* PitStopsPage::BuildPlannerGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Pit Windows"), this);
    group->setObjectName(QStringLiteral("grpPlanner"));
    auto* grid = new QGridLayout(group);
    // The three planner fields pass false, so leaving one starts nothing. Their texts reach the
    // form with the next ReadTexts, and the estimates are worked out when Calc is pressed.
    AddEdit(grid, 0, 0, "edtRaceDuration", "Duration", false);
    AddEdit(grid, 1, 0, "edtGreenLapTime", "Laptime", false);
    AddEdit(grid, 2, 0, "edtYellowLapTime", "Yellow Laptime", false);
    auto* calc = new QPushButton(QStringLiteral("Calc"), group);
    calc->setObjectName(QStringLiteral("btnCalc"));
    calc->setAutoDefault(false);
    connect(calc, &QPushButton::clicked, this, &PitStopsPage::Calculate);
    grid->addWidget(calc, 3, 0);
    grid->addWidget(AddLabel("labETAGreen", QString(), group), 3, 1);
    grid->addWidget(AddLabel("labETAYellow", QString(), group), 4, 1);
    grid->addWidget(AddLabel("labTotalLapswYellow", QString(), group), 5, 1);
    return group;
}

QWidget* PitStopsPage::BuildPitGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Pit Stops"), this);
    group->setObjectName(QStringLiteral("grpPitStops"));
    auto* layout = new QVBoxLayout(group);
    auto* boxes = new QGridLayout;
    // Counts the boxes into two columns, row at / 2 and column at % 2. The five display options
    // take 0 to 4, so the last of them sits at row 2, column 0, and the max-laps box added after
    // the loop gets 5, which is row 2, column 1.
    int at = 0;
    for (const auto& [name, caption] :
         {std::pair{"ckDrawAllPitStops", "draw All Pitstops"}, std::pair{"ckDrawTireType", "draw Tire Type"},
          std::pair{"ckDrawPitLap", "draw Pit Lap #"}, std::pair{"ckShowAllCarsPitWindows", "Show All Cars"},
          std::pair{"ckZoomInPitWindows", "Zoom In"}}) {
        QCheckBox* box = AddBox(name, caption, group);
        boxes->addWidget(box, at / 2, at % 2);
        ++at;
        // Connected to clicked, which a user's click emits but setChecked does not, so
        // RefreshSettings can set the boxes without writing back to the items. One click copies
        // all five boxes, so they should match the items beforehand; a box whose item is not found
        // is passed over.
        connect(box, &QCheckBox::clicked, this, [this](bool) {
            // Every box into its pit-windows item; the window takes them at its next refresh.
            for (const auto& [boxName, itemName] : kPitWindowBoxes) {
                QCheckBox* each = boxes_.value(QString::fromLatin1(boxName));
                QAction* action =
                    services_.pitWindowItem ? services_.pitWindowItem(QString::fromLatin1(itemName)) : nullptr;
                if (each && action)
                    action->setChecked(each->isChecked());
            }
        });
    }
    QCheckBox* maxLaps = AddBox("ckUseIndividualMaxLaps", "Use Individual Max Laps", group);
    boxes->addWidget(maxLaps, at / 2, at % 2);
    connect(maxLaps, &QCheckBox::clicked, this, [this](bool checked) {
        if (services_.setIndividualMaxLaps)
            services_.setIndividualMaxLaps(checked);
    });
    layout->addLayout(boxes);

    auto* grid = new QGridLayout;
    QCheckBox* override = AddBox("ckOverrideLapTime", "Over Ride Average Lap Time", group);
    connect(override, &QCheckBox::clicked, this, &PitStopsPage::OverrideLapTime);
    grid->addWidget(override, 0, 0, 1, 2);
    AddEdit(grid, 1, 0, "edtAverageLapTime", "Average Lap Time", true);
    AddEdit(grid, 2, 0, "edtMinimumPitStopTime", "Minimum Pit Stop Time", true);
    AddEdit(grid, 3, 0, "edtPitStopDigits", "Pit Stop Digits", false);
    QLabel* font = AddLabel("labPitStopFont", QStringLiteral("Pit Stop Font"), group);
    font->setFrameShape(QFrame::Panel);
    // QLabel has no double-click signal, so the page watches the label's events and opens the font
    // dialog from eventFilter. The two threshold labels below work the same way for their colours.
    font->installEventFilter(this);
    grid->addWidget(font, 4, 0, 1, 2);
    AddEdit(grid, 5, 0, "edtPitTime", "Pit Time", true);
    AddEdit(grid, 6, 0, "edtPitStopRange", "Range", true);
    AddEdit(grid, 7, 0, "edtFuelFlowRate", "Fuel Rate", true);
    grid->addWidget(AddLabel("labFlowUnit", QStringLiteral("gal/s"), group), 7, 2);
    for (const auto& [edit, label, caption, row] :
         {std::tuple{"edtWarnThreshold", "labWarnThreshold", "Warn Threshold", 8},
          std::tuple{"edtAlertThreshold", "labAlertThreshold", "Alert Threshold", 9}}) {
        // The clickable label takes the place of the caption in column 0, which is why AddEdit
        // gets a null caption below and puts only the edit, in column 1.
        QLabel* threshold = AddLabel(label, QString::fromLatin1(caption), group);
        threshold->setFrameShape(QFrame::Panel);
        threshold->installEventFilter(this);
        grid->addWidget(threshold, row, 0);
        AddEdit(grid, row, 0, edit, nullptr, true);
    }
    layout->addLayout(grid);
    return group;
}

// --- Events --------------------------------------------------------------------------------------

bool PitStopsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus events are examined but still passed on, because the edit needs them for its own
    // cursor and selection. The cast to QLineEdit holds since AddEdit is what fills exitFields_,
    // and it enters only line edits.
    if (event->type() == QEvent::FocusOut && exitFields_.contains(watched)) {
        // Leaving the field, not a window opening over it (a message box of this very handler).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FieldLeft(static_cast<QLineEdit*>(watched));
    }
    // Handled double-clicks return true and go no further. For the average lap time this also
    // suppresses the word selection a line edit would make, which would otherwise act on the text
    // just put in.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QString name = watched->objectName();
        if (name == QLatin1String("labPitStopFont")) {
            SetPitStopFont();
            return true;
        }
        if (name == QLatin1String("labWarnThreshold") || name == QLatin1String("labAlertThreshold")) {
            SetThresholdColour(name == QLatin1String("labAlertThreshold"));
            return true;
        }
        if (name == QLatin1String("edtAverageLapTime")) {
            // The rolling average, applied only when the field is left.
            SetText("edtAverageLapTime", form_.AverageLapText(true));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Texts ---------------------------------------------------------------------------------------

void PitStopsPage::SetText(const char* name, const QString& text)
{
    // An equal text is not set again, because setText would move the cursor and drop the selection
    // and undo history. Edits are looked up before labels, so one call serves both kinds, and an
    // unknown name does nothing. form_.Changed stays untouched here, as it follows textEdited,
    // which only the user's typing emits.
    if (QLineEdit* edit = edits_.value(QString::fromLatin1(name)); edit && edit->text() != text) {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    } else if (QLabel* label = labels_.value(QString::fromLatin1(name))) {
        label->setText(text);
    }
}

QString PitStopsPage::Text(const char* name) const
{
    const QLineEdit* edit = edits_.value(QString::fromLatin1(name));
    return edit ? edit->text() : QString();
}

// The form does not see typing until this runs, so it has to come before a form call that is
// followed by ShowTexts. Otherwise ShowTexts would overwrite newly typed fields with the older
// texts. The stops, ETA and lap-total labels are results and are not read back.
void PitStopsPage::ReadTexts()
{
    PitStopsTexts& t = form_.Texts;
    for (const PitFuelEdit& edit : kPitFuelEdits)
        t.Field(edit.field) = Text(edit.name);
    t.Duration = Text("edtRaceDuration");
    t.GreenLapTime = Text("edtGreenLapTime");
    t.YellowLapTime = Text("edtYellowLapTime");
    t.PitTime = Text("edtPitTime");
}

void PitStopsPage::ShowTexts()
{
    PitStopsTexts& t = form_.Texts;
    for (const PitFuelEdit& edit : kPitFuelEdits)
        SetText(edit.name, t.Field(edit.field));
    SetText("edtRaceDuration", t.Duration);
    SetText("edtGreenLapTime", t.GreenLapTime);
    SetText("edtYellowLapTime", t.YellowLapTime);
    SetText("edtPitTime", t.PitTime);
    SetText("txtStopsRequired", t.StopsRequired);
    SetText("labETAGreen", t.EtaGreen);
    SetText("labETAYellow", t.EtaYellow);
    SetText("labTotalLapswYellow", t.LapsWithYellow);
}

void PitStopsPage::ShowUnits()
{
    const QString economy = form_.EconomyUnit();
    SetText("labEconomyUnitG", economy);
    SetText("labEconomyUnitY", economy);
    SetText("labPerLapUnitG", form_.PerLapUnit());
    SetText("labPerLapUnitY", form_.PerLapUnit());
    SetText("labLengthUnit", form_.LengthUnit());
    SetText("labCapacityUnit", form_.CapacityUnit());
    SetText("labFlowUnit", form_.FlowUnit());
}

void PitStopsPage::ShowThresholdLabels()
{
    if (!services_.settings)
        return;
    FillLabelColour(labels_.value(QStringLiteral("labWarnThreshold")), services_.settings->Colours.Warn);
    FillLabelColour(labels_.value(QStringLiteral("labAlertThreshold")), services_.settings->Colours.Alert);
}

// The normal colour is taken from the page's palette, not the edit's. After a refusal the edit's
// own palette already holds red, so reading it back would never clear the mark.
void PitStopsPage::MarkField(QLineEdit* edit, bool accepted)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, accepted ? QWidget::palette().color(QPalette::Base) : QColor(255, 0, 0));
    edit->setPalette(palette);
}

// --- Show and refresh -----------------------------------------------------------------------------

void PitStopsPage::ShowTab()
{
    if (!services_.model || !services_.settings)
        return;
    const RaceModel& model = *services_.model;
    // The order matters: the typed texts are taken first so that whatever ShowFields leaves alone
    // survives, then the form fills its fields and rows, then they are validated, and only the
    // validated texts are shown.
    ReadTexts();
    model_->Replace([this] { form_.ShowFields(); });
    form_.ValidateAllFields();
    ShowTexts();
    ShowUnits();
    if (QCheckBox* box = boxes_.value(QStringLiteral("ckUseIndividualMaxLaps")); box && services_.individualMaxLaps) {
        const QSignalBlocker blocker(box);
        box->setChecked(services_.individualMaxLaps());
    }
    SetText("edtAverageLapTime", form_.AverageLapText(false));
    SetText("edtWarnThreshold", QString::number(model.CurrentSession.WarnThreshold));
    SetText("edtAlertThreshold", QString::number(model.CurrentSession.AlertThreshold));
    ShowThresholdLabels();
    grid_->resizeColumnsToContents();
}

// The opposite direction to the box clicks: here the menu items are the source and the boxes
// follow. Boxes without an item keep their state, and the fields stay as they are when the model
// or the settings are unset.
void PitStopsPage::RefreshSettings()
{
    for (const auto& [boxName, itemName] : kPitWindowBoxes) {
        QCheckBox* box = boxes_.value(QString::fromLatin1(boxName));
        QAction* item = services_.pitWindowItem ? services_.pitWindowItem(QString::fromLatin1(itemName)) : nullptr;
        if (box && item) {
            const QSignalBlocker blocker(box);
            box->setChecked(item->isChecked());
        }
    }
    if (services_.model && services_.settings) {
        const RaceModel& model = *services_.model;
        const AppSettings& settings = *services_.settings;
        const int32_t divisor = model.CurrentSession.TimeDivisor;
        // The minimum time is read from the model, while the digits, range and flow rate come from
        // the settings. Both times are stored as whole counts and turned into seconds with the
        // session's divisor, so they must be shown again when the session changes it.
        SetText("edtMinimumPitStopTime", SecondsText(model.MinimumPitStopTime, divisor, 6, 2));
        SetText("edtPitStopDigits", QString::number(settings.PitStopDigits));
        SetText("edtPitStopRange", SecondsText(settings.PitStopRange, divisor, 6, model.CurrentSession.TimeDigits));
        SetText("edtFuelFlowRate", FuelFlowText(settings.FuelFlowRate, model.CurrentSession.Metric));
    }
    if (QLabel* label = labels_.value(QStringLiteral("labPitStopFont")); label && services_.pitStopFont)
        label->setFont(services_.pitStopFont());
}

// --- Handlers --------------------------------------------------------------------------------------

void PitStopsPage::FieldLeft(QLineEdit* edit)
{
    // Dispatches on the object name. A fuel field is validated by the form and ends the method;
    // the remaining names each go to their own setter, and an unlisted name does nothing.
    const QString name = edit->objectName();
    for (const PitFuelEdit& fuel : kPitFuelEdits) {
        if (name != QLatin1String(fuel.name))
            continue;
        ReadTexts();
        // Checking one field may alter others in the form, so all texts are shown again, not just
        // this one. A refused field gets the focus back.
        const bool accepted = form_.ValidateField(fuel.field);
        ShowTexts();
        if (!accepted)
            edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (name == QLatin1String("edtPitTime") || name == QLatin1String("edtPitStopRange") ||
        name == QLatin1String("edtFuelFlowRate")) {
        SetPitTime();
    } else if (name == QLatin1String("edtMinimumPitStopTime")) {
        // The new minimum is announced to the program only after the form has accepted it; a
        // refused text stays in the field, marked red.
        const bool accepted = form_.SetMinimumPitStopTime(edit->text());
        MarkField(edit, accepted);
        if (accepted && services_.applyMinimumPitStopTime)
            services_.applyMinimumPitStopTime();
    } else if (name == QLatin1String("edtWarnThreshold") || name == QLatin1String("edtAlertThreshold")) {
        form_.SetThreshold(name == QLatin1String("edtAlertThreshold"), edit->text());
    } else if (name == QLatin1String("edtAverageLapTime")) {
        OverrideLapTime();
    }
}

void PitStopsPage::SetPitTime()
{
    QLineEdit* pit = edits_.value(QStringLiteral("edtPitTime"));
    // Pit time, range and fuel rate are handed over together, so leaving any one of the three
    // submits the current text of the other two as well. The mark goes on the pit time field.
    const bool accepted = form_.SetPitTime(pit->text(), Text("edtPitStopRange"), Text("edtFuelFlowRate"));
    MarkField(pit, accepted);
    if (accepted && services_.showPitStopTime)
        services_.showPitStopTime(pit->text());
}

void PitStopsPage::SaveFuelEconomy()
{
    ReadTexts();
    form_.Save();
    ShowTexts();
}

void PitStopsPage::ResetFuelEconomy()
{
    ReadTexts();
    model_->Replace([this] { form_.Reset(); });
}

void PitStopsPage::ExportFuelEconomy()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Export Fuel Economy List");
    request.filter = kFuelCsvFilter;
    request.defaultSuffix = QStringLiteral("csv");
    request.save = true;
    const QString file = PickFile(request, this);
    // An empty name means the dialog was cancelled, and nothing is written.
    if (!file.isEmpty())
        form_.Export(file);
}

void PitStopsPage::ImportFuelEconomy()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Import Fuel Economy List");
    request.filter = kFuelCsvFilter;
    const QString file = PickFile(request, this);
    if (file.isEmpty())
        return;
    // Done before the copy, so the trial form starts from the texts now on screen.
    ReadTexts();
    // The grid takes the rows once the whole file has been read; a refused file leaves it.
    PitStopsForm trial = form_;
    if (!trial.Import(file))
        return;
    // Only the rows are taken over; anything else the import changed in the trial form is dropped
    // with it. The import itself ran outside Replace, so a refused file does not even reset the
    // grid.
    model_->Replace([this, &trial] { form_.Rows = trial.Rows; });
    grid_->resizeColumnsToContents();
}

void PitStopsPage::GridDoubleClicked(int row, int column)
{
    if (row < 0 || row >= form_.Rows.size())
        return;
    if (column == FuelColumn::Car) {
        // Grid rows and competitors are numbered separately, so the row is translated into an
        // index of CompetitorList. A negative result means the row has no car there.
        const int car = form_.CarOfRow(row);
        if (car < 0 || !services_.model)
            return;
        const TCompetitorInfo& info = services_.model->CompetitorList.at(car);
        int32_t carColour = info.CarColor;
        int32_t penColour = info.PenColor;
        // Two dialogs in turn, car colour and then pen colour. Cancelling the first skips the
        // second and keeps both old colours; cancelling only the second keeps the new car colour
        // with the old pen.
        if (const std::optional<QColor> chosen = PickColour(ColourToQColor(static_cast<uint32_t>(carColour)), this)) {
            carColour = static_cast<int32_t>(QColorToColour(*chosen));
            if (const std::optional<QColor> pen = PickColour(ColourToQColor(static_cast<uint32_t>(penColour)), this))
                penColour = static_cast<int32_t>(QColorToColour(*pen));
        }
        form_.SetCarColours(row, carColour, penColour);
        // The rows stay the same and only their colours differ, so a repaint is enough where the
        // class branch below needs Replace.
        model_->Repaint();
    } else if (column == FuelColumn::Class) {
        ReadTexts();
        model_->Replace([this, row] { form_.ApplyClassDefaults(row); });
    }
}

void PitStopsPage::Calculate()
{
    ReadTexts();
    form_.Calculate();
    ShowTexts();
}

void PitStopsPage::OverrideLapTime()
{
    // Reached both from a click on the box and from leaving the average lap time field, so the two
    // are always submitted together. The program is told only when the form returns true.
    const QCheckBox* box = boxes_.value(QStringLiteral("ckOverrideLapTime"));
    if (form_.OverrideLapTime(box && box->isChecked(), Text("edtAverageLapTime")) && services_.overrideAverageLaptime)
        services_.overrideAverageLaptime();
}

void PitStopsPage::SetPitStopFont()
{
    // Both callbacks are needed, one for the dialog's starting font and one to store the choice,
    // so without either the dialog does not open.
    if (!services_.pitStopFont || !services_.setPitStopFont)
        return;
    if (const std::optional<QFont> font = PickFont(services_.pitStopFont(), this))
        services_.setPitStopFont(*font);
    // Runs after a cancelled dialog too. The callback is preferred, and the page refreshes only
    // itself when it is unset.
    if (services_.refreshSettings)
        services_.refreshSettings();
    else
        RefreshSettings();
}

void PitStopsPage::SetThresholdColour(bool alert)
{
    if (!services_.settings)
        return;
    // A reference into the shared settings, so the assignment below changes the setting itself,
    // and the labels must be filled again afterwards. This is the colour alone; the threshold
    // number goes through form_.SetThreshold. A cancelled dialog changes nothing.
    int32_t& colour = alert ? services_.settings->Colours.Alert : services_.settings->Colours.Warn;
    if (const std::optional<QColor> chosen = PickColour(ColourToQColor(static_cast<uint32_t>(colour)), this)) {
        colour = static_cast<int32_t>(QColorToColour(*chosen));
        ShowThresholdLabels();
    }
}
