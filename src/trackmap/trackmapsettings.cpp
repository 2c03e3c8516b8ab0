// The map window's settings (load, write, save) and the common handler of its check items.

#include "trackmap/trackmapwindow.h"

#include "app/core/appsettings.h"
#include "app/core/layouttemplates.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "model/carvisibility.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/platform/registry.h"
#include "trackmap/mapprompts.h"
#include "trackmap/refreshcycle.h"
#include "trackmap/staticmap.h"
#include "ui/menuchecks.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

// This dock site stands for the main window's panel. The map window is then hidden and draws into
// PanelImage, so it is handled apart from the sites that the dock manager knows.
const QString kPanelSite = QStringLiteral("pnlTrackMap");

// Joins the rectangles of all screens. A monitor left of the primary one gives a negative start:
// two screens 1920 wide at -1920 and 0 make x -1920 and width 3840. With no screen the result is
// empty, which LoadSettings tests for.
QRect Desktop()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

} // namespace

// Options is the source, and the drawing objects hold copies. After a change in Options this has
// to run, and a value set directly in one of the copies is lost at the next call.
void TfrmCarTracker::ApplyOptions()
{
    MapColours& colours = StaticSettings.Colours;
    colours.TrackColor = uint32_t(Options.TrackColor);
    colours.BGColor = uint32_t(Options.BGColor);
    colours.LabelColor = uint32_t(Options.LabelColor);
    colours.Caution = uint32_t(Options.Caution);
    // The pit colour belongs to the track map in the model, not to Options, so without a model the
    // earlier colour stays.
    if (services_.Model)
        colours.PitColor = uint32_t(Model().TrackMap.PitColor);
    StaticSettings.SmoothFactor = Options.SmoothFactor;
    StaticSettings.TrackWidth = Options.TrackWidth;
    StaticSettings.MapFont = MapLabelQFont(Options.MapFont);
    StaticSettings.MapFontColor = uint32_t(Options.MapFont.Color);
    StaticSettings.CustomFont = MapLabelQFont(Options.CustomFont);
    StaticSettings.CustomFontColor = uint32_t(Options.CustomFont.Color);
    StaticSettings.TemperatureFont = MapLabelQFont(Options.TemperatureFont);
    StaticSettings.TemperatureFontColor = uint32_t(Options.TemperatureFont.Color);
    CarFont = MapLabelQFont(Options.CarFont);
    Markers.TeamCarColor = uint32_t(Options.TeamCarColor);
    Markers.LeaderColor = uint32_t(Options.LeaderColor);
    Markers.SlowColor = uint32_t(Options.SlowColor);
    Markers.BGColor = uint32_t(Options.BGColor);
    Markers.CarAlpha = Options.CarAlpha;
    Markers.SlowThreshold = Options.SlowThreshold;
    // Markers and Positions each keep a spacing of their own, so both are set here to stay in
    // step.
    Markers.MinSpacing = Options.MinSpacing;
    Positions.CautionSpeed = Options.CautionSpeed;
    Positions.MinSpacing = Options.MinSpacing;
    RefreshInterval = Options.RefreshInterval;
    EdgeWidth = Options.EdgeWidth;
    // isHidden tells whether the picture itself was hidden. isVisible would also be false while
    // only the window is not showing, and the picture would miss its place.
    if (imgFlag && !imgFlag->isHidden())
        imgFlag->move(Options.FlagLeft, Options.FlagTop);
    Layer.StaticMapDirty = true;
}

void TfrmCarTracker::RestyleBars()
{
    // The callback may be unset, and then there is nothing to restyle.
    if (Layer.RestyleCarsInPitBar)
        Layer.RestyleCarsInPitBar();
}

void TfrmCarTracker::LoadSettings(const IniFile& ini, const QString& section)
{
    LoadSettings(section, QString(), &ini);
}

