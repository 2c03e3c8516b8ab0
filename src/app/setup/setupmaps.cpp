// The settings dialog's Track map and GPS Map tabs: a front end over the main track map's
// colours, fonts, option items and drawing values, and over the map's GPS reference. Every control
// acts on the map at once; the dialog keeps nothing.

#include "app/setup/setupdialog.h"

#include "app/core/appsettings.h"
#include "app/setup/core/mapsetup.h"
#include "app/setup/core/setupvalues.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "trackmap/mapsettings.h"
#include "trackmap/staticmap.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order must match the GpsBox values and the captions in BuildGpsMapTab, because a box's index
// is cast to GpsBox and back throughout the GPS code.
const char* const GpsBoxNames[GpsBoxCount] = {"edtSFLongitude",    "edtSFLatitude",           "edtLongitudeScale",
                                              "edtLatitudeScale", "edtGPSRotationAdjustment", "edtMapRotation"};

// A label's background and text colour (either may stay).
void PaintMapLabel(QWidget* label, std::optional<uint32_t> background, std::optional<uint32_t> text)
{
    // Accepting null lets callers pass the result of a label lookup directly, even when no such
    // label exists.
    if (!label)
        return;
    // Starts from the widget's present palette, so a colour that is not given stays as it was.
    QPalette palette = label->palette();
    if (background) {
        palette.setColor(QPalette::Window, ColourToQColor(*background));
        // A child widget does not paint its Window colour by itself; without this the new
        // background would not be seen.
        label->setAutoFillBackground(true);
    }
    if (text)
        palette.setColor(QPalette::WindowText, ColourToQColor(*text));
    label->setPalette(palette);
}

uint32_t TextColourOf(const QWidget* label)
{
    return QColorToColour(label->palette().color(QPalette::WindowText));
}

// White on a dark background, else black.
uint32_t PlainTextOn(uint32_t background)
{
    // The border belongs to the light side: a lightness of 49 gives white text, 50 gives black.
    return ColourLightness(background) < 50 ? 0xFFFFFFu : 0u;
}

} // namespace

// Fetched on each call and never stored. Null means that there is no service or no map window, and
// the handlers then leave the map alone.
TfrmCarTracker* TfrmSetup::TrackMap() const
{
    return services_.trackMap ? services_.trackMap() : nullptr;
}

