/*
 * Draws a live or on-demand race track map into an off-screen picture and connects the map windows
 * to the main window. On a live map a timer leads to refreshmap, which reads the menu into option
 * structs, draws the track, moves the cars, paints them over it and asks the image label to
 * repaint. Analysis maps have no timer and are drawn through RedrawStatic when something asks for
 * it. FormResize lays the map out for the label's size and has to succeed before anything is
 * drawn, since a refresh without a positive scale returns early. InstallTrackMap, at the end,
 * registers the window factory and ties the maps to start-up, shut-down, the feed and the replay.
 */
#include "trackmap/trackmapwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/optioncommands.h"
#include "app/core/optiontoggle.h"
#include "app/core/startupwindows.h"
#include "app/core/windowrules.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"
#include "grids/fastestsplitspart.h"
#include "grids/resultsgridpart.h"
#include "model/racemodel.h"
#include "model/trackorder.h"
#include "reports/live/customwindow.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/sysinfo.h"
#include "trackmap/carmarkerpainter.h"
#include "trackmap/controllinevalidation.h"
#include "trackmap/mapmenu.h"
#include "trackmap/refreshcycle.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// A new frame picture in the background colour: the image paints the frame as it is, also before a
// map is laid out (a new picture's pixels are not set).
QImage NewMapFrame(const QSize& size, uint32_t background)
{
    // An empty size gives a null image, on which fill does nothing. The paint and band code
    // therefore test bmpBuffer for null before they use it.
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(ColourToQColor(background));
    return frame;
}

// Clock values are counted in days, so a difference times this gives milliseconds: 0.000002 of a
// day is 172.8 ms, which is still inside the 250 ms pause below.
constexpr double kMillisecondsPerDay = 86400000.0;
// A resize keeps the refresh from drawing for this long.
constexpr double kResizePauseMs = 250.0;

AnalysisWindowDesign MapWindowDesign(const QString& name)
{
    AnalysisWindowDesign design;
    design.Name = name;
    design.Caption = QStringLiteral("Track Map");
    design.ClientSize = QSize(933, 413);
    // The popup is filled from the map's own item table in BuildMenu instead.
    design.StandardItems = false;
    return design;
}

QLabel* StatusBar(const QString& name, const QString& text, QWidget* parent)
{
    auto* bar = new QLabel(text, parent);
    bar->setObjectName(name);
    bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->setAutoFillBackground(true);
    // With the width ignored, a long list of cars in the bar cannot force the window to grow
    // wider.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return bar;
}

// The value of the first checked item of `items`; `none` when none is checked.
template <typename T, size_t N>
T FirstChecked(const TfrmCarTracker& map, const std::pair<const char*, T> (&items)[N], T none)
{
    // The order of the array is the priority, as the first checked name wins. A name without a
    // menu item counts as unchecked, so it falls through to the next entry.
    for (const auto& [name, value] : items)
        if (map.Checked(QString::fromLatin1(name)))
            return value;
    return none;
}

MapDisplayType CheckedDisplayType(const TfrmCarTracker& map)
{
    // Compare 2 Laps first, then "Summary Format" (a check item beside the radio items), which the
    // Vs. Best Lap and Vs. Best Splits items then steer.
    static const std::pair<const char*, MapDisplayType> types[] = {
        {"mnuCompare2Laps", MapDisplayType::Compare2Laps},
        {"mnuDisplayTypeSummary", MapDisplayType::Summary},
        {"mnuDisplayTypeVsBestLap", MapDisplayType::VsBestLap},
        {"mnuDisplayTypeVsBestSplits", MapDisplayType::VsBestSplits},
        {"mnuDisplayTypeVsBestRollingLap", MapDisplayType::VsBestRollingLap},
        {"mnuDisplayTypeTelemetry", MapDisplayType::Telemetry},
    };
    // With both Summary and Vs. Best Lap checked the result is Summary, because it stands earlier
    // in the table. ReadMenu passes the Vs. Best Lap tick on separately in the overlay options, so
    // it is not lost.
    return FirstChecked(map, types, MapDisplayType::Default);
}

MapTelemetryDisplay CheckedTelemetry(const TfrmCarTracker& map)
{
    static const std::pair<const char*, MapTelemetryDisplay> kinds[] = {
        {"mnuTelemetrySpeed", MapTelemetryDisplay::CarSpeed},
        {"mnuTelemetryGear", MapTelemetryDisplay::Gear},
        {"mnuTelemetryThrottle", MapTelemetryDisplay::Throttle},
        {"mnuTelemetryBrake", MapTelemetryDisplay::Brake},
    };
    return FirstChecked(map, kinds, MapTelemetryDisplay::None);
}

} // namespace

// The window's content for the frame: the status bars around the map image.
class TfrmCarTracker::Canvas : public AnalysisOutput
{
public:
    // Creates the child widgets and stores them in the map's own pointers. It runs from the map's
    // initialiser list, so the constructor body can use the labels at once. A label pointer
    // declared after canvas_ with an initialiser of its own would be overwritten again, so keep
    // that order in mind when moving members.
    explicit Canvas(TfrmCarTracker& map) : map_(map)
    {
        widget_ = new QWidget;
        widget_->setObjectName(QStringLiteral("pnlMap"));
        auto* layout = new QVBoxLayout(widget_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        map.txtLappedCars = StatusBar(QStringLiteral("txtLappedCars"), QStringLiteral("LAPPED:"), widget_);
        map.txtLappedCars->hide();
        map.txtCarsInPit = StatusBar(QStringLiteral("txtCarsInPit"), QStringLiteral("IN PIT: "), widget_);
        map.imgWTrack = new QLabel(widget_);
        map.imgWTrack->setObjectName(QStringLiteral("imgWTrack"));
        map.imgWTrack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The image has to take whatever space the layout leaves and be free to shrink to one
        // pixel. The map is fitted to the label's size, so the label must not ask for a size of
        // its own.
        map.imgWTrack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        map.imgWTrack->setMinimumSize(1, 1);
        map.txtAnnouncements = StatusBar(QStringLiteral("txtAnnouncements"), QStringLiteral("ANNOUNCEMENTS:"), widget_);
        map.txtAnnouncements->hide();
        map.imgFlag = new QLabel(widget_);
        map.imgFlag->setObjectName(QStringLiteral("imgFlag"));
        map.imgFlag->setAutoFillBackground(true);
        // The flag is left out of the layout below, so it keeps this size and lies over the other
        // content instead of taking a row.
        map.imgFlag->resize(48, 32);
        map.imgFlag->hide();
        layout->addWidget(map.txtLappedCars);
        layout->addWidget(map.txtCarsInPit);
        // The stretch factor gives the image the height that the fixed-height status bars leave
        // over.
        layout->addWidget(map.imgWTrack, 1);
        layout->addWidget(map.txtAnnouncements);
    }

    QWidget* Widget() override { return widget_; }
    // The printed map page is drawn by the map's own print command.
    void Print(PrintCanvas&, const QString&, int) override {}
    bool SaveCsv(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("A map has no table to save.");
        return false;
    }
    QString ClipboardText() override { return map_.txtCarsInPit ? map_.txtCarsInPit->text() : QString(); }
    // QImage shares its pixels until one copy is written to, so handing the picture out is cheap
    // and the next drawing into bmpBuffer does not alter the copy.
    QImage Image() override { return map_.bmpBuffer; }
    QFont ContentFont() const override { return map_.StaticSettings.MapFont; }
    void SetContentFont(const QFont& font) override
    {
        map_.StaticSettings.MapFont = font;
        // A hidden map only gets marked here and shows the new font when it is next drawn.
        map_.RedrawStatic();
    }

private:
    TfrmCarTracker& map_;
    QWidget* widget_ = nullptr;
};

// The order of the body matters. The content comes first because the filters and bar styling need
// its labels, and the menu comes before the creation rules, which look items up by name. The
// timers are started last, when the image and options they work with are in place.
TfrmCarTracker::TfrmCarTracker(const QString& name, MapWindowKind kind, AnalysisFrameServices frame,
                               TrackMapWindowServices services, QWidget* parent)
    : AnalysisWindowFrame(MapWindowDesign(name), std::move(frame), parent), kind_(kind), services_(std::move(services)),
      canvas_(std::make_unique<Canvas>(*this))
{
    Popup()->setObjectName(QStringLiteral("ppmMenu"));
    SetContent(canvas_.get());
    StaticSettings.MapFont = font();
    CarFont = QFont(font().family(), 8, QFont::Bold);
    txtCarsInPit->installEventFilter(this);
    // This filter stays on imgWTrack for the life of the window, which is why SetImage adds and
    // removes filters just for a label that is not imgWTrack.
    imgWTrack->installEventFilter(this);
    Options.MapFont = Options.CustomFont = Options.TemperatureFont =
        MapLabelFont{font().family(), font().pointSize(), 0, 0};
    Options.CarFont = MapLabelFont{font().family(), 8, 0, 1};
    BuildMenu();
    // An extra window keeps the menu as the item table defines it; the main map and the analysis
    // maps get the rules on top.
    if (kind_ != MapWindowKind::Extra)
        ApplyCreationRules();
    InstallMouseEditing();

    // Gives the layer a way to restyle the bar without knowing the widgets. The text colour is
    // worked out against the pit colour so that it stays readable, and the main map passes the
    // same font and colour on to the main window when that service is set.
    Layer.RestyleCarsInPitBar = [this] {
        const uint32_t pit = uint32_t(Model().TrackMap.PitColor);
        QPalette palette = txtCarsInPit->palette();
        palette.setColor(QPalette::Window, ColourToQColor(pit));
        palette.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(pit, 0xFFFFFF)));
        txtCarsInPit->setPalette(palette);
        txtCarsInPit->setFont(CarFont);
        if (IsMainMap() && services_.RestyleMainCarsInPit)
            services_.RestyleMainCarsInPit(CarFont, pit);
    };

    DisplayTimer = new QTimer(this);
    DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    // Each tick starts the timer again when its work is done. A slow refresh thus delays the next
    // one instead of letting timeouts pile up behind it.
    DisplayTimer->setSingleShot(true);
    connect(DisplayTimer, &QTimer::timeout, this, [this] { DisplayTimerTimer(); });
    tmrUpdateCarsInPit = new QTimer(this);
    tmrUpdateCarsInPit->setObjectName(QStringLiteral("tmrUpdateCarsInPit"));
    tmrUpdateCarsInPit->setInterval(1000);
    connect(tmrUpdateCarsInPit, &QTimer::timeout, this, [this] { UpdateCarsInPit(); });

    // The dispatchers' redraw of an analysis map runs at most once per display tick.
    report.rebuild = [this] { RedrawStatic(); };
    // The set of changes is ignored: whatever changed in the model, the static map is marked stale
    // and the map is drawn as a whole.
    report.update = [this](const ModelChangeSet&) { RedrawStatic(); };

    // The main map begins on the main window's panel label when there is one and moves to its own
    // label in showEvent. Every other map draws on its own label from the start.
    SetImage(IsMainMap() && services_.PanelImage ? services_.PanelImage.data() : imgWTrack);
    ApplyOptions();
    // An analysis map starts neither timer, so its picture changes through RedrawStatic and its
    // pit bar is not refreshed by the one-second update.
    if (!IsAnalysisMap()) {
        DisplayTimer->start(RefreshInterval);
        tmrUpdateCarsInPit->start();
    }
}