// Reads placement, menu checks, options and docking in that order, then puts them into effect. It
// runs at the start and again for a template, and settingsLoaded_ tells the two apart. Without a
// model nothing is read.
void TfrmCarTracker::LoadSettings(const QString& sectionName, const QString& fileName, const IniFile* given)
{
    if (!services_.Model)
        return;
    // Keeps a file opened here alive to the end of the function, because the pointer and the
    // reference below refer into it.
    std::optional<IniFile> opened;
    if (!given) {
        opened.emplace(fileName.isEmpty() ? ProgramSettingsToRead() : fileName);
        given = &*opened;
    }
    const IniFile& ini = *given;
    const QString section = sectionName.isEmpty() ? objectName() : sectionName;
    RaceModel& model = Model();

    // Placement, pulled into the desktop (a monitor that is gone).
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), this->width());
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), this->height());
    // A missing key falls back to the window's present value, so a section without a placement
    // moves the window only if it lies off the desktop.
    int left = ini.ReadInteger(section, QStringLiteral("Left"), x());
    int top = ini.ReadInteger(section, QStringLiteral("Top"), y());
    if (const QRect desktop = Desktop(); !desktop.isEmpty()) {
        left = PullIntoDesktop(left, width, desktop.x(), desktop.width());
        top = PullIntoDesktop(top, height, desktop.y(), desktop.height());
    }
    resize(width, height);
    move(left, top);
    LoadedLeft = left;
    LoadedTop = top;

    LoadMenuChecks(Popup(), ini, section);
    Options.RegNr1 = ini.ReadString(section, MapKey::RegNr1, Options.RegNr1);
    Options.RegNr2 = ini.ReadString(section, MapKey::RegNr2, Options.RegNr2);
    if (services_.Settings) {
        const UserRegistry registry;
        ReadMapFolder(ini, *services_.Settings, &registry);
    }

    // Taken before loadShared gets the model and may change the default, because
    // RecolourDefaultCars has to be told the earlier colour.
    const int32_t oldDefault = model.DefaultCarColor;
    {
        std::unique_lock<std::mutex> lock;
        // The lock is held over loading and recolouring together, so nobody sharing the mutex sees
        // a new default colour with the cars still in the old one.
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        // The three font flags are set on the first load only; a later load asks for no fonts.
        const bool first = !settingsLoaded_;
        Options.loadShared(ini, model, int32_t(QColorToColour(palette().window().color())),
                           MapFontFromQFont(font(), int32_t(QColorToColour(palette().windowText().color()))),
                           MapFontsToRead{first, first, first});
        // The main map lives by the shared options alone. Another map reads its own section
        // afterwards, so that its values win.
        if (!IsMainMap())
            Options.loadOwn(ini, section, model);
        RecolourDefaultCars(model, oldDefault);
    }
    // The option has the last word over the check that LoadMenuChecks set from the section.
    if (QAction* hidePit = MenuItem(QStringLiteral("mnuHidePitCars")))
        hidePit->setChecked(Options.HidePitCars);
    ApplyOptions();

    // Docking, from the section named after the window.
    const QString own = objectName();
    // With no stored value the main map counts as docked in the panel, and another map as
    // floating.
    const bool docked = ini.ReadBool(own, QStringLiteral("Docked"), IsMainMap());
    QString site = ini.ReadString(own, QStringLiteral("DockSite"), IsMainMap() ? kPanelSite : QString());
    // In the panel this window itself is not shown: it is floated out of a dock if it sits in one,
    // then hidden, and the map is drawn into the main window's image.
    if (docked && site == kPanelSite && IsMainMap() && services_.PanelImage) {
        if (!isWindow() && services_.Docks)
            services_.Docks->Float(this);
        hide();
        SetImage(services_.PanelImage.data());
    } else if (docked && services_.Docks) {
        // The dock host's pages while there is no host: the main window's outer tabs.
        if (site == DockSiteName::Host && !services_.Docks->Host())
            site = DockSiteName::MainTabs;
        // RestoreDock reads its site from settings, so the site, possibly replaced above, is
        // passed in a small settings object of its own. The given settings are const and stay
        // untouched.
        IniFile where{QString()};
        where.WriteBool(own, QStringLiteral("Docked"), true);
        where.WriteString(own, QStringLiteral("DockSite"), site);
        if (services_.Docks->RestoreDock(this, where, own))
            services_.Docks->ShowDocked(this);
    } else if (!docked) {
        // A floating window draws on its own image. If the main map turns out hidden below, the
        // panel takes over the drawing, so the map is not lost from view.
        SetImage(imgWTrack);
        if (Docked())
            UnDock();
        setVisible(ini.ReadBool(own, QStringLiteral("Visible"), false));
        if (IsMainMap() && !isVisible() && services_.PanelImage)
            SetImage(services_.PanelImage.data());
    }

    // A later load (a template, Load Settings) takes the main map to the map file it names.
    if (IsMainMap() && settingsLoaded_ && services_.Settings && !services_.Settings->TrackMapFileName.isEmpty() &&
        services_.Settings->TrackMapFileName != MapFile())
        LoadTrackMapFile(services_.Settings->TrackMapFileName);

    if (!Options.BackgroundImage.isEmpty() && QFileInfo::exists(Options.BackgroundImage))
        Layer.BackgroundBitmap.load(Options.BackgroundImage);
    RestyleBars();
    // Set near the end on purpose: earlier, the first load would already count as a later one,
    // skip the fonts and look for another map file.
    settingsLoaded_ = true;
    // No sender means that no item was clicked, so the states are refreshed without the steps that
    // answer a click.
    UpdateMenuItems(nullptr);
}

