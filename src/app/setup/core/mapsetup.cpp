/*
 * Supplies the fixed rows behind three settings tabs and converts between the text of their number
 * boxes and the values they edit. The rows stay in constant tables here and go out as spans or
 * references, so callers can read but not alter them. The single-box readers return an empty
 * optional for a refused text and leave the reaction to the caller. The GPS functions work as a
 * cycle: GpsBoxTexts fills the boxes, ReadGpsBoxes takes them back in the same order, and NudgeGps
 * changes the reference directly and returns the box whose text is then out of date.
 */
#include "app/setup/core/mapsetup.h"

#include "shared/numberformat.h"

#include <cmath>
#include <numbers>

namespace {

// The two trailing flags are positional, so the label rows must pass false for `disabled` to reach
// `labels`. A null hint is a valid value here, and code that reads the rows has to allow for it.
const MapOptionBinding MapOptions[] = {
    {"ckHideInactive", "Hide Inactive", "mnuHideInactive",
     "Hide Inactive Cars (cars that have not had a line crossing for more than 3 laps)."},
    {"ckHideSpeedTraps", "Hide Speed Traps", "mnuHideSpeedTraps", "Don't render Speed Traps"},
    {"ckHidePitCars", "Hide Pit Cars", "mnuHidePitCars", "Don't render cars in Pit Lane."},
    {"ckFlashTeamCar", "Highlight Team Car", "mnuFlashTeamCar",
     "Render Team Car opaque and flash outline to help quickly identify the team car on the track map."},
    {"ckFlashLeader", "Flash Leader Under Caution", "mnuFlashLeaderUnderCaution",
     "Flash leader Car outline to help quickly identify the leader during a caution."},
    {"ckSideBySide", "Side By Side", "mnuSideBySide",
     "Render cars 3 wide on trackmap. Useful on ovals when cars are running close together."},
    {"ckFreeFlow", "Free Flow", "mnuFreeFlow",
     "Allow projected track positions to pass cars between timelines. Used in Pelkan version."},
    {"ckSpacing", "Spacing", "mnuSpacing", "Render cars with a gap between cars to help identify cars close together."},
    {"ckPostPitCar", "Post Pit Car", "mnuDisplayPostPitCar",
     "Draw where team car will be after a pit stop. The marker is rendered Pit Stop Time behind the team car."},
    {"ckPaceCars", "Pace Cars", "mnuShowPaceCars", "Include Pace Cars if available."},
    {"ckTrackFlag", "Track=Flag Color", "mnuTrackFlag", "Render Track in the same color as the Flag. "},
    {"ckTrackData", "Track Data Points", "mnuTrackDataPoints",
     "Don't clear trackmap between updates. Leaves a trail of cars.", true},
    {"ckShowOverTake", "Show OverTake", "mnuShowOverTake",
     "Highlight cars (Green with Red outline) when OverTake activated."},
    {"ckHighlightSlowCars", "Highlight Slow Cars", "mnuHighlightSlowCars", nullptr},
    {"ckHighlightSlowCarsInSection", "Highlight Slow Cars in Section", "mnuHighlightSlowCarsinSection",
     "Highlight cars slow in section (Yellow/White with Red outline)"},
    {"ckHighlightYellowPitStops", "Highlight Yellow Pit Stops", "mnuHighlightYellowPitStop",
     "Highlight Cars Pitting after caution"},
    {"ckLeaderOnTrack", "Leader On Track", "mnuLeaderOnTrack", "Highlight Leader On Track"},
    {"ckTelemetryLapDistance", "Telemetry Lapdistance", "mnuTelemetryLapDistance", "Use Telemetry LapDistance", true},
    {"ckTelemetrySpeed", "Telemetry Speed", "mnuTelemetryCarSpeed", "Use Telemetry Speed to calculate Lap Distance",
     true},
    {"ckSectionLabels", "Section Labels", "mnuSectionLabels", nullptr, false, true},
    {"ckTimelineLabels", "Timeline Labels", "mnuTimeLineLabels", nullptr, false, true},
    {"ckTrackTemperatures", "Track Temperatures", "mnuTrackTemperatures", nullptr},
};

// Colour and font rows share one table with nothing to tell them apart but the item they name.
// Only the default car colour has a null item, so a reader must test for null before looking an
// item up.
const MapLabelBinding MapLabels[] = {
    {"labLeaderColor", "Leader Color", "mnuSetLeader"},
    {"labDefaultColor", "Default Car Color", nullptr},
    {"labTeamCarColor", "Team Car Color", "mnuSetTeam"},
    {"labPPSCarColor", "Post Pit Color", "mnuSetPPS"},
    {"labSlowColor", "Lapped Car Color", "mnuSetSlowCar"},
    {"labBackgroundColor", "Track Background", "mnuSetBackgroundColor"},
    {"labSetTrackColor", "Track Color", "mnuSetTrackColor"},
    {"labPitColor", "Pit Color", "mnuPitColor"},
    {"labLabelColor", "Label Color", "mnuSetLabelColor"},
    {"labDeltaGColor", "Delta G Color", "mnuDeltaG"},
    {"labDeltaRColor", "Delta R Color", "mnuDeltaR"},
    {"labDeltaR1Color", "Delta R1 Color", "mnuDeltaR1"},
    {"labDeltaR2Color", "Delta R2 Color", "mnuDeltaR2"},
    {"labDeltaR3Color", "Delta R3 Color", "mnuDeltaR3"},
    {"labMapFont", "Map Font", "mnuMapFont"},
    {"labCarFont", "Car Font", "mnuSetCarFont"},
    {"labCustomFont", "Custom Label Font", "mnuCustomLabelFont"},
    {"labTrackTemperature", "Track Temperature Font", "mnuTrackTemperatureFont"},
};

// Captions and items are matched by position alone: index 4, "Lap - Accumulative", belongs to
// mnuLapDiffAnalysis, and index 5, "Lap - by Sections", to mnuLapAnalysis. Insert, remove or move
// an entry in both arrays together, or a button will stand for another button's item.
constexpr const char* GraphTypeButtons[] = {"Laptime Analysis",      "Gap Analysis",      "Gap On Track Analysis",
                                            "Tow Analysis",          "Lap - Accumulative", "Lap - by Sections",
                                            "Section Analysis"};
constexpr const char* GraphTypeItems[] = {"mnuLapTimeAnalysis", "mnuGapAnalysis",     "mnuGapOnTrackAnalysis",
                                          "mnuTowAnalysis",     "mnuLapDiffAnalysis", "mnuLapAnalysis",
                                          "mnuSectionAnalysis"};
// Eight captions over the eight items below, again paired by index. "Specific Car/Lap" at index 6
// goes with mnuBaseLapSpecificLap and "Zero" at 7 with mnuBaseLapZero.
constexpr const char* BaseLapButtons[] = {"P1 Best Lap",      "P1 Optimal Lap",   "P1 Rolling Lap",
                                          "Team Best Lap",    "Team Optimal Lap", "Team Rolling Lap",
                                          "Specific Car/Lap", "Zero"};
constexpr const char* BaseLapItems[] = {"mnuBaseLapBestLap",        "mnuBaseLapOptimalLap",    "mnuBaseLapRollingLap",
                                        "mnuBaseLapTeamBestLap",    "mnuBaseLapTeamOptimalLap",
                                        "mnuBaseLapTeamRollingLap", "mnuBaseLapSpecificLap",   "mnuBaseLapZero"};
constexpr const char* CompareLapButtons[] = {"Best Lap", "Optimal Lap", "Rolling Lap", "Current Lap", "Specific Lap"};
constexpr const char* CompareLapItems[] = {"mnuCompareBestLap", "mnuCompareOptimalLap", "mnuCompareRollingLap",
                                           "mnuCompareCurrentLap", "mnuCompareSpecificLap"};
constexpr const char* GapBaseButtons[] = {"vs Lap Leader", "vs Current Leader", "vs Specific Car", "vs Average Lap"};
constexpr const char* GapBaseItems[] = {"mnuvsLapLeader", "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap"};

// The driver name row spells out `clicks` as true only because `always` comes after it. Rows
// without flags take the defaults: they can be clicked and do not claim to be visible whatever the
// item.
const GraphBoxBinding GraphBoxes[] = {
    {"ckDriverName", "Driver Name", "mnuChartDriverName", true, true},
    {"ckGraphSpeed", "Graph Speed", "mnuGraphAsSpeed"},
    {"ckLeaderOnTop", "Leader On Top", "mnuLeaderOnTop", false},
    {"ckLapBehindLeader", "Lap Behind Leader", "mnuLapBehindLeader"},
    {"ckYellowLaps", "Yellow Laps", "mnuYellowLaps"},
    {"ckPitStops", "Pit Stops", "mnuPitStops"},
    {"ckLapStatus", "Lap Status", "mnuLapStatus"},
    {"ckvsTOD", "vs Time Of Day", "mnuvsTimeOfDay"},
    {"ckExcludeTow", "Exclude Tow", "mnuExcludeTow"},
    {"ckSortByTime", "Sort By Time", "mnuSortByLapTimes"},
    {"ckCautionOffSet", "Caution Offset", "mnuCautionOffset"},
};

const GraphButtonBinding GraphButtons[] = {
    {"btnShowGraph", "Open Window", nullptr},
    {"btnAdvancedOptions", "Advanced Options", "mnuChartEditor"},
    {"btnSaveGraphSettings", "Save Settings", "mnuSaveChartSettings"},
    {"btnLoadGraphSettings", "Load Settings", "mnuLoadChartSettings"},
    {"btnPrint", "Print", "mnuPrint"},
    {"btnClearAllCars", "Clear All Cars", "mnuClearAllCars"},
    {"btnSelectAllCars", "Select All Cars", "mnuSelectAllCars"},
    {"btnSelectMyClass", "Select My Class", "mnuMyClass"},
    {"btnAddVirtualCar", "Add Virtual Car", "mnuAddVirtualCar"},
    {"btnSetMinMax", "Set Min/Max", "mnuSetMinMax"},
};

} // namespace

