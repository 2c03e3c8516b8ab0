/*
 * Moves a map window's options between the settings file and MapOptions and checks ranges on the
 * way in. loadShared resets the options and reads the common section, loadOwn then lays a window's
 * own section over the result, and save writes the keys back. Pit colour, default car colour,
 * alternate tyre colour and tow-time lines live in the RaceModel, so a load changes them for
 * everything that uses the same model. The free functions handle fonts, window position, the
 * recolouring of cars and opacity.
 */
#include "trackmap/mapsettings.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// The colours and sizes that the shared section and an extra window's own section both hold, read
// from `section` with the current values as defaults; the post-pit colour of the shared section
// defaults to the team colour just read.
void ReadWindowCopies(MapOptions& o, const IniFile& ini, const QString& section, RaceModel& model, bool shared)
{
    namespace K = MapKey;
    o.TrackColor = ini.ReadInteger(section, K::TrackColor, o.TrackColor);
    // Goes straight into the shared model: a PitColor key in an extra window's section replaces
    // the colour for the other maps too, while an absent key leaves it alone. CarColor below works
    // the same way.
    model.TrackMap.PitColor = ini.ReadInteger(section, K::PitColor, model.TrackMap.PitColor);
    o.LabelColor = ini.ReadInteger(section, K::LabelColor, o.LabelColor);
    o.BGColor = ini.ReadInteger(section, K::BGColor, o.BGColor);
    o.LeaderColor = ini.ReadInteger(section, K::LeaderColor, o.LeaderColor);
    o.SlowColor = ini.ReadInteger(section, K::SlowColor, o.SlowColor);
    o.TeamCarColor = ini.ReadInteger(section, K::TeamCarColor, o.TeamCarColor);
    o.PostPitCarColor = ini.ReadInteger(section, K::PostPitCarColor, shared ? o.TeamCarColor : o.PostPitCarColor);
    model.DefaultCarColor = ini.ReadInteger(section, K::CarColor, model.DefaultCarColor);
    o.Caution = ini.ReadInteger(section, K::Caution, o.Caution);
    o.Top6 = ini.ReadInteger(section, K::Top6, o.Top6);
    o.NonTop6 = ini.ReadInteger(section, K::NonTop6, o.NonTop6);
    o.Bump = ini.ReadInteger(section, K::Bump, o.Bump);
    o.ProjP1 = ini.ReadInteger(section, K::ProjP1, o.ProjP1);
    // A value out of range is dropped without notice: CarAlpha=300 leaves the current alpha, which
    // during a shared load is the fresh 191.
    o.setCarAlpha(ini.ReadInteger(section, K::CarAlpha, o.CarAlpha));
    o.setPostPitSize(ini.ReadInteger(section, K::PostPitSize, o.PostPitSize));
    o.GapThreshold = ini.ReadInteger(section, K::GapThreshold, o.GapThreshold);
    o.FlagLeft = ini.ReadInteger(section, K::FlagLeft, o.FlagLeft);
    o.FlagTop = ini.ReadInteger(section, K::FlagTop, o.FlagTop);
    o.setEdgeWidth(ini.ReadInteger(section, K::EdgeWidth, o.EdgeWidth));
    o.setGPSSize(ini.ReadInteger(section, K::GPSSize, o.GPSSize));
}

} // namespace

// The four keys are looked up separately, so a section that holds only FontSize takes that size
// and gets the other three parts from the fallback.
MapLabelFont ReadMapFont(const IniFile& ini, const QString& section, const QString& prefix,
                         const MapLabelFont& fallback)
{
    MapLabelFont font;
    font.Family = ini.ReadString(section, prefix + QStringLiteral("Name"), fallback.Family);
    font.Points = ini.ReadInteger(section, prefix + QStringLiteral("Size"), fallback.Points);
    font.Color = ini.ReadInteger(section, prefix + QStringLiteral("Color"), fallback.Color);
    // Only the four low bits are kept, of the file's value and of the fallback alike: 19 becomes
    // 3.
    font.Style = ini.ReadInteger(section, prefix + QStringLiteral("Style"), fallback.Style) & 15;
    return font;
}