// Writes under the window's own name and leaves UpdateFile to the caller. The display timer is
// stopped meanwhile and started again at the end, except for an analysis map or while the timer is
// held.
void TfrmCarTracker::WriteSettings(IniFile& ini)
{
    DisplayTimer->stop();
    const QString own = objectName();
    // The section is emptied first so that no key from an earlier state survives, for instance a
    // dock site of a window that now floats.
    ini.EraseSection(own);
    // There are three states, and LoadSettings reads the same keys back: inside a dock, with its
    // site if one is known; floating, on its own image; and a top-level window whose map is drawn
    // elsewhere, written as docked in the panel.
    if (!isWindow()) {
        ini.WriteBool(own, QStringLiteral("Docked"), true);
        const QString site = services_.Docks ? services_.Docks->SiteOf(this) : QString();
        if (!site.isEmpty())
            ini.WriteString(own, QStringLiteral("DockSite"), site);
    } else if (imgTrack() == imgWTrack) {
        ini.WriteBool(own, QStringLiteral("Docked"), false);
    } else {
        ini.WriteBool(own, QStringLiteral("Docked"), true);
        ini.WriteString(own, QStringLiteral("DockSite"), kPanelSite);
    }
    ini.WriteBool(own, QStringLiteral("Visible"), isVisible());
    ini.WriteInteger(own, QStringLiteral("Top"), y());
    ini.WriteInteger(own, QStringLiteral("Left"), x());
    ini.WriteInteger(own, QStringLiteral("Width"), width());
    ini.WriteInteger(own, QStringLiteral("Height"), height());
    if (imgFlag) {
        // Taken from the picture itself, because UpdateFlagImage centres it without touching
        // Options. It must precede Options.save.
        Options.FlagLeft = imgFlag->x();
        Options.FlagTop = imgFlag->y();
    }
    MapSaveExtras extras;
    extras.MapFolder = services_.Settings ? services_.Settings->MapsFolder : QString();
    extras.MapFileName = services_.Model ? Model().MapFileName : QString();
    // The model's file name comes first, and the window's own map file stands in when that is
    // empty.
    if (extras.MapFileName.isEmpty())
        extras.MapFileName = MapFile();
    extras.Spacing = Checked(QStringLiteral("mnuSpacing"));
    extras.HidePitCars = Checked(QStringLiteral("mnuHidePitCars"));
    extras.HasFlag = imgFlag != nullptr;
    if (services_.Model)
        Options.save(ini, own, IsMainMap(), Model(), extras);
    SaveMenuChecks(Popup(), ini, own);
    if (!IsAnalysisMap() && !timerHeld_)
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}

// The section argument is ignored, since WriteSettings goes by the window's name. The error text
// is set only on failure, so the caller's string is otherwise left alone.
bool TfrmCarTracker::SaveSettings(IniFile& ini, const QString&, QString* error)
{
    WriteSettings(ini);
    if (error && !ini.ErrorString().isEmpty())
        *error = ini.ErrorString();
    return ini.ErrorString().isEmpty();
}

void TfrmCarTracker::SaveMapSettings()
{
    try {
        SaveTrackDefinition();
    } catch (...) {
        // The settings are written all the same.
    }
    IniFile ini(ProgramSettingsToRead());
    WriteSettings(ini);
    ini.UpdateFile();
    if (services_.Model)
        SaveDefaultCarColour(Model());
}

// True means that the flag really changed, so UpdateMenuItems does not raise other windows at each
// refresh. A docked window is left alone. Changing a window flag makes Qt hide the window, which
// is why its visibility is noted first and restored after.
bool TfrmCarTracker::SetStayOnTop(bool onTop)
{
    if (!isWindow() || bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return false;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        QWidget::show();
    return true;
}

void TfrmCarTracker::RestyleStatusBars()
{
    if (!IsMainMap() || !services_.Model)
        return;
    // The text colour goes through ContrastColour with the bar's background. Height and font
    // follow CarFont, which ApplyOptions sets, so a changed font shows here only once that has
    // run.
    const auto style = [this](QLabel* bar, int32_t background, uint32_t text) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ColourToQColor(uint32_t(background)));
        palette.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(uint32_t(background), text)));
        bar->setPalette(palette);
        bar->setFont(CarFont);
        bar->setFixedHeight(QFontMetrics(CarFont).height());
    };
    style(txtAnnouncements, Options.BGColor, 0xFFFFFF);
    style(txtCarsInPit, Model().TrackMap.PitColor, uint32_t(Options.CarFont.Color));
    style(txtLappedCars, Options.SlowColor, uint32_t(Options.CarFont.Color));
    txtLappedCars->hide();
}