TfrmCarTracker::~TfrmCarTracker()
{
    DisplayTimer->stop();
    // The panel label belongs to the main window and can outlive this map, so the map takes its
    // filter off. imgWTrack is part of this window's content and needs no such step.
    if (image_ && image_ != imgWTrack)
        image_->removeEventFilter(this);
}

// --- Menu ------------------------------------------------------------------------------------------

void TfrmCarTracker::BuildMenu()
{
    // Submenus by item name. A parent has to stand before its children in the item table, because
    // an item whose parent is not in this hash yet is left out, and MenuItem will then not find
    // it.
    QHash<QString, QMenu*> menus;
    for (const MapMenuItem& item : MapMenuItems()) {
        QMenu* parentMenu = item.Parent.isEmpty() ? Popup() : menus.value(item.Parent);
        if (!parentMenu)
            continue;
        QAction* action = nullptr;
        if (item.Kind == MapItemKind::SubMenu) {
            auto* menu = new QMenu(item.Caption, parentMenu);
            menu->setObjectName(item.Name + QStringLiteral("Menu"));
            menus.insert(item.Name, menu);
            action = parentMenu->addMenu(menu);
        } else if (item.Kind == MapItemKind::Separator) {
            action = parentMenu->addSeparator();
        } else {
            action = new QAction(item.Caption, parentMenu);
            action->setShortcut(QKeySequence(item.Shortcut, QKeySequence::PortableText));
            // This context limits the key to the window that has the focus, so several open maps
            // can carry the same shortcuts without making them ambiguous.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            parentMenu->addAction(action);
            // The action is added to the window as well as to the menu, since the shortcut has to
            // work while the popup is closed.
            addAction(action);
            if (item.Kind != MapItemKind::Command) {
                action->setCheckable(true);
                action->setChecked(item.Checked);
            }
            if (item.Kind == MapItemKind::Radio) {
                // A reference to the hash slot, so the group made for the first radio item is
                // stored for the later ones. Action groups are exclusive by default, which makes
                // checking one item uncheck the others of its group.
                QActionGroup*& group = groups_[item.Group];
                if (!group)
                    group = new QActionGroup(this);
                group->addAction(action);
            }
            // Every check item changes what the map shows.
            if (item.Kind != MapItemKind::Command)
                connect(action, &QAction::triggered, this, [this, action] { UpdateMenuItems(action); });
        }
        action->setObjectName(item.Name);
        action->setVisible(item.Visible);
        items_.insert(item.Name, action);
    }
    // Qt calls slots in the order they were connected. A check item that also has a command
    // handler therefore runs UpdateMenuItems first and its handler second.
    ConnectCommands();
    // The definition is read before the layout because the placing of labels works from what the
    // file gave.
    connect(MenuItem(QStringLiteral("mnuLoadLabels")), &QAction::triggered, this, [this] {
        LoadTrackDefinition();
        FormResize();
    });
    connect(MenuItem(QStringLiteral("mnuCircleTrack")), &QAction::triggered, this, [this] {
        // The circle's lists (its labels placed afresh, when it is shown), then the layout.
        if (Checked(QStringLiteral("mnuCircleTrack")))
            SetCircleTrack(LoadContext(false));
        FormResize();
    });
    connect(MenuItem(QStringLiteral("mnuCounterClockwise")), &QAction::triggered, this, [this] { FormResize(); });
    connect(MenuItem(QStringLiteral("mnuAutoresize")), &QAction::triggered, this, [this] { FormResize(); });
    connect(MenuItem(QStringLiteral("mnuValidateTrackmap")), &QAction::triggered, this, [this] {
        // The labels in force are offered as the default answers. Leaving either of the two
        // questions without an answer ends the command with the control lines unchanged.
        const TTrackData& track = Model().TrackModel;
        const std::optional<QString> sf =
            AskInput(services_.Prompts, QStringLiteral("Set New SFT"),
                     QStringLiteral("Enter label for new Track Control Line"), track.SFLine);
        if (!sf)
            return;
        const std::optional<QString> pit =
            AskInput(services_.Prompts, QStringLiteral("Set New SFP"),
                     QStringLiteral("Enter label for new Pit Control Line"), track.PitSFLine);
        if (pit)
            ValidateTrackmap(sf->trimmed(), pit->trimmed());
    });
}