// The key names must stay the same as those built in ReadMapFont, or a saved font reads back as
// the fallback.
void WriteMapFont(IniFile& ini, const QString& section, const QString& prefix, const MapLabelFont& font)
{
    ini.WriteString(section, prefix + QStringLiteral("Name"), font.Family);
    ini.WriteInteger(section, prefix + QStringLiteral("Size"), font.Points);
    ini.WriteInteger(section, prefix + QStringLiteral("Color"), font.Color);
    ini.WriteInteger(section, prefix + QStringLiteral("Style"), font.Style);
}

void MapOptions::loadShared(const IniFile& ini, RaceModel& model, int32_t windowColour, const MapLabelFont& windowFont,
                            MapFontsToRead fonts)
{
    namespace K = MapKey;
    const QString& s = K::Section;
    // Starts from the initialisers of MapOptions, so that a refused value falls back to a default
    // and not to a leftover of an earlier load. What has to survive a reload is copied over by
    // hand; a new field of that kind needs its own line here.
    MapOptions fresh;
    fresh.BGColor = windowColour;
    fresh.RefreshInterval = RefreshInterval;
    fresh.PiOffset = PiOffset;
    fresh.Angle = Angle;
    // The map, custom and temperature fonts are read only on request, so without these copies a
    // later load would lose them.
    fresh.MapFont = MapFont;
    fresh.CustomFont = CustomFont;
    fresh.TemperatureFont = TemperatureFont;
    fresh.CarFont = CarFont;
    fresh.RegNr1 = RegNr1;
    fresh.RegNr2 = RegNr2;
    fresh.BackgroundImage = BackgroundImage;
    *this = fresh;

    // A missing key and anything below 10 both end at 10; 25 stays 25.
    SmoothFactor = std::max(10, ini.ReadInteger(s, K::SmoothFactor, 10));
    // ReadWindowCopies takes the model's current colours as defaults, so both are put back to
    // their starting values first; otherwise an absent key would keep the colour of the previous
    // load.
    model.TrackMap.PitColor = 0xFF0000;
    model.DefaultCarColor = 0x008000;
    ReadWindowCopies(*this, ini, s, model, true);
    model.TrackMap.AlternateTireColor = ini.ReadInteger(s, K::AlternateTireColor, 255);
    setGPSSpeedThreshold(ini.ReadFloat(s, K::GPSSpeedThreshold, 0));
    if (fonts.Map)
        MapFont = ReadMapFont(ini, s, K::MapFont, windowFont);
    if (fonts.Custom)
        CustomFont = ReadMapFont(ini, s, K::CustomFont, windowFont);
    if (fonts.Temperature)
        TemperatureFont = ReadMapFont(ini, s, K::TemperatureFont, windowFont);
    CarFont = ReadMapFont(ini, s, K::CarFont, windowFont);
    setMinSpacing(ini.ReadFloat(s, K::MinSpacing, 0));
    SlowThreshold = ini.ReadFloat(s, K::SlowThreshold, 1.5);
    // The carried-over interval serves twice: as the default for an absent key, and as the value
    // that stays when the file asks for less than 10 ms.
    setRefreshInterval(ini.ReadInteger(s, K::RefreshInterval, RefreshInterval));
    PiOffset = ini.ReadFloat(s, K::PiOffset, PiOffset);
    Angle = ini.ReadFloat(s, K::Angle, Angle);
    HidePitCars = ini.ReadBool(s, K::HidePitCars, false);
    const double caution = ini.ReadFloat(s, K::CautionSpeed, 50);
    // Zero is turned into 50 here, and a negative speed is refused by the setter, which leaves the
    // fresh 50. The track width below ends at 5 in the same two ways.
    setCautionSpeed(caution == 0 ? 50 : caution);
    const int width = ini.ReadInteger(s, K::TrackWidth, 5);
    setTrackWidth(width == 0 ? 5 : width);
    BackgroundImage = ini.ReadString(s, K::BackgroundImage, QString());
    model.StraightLines = ini.ReadString(s, K::TowTimeLines, model.StraightLines);
}