// Creates the controls without reading the map. FillTrackMapTab finds them later by object name,
// so a renamed control must be renamed there and in the handlers as well.
QWidget* TfrmSetup::BuildTrackMapTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabTrackmap"));
    auto* columns = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // The map file and its buttons.
    auto* fileRow = new QHBoxLayout;
    auto* fileForm = new QFormLayout;
    // The empty handler and the read-only flag make this a display of the file name. Its events
    // still reach the dialog through the event filter.
    QLineEdit* file = AddEdit(fileForm, "edtTrackMap", "Track Map", {});
    file->setReadOnly(true);
    file->installEventFilter(this);
    fileRow->addLayout(fileForm, 1);
    const auto button = [tab](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromLatin1(caption), tab);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (hint)
            b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    QPushButton* browse = button("btnLoadTrackMap", "Browse", nullptr);
    connect(browse, &QPushButton::clicked, this, &TfrmSetup::LoadTrackMap);
    fileRow->addWidget(browse);
    left->addLayout(fileRow);
    auto* buttons = new QHBoxLayout;
    QPushButton* labels =
        button("btnTrackMapAddLabels", "Add Labels",
               "Add Custom Labels to track map. Use to number corners or other features.");
    // Triggers the map's own menu action, so the button and the menu item run the same code. If
    // the window or the item is missing, the click does nothing.
    connect(labels, &QPushButton::clicked, this, [this] {
        if (TfrmCarTracker* map = TrackMap())
            if (QAction* item = map->MenuItem(QStringLiteral("mnuAddCustom")))
                item->trigger();
    });
    QPushButton* unstick = button("btnUnstickCars", "Unstick Cars", "Unstick Cars on track (reset track map)");
    connect(unstick, &QPushButton::clicked, this, [this] {
        if (TfrmCarTracker* map = TrackMap())
            map->UnstickCars();
    });
    buttons->addWidget(labels);
    buttons->addWidget(unstick);
    buttons->addStretch(1);
    left->addLayout(buttons);

    // The colours, previewed on the map's background, and the fonts.
    auto* colours = new QGroupBox(QStringLiteral("Colors"), tab);
    colours->setObjectName(QStringLiteral("grpColorSettings"));
    colours->setAutoFillBackground(true);
    auto* colourGrid = new QGridLayout(colours);
    auto* fonts = new QVBoxLayout;
    int n = 0;
    for (const MapLabelBinding& binding : MapLabelBindings()) {
        QLabel* label = AddClickLabel(binding.label, binding.caption, true, tab);
        // The end of the name decides the place: "labPitColor" goes into the colour grid,
        // "labMapFont" into the font column. A new colour label must keep that ending to be
        // previewed on the map's background.
        if (QByteArrayView(binding.label).endsWith("Color")) {
            // As a child of the group, a label with no background of its own lets the group's
            // colour show through, which FillTrackMapTab sets to the map's background.
            label->setParent(colours);
            colourGrid->addWidget(label, n / 2, n % 2);
            ++n;
        } else {
            fonts->addWidget(label);
        }
    }
    left->addWidget(colours);
    left->addLayout(fonts);
    left->addStretch(1);

    // The option boxes: one handler for all.
    auto* options = new QGroupBox(QStringLiteral("Options"), tab);
    options->setObjectName(QStringLiteral("grpOptions"));
    auto* optionGrid = new QGridLayout(options);
    // The counter starts again because the options have a grid of their own; going on from the
    // colour count would leave empty rows at the top.
    n = 0;
    for (const MapOptionBinding& binding : MapOptionBindings()) {
        auto* box = new QCheckBox(QString::fromUtf8(binding.caption), options);
        box->setObjectName(QString::fromLatin1(binding.control));
        if (binding.hint)
            box->setToolTip(QString::fromUtf8(binding.hint));
        boxes_.insert(box->objectName(), box);
        // The box is passed along so that ApplyMapOptions knows which one was clicked, although it
        // carries all of them over to the map.
        connect(box, &QCheckBox::clicked, this, [this, box] { ApplyMapOptions(box); });
        optionGrid->addWidget(box, n / 2, n % 2);
        ++n;
    }
    right->addWidget(options);

    // The drawing values.
    auto* settings = new QGroupBox(QStringLiteral("Settings"), tab);
    settings->setObjectName(QStringLiteral("grpSettings"));
    auto* form = new QFormLayout(settings);
    // These boxes share MapEditLeft, which picks the setting by object name. A new box needs a
    // branch there and a line in FillTrackMapTab.
    const auto mapEdit = [this, form](const char* name, const char* caption, const char* hint) {
        QLineEdit* edit = AddEdit(form, name, caption, [this](QLineEdit* e) { MapEditLeft(e); });
        if (hint)
            edit->setToolTip(QString::fromLatin1(hint));
    };
    mapEdit("edtTrackWidth", "Track Width", "Width of track outline.");
    mapEdit("edtCautionSpeed", "Caution Speed",
            "Default caution speed. Calculate track position using this speed when under caution.");
    mapEdit("edtMapTransparency", "Window Opacity", "Window Opacity when track undocked.");
    mapEdit("edtCarTransparency", "Car Opacity",
            "Render cars with transparency. Useful for being able to see below other cars when cars are running "
            "close together. 100=opaque, 0=invisible.");
    mapEdit("edtMinimumSpacing", "Minimum Spacing", "Minimum space between cars rendered on track.");
    mapEdit("edtMapRefreshInterval", "Refresh Interval",
            "Interval in ms between trackmap updates. Default is 100ms (10Hz).");
    // This box goes through ApplySettings instead of MapEditLeft, as its value is not one of the
    // map's options handled there.
    AddEdit(form, "edtPitStopTime", "Pit Stop Time", [this](QLineEdit*) { ApplySettings(); });
    mapEdit("edtSlowThreshold", "Slow Threshold", nullptr);
    right->addWidget(settings);
    right->addStretch(1);
    return tab;
}