void TfrmCarTracker::ConnectCommands()
{
    // A name that has no item in the menu table is skipped, so an entry can be dropped from the
    // table without touching this list.
    const auto on = [this](const char* name, auto handler) {
        if (QAction* item = MenuItem(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, handler);
    };
    on("mnuDockMap", [this] { DockMap(); });
    on("mnuCopytoClipboard", [this] { CopytoClipboard(); });
    on("mnuLoadMap", [this] { LoadMap(); });
    on("mnuSaveBitmap", [this] { SaveImage(); });
    on("mnuPrint", [this] { PrintFromMenu(); });
    on("mnuSaveSettings", [this] { SaveMapSettings(); });
    on("mnuLoadSettings", [this] { LoadSettingsCommand(); });
    on("mnuRefreshInterval", [this] { mnuRefreshIntervalClick(true); });
    on("mnuHighlightCar", [this] {
        if (services_.SetTeamCar)
            services_.SetTeamCar();
    });
    on("mnuCautionSpeed", [this] { SetCautionSpeed(); });
    on("mnuTransparency", [this] { setWindowTransparency(); });
    on("mnuFlagTransparency", [] {
        InputQuery(QStringLiteral("Set Transparency"), QStringLiteral("Transparency (0..100%)"), QStringLiteral("100"));
    });
    on("mnuHideCar", [this] { HideCar(); });
    on("mnuCompare2Cars", [this] { Compare2Cars(); });
    on("mnuHideBorders", [this] { toggleBorders(); });
    on("mnuUnstickCars", [this] { UnstickCars(); });
    on("mnuCompare2Laps", [this] { Compare2Laps(); });
    on("mnuSetDefaultCar", [this] { setDefaultCarColor(false); });
    on("mnuResetCarColors", [this] { setDefaultCarColor(true); });
    on("mnuSetTeam", [this] { setTeamColor(); });
    on("mnuSetSlowCar", [this] { SetSlowColor(); });
    on("mnuSetLeader", [this] { setLeaderColor(); });
    on("mnuSetPPS", [this] { SetPPSColor(); });
    on("mnuSetCustomCarColor", [this] { setCustomCarColor(); });
    on("mnuAlternateTireColor", [this] { setAlternateTireColor(); });
    on("mnuCarTransparency", [this] { setCarTransparency(); });
    on("mnuSetCarFont", [this] { SetCarFont(); });
    on("mnuMinSpacing", [this] { SetMinSpacing(); });
    on("mnuPostPitSize", [this] { setPostPitSize(); });
    on("mnuPostPitSettings", [this] {
        if (services_.ShowPostPitSettings)
            services_.ShowPostPitSettings();
    });
    on("mnuShowLegend", [this] {
        if (services_.ShowLegend)
            services_.ShowLegend();
    });
    on("mnuBlueFlagEligible", [this] { setBlueFlagThreshold(); });
    on("mnuPassAround", [this] { setPassAround(); });
    on("mnuTireType", [this] { SetEdgeWidth(); });
    on("mnuGPSCarSize", [this] { setGPSCarSize(); });
    on("mnuGPSSpeedThreshold", [this] { setGPSSpeedThreshold(); });
    on("mnuTrackWidth", [this] { setTrackWidth(); });
    on("mnuSetSF", [this] { SetSF(); });
    on("mnuSmoothing", [this] { adjustSmoothing(); });
    on("mnuMapFont", [this] { SetMapFont(); });
    on("mnuCustomLabelFont", [this] { SetCustomFont(); });
    on("mnuTrackTemperatureFont", [this] { setTrackTemperatureFont(); });
    on("mnuSetBackgroundColor", [this] { SetBackgroundColor(); });
    on("mnuBackgroundImage", [this] { SetBackgroundImage(); });
    on("mnuClearBackgroundImage", [this] { ClearBackgroundImage(); });
    on("mnuSetTrackColor", [this] { setTrackColor(); });
    on("mnuPitColor", [this] { SetPitColor(); });
    on("mnuCautionColor", [this] { setCautionColor(); });
    on("mnuSetLabelColor", [this] { setLabelColor(); });
    // One handler serves several colour items and is told by name which one was chosen. The
    // captured pointers refer to string literals, so they stay valid after the loop.
    for (const char* name : {"mnusetOthersColor", "mnuSetTop6Color", "mnusetBumpColor", "mnuProjP1Color"})
        on(name, [this, name] { setQualifyingColor(QString::fromLatin1(name)); });
    for (const char* name :
         {"mnuSetAllDeltaColors", "mnuDeltaR1", "mnuDeltaR2", "mnuDeltaR3", "mnuDeltaR", "mnuDeltaG"})
        on(name, [this, name] { setDeltaColors(QString::fromLatin1(name)); });
}

// Adjusts the finished menu from a table of rules. Check is applied after Uncheck, so a rule with
// both ends up checked. Setting items from code does not emit triggered, so no command runs while
// the window is being made.
void TfrmCarTracker::ApplyCreationRules()
{
    for (const MapMenuCreationRule& rule : MapMenuCreationRules()) {
        QAction* item = MenuItem(rule.Name);
        if (!item)
            continue;
        if (rule.Hide)
            item->setVisible(false);
        if (rule.Disable)
            item->setEnabled(false);
        if (rule.Uncheck)
            item->setChecked(false);
        if (rule.Check)
            item->setChecked(true);
    }
}

bool TfrmCarTracker::Checked(const QString& name) const
{
    const QAction* item = MenuItem(name);
    // A missing item reads as unchecked, so callers can ask for any name without testing for it
    // first.
    return item && item->isChecked();
}

// Copies the menu state and the model's settings into StaticSettings, Markers and Positions.
// refreshmap calls it on its way to drawing, so a menu handler need not update these structs
// itself: a tick set now counts from the next refresh. Drawing code should read the structs, which
// stay the same through one refresh.
void TfrmCarTracker::ReadMenu()
{
    const RaceModel& model = Model();
    const auto on = [this](const char* name) { return Checked(QString::fromLatin1(name)); };
    StaticSettings.Colours.PitColor = uint32_t(model.TrackMap.PitColor);
    StaticSettings.DisplayType = CheckedDisplayType(*this);
    StaticSettings.Telemetry = CheckedTelemetry(*this);
    StaticSettings.CircleTrack = on("mnuCircleTrack");
    StaticSettings.TrackFlag = on("mnuTrackFlag");
    StaticSettings.SectionLabels = on("mnuSectionLabels");
    // Windows other than the main map show these labels as controls of their own.
    StaticSettings.LabelsAsControls = !IsMainMap();
    StaticSettings.HideSpeedTraps = on("mnuHideSpeedTraps");
    StaticSettings.StandardSections = on("mnuStandardSections");
    StaticSettings.IntermediateSections = on("mnuIntermediateSections");
    StaticSettings.CustomSections = on("mnuCustomSections");
    StaticSettings.TimeLineLabels = on("mnuTimeLineLabels");
    StaticSettings.FlipTimelineLabels = on("mnuFlipTimelineLabels");
    StaticSettings.TrackTemperatures = on("mnuTrackTemperatures");
    StaticSettings.ShowCustomLabels = on("mnuShowCustomLabels");
    StaticSettings.TrapSpeeds = on("mnuTrapSpeeds");
    StaticSettings.AlternateSectionNames = model.UseAlternateSectionNames;
    StaticSettings.Docked = !isWindow();
    CompareMapOptions& compare = StaticSettings.Compare;
    if (services_.Settings) {
        const ColourSettings& colours = services_.Settings->Colours;
        // The colours are given by position, R1, R2, R3, R and then G, so the order here has to
        // match the order in which they are read. Without settings the colours and digits from
        // before are kept.
        compare.Colours = {uint32_t(colours.DeltaR1), uint32_t(colours.DeltaR2), uint32_t(colours.DeltaR3),
                           uint32_t(colours.DeltaR), uint32_t(colours.DeltaG)};
        compare.ReportDigits = services_.Settings->ReportDigits;
    }
    compare.ShowSpeed = on("mnuShowSpeed");
    compare.HidePercent = on("mnuHidePercent");
    compare.AlternateSectionNames = model.UseAlternateSectionNames;
    OverlayOptions& overlay = StaticSettings.Overlay;
    overlay.Compare2Cars = on("mnuCompare2Cars");
    overlay.VsP1 = on("mnuVsP1");
    // Taken from the compare options filled just above, so this block has to stay after them.
    overlay.ShowSpeed = compare.ShowSpeed;
    overlay.Docked = StaticSettings.Docked;
    overlay.VsBestLap = on("mnuDisplayTypeVsBestLap");
    overlay.VsBestSplits = on("mnuDisplayTypeVsBestSplits");
    StaticSettings.LeaderColor = uint32_t(Options.LeaderColor);
    overlay.RegNr1 = Options.RegNr1;
    overlay.RegNr2 = Options.RegNr2;

    Markers.BGColor = StaticSettings.Colours.BGColor;
    // The scale of the last layout; the markers depend on FormResize having run for the present
    // image size.
    Markers.MapScale = Transform.MapScale;
    Markers.MinSpacing = Positions.MinSpacing;
    if (services_.HighlightColor)
        Markers.HighlightColor = services_.HighlightColor();
    Markers.DisplayWhenTrackCOLD = on("mnuDisplayWhenTrackCOLD");
    Markers.HidePitCars = on("mnuHidePitCars");
    Markers.HideInactive = on("mnuHideInactive");
    Markers.TelemetryLapDistance = on("mnuTelemetryLapDistance");
    Markers.Spacing = on("mnuSpacing");
    Markers.SideBySide = on("mnuSideBySide");
    Markers.HighlightTeamCar = on("mnuHighlightTeamCar");
    Markers.HighlightFollowCars = on("mnuHighlightTeamCars");
    Markers.UseCustomColors = on("mnuUseCustomColors");
    Markers.UseClassColor = on("mnuUseClassColor");
    Markers.HighlightYellowPitStop = on("mnuHighlightYellowPitStop");
    Markers.HighlightSlowCarsInSection = on("mnuHighlightSlowCarsinSection");
    Markers.FlashTeamCar = on("mnuFlashTeamCar");
    Markers.HighlightSlowCars = on("mnuHighlightSlowCars");
    Markers.SlowCarIgnoreClass = on("mnuSlowCarIgnoreClass");
    Markers.LeaderOnTrack = on("mnuLeaderOnTrack");
    Markers.FlashLeaderUnderCaution = on("mnuFlashLeaderUnderCaution");
    Markers.HighlightLeaders = on("mnuHighlightLeaders");
    Markers.HighlightLeaderInPQ = on("mnuHighlightLeaderinPQ");
    Markers.TireType = on("mnuTireType");
    Markers.PassAround = on("mnuPassAround");
    Markers.ShowOverTake = on("mnuShowOverTake");
    Markers.TrackDataPoints = on("mnuTrackDataPoints");

    Positions.ReplaySpeed = ReplaySpeed;
    Positions.FreeFlow = on("mnuFreeFlow");
    // The mover and the painter get the same pit, spacing and side-by-side choices. If the two
    // differed, cars would be placed by one rule and drawn by another.
    Positions.HidePitCars = Markers.HidePitCars;
    Positions.PitEntryOrder = on("mnuPitEntryOrder");
    Positions.Spacing = Markers.Spacing;
    Positions.SideBySide = Markers.SideBySide;
}

// --- The cycle ------------------------------------------------------------------------------------

double TfrmCarTracker::Now() const
{
    // Times are in days. The resize pause, the car painting and the car movement use the same
    // Clock service, so a supplied clock drives them together.
    return services_.Clock ? services_.Clock() : NowDateTimeValue();
}

void TfrmCarTracker::Debug(const QString& line)
{
    // Kept even when there is no model, and therefore no log to write to.
    LastDebugLine = line;
    if (services_.Model)
        services_.Model->DebugLog.writeLine(line);
}

QLabel* TfrmCarTracker::imgTrack() const
{
    return image_;
}

bool TfrmCarTracker::InPanel() const
{
    // True while the main map draws on the main window's label instead of its own.
    return IsMainMap() && image_ && image_ != imgWTrack;
}

// One tick of a live map: draw if the map can be seen, then set the timer for the next tick. The
// timer is started again also when the drawing was skipped, so a hidden map resumes by itself once
// it is visible.
void TfrmCarTracker::DisplayTimerTimer()
{
    if (IsAnalysisMap())
        return; // drawn on demand by the refresh dispatchers
    const QLabel* image = imgTrack();
    // The main map is judged by its image, because it may be drawing in the main window's panel
    // while this window itself is hidden.
    const bool seen = IsMainMap() ? image && image->isVisible() : CanBeSeen();
    // A restore rebuilds the model: the map waits for it to end.
    if (seen && !Refreshing && !Model().RestoreInProgress) {
        DisplayTimer->stop();
        // Keeps RedrawStatic from starting a second drawing inside this one. The catch below keeps
        // an exception out of Qt's event loop and lets the flag be cleared again.
        Refreshing = true;
        try {
            refreshmap();
        } catch (...) {
            setWindowTitle(QStringLiteral("Error on RefreshMap"));
        }
        Refreshing = false;
    }
    // A hold set while refreshmap was running is respected here, as the timer then stays stopped
    // until HoldDisplayTimer(false).
    if (!timerHeld_)
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}

void TfrmCarTracker::refreshmap()
{
    // The whole refresh holds the live model against a decoding worker, once: its steps take no
    // lock of their own meanwhile.
    const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
    // Declared after hold, so it is destroyed first: the mark ends before the model is let go, on
    // a return as well as on an exception.
    const ModelHeld held(modelHeld_, hold != nullptr);
    RaceModel& model = Model();
    if (RefreshPaused) {
        // With a resize at 0 ms, a tick at 100 ms returns here and one at 300 ms clears the pause
        // and draws. Each further resize sets RefreshPausedAt anew, so a long drag on a live map
        // keeps postponing the drawing.
        if ((Now() - RefreshPausedAt) * kMillisecondsPerDay < kResizePauseMs)
            return;
        RefreshPaused = false;
    }
    const QString& status = model.ViewSession.TrackStatus;
    const QString pitState = model.ViewSession.PitState ? QString(QChar(model.ViewSession.PitState)) : QString();
    // An empty track status alone is not taken as a change, but a pit state that turns empty is. A
    // change redraws the static layer and the flag, which would otherwise go on showing the
    // earlier state.
    if ((!status.isEmpty() && status != LastTrackStatus) || pitState != LastPitState) {
        LastTrackStatus = status;
        LastPitState = pitState;
        Layer.StaticMapDirty = true;
        UpdateFlagImage();
    }
    QLabel* image = imgTrack();
    // Nothing is drawn before a layout has given a positive scale. The negated form also returns
    // for a scale that is not a number.
    if (!(Transform.MapScale > 0) || !image)
        return;
    // The picture must match the label pixel for pixel, as it is painted at the label's origin
    // without scaling. A new frame holds just the background, so the static map has to be drawn
    // into it again.
    if (bmpBuffer.size() != image->size()) {
        bmpBuffer = NewMapFrame(image->size(), StaticSettings.Colours.BGColor);
        Layer.StaticMapDirty = true;
    }
    ReadMenu();

    // With the track data points shown, the static map is left out and the frame is merely
    // cleared. In both cases this step comes before the cars, so that their markers land on top.
    if (!Checked(QStringLiteral("mnuTrackDataPoints"))) {
        try {
            StaticMapSources sources = DrawingSources(Transform, TrackScreenPoints, PitScreenPoints);
            sources.Labels = &compareLabels_;
            Layer.DrawTrackMap(sources, StaticSettings, &bmpBuffer, &bmpBuffer);
            ShowRefusedComparison();
            if (!Layer.Caption.isEmpty() && DrawnCaption() != windowTitle())
                setWindowTitle(DrawnCaption());
        } catch (...) {
            Debug(QStringLiteral("Error DrawTrackMap"));
        }
    } else {
        bmpBuffer.fill(ColourToQColor(StaticSettings.Colours.BGColor));
    }

    const bool hideAll = Checked(QStringLiteral("mnuHideAllCars"));
    // Pit cars are moved and painted before the cars on the track, which therefore cover them
    // where they meet. A pit list with fewer than two entries is skipped.
    if (!hideAll && model.PitLaneOrder.size() > 1 && !Positions.HidePitCars) {
        try {
            if (Positions.PitEntryOrder) {
                // Starts without a mutex and takes one only if WriteLock gives one. Its scope ends
                // before MoveCars, which hands the lock to the position pass; a std::mutex still
                // held here could not be taken a second time by the same thread.
                std::unique_lock<std::mutex> lock;
                if (std::mutex* writeLock = WriteLock())
                    lock = std::unique_lock(*writeLock);
                ComputeTrackOrder(model, true);
            }
            MoveCars(model.PitLaneOrder);
            DrawCarList(model.PitLaneOrder);
        } catch (...) {
            Debug(QStringLiteral("Error UpdateCarPositions(PitPosition)"));
        }
    }
    if (!hideAll) {
        try {
            // A try block of its own, so a failure among the pit cars still leaves the track cars
            // and the picture to be shown. The cars are moved in track order but painted in the
            // order PaintOrder gives.
            MoveCars(model.TrackOrder);
            DrawCarList(PaintOrder(model));
        } catch (...) {
            Debug(QStringLiteral("Error UpdateCarPositions(TrackPosition)"));
        }
    }
    try {
        ShowPicture();
    } catch (...) {
        Debug(QStringLiteral("Error copying bmpBuffer to imgTrack"));
    }
}

// Gathers what the static layer reads. The result keeps addresses of the transform and the point
// lists, not copies, so the arguments must live as long as the result is used. The compare labels
// are not set here; refreshmap adds them.
StaticMapSources TfrmCarTracker::DrawingSources(const MapTransform& transform, const QList<QPoint>& track,
                                                const QList<QPoint>& pit)
{
    StaticMapSources sources;
    sources.Model = services_.Model;
    sources.Lock = WriteLock();
    sources.Transform = &transform;
    sources.TrackScreenPoints = &track;
    sources.PitScreenPoints = &pit;
    sources.CustomLabels = &Definition.CustomLabels;
    return sources;
}

// Tells extra windows apart in their titles. An extra window named Map_3 with the caption "Track
// Map" is shown as "Track Map 3"; any other kind or caption is passed through unchanged.
QString TfrmCarTracker::DrawnCaption() const
{
    const QString slotPrefix = QStringLiteral("Map_");
    if (kind_ == MapWindowKind::Extra && Layer.Caption == QLatin1String("Track Map") &&
        objectName().startsWith(slotPrefix))
        return Layer.Caption + QLatin1Char(' ') + objectName().mid(slotPrefix.size());
    return Layer.Caption;
}

void TfrmCarTracker::ShowRefusedComparison()
{
    // The layer cannot reach the menu, so it leaves a request that is carried out once and cleared
    // here. Unchecking from code emits no triggered signal, so the Compare 2 Cars command is not
    // started by it.
    if (Layer.UncheckCompare2Cars) {
        Layer.UncheckCompare2Cars = false;
        if (QAction* item = MenuItem(QStringLiteral("mnuCompare2Cars")))
            item->setChecked(false);
    }
    // Shown once the drawing is over, so that no map waits for the answer.
    for (const QString& message : std::exchange(Layer.PendingMessages, {}))
        QTimer::singleShot(0, this, [message] { ShowMessageBox(message); });
}

// Packs the options, the layout result and the text widths into one pass for UpdateCarPositions.
// The widths come from CarFont, the font the markers are drawn with, so the spacing fits the drawn
// numbers. ReadMenu and a layout must have run before, since their results are used as they stand.
void TfrmCarTracker::MoveCars(const TArrayOfScoreboard& order)
{
    const QFontMetricsF metrics(CarFont);
    CarPositionPass pass;
    pass.Model = &Model();
    pass.Lock = WriteLock();
    pass.Options = Positions;
    pass.TrackScreenPoints = int(TrackScreenPoints.size());
    pass.PitScreenPoints = int(PitScreenPoints.size());
    pass.CircleTrack = StaticSettings.CircleTrack;
    pass.TwoCharWidth = metrics.horizontalAdvance(QStringLiteral("XX"));
    pass.ThreeCharWidth = metrics.horizontalAdvance(QStringLiteral("XXX"));
    pass.MapScale = Transform.MapScale;
    pass.Clock = services_.Clock;
    UpdateCarPositions(pass, order);
}

// Paints one list of cars into bmpBuffer. refreshmap may call it twice in one refresh, for the pit
// and for the track, so it must add to the picture and not clear it.
void TfrmCarTracker::DrawCarList(const TArrayOfScoreboard& order)
{
    RaceModel& model = Model();
    // Follow cars get no special place in the plan while the side-by-side display is on.
    const bool followCars = !Markers.SideBySide && Markers.HighlightFollowCars;
    const CarPaintPlan plan = PlanCarPainting(model, order, followCars);
    for (const QString& number : plan.SkippedFollowCars)
        setWindowTitle(QStringLiteral("Skipping team car ") + number);
    const QFontMetrics metrics(CarFont);
    MarkerFrame frame;
    frame.Model = &model;
    frame.TrackScreenPoints = &TrackScreenPoints;
    frame.PitScreenPoints = &PitScreenPoints;
    frame.Bitmap = bmpBuffer.size();
    frame.TextHeight = metrics.height();
    frame.TwoCharWidth = metrics.horizontalAdvance(QStringLiteral("XX"));
    frame.Now = Now();
    markerSlot_ = 0;
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (const int index : plan.Cars) {
        // The plan refers to cars by index, so an index outside the present list is passed over
        // instead of read.
        if (index < 0 || index >= cars.size())
            continue;
        TCompetitorInfo& car = cars[index];
        QString caption;
        try {
            // The caption comes back filled when there is something to report in the title. The
            // try is inside the loop so that one car that fails does not keep the remaining ones
            // from being drawn.
            DrawCar(bmpBuffer, frame, Markers, EdgeWidth, CarFont, car, markerSlot_, WriteLock(), caption);
        } catch (...) {
            caption = QStringLiteral("Error DrawCar ") + car.Number;
        }
        if (!caption.isEmpty())
            setWindowTitle(caption);
    }
    if (!Checked(QStringLiteral("mnuDisplayPostPitCar")))
        return;
    // Drawn after the cars, so the projected bands lie on top. The team's marker needs a team car
    // in this list's plan and the settings for its stop time; the second marker below depends on
    // neither.
    if (plan.TeamCar >= 0 && services_.Settings)
        DrawProjectedCar(
            PostPitCars::TeamMarker(services_.Settings->PitStopTime, services_.Settings->PitStopRange, Options));
    if (services_.PostPit)
        if (const std::optional<PostPitMarker> second = services_.PostPit->SecondMarker(model))
            DrawProjectedCar(*second);
}

void TfrmCarTracker::DrawProjectedCar(const PostPitMarker& marker)
{
    if (!Checked(QStringLiteral("mnuDisplayPostPitCar")))
        return;
    const double flowRate = services_.Settings ? services_.Settings->FuelFlowRate : 0;
    if (const std::optional<PostPitBand> band = ProjectPostPitCar(Model(), marker, flowRate))
        DrawPostPitBand(band->Start, band->Span, band->Colour);
}

// Turns a start and a span along the track into a shape on the screen points and paints it. A
// negative colour means the general post-pit colour: -1 selects Options.PostPitCarColor, while 255
// is used as given. Without a layout or a picture there is nothing to draw on.
void TfrmCarTracker::DrawPostPitBand(double start, double span, int32_t colour)
{
    if (TrackScreenPoints.isEmpty() || bmpBuffer.isNull())
        return;
    try {
        const PostPitBandShape shape =
            PostPitBandPoints(start, span, Options.SmoothFactor, int(TrackScreenPoints.size()));
        DrawPostPitShape(bmpBuffer, TrackScreenPoints, shape, uint32_t(colour < 0 ? Options.PostPitCarColor : colour),
                         Options.PostPitSize);
    } catch (...) {
        setWindowTitle(QStringLiteral("error"));
    }
}

void TfrmCarTracker::ShowPicture()
{
    // The image paints the frame picture itself (see eventFilter): no pixmap conversion per tick.
    if (image_ && !bmpBuffer.isNull())
        image_->update();
}

void TfrmCarTracker::UpdateCarsInPit()
{
    // The test is on the window itself, so a main map that is drawing in the main window's panel
    // does not update the bars of its hidden window.
    if (!isVisible() || Model().RestoreInProgress)
        return;
    {
        // The hold lasts for the building of the text and ends with this block, so the model is
        // not kept waiting while the widgets are updated.
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        txtCarsInPit->setText(CarsInPitText(Model()));
    }
    txtCarsInPit->raise();
    const QAction* displayType = MenuItem(QStringLiteral("mnuDisplayType"));
    const QString announcement = services_.MainAnnouncement ? services_.MainAnnouncement() : QString();
    // Repeats the main window's announcement here. The bar disappears when the text is empty or
    // when the Display Type menu is hidden in this window.
    if (displayType && displayType->isVisible() && !announcement.isEmpty()) {
        txtAnnouncements->setText(announcement);
        txtAnnouncements->show();
    } else {
        txtAnnouncements->hide();
    }
}

// A running timer is not restarted; the new speed sets the interval at the next start. Positions
// gets it at once, so a car movement before the next ReadMenu already uses it.
void TfrmCarTracker::SetReplaySpeed(double speed)
{
    ReplaySpeed = speed;
    Positions.ReplaySpeed = speed;
}

// Stops the ticks until they are released. The hold is a flag and not a count, so one release ends
// it however many callers had asked for it. Releasing leaves an active timer alone, so repeated
// calls do not push the next tick back.
void TfrmCarTracker::HoldDisplayTimer(bool held)
{
    timerHeld_ = held;
    if (held)
        DisplayTimer->stop();
    else if (!IsAnalysisMap() && !DisplayTimer->isActive())
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}

// Call this after anything that changes the image's size, the label it draws on or the shape of
// the map. The layout and labels come first, then a fresh frame of the same size, which needs the
// static map again. A live map is then drawn by a later tick, an analysis map before the method
// returns.
void TfrmCarTracker::FormResize()
{
    QLabel* image = imgTrack();
    if (!image || !services_.Model)
        return;
    PlaceMapLabels();
    bmpBuffer = NewMapFrame(image->size(), StaticSettings.Colours.BGColor);
    Layer.StaticMapDirty = true;
    RestyleStatusBars();
    if (IsAnalysisMap()) {
        // No tick draws an analysis map: it draws its new frame at once (the pause after a resize
        // only keeps the ticks of a live map from drawing while the user drags).
        RefreshPaused = false;
        RedrawStatic();
        return;
    }
    RefreshPaused = true;
    RefreshPausedAt = Now();
    // Brings back a timer that closeEvent stopped: showing the window again ends in this method. A
    // held timer stays stopped.
    if (!timerHeld_ && !DisplayTimer->isActive())
        DisplayTimer->start(RefreshInterval);
}

// Discards the label controls, lays the map out and creates the labels anew. It takes
// services_.Lock itself, so a caller must not hold that lock already. Any drag handlers go with
// the old controls and are attached again to the new ones.
void TfrmCarTracker::PlaceMapLabels()
{
    DiscardLabels(SectionLabels);
    DiscardLabels(CustomLabelControls);
    QLabel* image = imgTrack();
    if (!image || !services_.Model)
        return;
    RaceModel& model = Model();
    std::unique_lock<std::mutex> lock;
    if (services_.Lock)
        lock = std::unique_lock(*services_.Lock);
    // The map laid out for the image's size first: the labels stand on its screen points.
    LayoutMap(Transform, model.TrackMap, LayoutOptions(), image->width(), image->height(), TrackScreenPoints,
              PitScreenPoints);
    Layer.StaticMapDirty = true;
    if (TrackScreenPoints.isEmpty())
        return;
    if (IsMainMap()) {
        // Assigning an empty lock releases the mutex. Creating widgets needs no hold on the model,
        // and the feed should not wait for it.
        lock = {};
        // The custom labels, centred on their map point (not placed yet: the map's first point).
        // The main map draws its section and speed-trap labels into the picture.
        if (!Checked(QStringLiteral("mnuShowCustomLabels")))
            return;
        for (const TLabelLocations& label : Definition.CustomLabels) {
            auto* control = new QLabel(label.Caption, image);
            control->setObjectName(QStringLiteral("CustomLabel_") + QString::number(CustomLabelControls.size()));
            control->setFont(label.Font ? MapLabelQFont(*label.Font) : StaticSettings.CustomFont);
            control->adjustSize();
            const QPoint at = label.X == 0 && label.Y == 0 ? TrackScreenPoints.front()
                                                           : Transform.MapPointToScreen(QPoint(label.X, label.Y));
            // Moves by the top-left corner, so half the size is taken off: a control of 40 by 16
            // centred on (100, 50) goes to (80, 42). The size is known because adjustSize ran
            // before.
            control->move(at - QPoint(control->width() / 2, control->height() / 2));
            // The size of the list is the index this control will have, so the handlers must be
            // attached before it is appended.
            AttachLabelHandlers(control, int(CustomLabelControls.size()), QString());
            control->show();
            CustomLabelControls.append(control);
        }
        return;
    }
    // Every other window shows its section and speed-trap labels as controls the user can drag.
    SectionLabelOptions options;
    options.StandardSections = Checked(QStringLiteral("mnuStandardSections"));
    options.CustomSections = Checked(QStringLiteral("mnuCustomSections"));
    options.IntermediateSections = Checked(QStringLiteral("mnuIntermediateSections"));
    options.HideSpeedTraps = Checked(QStringLiteral("mnuHideSpeedTraps"));
    options.AlternateSectionNames = model.UseAlternateSectionNames;
    // In the default display the labels follow the Section Labels item; in the other display types
    // they are visible whatever that item says.
    options.Visible = !Checked(QStringLiteral("mnuDisplayTypeDefault")) || Checked(QStringLiteral("mnuSectionLabels"));
    options.LabelColor = StaticSettings.Colours.LabelColor;
    options.FontColor = StaticSettings.MapFontColor;
    const QFontMetrics metrics(StaticSettings.MapFont);
    // Texts are measured in the same font the controls get below, so the places worked out here
    // fit the real labels.
    const QList<SectionLabelPlacement> labels =
        PlaceSectionLabels(model, Transform, TrackScreenPoints, options, [&metrics](const QString& text) {
            return QSize(metrics.horizontalAdvance(text), metrics.height());
        });
    lock = {};
    for (const SectionLabelPlacement& label : labels) {
        auto* control = new QLabel(label.Text, image);
        control->setObjectName(QStringLiteral("SectionLabel_") + QString::number(SectionLabels.size()));
        control->setFont(StaticSettings.MapFont);
        control->setAutoFillBackground(true);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, ColourToQColor(label.Colour));
        palette.setColor(QPalette::WindowText, ColourToQColor(label.TextColour));
        control->setPalette(palette);
        control->adjustSize();
        control->move(label.TopLeft);
        AttachLabelHandlers(control, label.Section, model.TrackModel.Sections.value(label.Section).Name);
        control->setVisible(label.Visible);
        control->raise();
        SectionLabels.append(control);
    }
}