QString GeneralNumberText(double value)
{
    // 'g' drops trailing zeros and turns to an exponent for very small or very large values:
    // 111320 gives "111320", while 0.000001 gives "1e-06".
    QString text = QString::number(value, 'g', 15);
    // QString::number writes a point whatever the locale and adds no group separators, so this one
    // replacement is enough to get the program's own notation.
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return text;
}

std::span<const MapOptionBinding> MapOptionBindings()
{
    return MapOptions;
}

std::span<const MapLabelBinding> MapLabelBindings()
{
    return MapLabels;
}

std::optional<int> ReadCarOpacity(const QString& text)
{
    const std::optional<double> percent = ParseDecimalText(text);
    // The range is tested before scaling, which keeps the result within 0 to 255.
    if (!percent || *percent < 0 || *percent > 100)
        return std::nullopt;
    // lround takes halves away from zero: 50 percent is 127.5 and becomes 128, and 100 becomes
    // 255.
    return int(std::lround(*percent / 100.0 * 255.0));
}

std::optional<int> ReadWindowOpacity(const QString& text)
{
    // Blanks around the number are removed before parsing. Unlike the car opacity, the percentage
    // goes back as it is and is not scaled to 255.
    const std::optional<int> percent = ParseInt32Text(QStringView(text).trimmed());
    if (!percent || *percent < 0 || *percent > 100)
        return std::nullopt;
    return percent;
}