QWidget* TfrmSetup::BuildGpsMapTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabGPSMap"));
    auto* layout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    const char* captions[GpsBoxCount] = {"SF Longitude",    "SF Latitude",         "Longitude Scale",
                                         "Latitude Scale", "Rotation Adjustment", "Map Rotation"};
    for (int i = 0; i < GpsBoxCount; ++i) {
        QLineEdit* edit = AddEdit(form, GpsBoxNames[i], captions[i], [this](QLineEdit*) { UpdateGPSSettings(); });
        // Stored by index as well, so the GPS methods can walk the six boxes in GpsBox order
        // without looking up names.
        gpsBoxes_[size_t(i)] = edit;
    }
    // Starting texts for the two scales. They stay until tabGPSMapShow has a model to read and
    // overwrites all six boxes.
    gpsBoxes_[size_t(GpsBox::LongitudeScale)]->setText(QStringLiteral("86300"));
    gpsBoxes_[size_t(GpsBox::LatitudeScale)]->setText(QStringLiteral("112300"));
    layout->addLayout(form);
    layout->addStretch(1);
    return tab;
}

// --- The refresh's part (the Track map tab has no filler of its own) ----------------------------

void TfrmSetup::FillTrackMapTab()
{
    // The file name comes from the application settings, so it is shown even when there is no map
    // window; everything after the check below needs the window.
    SetText("edtTrackMap", services_.settings ? services_.settings->TrackMapFileName : QString());
    TfrmCarTracker* map = TrackMap();
    if (!map)
        return;
    const MapOptions& o = map->Options;
    const RaceModel* model = services_.model;
    // Without a model both colours fall back to 0, which is black.
    const uint32_t defaultCar = uint32_t(model ? model->DefaultCarColor : 0);
    const uint32_t pitColour = uint32_t(model ? model->TrackMap.PitColor : 0);
    const auto label = [this](const char* name) { return labels_.value(QString::fromLatin1(name)); };
    // Passes the label's present text colour into the choice, so the result can depend on what the
    // label showed before this fill.
    const auto contrast = [&label](const char* name, uint32_t background) {
        if (QLabel* l = label(name))
            PaintMapLabel(l, background, ContrastColour(background, TextColourOf(l)));
    };

    if (QLabel* l = label("labMapFont")) {
        l->setFont(MapLabelQFont(o.MapFont));
        // The sample shows the map font on the label colour, with black or white text picked from
        // the lightness alone.
        PaintMapLabel(l, uint32_t(o.LabelColor), PlainTextOn(uint32_t(o.LabelColor)));
    }
    if (QLabel* l = label("labCarFont")) {
        l->setFont(map->CarFont);
        PaintMapLabel(l, defaultCar, PlainTextOn(defaultCar));
    }
    if (QLabel* l = label("labCustomFont")) {
        l->setFont(MapLabelQFont(o.CustomFont));
        // Only the background is painted; the sample's text colour is left alone.
        PaintMapLabel(l, uint32_t(o.BGColor), std::nullopt);
    }
    if (QLabel* l = label("labTrackTemperature"))
        l->setFont(MapLabelQFont(o.TemperatureFont));
    if (auto* group = Tab(QStringLiteral("tabTrackmap"))->findChild<QGroupBox*>(QStringLiteral("grpColorSettings"))) {
        const uint32_t background = uint32_t(o.BGColor);
        // The group must be painted before the next line, which reads the text colour just chosen
        // for it and gives it to the background label.
        PaintMapLabel(group, background, ContrastColour(background, TextColourOf(group)));
        PaintMapLabel(label("labBackgroundColor"), std::nullopt, TextColourOf(group));
    }
    contrast("labLabelColor", uint32_t(o.LabelColor));
    contrast("labPitColor", pitColour);
    // The track colour is shown as the colour of the text, on the group's background, where the
    // other colours mostly fill the label.
    PaintMapLabel(label("labSetTrackColor"), std::nullopt, uint32_t(o.TrackColor));
    contrast("labTeamCarColor", uint32_t(o.TeamCarColor));
    PaintMapLabel(label("labPPSCarColor"), uint32_t(o.PostPitCarColor), std::nullopt);
    // The delta colours belong to the application settings, not to the map's options. Without
    // settings these labels keep their last look.
    if (const AppSettings* settings = services_.settings) {
        const ColourSettings& c = settings->Colours;
        contrast("labDeltaGColor", uint32_t(c.DeltaG));
        contrast("labDeltaRColor", uint32_t(c.DeltaR));
        contrast("labDeltaR1Color", uint32_t(c.DeltaR1));
        contrast("labDeltaR2Color", uint32_t(c.DeltaR2));
        contrast("labDeltaR3Color", uint32_t(c.DeltaR3));
    }
    contrast("labLeaderColor", uint32_t(o.LeaderColor));
    contrast("labSlowColor", uint32_t(o.SlowColor));
    contrast("labDefaultColor", defaultCar);

    SetText("edtSlowThreshold", GeneralNumberText(o.SlowThreshold));
    SetText("edtMapRefreshInterval", QString::number(o.RefreshInterval));
    SetText("edtCautionSpeed", FormatFixedPoint(o.CautionSpeed, 4, 1));
    SetText("edtMapTransparency",
            QString::number(MapTransparencyPercent(int(std::lround(map->windowOpacity() * 255)))));
    SetText("edtCarTransparency", QString::number(CarTransparencyPercent(o.CarAlpha)));
    SetText("edtMinimumSpacing", FormatFixedPoint(o.MinSpacing, 6, 2));
    SetText("edtTrackWidth", QString::number(o.TrackWidth));

    // The option boxes quietly; the two label boxes with their handler, which redraws the map
    // when one of them changed.
    QList<QCheckBox*> labelBoxes;
    for (const MapOptionBinding& binding : MapOptionBindings()) {
        QCheckBox* box = boxes_.value(QString::fromLatin1(binding.control));
        if (!box)
            continue;
        // A disabled option is greyed out and its state is not taken from the map; ApplyMapOptions
        // skips it as well, so nothing is written back.
        if (binding.disabled) {
            box->setEnabled(false);
            continue;
        }
        const bool checked = map->Checked(QString::fromLatin1(binding.item));
        // Compared before the box is filled, since afterwards the two states would be equal and
        // the change would go unnoticed.
        if (binding.labels && box->isChecked() != checked)
            labelBoxes.append(box);
        FillQuietly(box, checked);
    }
    // Waits until the loop above has filled all the boxes. ApplyMapOptions writes every box to the
    // map, so calling it earlier would overwrite the map's options with old states of boxes not
    // yet filled.
    for (QCheckBox* box : labelBoxes)
        ApplyMapOptions(box);
}