// Marks the static map as stale before the early return. A map that is hidden or in the middle of
// a drawing thus loses nothing: the redraw happens the next time it is drawn.
void TfrmCarTracker::RedrawStatic()
{
    Layer.StaticMapDirty = true;
    const QLabel* image = imgTrack();
    if (Refreshing || !image || !image->isVisible())
        return;
    Refreshing = true;
    try {
        refreshmap();
    } catch (...) {
        setWindowTitle(QStringLiteral("Error on RefreshMap"));
    }
    Refreshing = false;
}

// --- Map file and track definition -----------------------------------------------------------------

TrackMapLoadContext TfrmCarTracker::LoadContext(bool mainMap)
{
    // The context points into services_ and its callback captures this window, so it is meant for
    // one load and must not outlive the window.
    TrackMapLoadContext context;
    context.Model = services_.Model;
    context.Lock = services_.Lock;
    context.Prompts = &services_.Prompts;
    context.MapsFolder = services_.MapsFolder ? services_.MapsFolder() : QString();
    context.MainMap = mainMap;
    context.CircleTrack = Checked(QStringLiteral("mnuCircleTrack"));
    context.LoadTrackDefinition = [this] { LoadTrackDefinition(); };
    return context;
}

bool TfrmCarTracker::LoadTrackMapFile(const QString& fileName)
{
    if (!services_.Model || !services_.Lock)
        return false;
    // A load can ask the user something, and a tick that arrives meanwhile must not draw a map
    // that is half read. The earlier value is put back afterwards, as the call may come from
    // inside a refresh.
    const bool wasRefreshing = std::exchange(Refreshing, true);
    // The leading colons select the free function; without them the name would mean this method.
    const TrackMapLoadResult result = ::LoadTrackMapFile(LoadContext(IsMainMap()), fileName);
    Refreshing = wasRefreshing;
    // Any other status leaves mapFile_ and the layout as they were and reports failure to the
    // caller.
    if (result.Status != TrackMapLoadStatus::Loaded && result.Status != TrackMapLoadStatus::OutlineLoaded)
        return false;
    if (!result.FileName.isEmpty())
        mapFile_ = result.FileName;
    if (!IsMainMap()) {
        // The window shows the map the main map read.
        mapFile_ = Model().MapFileName;
        // Definition belongs to the window, so the labels and scale in the file have to be read
        // for this one too.
        LoadTrackDefinition();
    }
    FormResize();
    return true;
}

