// The map window's commands: colours, fonts, the value prompts, the map file and settings files,
// the pictures, the control lines and the car commands.

#include "trackmap/trackmapwindow.h"

#include "app/core/appsettings.h"
#include "grids/core/carselection.h"
#include "model/carcolours.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stints.h"
#include "model/trackrebuild.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/platform/registry.h"
#include "shared/rounding.h"
#include "shared/startup.h"
#include "shared/zipreader.h"
#include "trackmap/mapprompts.h"
#include "trackmap/refreshcycle.h"
#include "trackmap/staticmap.h"
#include "ui/dialogs.h"
#include "ui/gridclipboard.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace {

// Used after a setter has turned a value down, and builds the whole sentence from two parts: "The
// track width" and "at least 1" give "The track width must be at least 1; the value is kept."
void ReportRefused(const QString& what, const QString& limit)
{
    ShowMessageBox(what + QStringLiteral(" must be ") + limit + QStringLiteral("; the value is kept."),
                   MessageIcon::Warning);
}

// Formats in the default locale, so 65 with one decimal is proposed as "65,0" where a comma is the
// decimal sign.
QString DecimalText(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

} // namespace

// --- Colours ---------------------------------------------------------------------------------------

std::optional<uint32_t> TfrmCarTracker::AskColour(uint32_t current)
{
    // A cancelled picker comes back as no value rather than as the old colour, so callers can skip
    // the redraw and the saving as well.
    const std::optional<QColor> chosen = PickColour(ColourToQColor(current), this);
    if (!chosen)
        return std::nullopt;
    return QColorToColour(*chosen);
}