std::optional<int> ReadRefreshInterval(const QString& text)
{
    const std::optional<double> ms = ParseDecimalText(text);
    // The limit of 1e9 in either direction keeps the rounded value inside the range of int.
    // Negative numbers within it pass, since the lower bound is the map's concern.
    if (!ms || std::abs(*ms) > 1e9)
        return std::nullopt;
    return int(std::lround(*ms));
}

std::array<QString, GpsBoxCount> GpsBoxTexts(const MapGpsReference& gps, double mapRotation)
{
    // The order of these six texts must follow GpsBox, because ReadGpsBoxes casts the array index
    // to that enum. Only the rotation adjustment is kept in radians and needs converting;
    // mapRotation is in degrees already.
    return {GeneralNumberText(gps.SFLongitude),
            GeneralNumberText(gps.SFLatitude),
            GeneralNumberText(gps.LongitudeScale),
            GeneralNumberText(gps.LatitudeScale),
            GeneralNumberText(gps.GPSRotationAdjustment * 180 / std::numbers::pi),
            GeneralNumberText(mapRotation)};
}

GpsReading ReadGpsBoxes(const std::array<QString, GpsBoxCount>& texts, MapGpsReference& gps, double& mapRotation)
{
    GpsReading reading;
    // Indexed by the first four GpsBox values. The latitude scale has its own case below and never
    // uses its slot, which just completes the enum order.
    double* const targets[] = {&gps.SFLongitude, &gps.SFLatitude, &gps.LongitudeScale, &gps.LatitudeScale};
    for (int i = 0; i < GpsBoxCount; ++i) {
        // Values are written as they are read, not collected first. If the fourth text fails, the
        // first three are already in `gps`, the rest keep their old values and `complete` stays
        // false.
        const std::optional<double> value = ParseDecimalText(texts[size_t(i)]);
        if (!value)
            return reading;
        switch (GpsBox(i)) {
        case GpsBox::LatitudeScale:
            gps.LatitudeScale = *value;
            // The replacement is reported through the flag so that the caller can tell that the
            // box text and the stored scale now differ. The flag stays set even if a later box
            // ends the reading.
            if (gps.LatitudeScale <= 0) {
                gps.LatitudeScale = DefaultLatitudeScale;
                reading.latitudeScaleReplaced = true;
            }
            break;
        case GpsBox::Rotation:
            // Reverses the conversion in GpsBoxTexts: a text of 90 is stored as about 1.5708.
            gps.GPSRotationAdjustment = *value * std::numbers::pi / 180;
            break;
        case GpsBox::MapRotation:
            mapRotation = *value;
            break;
        // Reached for the start/finish longitude and latitude and for the longitude scale, which
        // are stored unchanged.
        default:
            *targets[i] = *value;
            break;
        }
    }
    reading.complete = true;
    return reading;
}