void TfrmCarTracker::LoadTrackDefinition()
{
    if (!services_.Model)
        return;
    Definition.AutoResize = Checked(QStringLiteral("mnuAutoresize"));
    TrackDefinitionFile({services_.Model, services_.Lock, &services_.Prompts, services_.InjectFeedLine})
        .Load(Definition, IsMainMap());
    // The Set S/F item names the control lines in force once the file is read.
    if (QAction* item = MenuItem(QStringLiteral("mnuSetSF"))) {
        // Taken only after Load has returned, because Load is given the same mutex.
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        item->setText(TrackDefinitionFile::SetSFCaption(Model().TrackModel));
    }
    // With auto-resize off, the stored scale and offsets replace the present ones, so the map
    // comes back where it was saved. With auto-resize on, or without a positive stored scale, the
    // transform is left as it is.
    if (!Definition.AutoResize && Definition.MapScale > 0) {
        Transform.MapScale = Definition.MapScale;
        Transform.MapOffsetX = Definition.MapOffsetX;
        Transform.MapOffsetY = Definition.MapOffsetY;
    }
    Layer.StaticMapDirty = true;
}

bool TfrmCarTracker::SaveTrackDefinition()
{
    if (!services_.Model)
        return false;
    // The view as it stands now is written, so a later LoadTrackDefinition with auto-resize off
    // restores it.
    Definition.MapScale = Transform.MapScale;
    Definition.MapOffsetX = Transform.MapOffsetX;
    Definition.MapOffsetY = Transform.MapOffsetY;
    return TrackDefinitionFile({services_.Model, services_.Lock, &services_.Prompts, services_.InjectFeedLine})
        .Save(Definition);
}