void TfrmCarTracker::setTrackColor()
{
    if (const auto colour = AskColour(uint32_t(Options.TrackColor))) {
        Options.TrackColor = int32_t(*colour);
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::SetPitColor()
{
    // The pit colour is kept in the shared model and not in this window's options, which is why
    // the command needs a model where the track colour does not.
    if (!services_.Model)
        return;
    if (const auto colour = AskColour(uint32_t(Model().TrackMap.PitColor))) {
        Model().TrackMap.PitColor = int32_t(*colour);
        ApplyOptions();
        RestyleBars();
        RedrawStatic();
    }
}

void TfrmCarTracker::setCautionColor()
{
    if (const auto colour = AskColour(uint32_t(Options.Caution))) {
        Options.Caution = int32_t(*colour);
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::setLabelColor()
{
    if (const auto colour = AskColour(uint32_t(Options.LabelColor))) {
        Options.LabelColor = int32_t(*colour);
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::SetBackgroundColor()
{
    const auto colour = AskColour(uint32_t(Options.BGColor));
    if (!colour)
        return;
    Options.BGColor = int32_t(*colour);
    ApplyOptions();
    // The two bars are coloured through their palettes, and the text colour is worked out against
    // the new background so that announcements stay readable on a dark or a light choice.
    for (QLabel* bar : {imgFlag, txtAnnouncements}) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ColourToQColor(*colour));
        palette.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(*colour, 0xFFFFFF)));
        bar->setPalette(palette);
    }
    RedrawStatic();
}

void TfrmCarTracker::setLeaderColor()
{
    if (const auto colour = AskColour(uint32_t(Options.LeaderColor))) {
        Options.LeaderColor = int32_t(*colour);
        ApplyOptions();
    }
}

void TfrmCarTracker::SetSlowColor()
{
    if (const auto colour = AskColour(uint32_t(Options.SlowColor))) {
        Options.SlowColor = int32_t(*colour);
        ApplyOptions();
    }
}

void TfrmCarTracker::setTeamColor()
{
    const auto colour = AskColour(uint32_t(Options.TeamCarColor));
    if (!colour)
        return;
    // The post-pit colour goes along while it was the team colour.
    if (Options.PostPitCarColor == Options.TeamCarColor)
        Options.PostPitCarColor = int32_t(*colour);
    // Assigned after the comparison above, which needs the old team colour. If both colours were
    // red and blue is picked, both turn blue; a post-pit colour that differed stays.
    Options.TeamCarColor = int32_t(*colour);
    ApplyOptions();
}

void TfrmCarTracker::SetPPSColor()
{
    if (const auto colour = AskColour(uint32_t(Options.PostPitCarColor)))
        Options.PostPitCarColor = int32_t(*colour);
}

void TfrmCarTracker::setAlternateTireColor()
{
    if (!services_.Model)
        return;
    if (const auto colour = AskColour(uint32_t(Model().TrackMap.AlternateTireColor)))
        Model().TrackMap.AlternateTireColor = int32_t(*colour);
}

void TfrmCarTracker::setQualifyingColor(const QString& itemName)
{
    // The menu item's name picks the option to change. The comparison is exact, including case,
    // and an unknown name ends the command before a dialog opens.
    int32_t* target = itemName == u"mnuSetTop6Color"     ? &Options.Top6
                      : itemName == u"mnusetOthersColor" ? &Options.NonTop6
                      : itemName == u"mnusetBumpColor"   ? &Options.Bump
                      : itemName == u"mnuProjP1Color"    ? &Options.ProjP1
                                                         : nullptr;
    if (!target)
        return;
    if (const auto colour = AskColour(uint32_t(*target)))
        *target = int32_t(*colour);
}

void TfrmCarTracker::setDeltaColors(const QString& itemName)
{
    if (!services_.Settings)
        return;
    ColourSettings& colours = services_.Settings->Colours;
    // The table points straight into the application's colour settings, so a choice takes effect
    // there and not in this window's options.
    const std::pair<const char*, int32_t*> deltas[] = {
        {"mnuDeltaR1", &colours.DeltaR1}, {"mnuDeltaR2", &colours.DeltaR2}, {"mnuDeltaR3", &colours.DeltaR3},
        {"mnuDeltaR", &colours.DeltaR},   {"mnuDeltaG", &colours.DeltaG},
    };
    // The "all" item goes through the five colours with one picker each; cancelling one keeps that
    // colour and moves on to the next.
    const bool all = itemName == u"mnuSetAllDeltaColors";
    for (const auto& [name, target] : deltas) {
        if (!all && itemName != QLatin1String(name))
            continue;
        if (const auto colour = AskColour(uint32_t(*target)))
            *target = int32_t(*colour);
    }
    RedrawStatic();
}

void TfrmCarTracker::setDefaultCarColor(bool everyCar)
{
    if (!services_.Model)
        return;
    RaceModel& model = Model();
    const auto colour = AskColour(uint32_t(model.DefaultCarColor));
    if (!colour)
        return;
    // The lock is taken after the picker has closed, so the feed is not held up while the user
    // chooses. Without a Lock service the command runs unlocked.
    std::unique_lock<std::mutex> lock;
    if (services_.Lock)
        lock = std::unique_lock(*services_.Lock);
    // The old default is saved because the next line replaces it. With a default of 100, cars at
    // 100, 100 and 300 and a choice of 200, the first two change; with everyCar all three do.
    const int32_t old = model.DefaultCarColor;
    model.DefaultCarColor = int32_t(*colour);
    for (TCompetitorInfo& car : model.ViewCompetitors())
        if (everyCar || car.CarColor == old)
            car.CarColor = model.DefaultCarColor;
}

void TfrmCarTracker::setCustomCarColor()
{
    if (!services_.Model)
        return;
    RaceModel& model = Model();
    const QString number =
        InputBox(QStringLiteral("Set Custom Car Color"), QStringLiteral("Enter Car Number to set Car Color:"), {})
            .trimmed();
    if (number.isEmpty())
        return;
    int index = -1;
    {
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        index = FindCompetitor(model, number, false);
    }
    // An unknown number ends the command quietly.
    if (index < 0 || index >= model.CompetitorList.size())
        return;
    const auto carColour = AskColour(uint32_t(model.CompetitorList[index].CarColor));
    if (!carColour)
        return;
    model.CompetitorList[index].CarColor = int32_t(*carColour);
    // The second picker sets the pen colour. Cancelling it keeps the old pen, while the car colour
    // chosen before it is still saved below.
    if (const auto pen = AskColour(uint32_t(model.CompetitorList[index].PenColor)))
        model.CompetitorList[index].PenColor = int32_t(*pen);
    SaveCarColours(model, model.CompetitorList[index]);
}

// --- Fonts -----------------------------------------------------------------------------------------

void TfrmCarTracker::SetMapFont()
{
    if (const std::optional<QFont> font = PickFont(MapLabelQFont(Options.MapFont), this)) {
        // A QFont carries no colour, so the present one is passed along to be kept; the other font
        // commands do the same.
        Options.MapFont = MapFontFromQFont(*font, Options.MapFont.Color);
        ApplyOptions();
        FormResize();
    }
}

void TfrmCarTracker::SetCustomFont()
{
    const std::optional<QFont> font = PickFont(MapLabelQFont(Options.CustomFont), this);
    if (!font)
        return;
    Options.CustomFont = MapFontFromQFont(*font, Options.CustomFont.Color);
    ApplyOptions();
    // The chosen font replaces the font of every label, including those that had one of their own.
    for (TLabelLocations& label : Definition.CustomLabels)
        label.Font = Options.CustomFont;
    for (QLabel* control : CustomLabelControls)
        control->setFont(*font);
    // The labels' fonts live in the track definition file, so without this save the next load
    // would bring the old ones back.
    SaveTrackDefinition();
    RedrawStatic();
}

void TfrmCarTracker::setTrackTemperatureFont()
{
    if (const std::optional<QFont> font = PickFont(MapLabelQFont(Options.TemperatureFont), this)) {
        Options.TemperatureFont = MapFontFromQFont(*font, Options.TemperatureFont.Color);
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::SetCarFont()
{
    if (const std::optional<QFont> font = PickFont(CarFont, this)) {
        Options.CarFont = MapFontFromQFont(*font, Options.CarFont.Color);
        ApplyOptions();
    }
    Layer.StaticMapDirty = true;
    // The bars take the car font whether or not a font was chosen.
    const int height = QFontMetrics(CarFont).height() + 5;
    // The bars are as high as the font plus 5 pixels: a font 16 pixels high gives bars of 21.
    for (QLabel* bar : {txtCarsInPit, txtAnnouncements, txtLappedCars}) {
        bar->setFont(CarFont);
        bar->setFixedHeight(height);
    }
    RestyleBars();
}

// --- Value prompts ---------------------------------------------------------------------------------

void TfrmCarTracker::mnuRefreshIntervalClick(bool prompt)
{
    // Without the prompt, the call just brings the menu text and the timer into line with the
    // current interval. With it, a wrong answer returns early and leaves both as they were.
    if (prompt) {
        const QString answer = InputBox(QStringLiteral("Refresh Rate"), QStringLiteral("Refresh Rate (ms)"),
                                        QString::number(Options.RefreshInterval));
        const std::optional<int> value = MapPromptWholeNumber(answer);
        if (!value) {
            ReportMapPromptNotANumber(answer, true);
            return;
        }
        if (!Options.setRefreshInterval(*value)) {
            ReportRefused(QStringLiteral("The refresh rate"), QStringLiteral("at least 10 ms"));
            return;
        }
        ApplyOptions();
    }
    if (QAction* item = MenuItem(QStringLiteral("mnuRefreshInterval")))
        item->setText(QStringLiteral("Refresh (") + QString::number(RefreshInterval) + QStringLiteral(" ms)"));
    DisplayTimer->setInterval(RefreshInterval);
}

void TfrmCarTracker::SetCautionSpeed()
{
    const QString answer = InputBox(QStringLiteral("Caution Speed"), QStringLiteral("Full Course Caution Speed (mph)"),
                                    DecimalText(Options.CautionSpeed, 1));
    const std::optional<double> value = MapPromptDecimal(answer);
    if (!value) {
        ReportMapPromptNotANumber(answer, false);
        return;
    }
    // A refused value leaves the earlier speed in the options, so the ApplyOptions below then
    // works with that one.
    if (!Options.setCautionSpeed(*value))
        ReportRefused(QStringLiteral("The caution speed"), QStringLiteral("above 0"));
    ApplyOptions();
}

void TfrmCarTracker::SetMinSpacing()
{
    const QString answer =
        InputBox(QStringLiteral("Minimum Spacing"), QStringLiteral("Distance between Cars. <5: auto space"),
                 DecimalText(Options.MinSpacing, 2));
    // An answer that is not a number is dropped without a message here, unlike in the refresh rate
    // and caution speed prompts.
    if (const std::optional<double> value = MapPromptDecimal(answer)) {
        if (!Options.setMinSpacing(*value))
            ReportRefused(QStringLiteral("The minimum spacing"), QStringLiteral("0 or more"));
        ApplyOptions();
    }
}

void TfrmCarTracker::setPostPitSize()
{
    const QString answer =
        InputBox(QStringLiteral("set Post Pit Car Size"), QStringLiteral("Enter pixels wide to draw Post Pit Car"),
                 QString::number(Options.PostPitSize));
    // Two outcomes are separate: text that is no number ends quietly, while a number the setter
    // turns down is reported.
    if (const std::optional<int> value = MapPromptWholeNumber(answer); value && !Options.setPostPitSize(*value))
        ReportRefused(QStringLiteral("The post pit car size"), QStringLiteral("0 or more"));
}

void TfrmCarTracker::setTrackWidth()
{
    const QString answer =
        InputBox(QStringLiteral("Track Width"), QStringLiteral("Track Width"), QString::number(Options.TrackWidth));
    if (const std::optional<int> value = MapPromptWholeNumber(answer)) {
        if (!Options.setTrackWidth(*value))
            ReportRefused(QStringLiteral("The track width"), QStringLiteral("at least 1"));
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::adjustSmoothing()
{
    const QString answer = InputBox(QStringLiteral("Smooth Factor"), QStringLiteral("Smooth Factor"),
                                    QString::number(Options.SmoothFactor));
    if (const std::optional<int> value = MapPromptWholeNumber(answer)) {
        if (!Options.setSmoothFactor(*value))
            ReportRefused(QStringLiteral("The smooth factor"), QStringLiteral("at least 1"));
        ApplyOptions();
        RedrawStatic();
    }
}

void TfrmCarTracker::setGPSCarSize()
{
    const QString answer = InputBox(QStringLiteral("GPS Car Size"), QStringLiteral("Enter size of GPS cars in pixels"),
                                    QString::number(Options.GPSSize));
    const std::optional<int> value = MapPromptWholeNumber(answer);
    if (!value)
        ReportMapPromptNotANumber(answer, true);
    else if (!Options.setGPSSize(*value))
        ReportRefused(QStringLiteral("The GPS car size"), QStringLiteral("0 or more"));
}

void TfrmCarTracker::setGPSSpeedThreshold()
{
    const QString answer = InputBox(QStringLiteral("GPS Speed Threshold"),
                                    QStringLiteral("Enter speed below which will render GPS position"),
                                    DecimalText(Options.GPSSpeedThreshold, 1));
    if (const std::optional<double> value = MapPromptDecimal(answer))
        Options.setGPSSpeedThreshold(*value);
}

void TfrmCarTracker::setBlueFlagThreshold()
{
    if (!services_.Model || !Checked(QStringLiteral("mnuBlueFlagEligible")))
        return;
    // A reference into the model, so the assignment at the end changes the threshold there
    // directly.
    double& threshold = Model().TrackMap.BlueFlagThreshold;
    const QString answer = InputBox(QStringLiteral("Set Blue Flag Threshold"),
                                    QStringLiteral("Enter gap time to monitor"), DecimalText(threshold, 3));
    if (const std::optional<double> value = MapPromptDecimal(answer))
        threshold = *value;
}

void TfrmCarTracker::SetEdgeWidth()
{
    // The outline serves both the tire type and the pass-around display, so the width is asked for
    // when at least one of them is switched on.
    if (!Checked(QStringLiteral("mnuTireType")) && !Checked(QStringLiteral("mnuPassAround")))
        return;
    const QString answer =
        InputBox(QStringLiteral("Set Outline Width"), QStringLiteral("Enter thickness of outline to highlight"),
                 QString::number(Options.EdgeWidth));
    if (const std::optional<int> value = MapPromptWholeNumber(answer)) {
        if (!Options.setEdgeWidth(*value))
            ReportRefused(QStringLiteral("The outline width"), QStringLiteral("0 or more"));
        ApplyOptions();
    }
}

void TfrmCarTracker::setPassAround()
{
    if (!Checked(QStringLiteral("mnuPassAround")) || !services_.Model)
        return;
    if (const auto colour = AskColour(uint32_t(Model().TrackMap.PassAroundColor)))
        Model().TrackMap.PassAroundColor = int32_t(*colour);
    // Asked whether or not a colour was chosen. The check at the start of SetEdgeWidth passes,
    // because mnuPassAround has just been found checked.
    SetEdgeWidth();
}

void TfrmCarTracker::setCarTransparency()
{
    // Alpha is kept as 0 to 255 and shown as a percentage: 128 / 255.0 * 100 is about 50.2, so the
    // prompt proposes 50. CarAlphaFromPercent turns the answer back.
    const QString answer = InputBox(QStringLiteral("Car Transparency"), QStringLiteral("Car Transparency (%)"),
                                    QString::number(std::lround(Options.CarAlpha / 255.0 * 100)));
    const std::optional<int> value = MapPromptWholeNumber(answer);
    if (!value) {
        ReportMapPromptNotANumber(answer, true);
        return;
    }
    Options.setCarAlpha(CarAlphaFromPercent(*value));
    ApplyOptions();
}

void TfrmCarTracker::setWindowTransparency()
{
    // The proposed figure goes through the 0 to 255 scale with whole-number division: an opacity
    // of 0.8 becomes 204 and then 80.
    const std::optional<QString> answer =
        InputQuery(QStringLiteral("Set Transparency"), QStringLiteral("Transparency (0..100%)"),
                   QString::number(std::lround(windowOpacity() * 255) * 100 / 255));
    if (!answer)
        return;
    if (const std::optional<int> value = MapPromptWholeNumber(*answer)) {
        const int alpha = WindowAlphaFromPercent(*value);
        // An alpha of 0 is turned into full opacity, since a completely transparent window could
        // no longer be seen to set it back.
        setWindowOpacity(alpha == 0 || alpha == 255 ? 1.0 : alpha / 255.0);
    }
}

void TfrmCarTracker::toggleBorders()
{
    RefreshPaused = true;
    RefreshPausedAt = Now();
    // A map embedded in another window has no borders of its own to hide.
    if (!isWindow())
        return;
    // Qt hides a widget when its window flags change, so the visibility is noted first and a
    // window that was showing is shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, Checked(QStringLiteral("mnuHideBorders")));
    if (visible)
        show();
}

// --- Files and pictures ----------------------------------------------------------------------------

void TfrmCarTracker::LoadMap()
{
    if (!services_.Model)
        return;
    const QString mapFolder = services_.Settings ? services_.Settings->MapsFolder : QString();
    FileDialogRequest request;
    request.title = QStringLiteral("Load Track Map");
    request.filter = QStringLiteral("Map File|*.csv;*.zip|All Files|*.*");
    // A remembered folder that no longer exists gives way to the data folder.
    request.folder = !mapFolder.isEmpty() && QFileInfo(mapFolder).isDir() ? mapFolder : DataFolder;
    request.proposed = QFileInfo::exists(MapFile()) ? MapFile() : QString();
    QString chosen;
    // The dialog comes back until the user picks a file that is no zip, picks an archive holding a
    // .csv, or cancels. An archive that cannot be opened counts as one without a map.
    for (;;) {
        chosen = PickFile(request, this);
        if (chosen.isEmpty())
            return;
        if (QFileInfo(chosen).suffix() != u"zip")
            break;
        // An archive without a map file: the dialog again.
        ZipReader zip;
        bool hasMap = false;
        if (zip.Open(chosen, 10000))
            for (const ZipReader::Entry& entry : zip.Entries())
                hasMap = hasMap || entry.Name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
        if (hasMap)
            break;
    }
    const QString folder = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
    // The folder is remembered before the map is loaded, so the next dialog opens there even if
    // the load fails.
    if (services_.Settings)
        services_.Settings->MapsFolder = folder;
    UserRegistry().WriteString(VersionRegistryKey() + QStringLiteral("\\Application"), QStringLiteral("MapPath"),
                               folder);
    // TrackDefinitionFile::Load passes over a layout equal to the last accepted one. Forgetting it
    // lets the newly chosen map offer its layout, even when the text is the same.
    Model().TrackMap.LastSuppliedTrackDefinition.clear();
    {
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        // The section positions belong to the old map's coordinates. They are zeroed under the
        // lock so that none is left over for a section the new map's file does not place.
        for (TSectionData& section : Model().TrackModel.Sections) {
            section.X = 0;
            section.Y = 0;
        }
    }
    // Refreshing stays off while map and definition are being replaced; it is switched on again
    // below whether or not the load worked.
    RefreshPaused = true;
    // Only the main map reads map files (an archive is extracted there); any other window then
    // takes the lists it filled, under the name of the map file it read.
    TfrmCarTracker* primary = IsMainMap() ? this : services_.PrimaryMap ? services_.PrimaryMap() : nullptr;
    // A failed load is tried a second time, while a first success skips the second call. With no
    // main map to be found, the load counts as failed and ends in the message below.
    bool loaded = primary && (primary->LoadTrackMapFile(chosen) || primary->LoadTrackMapFile(chosen));
    if (loaded && primary != this)
        loaded = LoadTrackMapFile(primary->MapFile());
    if (loaded) {
        // The map is recorded in the settings after a successful load only, so a file that failed
        // does not become the map for the next start.
        IniFile ini(SettingsFile(QStringLiteral(".ini")));
        ini.WriteString(MapKey::Section, MapKey::FileName, QFileInfo(MapFile()).fileName());
        ini.WriteString(MapKey::Section, MapKey::Path, folder);
        ini.UpdateFile();
        if (services_.Settings)
            services_.Settings->TrackMapFileName = MapFile();
    }
    Layer.StaticMapDirty = true;
    RefreshPaused = false;
    if (!loaded)
        ShowMessageBox(QStringLiteral("Could not find map file:") + chosen, MessageIcon::Error);
}

void TfrmCarTracker::LoadSettingsCommand()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Template File|*.ini|All Files|*.*");
    request.proposed = ProgramSettingsToRead();
    request.folder = QFileInfo(request.proposed).absolutePath();
    const QString chosen = PickFile(request, this);
    if (!chosen.isEmpty())
        LoadSettings(objectName(), chosen, nullptr);
}

void TfrmCarTracker::SaveImage()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save");
    request.filter = QStringLiteral("Bitmap|*.bmp;*.png|All Files|*.*");
    request.defaultSuffix = QStringLiteral("bmp");
    request.save = true;
    const QString chosen = PickFile(request, this);
    // Tested after the dialog, so with no picture drawn yet the command ends without writing a
    // file.
    if (chosen.isEmpty() || bmpBuffer.isNull())
        return;
    // The name decides the format: ".png" in any case gives PNG and every other name gives BMP,
    // including those picked under "All Files".
    const char* format = chosen.contains(QStringLiteral(".png"), Qt::CaseInsensitive) ? "PNG" : "BMP";
    if (!bmpBuffer.save(chosen, format))
        ShowMessageBox(QStringLiteral("Could not save the picture to ") + chosen, MessageIcon::Error);
}

void TfrmCarTracker::CopytoClipboard()
{
    if (!bmpBuffer.isNull())
        CopyImageToClipboard(bmpBuffer);
}

void TfrmCarTracker::SetBackgroundImage()
{
    IniFile ini(ProgramSettingsToRead());
    FileDialogRequest request;
    request.filter = QStringLiteral("Image Files|*.bmp;*.jpg;*.gif|All Files|*.*");
    request.proposed = ini.ReadString(MapKey::Section, MapKey::BackgroundImage, QString());
    const QString chosen = PickFile(request, this);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    QImage picture;
    // The picture is read into a local image first, so a file that cannot be read leaves the
    // present background, option and setting as they were.
    if (!picture.load(chosen)) {
        ShowMessageBox(QStringLiteral("Could not read the picture ") + chosen, MessageIcon::Error);
        return;
    }
    Layer.BackgroundBitmap = picture;
    Options.BackgroundImage = chosen;
    ini.WriteString(MapKey::Section, MapKey::BackgroundImage, chosen);
    ini.UpdateFile();
    RedrawStatic();
}

void TfrmCarTracker::ClearBackgroundImage()
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    // The stored key, the bitmap and the option are cleared together; a bitmap left behind would
    // still be there to draw after the setting is gone.
    ini.DeleteKey(MapKey::Section, MapKey::BackgroundImage);
    ini.UpdateFile();
    Layer.BackgroundBitmap = QImage();
    Options.BackgroundImage.clear();
    RedrawStatic();
}

// --- Control lines and cars ------------------------------------------------------------------------

void TfrmCarTracker::SetSF()
{
    if (!services_.Model)
        return;
    TTrackData& track = Model().TrackModel;
    const QString sf = InputBox(QStringLiteral("Set Track Control Line"), QStringLiteral("S/F Line"), track.SFLine);
    const QString pit =
        InputBox(QStringLiteral("Set Pit Control Line"), QStringLiteral("Pit S/F Line"), track.PitSFLine);
    {
        // Both questions have been answered by now, so the lock is held just for the two
        // assignments, and the pair of lines changes in one step for other users of the lock.
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        track.SFLine = sf;
        track.PitSFLine = pit;
    }
    if (QAction* item = MenuItem(QStringLiteral("mnuSetSF")))
        item->setText(TrackDefinitionFile::SetSFCaption(track));
    // Called between the two locked parts on purpose: TrackDefinitionFile::Save takes the lock
    // itself, and holding it across a call that gets there would deadlock.
    SaveTrackDefinition();
    std::unique_lock<std::mutex> lock;
    if (services_.Lock)
        lock = std::unique_lock(*services_.Lock);
    // Cleared ahead of the rebuild and under the same lock, so RebuildTrack meets the new control
    // lines and the cleared flag together.
    track.SectionLinesComplete = false;
    RebuildTrack(Model(), true);
}

void TfrmCarTracker::HideCar()
{
    if (!services_.Model)
        return;
    RaceModel& model = Model();
    const std::optional<QString> answer =
        InputQuery(QStringLiteral("Hide Competitor"), QStringLiteral("Hide Competitor"), {});
    if (!answer)
        return;
    QString numbers = *answer;
    // Spaces and commas both separate numbers, and empty parts are dropped: "12 7,,33" gives cars
    // 12, 7 and 33.
    numbers.replace(QLatin1Char(' '), QLatin1Char(','));
    for (const QString& part : numbers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString number = part.trimmed();
        int index = -1;
        QString status;
        {
            // The lock is taken anew for each car and let go at the end of the block, also on each
            // continue, so the feed can run between cars.
            std::unique_lock<std::mutex> lock;
            if (services_.Lock)
                lock = std::unique_lock(*services_.Lock);
            // A typed number that names no car makes none.
            index = FindCompetitor(model, number, false);
            if (index < 0 || index >= model.CompetitorList.size())
                continue;
            TCompetitorInfo& car = model.CompetitorList[index];
            // Copied out because the question below shows the status after the lock has been
            // released.
            status = car.Status;
            // An active car has its stint ended first, and is then hidden by putting the status in
            // brackets. Entering the same car again finds "(Active)", which matches neither case
            // here, so the question below appears and offers "Active" to bring the car back.
            if (status == u"Active") {
                EndStint(model, car, ClampToInt32(car.ElapsedTime), -1, -1.0, -1, -1);
                car.Status = QStringLiteral("(Active)");
                model.Changes.markCar(index, CarChangeStanding);
                continue;
            }
            // Compared without regard to case and bracketed in the car's own spelling, so "In Pit"
            // becomes "(In Pit)". No stint is ended for a car in the pits.
            if (status.compare(QStringLiteral("IN PIT"), Qt::CaseInsensitive) == 0) {
                car.Status = QLatin1Char('(') + status + QLatin1Char(')');
                model.Changes.markCar(index, CarChangeStanding);
                continue;
            }
        }
        // The question is asked outside the lock.
        const std::optional<QString> changed =
            InputQuery(QStringLiteral("Change Car Status"),
                       QStringLiteral("Change Car Satus (") + status + QLatin1Char(')'), QStringLiteral("Active"));
        if (!changed)
            continue;
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        // The list may have become shorter while the question was open, so the index is tested
        // again before it is used.
        if (index < model.CompetitorList.size()) {
            model.CompetitorList[index].Status = *changed;
            model.Changes.markCar(index, CarChangeStanding);
        }
    }
}

void TfrmCarTracker::UnstickCars()
{
    if (services_.UnstickCars)
        services_.UnstickCars();
    // The drawing mark is reset before the timer is started, so the first tick does not find it
    // still set from an earlier draw.
    Layer.Drawing = false;
    // An analysis map or a held timer is left stopped. The interval is computed from the replay
    // speed as well as the refresh rate, so the plain refresh rate would be wrong during a replay.
    if (!IsAnalysisMap() && !timerHeld_)
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}

void TfrmCarTracker::Compare2Cars()
{
    // The input boxes run their own event loop, in which timer ticks would go on arriving;
    // stopping the timer keeps the map from refreshing between the first answer and the second.
    DisplayTimer->stop();
    QAction* item = MenuItem(QStringLiteral("mnuCompare2Cars"));
    // When the item has been switched off no car is asked for, but the map is still redrawn
    // without the comparison.
    if (item && item->isChecked()) {
        Options.RegNr1 = InputBox(QStringLiteral("Compare 2 Cars"), QStringLiteral("Car 1"), Options.RegNr1);
        Options.RegNr2 = InputBox(QStringLiteral("Compare 2 Cars"), QStringLiteral("Car 2"), Options.RegNr2);
        // For cars 12 and 33 the menu reads "Compare 2 Cars [12 vs 33]".
        item->setText(QStringLiteral("Compare 2 Cars [") + Options.RegNr1 + QStringLiteral(" vs ") + Options.RegNr2 +
                      QLatin1Char(']'));
    }
    // The finished static picture is dropped before the redraw is asked for, so the old comparison
    // cannot be reused.
    Layer.StaticMap = QImage();
    RedrawStatic();
    if (!timerHeld_)
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}

void TfrmCarTracker::Compare2Laps()
{
    QAction* item = MenuItem(QStringLiteral("mnuCompare2Laps"));
    if (!item)
        return;
    // Set on every call, so choosing the item again does not switch the comparison off but asks
    // for cars and laps anew.
    item->setChecked(true);
    DisplayTimer->stop();
    const QString caption = QStringLiteral("Compare 2 Laps");
    const QString carPrompt = QStringLiteral("Enter CarNr of first car. P1=P1, X=Session Optimal. Blank to abort.");
    const QString lapPrompt =
        QStringLiteral("Enter Lap to compare (use BL=BestLap, OPT=Optimal Lap, RL=Best Rolling Lap) for #");
    for (CompareLapChoice* side : {&StaticSettings.Compare1, &StaticSettings.Compare2}) {
        // The cars are held in the same two options as in Compare2Cars, so each command proposes
        // the numbers last entered in the other.
        QString& car = side == &StaticSettings.Compare1 ? Options.RegNr1 : Options.RegNr2;
        car = InputBox(caption, carPrompt, car).trimmed();
        if (side->Lap.isEmpty())
            side->Lap = QStringLiteral("OPT");
        // The car just entered ends the prompt, as in "for #12". Capitals make a typed "bl" equal
        // to the BL code that the prompt names.
        side->Lap = InputBox(caption, lapPrompt + car, side->Lap).trimmed().toUpper();
        // The side gets the trimmed car number together with its lap, so both halves of the choice
        // are in place before the redraw below.
        side->Car = car;
    }
    RedrawStatic();
    if (!timerHeld_)
        DisplayTimer->start(MapTickInterval(ReplaySpeed, RefreshInterval));
}