// --- The handlers --------------------------------------------------------------------------------

void TfrmSetup::ApplyMapOptions(QCheckBox* sender)
{
    TfrmCarTracker* map = TrackMap();
    if (!map)
        return;
    bool redraw = false;
    QAction* hideInactive = nullptr;
    // Carries over every enabled option, not just the sender's, so the boxes must already agree
    // with the map when this runs.
    for (const MapOptionBinding& binding : MapOptionBindings()) {
        QCheckBox* box = boxes_.value(QString::fromLatin1(binding.control));
        QAction* item = map->MenuItem(QString::fromLatin1(binding.item));
        if (!box || !item || binding.disabled)
            continue;
        // Only a click on a label option asks for a redraw of the static map; for other boxes the
        // sender does not matter.
        if (binding.labels && box == sender)
            redraw = true;
        // "Hide Inactive" is the program's option: the map's handler of that item carries it over.
        if (binding.item == std::string_view("mnuHideInactive") && item->isChecked() != box->isChecked())
            hideInactive = item;
        // setChecked does not emit triggered, so the item's click handler does not run by itself.
        // The difference had to be noted above, before this line makes both states equal.
        item->setChecked(box->isChecked());
    }
    // Called after the loop, so the map's handler sees all items in their new state and not a mix
    // of old and new.
    if (hideInactive)
        map->UpdateMenuItems(hideInactive);
    if (redraw)
        map->RedrawStatic();
}