void TfrmCarTracker::ValidateTrackmap(const QString& newSF, const QString& newPitSF)
{
    if (!services_.Model || !services_.Lock)
        return;
    ControlLineValidation validation;
    validation.Model = services_.Model;
    validation.Lock = services_.Lock;
    validation.Prompts = &services_.Prompts;
    // The control lines belong to the shared model, so every map is laid out again if the service
    // exists; otherwise this window does it for itself.
    validation.RelayoutMaps =
        services_.RelayoutMaps ? services_.RelayoutMaps : std::function<void()>([this] { FormResize(); });
    ::ValidateTrackmap(validation, newSF, newPitSF);
}

// --- Docking and showing ---------------------------------------------------------------------------

void TfrmCarTracker::SetImage(QLabel* image)
{
    // Moves the drawing to another label. Null or the present label changes nothing. The new label
    // usually has another size, so the caller has to follow with FormResize, as showEvent and
    // hideEvent do.
    if (image_ == image || !image)
        return;
    if (image_ && image_ != imgWTrack) {
        image_->removeEventFilter(this);
        image_->setContextMenuPolicy(Qt::DefaultContextMenu);
        disconnect(image_, &QWidget::customContextMenuRequested, this, nullptr);
    }
    image_ = image;
    if (image != imgWTrack) {
        image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        image->installEventFilter(this);
        image->setContextMenuPolicy(Qt::CustomContextMenu);
        // The panel's label lies outside this window, so the map's popup is opened for it from
        // here. The position arrives in the label's coordinates and has to be mapped to the
        // screen.
        connect(image, &QWidget::customContextMenuRequested, this,
                [this, image](const QPoint& at) { Popup()->popup(image->mapToGlobal(at)); });
    }
}

// For the main map this switches between its own window and the main window's panel by showing or
// hiding; showEvent and hideEvent then change the image. Other maps have no panel, so the command
// can just float one that is docked.
void TfrmCarTracker::DockMap()
{
    if (!IsMainMap()) {
        if (isVisible() && !isWindow())
            UnDock();
        return;
    }
    if (isVisible()) {
        if (!isWindow())
            UnDock();
        hide();
    } else {
        show();
    }
    // The map now draws on another image: the windows linked to it follow.
    if (services_.MapPlaced)
        services_.MapPlaced();
}

void TfrmCarTracker::moveEvent(QMoveEvent* event)
{
    AnalysisWindowFrame::moveEvent(event);
    if (services_.MapPlaced)
        services_.MapPlaced();
}

bool TfrmCarTracker::event(QEvent* event)
{
    const bool handled = AnalysisWindowFrame::event(event);
    // Docked into a dock site or floated out of one: the linked windows follow once it is placed.
    if (event->type() == QEvent::ParentChange && services_.MapPlaced)
        QTimer::singleShot(0, this, [this] {
            if (services_.MapPlaced)
                services_.MapPlaced();
        });
    return handled;
}

void TfrmCarTracker::showEvent(QShowEvent* event)
{
    if (IsMainMap()) {
        // The main map leaves the panel for its own label, and the panel is cleared so that it
        // does not show an old picture.
        SetImage(imgWTrack);
        if (services_.PanelImage)
            services_.PanelImage->clear();
        if (QAction* dock = MenuItem(QStringLiteral("mnuDockMap")))
            dock->setText(QStringLiteral("Dock"));
    }
    if (QAction* vsP1 = MenuItem(QStringLiteral("mnuVsP1")))
        vsP1->setVisible(Checked(QStringLiteral("mnuDisplayTypeVsBestSplits")));
    if (QAction* hideInactive = MenuItem(QStringLiteral("mnuHideInactive")); hideInactive && services_.Model)
        hideInactive->setChecked(Model().HideInactive);
    // Both remembered states are reset so that the next refreshmap sees a change and brings the
    // flag up to date. Even an empty pit state differs from "X".
    LastTrackStatus = QStringLiteral("X");
    LastPitState = QStringLiteral("X");
    Layer.StaticMapDirty = true;
    AnalysisWindowFrame::showEvent(event);
    // A map the main map loaded while this window was hidden is taken up (a failure leaves the
    // window as it was).
    if (services_.Model && services_.PrimaryMap && services_.PrimaryMap() && !Model().MapFileName.isEmpty() &&
        mapFile_ != Model().MapFileName)
        LoadTrackMapFile(Model().MapFileName);
    // Needed also when no file was loaded, as the label's size may have changed while the window
    // was hidden. For a closed window it also starts the stopped timer again.
    FormResize();
}