// Has to run after loadShared: the defaults are the values now in place, so the section overrides
// just the keys it has. Options not read here, such as TrackWidth, keep what the shared load gave.
void MapOptions::loadOwn(const IniFile& ini, const QString& section, RaceModel& model)
{
    namespace K = MapKey;
    ReadWindowCopies(*this, ini, section, model, false);
    MapFont = ReadMapFont(ini, section, K::MapFont, MapFont);
    CustomFont = ReadMapFont(ini, section, K::CustomFont, CustomFont);
    TemperatureFont = ReadMapFont(ini, section, K::TemperatureFont, TemperatureFont);
    CarFont = ReadMapFont(ini, section, K::CarFont, CarFont);
    setMinSpacing(ini.ReadFloat(section, K::MinSpacing, MinSpacing));
}

void MapOptions::save(IniFile& ini, const QString& section, bool mainMap, const RaceModel& model,
                      const MapSaveExtras& extras) const
{
    namespace K = MapKey;
    // The main map ignores the section argument and goes to the shared section.
    const QString& s = mainMap ? K::Section : section;
    WriteMapFont(ini, s, K::MapFont, MapFont);
    WriteMapFont(ini, s, K::CarFont, CarFont);
    WriteMapFont(ini, s, K::CustomFont, CustomFont);
    WriteMapFont(ini, s, K::TemperatureFont, TemperatureFont);
    ini.WriteFloat(s, K::MinSpacing, MinSpacing);
    ini.WriteInteger(s, K::RefreshInterval, RefreshInterval);
    ini.WriteFloat(s, K::PiOffset, PiOffset);
    ini.WriteFloat(s, K::Angle, Angle);
    if (mainMap) {
        ini.WriteString(s, K::Path, extras.MapFolder);
        // The folder part is cut off, since the folder has its own key: "maps/oval.map" is stored
        // as "oval.map".
        ini.WriteString(s, K::FileName, QFileInfo(extras.MapFileName).fileName());
    }
    ini.WriteInteger(s, K::TrackWidth, TrackWidth);
    ini.WriteInteger(s, K::EdgeWidth, EdgeWidth);
    ini.WriteInteger(s, K::PostPitSize, PostPitSize);
    ini.WriteBool(s, K::Spacing, extras.Spacing);
    // Comes from the caller's menu state, not from the HidePitCars member that loadShared fills.
    ini.WriteBool(s, K::HidePitCars, extras.HidePitCars);
    ini.WriteFloat(s, K::CautionSpeed, CautionSpeed);
    ini.WriteInteger(s, K::TrackColor, TrackColor);
    // The model's pit and car colours are written for extra windows as well, and loadOwn later
    // sets the model from them.
    ini.WriteInteger(s, K::PitColor, model.TrackMap.PitColor);
    ini.WriteInteger(s, K::LabelColor, LabelColor);
    ini.WriteInteger(s, K::BGColor, BGColor);
    ini.WriteInteger(s, K::LeaderColor, LeaderColor);
    ini.WriteInteger(s, K::SlowColor, SlowColor);
    ini.WriteInteger(s, K::TeamCarColor, TeamCarColor);
    ini.WriteInteger(s, K::PostPitCarColor, PostPitCarColor);
    ini.WriteInteger(s, K::CarColor, model.DefaultCarColor);
    if (mainMap)
        ini.WriteInteger(s, K::AlternateTireColor, model.TrackMap.AlternateTireColor);
    ini.WriteInteger(s, K::Caution, Caution);
    ini.WriteString(s, K::TowTimeLines, model.StraightLines);
    ini.WriteInteger(s, K::Top6, Top6);
    ini.WriteInteger(s, K::NonTop6, NonTop6);
    ini.WriteInteger(s, K::Bump, Bump);
    ini.WriteInteger(s, K::ProjP1, ProjP1);
    ini.WriteInteger(s, K::GapThreshold, GapThreshold);
    if (extras.HasFlag) {
        ini.WriteInteger(s, K::FlagLeft, FlagLeft);
        ini.WriteInteger(s, K::FlagTop, FlagTop);
    }
    ini.WriteString(s, K::RegNr1, RegNr1);
    ini.WriteString(s, K::RegNr2, RegNr2);
    ini.WriteInteger(s, K::SmoothFactor, SmoothFactor);
    ini.WriteInteger(s, K::CarAlpha, CarAlpha);
    ini.WriteInteger(s, K::GPSSize, GPSSize);
    if (mainMap)
        ini.WriteFloat(s, K::GPSSpeedThreshold, GPSSpeedThreshold);
}