void TfrmSetup::MapLabelClicked(const MapLabelBinding& binding)
{
    TfrmCarTracker* map = TrackMap();
    if (!map)
        return;
    QString itemName;
    // A label bound to an item simply runs it. The label without one asks first, and the answer
    // selects which of two items to run.
    if (binding.item) {
        itemName = QString::fromLatin1(binding.item);
    } else {
        // The default car colour: every car's colour, or only the cars in the old default.
        itemName = AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Reset All Car Colors?"))
                       ? QStringLiteral("mnuResetCarColors")
                       : QStringLiteral("mnuSetDefaultCar");
    }
    if (QAction* item = map->MenuItem(itemName))
        item->trigger();
    // Comes after the item has run, so the labels are painted from the colours and fonts it left
    // behind. It also runs when the item was not found.
    RefreshSettings();
}

// Input that cannot be read, or a setter that answers false, leaves the map without an update. The
// box keeps the typed text until the next fill.
void TfrmSetup::MapEditLeft(QLineEdit* edit)
{
    TfrmCarTracker* map = TrackMap();
    if (!map || !edit)
        return;
    MapOptions& o = map->Options;
    const QString name = edit->objectName();
    const QString text = edit->text();
    if (name == u"edtTrackWidth") {
        const std::optional<int> width = ReadWholeNumber(text);
        // The width is tested before it is used. Of the values handled here, only this one also
        // redraws the static map.
        if (width && o.setTrackWidth(*width)) {
            map->ApplyOptions();
            map->RedrawStatic();
        }
    } else if (name == u"edtMapTransparency") {
        if (const std::optional<int> percent = ReadWindowOpacity(text)) {
            const int alpha = WindowAlphaFromPercent(*percent);
            // Both ends mean fully opaque: an alpha of 0 gives 1.0, so the window cannot be made
            // invisible from here, while 128 gives about 0.5. The value lives in the window
            // itself, which is where FillTrackMapTab reads it, so ApplyOptions is not needed.
            map->setWindowOpacity(alpha == 0 || alpha == 255 ? 1.0 : alpha / 255.0);
        }
    } else if (name == u"edtCarTransparency") {
        if (const std::optional<int> alpha = ReadCarOpacity(text); alpha && o.setCarAlpha(*alpha))
            map->ApplyOptions();
    } else if (name == u"edtMapRefreshInterval") {
        if (const std::optional<int> interval = ReadRefreshInterval(text); interval && o.setRefreshInterval(*interval)) {
            // The new interval is already stored when the map's own interval handler is called
            // after this.
            map->ApplyOptions();
            map->mnuRefreshIntervalClick(false);
        }
    } else {
        // The remaining boxes hold decimal values. Text that does not parse ends the method before
        // anything is stored.
        const std::optional<double> value = ParseDecimalText(text);
        if (!value)
            return;
        // Starts as true because the slow threshold is assigned directly, with no setter to refuse
        // it; the two setters below may turn it to false and so skip the update.
        bool stored = true;
        if (name == u"edtCautionSpeed")
            stored = o.setCautionSpeed(*value);
        else if (name == u"edtMinimumSpacing")
            stored = o.setMinSpacing(*value);
        else if (name == u"edtSlowThreshold")
            o.SlowThreshold = *value;
        if (stored)
            map->ApplyOptions();
    }
}

void TfrmSetup::LoadTrackMap()
{
    // Loading is left to the map window. The refresh that follows shows the file name now in the
    // settings and the options of the map.
    if (TfrmCarTracker* map = TrackMap())
        map->LoadMap();
    RefreshSettings();
}