void TfrmCarTracker::hideEvent(QHideEvent* event)
{
    AnalysisWindowFrame::hideEvent(event);
    // A hide that does not count as closing leaves the image where it is, so the map keeps its own
    // label in that case.
    if (!ClosedBy(event) || !IsMainMap() || !services_.PanelImage)
        return;
    // The main map goes back into the main window's panel.
    SetImage(services_.PanelImage.data());
    if (QAction* dock = MenuItem(QStringLiteral("mnuDockMap")))
        dock->setText(QStringLiteral("Undock"));
    FormResize();
}

void TfrmCarTracker::closeEvent(QCloseEvent* event)
{
    // The main map's timer keeps running because the map goes on drawing in the panel after its
    // window closes.
    if (!IsMainMap())
        DisplayTimer->stop();
    AnalysisWindowFrame::closeEvent(event);
}

bool TfrmCarTracker::eventFilter(QObject* watched, QEvent* event)
{
    // Map editing with the mouse gets the event first; what it uses up goes no further.
    if (MouseEditingEvent(watched, event))
        return true;
    // Without a map the image shows the panel beneath it, which follows the program's theme; the
    // frame's background is the map's own colour.
    if (watched == image_ && event->type() == QEvent::Paint && !bmpBuffer.isNull() && !TrackScreenPoints.isEmpty()) {
        // Painting on the label from outside is allowed here because its paint event is being
        // delivered. Returning true keeps the label from painting itself over the picture.
        QPainter painter(image_);
        painter.drawImage(0, 0, bmpBuffer);
        return true;
    }
    if (watched == image_ && event->type() == QEvent::Resize)
        FormResize();
    else if (watched == txtCarsInPit && event->type() == QEvent::MouseButtonDblClick)
        QApplication::clipboard()->setText(txtCarsInPit->text());
    return AnalysisWindowFrame::eventFilter(watched, event);
}

// Spares a map the redraw for new best times it does not show. A new best lap matters to one
// display type and new best sections to two; other events concern every map.
bool TfrmCarTracker::Follows(RefreshEvent event) const
{
    switch (event) {
    case RefreshEvent::BestLap:
        return Checked(QStringLiteral("mnuDisplayTypeVsBestLap"));
    case RefreshEvent::BestSections:
        return Checked(QStringLiteral("mnuDisplayTypeVsBestSplits")) ||
               Checked(QStringLiteral("mnuDisplayTypeVsBestRollingLap"));
    default:
        return true;
    }
}

void TfrmCarTracker::Refresh(RefreshEvent event)
{
    // Marked before the base class acts on the event, so a drawing that follows from it already
    // rebuilds the static map.
    Layer.StaticMapDirty = true;
    AnalysisWindowFrame::Refresh(event);
}

// --- Installation ----------------------------------------------------------------------------------

namespace {

MapWindowKind KindOfWindow(const QString& name)
{
    if (name == WindowKey::PrimaryMap)
        return MapWindowKind::Main;
    for (const AnalysisMapInfo& map : AnalysisMaps())
        if (map.ObjectName == name)
            return MapWindowKind::Analysis;
    return MapWindowKind::Extra;
}

// Every map window: the main map, the extra windows and the analysis maps.
QList<TfrmCarTracker*> MapWindowsOf(const TfrmMain& main)
{
    // The list is made anew at each call, because windows come and go, and should not be kept. The
    // primary map stands first. A window that is missing or of another class fails the cast and is
    // left out.
    QList<TfrmCarTracker*> maps;
    if (TfrmCarTracker* primary = PrimaryTrackMap(main))
        maps << primary;
    for (AnalysisWindow* window : const_cast<TfrmMain&>(main).Windows().Group(WindowGroup::MapWindows))
        if (auto* map = dynamic_cast<TfrmCarTracker*>(window))
            maps << map;
    for (const AnalysisMapInfo& info : AnalysisMaps())
        if (auto* map = dynamic_cast<TfrmCarTracker*>(const_cast<TfrmMain&>(main).Windows().Find(info.Key)))
            maps << map;
    return maps;
}

TrackMapWindowServices MapServices(TfrmMain& main, MapWindowKind kind)
{
    TrackMapWindowServices services;
    // Model, lock, settings and post-pit cars are handed over as plain pointers into the main
    // window's parts, so a map must not be used after the main window is gone.
    services.Model = &main.Model();
    services.Lock = &main.Input().InputLock;
    services.Prompts = DialogUserPrompts();
    // The callbacks hold the main window through this guarded pointer and test it at each call,
    // since one may still run while the program closes.
    QPointer<TfrmMain> owner(&main);
    services.holdModel = [owner]() -> std::shared_ptr<void> { return owner ? owner->Display().HoldModel() : nullptr; };
    services.MapsFolder = [owner] { return owner ? owner->Settings().MapsFolder : QString(); };
    services.InjectFeedLine = [owner](const QString& line) {
        if (owner)
            owner->Loop().InjectFeedLine(line);
    };
    services.HighlightColor = [owner] { return owner ? uint32_t(owner->Settings().Colours.Highlight) : 0u; };
    services.RelayoutMaps = [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->FormResize();
    };
    // A hidden announcement counts as none, so the maps hide their bars together with the main
    // window's.
    services.MainAnnouncement = [owner] {
        return owner && owner->txtAnnouncements && owner->txtAnnouncements->isVisible()
                   ? owner->txtAnnouncements->text()
                   : QString();
    };
    services.Settings = &main.Settings();
    services.Docks = MainWindowFrameServices(main).Docks;
    services.SetMainHideInactive = [owner](bool hide) {
        if (owner)
            owner->SetItemChecked(QStringLiteral("mnuHideInactive"), hide);
    };
    services.SetMainVsP1 = [owner](bool vsP1) {
        if (!owner)
            return;
        // One of the two main-window items is ticked: true selects mnuvsP1Optimal, false
        // mnuvsOptimal. The fastest-splits part then brings its menus in line.
        owner->SetItemChecked(vsP1 ? QStringLiteral("mnuvsP1Optimal") : QStringLiteral("mnuvsOptimal"), true);
        if (FastestSplitsPart* splits = FindFastestSplits(*owner))
            splits->UpdateMenus(true);
    };
    services.PrimaryMap = [owner] { return owner ? PrimaryTrackMap(*owner) : nullptr; };
    services.UnstickCars = [owner] {
        if (MainCommands* commands = owner ? FindMainCommands(*owner) : nullptr)
            commands->mnuUnstickCarsClick();
    };
    services.SetTeamCar = [owner] {
        if (owner)
            owner->ValueCommands().SetTeamCar(true);
    };
    services.PostPit = &SharedPostPitCars(main);
    services.ShowPostPitSettings = [owner] {
        if (MainCommands* commands = owner ? FindMainCommands(*owner) : nullptr)
            commands->mnuPostPitSettingsClick();
    };
    // The main window's "Legend" item shows the one legend window.
    services.ShowLegend = [owner] {
        if (QAction* item = owner ? owner->Item(QStringLiteral("mnuMapLegend")) : nullptr)
            item->trigger();
    };
    // Just the main map gets these three. In the other windows they stay empty, which is why the
    // map tests each of them before use.
    if (kind == MapWindowKind::Main) {
        services.MapPlaced = [owner] {
            if (MainCommands* commands = owner ? FindMainCommands(*owner) : nullptr;
                commands && commands->hooks.followMainMap)
                commands->hooks.followMainMap();
        };
        services.PanelImage = main.imgTrackmap;
        services.RestyleMainCarsInPit = [owner](const QFont& font, uint32_t pitColour) {
            if (ResultsGridPart* grid = owner ? FindResultsGrid(*owner) : nullptr)
                grid->RestyleCarsInPit(font, ColourToQColor(pitColour));
        };
    }
    return services;
}

} // namespace

TfrmCarTracker* PrimaryTrackMap(const TfrmMain& main)
{
    return dynamic_cast<TfrmCarTracker*>(const_cast<TfrmMain&>(main).Windows().Find(WindowKey::PrimaryMap));
}

namespace {

// The post-pit markers live as long as the main window.
class PostPitCarsHolder : public QObject
{
public:
    explicit PostPitCarsHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("PostPitCars")); }
    PostPitCars Cars;
};

// The announcement bar over the main window's map (txtAnnouncements) on the primary map's
// background, in the map's label font and a colour that reads on that background: given when the
// map is made and again at every resize of the main window.
class MainAnnouncementBarLook : public QObject
{
public:
    explicit MainAnnouncementBarLook(TfrmMain& main) : QObject(&main), main_(main)
    {
        // FindMainAnnouncementBarLook looks the object up by this name, so the two must stay the
        // same.
        setObjectName(QStringLiteral("MainAnnouncementBarLook"));
        main.installEventFilter(this);
    }