namespace {

// The caller works out the range test; the field changes only if it passed, and the same answer
// goes back so that a prompt can react to a refusal. T is deduced from both field and value, so
// their types must match.
template <typename T> bool SetIf(T& field, T value, bool accepted)
{
    if (accepted)
        field = value;
    return accepted;
}

} // namespace

// The limit is lower than the floor in loadShared: a factor of 4 set here lasts until the next
// shared load, which gives 10 or more.
bool MapOptions::setSmoothFactor(int value)
{
    return SetIf(SmoothFactor, value, value >= 1);
}

bool MapOptions::setRefreshInterval(int value)
{
    return SetIf(RefreshInterval, value, value >= 10);
}

bool MapOptions::setTrackWidth(int value)
{
    return SetIf(TrackWidth, value, value >= 1);
}

bool MapOptions::setPostPitSize(int value)
{
    return SetIf(PostPitSize, value, value >= 0);
}

bool MapOptions::setEdgeWidth(int value)
{
    return SetIf(EdgeWidth, value, value >= 0);
}

bool MapOptions::setGPSSize(int value)
{
    return SetIf(GPSSize, value, value >= 0);
}

// NaN already fails the comparison; the finite test is needed for infinity, which would pass it.
bool MapOptions::setCautionSpeed(double value)
{
    return SetIf(CautionSpeed, value, value > 0 && std::isfinite(value));
}

bool MapOptions::setMinSpacing(double value)
{
    return SetIf(MinSpacing, value, value >= 0 && std::isfinite(value));
}

bool MapOptions::setCarAlpha(int value)
{
    return SetIf(CarAlpha, value, value >= 0 && value <= 255);
}

bool MapOptions::setGPSSpeedThreshold(double value)
{
    return SetIf(GPSSpeedThreshold, value, value >= 0 && std::isfinite(value));
}

// The far edge is corrected first and the near edge last, so the near edge wins. On a desktop from
// 0 to 1920, a window 400 wide at 1800 moves to 1520; one 2500 wide would get -580 and is put at
// 0.
int PullIntoDesktop(int position, int size, int desktopStart, int desktopSize)
{
    return std::max(desktopStart, std::min(position, desktopStart + desktopSize - size));
}

// The caller must note the old default before the load overwrites it in the model. Cars are
// matched by colour value alone, so a car that was given exactly the old default by hand changes
// too.
void RecolourDefaultCars(RaceModel& model, int32_t oldDefault)
{
    if (model.DefaultCarColor == oldDefault)
        return;
    for (TCompetitorInfo& car : model.CompetitorList)
        if (car.CarColor == oldDefault)
            car.CarColor = model.DefaultCarColor;
}

bool SaveDefaultCarColour(const RaceModel& model)
{
    // The name is appended without a separator, so DataFolder has to end with one.
    IniFile ini(DataFolder + QStringLiteral("CarColors.ini"));
    ini.WriteInteger(QStringLiteral("default"), QStringLiteral("CarColor"), model.DefaultCarColor);
    ini.WriteInteger(QStringLiteral("default"), QStringLiteral("PenColor"), 0);
    return ini.UpdateFile();
}

// The product is formed in 64 bits, as a very large percentage would overflow an int. 75 % gives
// 191, the default CarAlpha, and 5 % gives 12, which is raised to 25.
int CarAlphaFromPercent(int percent)
{
    // The whole part of the scaled percentage, so 10 % (25.5) stays on the lower limit 25.
    const long long alpha = static_cast<long long>(percent) * 255 / 100;
    return int(std::clamp(alpha, 25LL, 255LL));
}

// Percentages above 100 are cut to 255: 120 % would be 306. Unlike the car alpha, there is no
// lower limit of 25.
int WindowAlphaFromPercent(int percent)
{
    // Rounded half to even: 50 % gives 128.
    return int(std::clamp(std::nearbyint(percent * 255.0 / 100.0), 0.0, 255.0));
}