// --- GPS Map tab ---------------------------------------------------------------------------------

void TfrmSetup::tabGPSMapShow()
{
    // Without a model the boxes keep their present texts.
    if (!services_.model)
        return;
    // The reference values are in the model but the angle belongs to the map window; with no
    // window an angle of 0.0 is shown.
    TfrmCarTracker* map = TrackMap();
    const std::array<QString, GpsBoxCount> texts =
        GpsBoxTexts(services_.model->TrackMap.Gps, map ? map->Transform.Angle : 0.0);
    for (int i = 0; i < GpsBoxCount; ++i)
        gpsBoxes_[size_t(i)]->setText(texts[size_t(i)]);
}

void TfrmSetup::UpdateGPSSettings()
{
    if (!services_.model)
        return;
    TfrmCarTracker* map = TrackMap();
    // All six boxes are read together, whichever of them was left, so each must hold its current
    // value by then.
    std::array<QString, GpsBoxCount> texts;
    for (int i = 0; i < GpsBoxCount; ++i)
        texts[size_t(i)] = gpsBoxes_[size_t(i)]->text();
    // The angle is worked on as a copy, so an incomplete reading cannot leave a half-read value in
    // the map's transform.
    double rotation = map ? map->Transform.Angle : 0.0;
    const GpsReading reading = ReadGpsBoxes(texts, services_.model->TrackMap.Gps, rotation);
    // When the latitude scale was replaced by the default, the box is rewritten to show the value
    // really in use.
    if (reading.latitudeScaleReplaced)
        gpsBoxes_[size_t(GpsBox::LatitudeScale)]->setText(GeneralNumberText(DefaultLatitudeScale));
    if (map) {
        // The angle is kept both in the transform and in the options; they are set together so
        // that they stay equal. The save below runs for incomplete readings too.
        if (reading.complete) {
            map->Transform.Angle = rotation;
            map->Options.Angle = rotation;
        }
        map->SaveTrackDefinition();
    }
}

// Moves a GPS value with Ctrl and an arrow key. It changes the model and one box but does not
// save; the track definition is saved in UpdateGPSSettings.
void TfrmSetup::AdjustGPSSettings(QObject* watched, const QKeyEvent& key)
{
    if (!services_.model || !(key.modifiers() & Qt::ControlModifier))
        return;
    // The index found here doubles as the GpsBox value. It stays at -1 when the key went to some
    // other widget, and the key is then ignored.
    int focus = -1;
    for (int i = 0; i < GpsBoxCount; ++i)
        if (gpsBoxes_[size_t(i)] == watched)
            focus = i;
    if (focus < 0)
        return;
    // Left without a value on purpose of the switch: each arrow case sets it and any other key
    // returns, so it is always set before NudgeGps reads it.
    NudgeKey direction;
    switch (key.key()) {
    case Qt::Key_Left:
        direction = NudgeKey::Left;
        break;
    case Qt::Key_Right:
        direction = NudgeKey::Right;
        break;
    case Qt::Key_Up:
        direction = NudgeKey::Up;
        break;
    case Qt::Key_Down:
        direction = NudgeKey::Down;
        break;
    default:
        return;
    }
    // A reference, not a copy, so the nudge acts on the model's own values and the texts made
    // afterwards show the result.
    MapGpsReference& gps = services_.model->TrackMap.Gps;
    // Shift is handed on as a flag. The result names the box whose value changed, or is empty when
    // nothing did, in which case no text is touched.
    const std::optional<GpsBox> changed =
        NudgeGps(gps, GpsBox(focus), direction, key.modifiers().testFlag(Qt::ShiftModifier));
    if (changed) {
        TfrmCarTracker* map = TrackMap();
        const std::array<QString, GpsBoxCount> texts = GpsBoxTexts(gps, map ? map->Transform.Angle : 0.0);
        // Only the changed box is rewritten, so text typed into the others but not yet read is not
        // lost.
        gpsBoxes_[size_t(*changed)]->setText(texts[size_t(*changed)]);
    }
}