std::optional<GpsBox> NudgeGps(MapGpsReference& gps, GpsBox focus, NudgeKey key, bool shift)
{
    const double factor = shift ? 10 : 1;
    // The arrow's axis, not the focused box, picks which value of a pair moves. With the latitude
    // box focused, Left changes the longitude and the function returns SFLongitude.
    const bool across = key == NudgeKey::Left || key == NudgeKey::Right;
    const double sign = key == NudgeKey::Right || key == NudgeKey::Up ? 1 : -1;
    switch (focus) {
    // The conditional yields a reference to the chosen member, so the sum lands in `gps` itself.
    // One press moves it by 0.000001, or 0.00001 with Shift.
    case GpsBox::SFLongitude:
    case GpsBox::SFLatitude:
        (across ? gps.SFLongitude : gps.SFLatitude) += sign * factor * 0.000001;
        return across ? GpsBox::SFLongitude : GpsBox::SFLatitude;
    // The same pairing as above with a step of 100, or 1000 with Shift: Up takes a latitude scale
    // of 111320 to 111420.
    case GpsBox::LongitudeScale:
    case GpsBox::LatitudeScale:
        (across ? gps.LongitudeScale : gps.LatitudeScale) += sign * factor * 100;
        return across ? GpsBox::LongitudeScale : GpsBox::LatitudeScale;
    case GpsBox::Rotation:
        if (across)
            return std::nullopt;
        // The step is in radians, as the field is: 0.01 shows as about 0.57 degrees in the box,
        // and 0.1 with Shift as about 5.7.
        gps.GPSRotationAdjustment += sign * factor * 0.01;
        return GpsBox::Rotation;
    // The map rotation is not part of MapGpsReference, so no key changes it here and the result is
    // empty.
    case GpsBox::MapRotation:
        break;
    }
    return std::nullopt;
}

const GraphRadioBinding& GraphTypeRadio()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Its spans point at the constant arrays above and copy nothing; the other three radio
    // functions work the same way.
    static const GraphRadioBinding radio{"rdoGraphType", "Analysis Type", "Type of Analysis Graph", GraphTypeButtons,
                                         GraphTypeItems};
    return radio;
}

const GraphRadioBinding& BaseLapRadio()
{
    static const GraphRadioBinding radio{"rdoBaseLap", "Base Lap", "Select Base Lap to use for comparison",
                                         BaseLapButtons, BaseLapItems};
    return radio;
}

const GraphRadioBinding& CompareLapRadio()
{
    static const GraphRadioBinding radio{"rdoCompareLap", "Compare Lap", "Type of lap to compare", CompareLapButtons,
                                         CompareLapItems};
    return radio;
}

const GraphRadioBinding& GapBaseLapRadio()
{
    static const GraphRadioBinding radio{"rdoGapAnalysisBaseLap", "Gap Analysis Base Lap",
                                         "Select Base Lap for Gap Analysis.", GapBaseButtons, GapBaseItems};
    return radio;
}

std::span<const GraphBoxBinding> GraphBoxBindings()
{
    return GraphBoxes;
}

std::span<const GraphButtonBinding> GraphButtonBindings()
{
    return GraphButtons;
}

QStringList GraphSectionEntries(const QList<TSectionData>& sections)
{
    QStringList entries;
    // The first section with an alias fixes its place in the list, and later ones with exactly the
    // same alias are skipped: S1, S2, S1 gives S1, S2. The comparison is case-sensitive.
    for (const TSectionData& section : sections)
        if (!SectionKindHas(section, u'P') && !entries.contains(section.Alias))
            entries << section.Alias;
    return entries;
}