void TfrmCarTracker::UpdateFlagImage()
{
    if (!imgFlag)
        return;
    if (!Checked(QStringLiteral("mnuEnableTrackStatusFlag")) || !services_.Model) {
        imgFlag->hide();
        return;
    }
    // A picture file that is missing or cannot be read gives a null pixmap, and the flag is then
    // hidden instead of showing the previous status.
    const QPixmap picture(DataFolder + FlagPictureName(Model().ViewSession.TrackStatus));
    if (picture.isNull()) {
        imgFlag->hide();
        return;
    }
    imgFlag->setPixmap(picture);
    imgFlag->resize(picture.size());
    imgFlag->raise();
    imgFlag->show();
    // Centring comes after the resize because it needs the new picture's size: a 64 by 48 picture
    // in a parent of 800 by 600 goes to (368, 276).
    if (Checked(QStringLiteral("mnuCenterTrackStatusFlag")) && imgFlag->parentWidget()) {
        const QWidget* parent = imgFlag->parentWidget();
        imgFlag->move((parent->width() - imgFlag->width()) / 2, (parent->height() - imgFlag->height()) / 2);
    }
}

void TfrmCarTracker::UpdateMenuItems()
{
    UpdateMenuItems(nullptr);
}

// Brings the window in line with the checks of its menu. The sender is the item just clicked, or
// null for a plain refresh; steps that answer a click compare it with their own item. Null is
// ruled out first where the item itself may be missing, as two nulls would otherwise count as a
// match.
void TfrmCarTracker::UpdateMenuItems(QAction* sender)
{
    const auto item = [this](const char* name) { return MenuItem(QString::fromLatin1(name)); };
    const auto on = [this](const char* name) { return Checked(QString::fromLatin1(name)); };
    const auto show = [&item](const char* name, bool visible) {
        if (QAction* action = item(name))
            action->setVisible(visible);
    };

    // 1. The flag picture, vs P1, and the items of the comparing display types.
    if (imgFlag)
        imgFlag->setVisible(on("mnuEnableTrackStatusFlag"));
    show("mnuVsP1", on("mnuDisplayTypeVsBestSplits"));
    // These items are offered with every display type but the default one.
    const bool compares = !on("mnuDisplayTypeDefault");
    for (const char* name : {"mnuHidePercent", "mnuShowSpeed", "mnuCompare2Cars"})
        show(name, compares);
    // 2, 3. The flag picture, placed in the middle.
    if (sender && sender == item("mnuEnableTrackStatusFlag") && on("mnuEnableTrackStatusFlag"))
        UpdateFlagImage();
    if (sender && sender == item("mnuCenterTrackStatusFlag") && imgFlag && imgFlag->parentWidget()) {
        const QWidget* parent = imgFlag->parentWidget();
        imgFlag->move((parent->width() - imgFlag->width()) / 2, (parent->height() - imgFlag->height()) / 2);
        // The centred place is stored as a drag's would be, so ApplyOptions does not move the
        // picture back.
        Options.FlagLeft = imgFlag->x();
        Options.FlagTop = imgFlag->y();
    }
    // 4. Stay on top (a floating window only).
    if (SetStayOnTop(on("mnuStayOnTop")) && on("mnuStayOnTop") && services_.BringCustomWindowsToFront)
        services_.BringCustomWindowsToFront();
    // 5. Hide Inactive is the program's option.
    if (services_.Model && item("mnuHideInactive")) {
        RaceModel& model = Model();
        // The model and the main window are given the value at each call. The cars' visibility is
        // worked out, under the lock, only when this item was clicked and is now on.
        model.HideInactive = on("mnuHideInactive");
        if (model.HideInactive && sender == item("mnuHideInactive")) {
            std::unique_lock<std::mutex> lock;
            if (services_.Lock)
                lock = std::unique_lock(*services_.Lock);
            UpdateCarVisibility(model);
        }
        if (services_.SetMainHideInactive)
            services_.SetMainHideInactive(model.HideInactive);
    }
    // 6. vs P1 is the fastest-splits reference of the main window.
    if (sender && sender == item("mnuVsP1") && services_.SetMainVsP1)
        services_.SetMainVsP1(on("mnuVsP1"));
    // 7. The telemetry items.
    const bool telemetry = on("mnuDisplayTypeTelemetry");
    for (const char* name : {"mnuTelemetryDivider", "mnuTelemetryCar", "mnuTelemetryGear", "mnuTelemetrySpeed",
                             "mnuTelemetryBrake", "mnuTelemetryThrottle"})
        show(name, telemetry);
    // 8. Redraw.
    RedrawStatic();
}