    void Apply(const TfrmCarTracker& map) const
    {
        QLabel* bar = main_.txtAnnouncements;
        if (!bar)
            return;
        const uint32_t background = map.StaticSettings.Colours.BGColor;
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ColourToQColor(background));
        palette.setColor(QPalette::WindowText,
                         ColourToQColor(ContrastColour(background, map.StaticSettings.MapFontColor)));
        bar->setPalette(palette);
        bar->setFont(map.StaticSettings.MapFont);
        // Leaves room for one full line in the new font, so the text is not cut off when the map
        // font is large.
        bar->setMinimumHeight(QFontMetrics(bar->font()).height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &main_ && event->type() == QEvent::Resize)
            if (const TfrmCarTracker* map = PrimaryTrackMap(main_))
                Apply(*map);
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMain& main_;
};

const MainAnnouncementBarLook* FindMainAnnouncementBarLook(const TfrmMain& main)
{
    // The class has no Q_OBJECT macro, so Qt cannot search for it by type. The child is found by
    // name as a plain QObject and the cast then checks what it is.
    return dynamic_cast<const MainAnnouncementBarLook*>(
        main.findChild<QObject*>(QStringLiteral("MainAnnouncementBarLook"), Qt::FindDirectChildrenOnly));
}

} // namespace

PostPitCars& SharedPostPitCars(TfrmMain& main)
{
    // The first call creates the holder and later calls find it by name, so all maps share one set
    // of post-pit cars.
    auto* holder = dynamic_cast<PostPitCarsHolder*>(
        main.findChild<QObject*>(QStringLiteral("PostPitCars"), Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new PostPitCarsHolder(&main);
    return holder->Cars;
}

// Meant to run once per main window, as a second run would connect the signals twice and wrap the
// stop and release steps again. The main commands and the replay loop must exist by then, because
// their connections are skipped when they are not found.
void InstallTrackMap(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    new MainAnnouncementBarLook(main); // owned by the main window
    WindowSet::SetFactory(PrimaryMapWindow().ClassName, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        // One factory makes every kind of map; the object name decides which it is, and so which
        // services it gets.
        const MapWindowKind kind = KindOfWindow(entry.ObjectName);
        auto* map = new TfrmCarTracker(entry.ObjectName, kind, MainWindowFrameServices(*owner),
                                       MapServices(*owner, kind), parent);
        map->setWindowTitle(entry.Caption);
        // The main map and the analysis maps read their settings as they are made; the extra
        // windows are read by the window management that makes them.
        if (kind != MapWindowKind::Extra) {
            map->LoadSettings(entry.ObjectName, QString(), nullptr);
            // A window just made runs at 100 ms until a later load or the Refresh Interval item.
            map->SetReplaySpeed(1.0);
            // Set after LoadSettings so that these values win over whatever it read.
            map->Options.RefreshInterval = 100;
            map->ApplyOptions();
        }
        if (kind == MapWindowKind::Main)
            if (const auto* look = FindMainAnnouncementBarLook(*owner))
                look->Apply(*map);
        return MadeWindow{map, map};
    });

    // The program's "Hide Inactive" option sets the map's item.
    main.Toggler().hooks.setTrackMapHideInactive = [owner](bool hide) {
        if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
            if (QAction* item = map->MenuItem(QStringLiteral("mnuHideInactive")))
                item->setChecked(hide);
    };

    // Start-up: the main map loads the map file of the settings.
    MainWindowSteps::TrackMap& steps = main.steps.trackMap;
    steps.exists = [owner] { return owner && PrimaryTrackMap(*owner); };
    steps.pointsEmpty = [owner] { return owner && owner->Model().TrackMap.TrackPoints.isEmpty(); };
    steps.currentMapFile = [owner] {
        TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        return map ? map->MapFile() : QString();
    };
    steps.mapsFolder = [owner] {
        // The result ends in a slash when it comes from the settings: "maps" becomes "maps/",
        // while "maps/" is left alone. An empty setting falls back to the data folder.
        if (!owner || owner->Settings().MapsFolder.isEmpty())
            return DataFolder;
        const QString folder = owner->Settings().MapsFolder;
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    };
    steps.load = [owner](const QString& file) {
        TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        return map && map->LoadTrackMapFile(file);
    };
    steps.afterLoad = [owner] {
        if (!owner)
            return;
        // No file name is passed on purpose: a map other than the main one takes the name from the
        // model after the load.
        for (TfrmCarTracker* map : MapWindowsOf(*owner))
            if (!map->IsMainMap())
                map->LoadTrackMapFile(QString());
    };
    // The earlier step is kept and runs first, so this adds to the stop sequence instead of
    // replacing it. The hold stays set, so a late resize does not start a timer again.
    const auto stopTimers = main.steps.stopWindowTimers;
    main.steps.stopWindowTimers = [owner, stopTimers] {
        if (stopTimers)
            stopTimers();
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->HoldDisplayTimer(true);
    };

    // Shut-down frees the analysis maps (after what the step did before).
    main.steps.releaseWindows = [owner, previous = main.steps.releaseWindows] {
        if (previous)
            previous();
        if (!owner)
            return;
        for (const AnalysisMapInfo& info : AnalysisMaps())
            if (auto* map = dynamic_cast<TfrmCarTracker*>(owner->Windows().Find(info.Key))) {
                // Taken out of the window set before it is deleted, so that the set holds no
                // pointer to a window that is gone.
                owner->Windows().Unregister(info.Key);
                delete map;
            }
    };

    // The refresh commands lay the main map out again; "Fix Map" places the labels of the main map
    // and of every extra window.
    DisplayLoop& display = main.Display();
    display.hooks.resizeTrackMap = [owner] {
        if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
            map->FormResize();
    };
    display.hooks.fixMap = [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                if (!map->IsAnalysisMap())
                    map->PlaceMapLabels();
    };
    // Around Import: the main map's timer stopped, then the map laid out again.
    if (MainCommands* commands = FindMainCommands(main)) {
        commands->hooks.setMapDisplayTimer = [owner](bool running) {
            // The hook says whether the timer should run and the map asks whether it is held,
            // hence the negation.
            if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
                map->HoldDisplayTimer(!running);
        };
        commands->hooks.resizeMap = [owner] {
            if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
                map->FormResize();
        };
    }

    // The feed's map requests.
    InputLoop& loop = main.Loop();
    loop.hooks.trackMapExists = [owner] { return owner && PrimaryTrackMap(*owner); };
    QObject::connect(&loop, &InputLoop::trackMapValidationRequested, &main,
                     [owner](const QString& sf, const QString& pitSf) {
                         if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
                             map->ValidateTrackmap(sf, pitSf);
                     });
    QObject::connect(&loop, &InputLoop::trackDefinitionFileSaveRequested, &main, [owner] {
        if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
            map->SaveTrackDefinition();
    });
    // Only marks the maps. A live map picks the change up at its next tick, an analysis map when
    // it is next drawn.
    const auto redrawAll = [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->Layer.StaticMapDirty = true;
    };
    QObject::connect(&loop, &InputLoop::trackDefinitionUpdated, &main, [redrawAll](bool succeeded) {
        if (succeeded)
            redrawAll();
    });
    QObject::connect(&loop, &InputLoop::weatherChanged, &main, redrawAll);
    // No map may tick while the data is being cleared. The hold ends in the dataCleared handler
    // below, so the two signals have to come as a pair.
    QObject::connect(&loop, &InputLoop::dataClearing, &main, [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->HoldDisplayTimer(true);
    });
    QObject::connect(&loop, &InputLoop::dataCleared, &main, [owner](bool fromCommand) {
        if (!owner)
            return;
        for (TfrmCarTracker* map : MapWindowsOf(*owner)) {
            // A clear by command makes the main map read its file again. It comes first in the
            // list, so the model has its map back before the other windows are marked and
            // released.
            if (fromCommand && map->IsMainMap() && !map->MapFile().isEmpty())
                map->LoadTrackMapFile(map->MapFile());
            map->Layer.StaticMapDirty = true;
            // Released last, so no tick can be started by this map before its file is read and its
            // static map is marked.
            map->HoldDisplayTimer(false);
        }
    });

    // A stay-on-top map steps aside while the new-session question is open.
    QObject::connect(&loop, &InputLoop::newSessionPromptStarting, &main, [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->SetStayOnTop(false);
    });
    QObject::connect(&loop, &InputLoop::newSessionPromptEnded, &main, [owner] {
        if (owner)
            for (TfrmCarTracker* map : MapWindowsOf(*owner))
                map->SetStayOnTop(map->Checked(QStringLiteral("mnuStayOnTop")));
    });

    // The replay's speed and its hold of the display timers.
    if (auto* replay = main.findChild<ReplayLoop*>()) {
        QObject::connect(replay, &ReplayLoop::mapReplaySpeedChanged, &main, [owner](double speed) {
            if (owner)
                for (TfrmCarTracker* map : MapWindowsOf(*owner))
                    map->SetReplaySpeed(speed);
        });
        // This uses the same flag as the clearing of data, so a release from either side lets the
        // timers run again.
        QObject::connect(replay, &ReplayLoop::mapDisplayTimerHeld, &main, [owner](bool held) {
            if (owner)
                for (TfrmCarTracker* map : MapWindowsOf(*owner))
                    map->HoldDisplayTimer(held);
        });
    }
}
