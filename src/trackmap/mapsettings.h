#pragma once

// The settings of a map window: colours, sizes, fonts and thresholds, as the window keeps them in
// the program settings file (or a layout template). The shared section "TrackMap" holds the main
// map's values and is read by every map window; an extra window then reads its own copies from its
// own section. A few values are not the window's own but the program's, and go to their one owner:
// the pit-lane colour and the alternate tyre colour (TrackMapState), the default car colour and the
// tow-time lines (RaceModel). Floats follow IniFile's rules (written with ".", read with "." or a
// lone ","), so a file moved between locales reads back the same.

#include "trackmap/trackdefinitionfile.h"

#include <QString>

#include <cstdint>

class IniFile;
class RaceModel;

namespace MapKey {
inline const QString Section = QStringLiteral("TrackMap");
inline const QString Path = QStringLiteral("Path");
inline const QString FileName = QStringLiteral("filename");
inline const QString SmoothFactor = QStringLiteral("SmoothFactor");
inline const QString TrackColor = QStringLiteral("TrackColor");
inline const QString PitColor = QStringLiteral("PitColor");
inline const QString LabelColor = QStringLiteral("LabelColor");
inline const QString BGColor = QStringLiteral("BGColor");
inline const QString LeaderColor = QStringLiteral("LeaderColor");
inline const QString SlowColor = QStringLiteral("SlowColor");
inline const QString TeamCarColor = QStringLiteral("TeamCarColor");
inline const QString PostPitCarColor = QStringLiteral("PostPitCarColor");
inline const QString CarColor = QStringLiteral("CarColor");
inline const QString AlternateTireColor = QStringLiteral("AlternateTireColor");
inline const QString Caution = QStringLiteral("Caution");
inline const QString Top6 = QStringLiteral("Top6");
inline const QString NonTop6 = QStringLiteral("NonTop6");
inline const QString Bump = QStringLiteral("Bump");
inline const QString ProjP1 = QStringLiteral("ProjP1");
inline const QString CarAlpha = QStringLiteral("CarAlpha");
inline const QString PostPitSize = QStringLiteral("PostPitSize");
inline const QString GapThreshold = QStringLiteral("GapThreshold");
inline const QString FlagLeft = QStringLiteral("FlagLeft");
inline const QString FlagTop = QStringLiteral("FlagTop");
inline const QString EdgeWidth = QStringLiteral("EdgeWidth");
inline const QString GPSSize = QStringLiteral("GPSSize");
inline const QString GPSSpeedThreshold = QStringLiteral("GPSSpeedThreshold");
inline const QString MapFont = QStringLiteral("Font");
inline const QString CustomFont = QStringLiteral("CustomFont");
inline const QString TemperatureFont = QStringLiteral("TemperatureFont");
inline const QString CarFont = QStringLiteral("CarFont");
inline const QString MinSpacing = QStringLiteral("MinSpacing");
inline const QString SlowThreshold = QStringLiteral("SlowTheshold"); // the key as files have it
inline const QString RefreshInterval = QStringLiteral("RefreshInterval");
inline const QString PiOffset = QStringLiteral("PiOffset");
inline const QString Angle = QStringLiteral("Angle");
inline const QString HidePitCars = QStringLiteral("HidePitCars");
inline const QString Spacing = QStringLiteral("Spacing");
inline const QString CautionSpeed = QStringLiteral("CautionSpeed");
inline const QString TrackWidth = QStringLiteral("TrackWidth");
inline const QString BackgroundImage = QStringLiteral("BackgroundImage");
inline const QString TowTimeLines = QStringLiteral("TowTimeLines");
inline const QString RegNr1 = QStringLiteral("RegNr1");
inline const QString RegNr2 = QStringLiteral("RegNr2");
} // namespace MapKey

// Which fonts a load reads from the shared section: the map, custom and temperature fonts only when
// the window makes them (its first load); the car font at every load.
struct MapFontsToRead
{
    bool Map = false;
    bool Custom = false;
    bool Temperature = false;
};

// What a save writes besides the window's values: the menu checks that sit among the keys, and
// whether the flag picture exists (its position is written only then).
struct MapSaveExtras
{
    QString MapFolder;   // main map only: "Path"
    QString MapFileName; // main map only: "filename" (its name part)
    bool Spacing = false;
    bool HidePitCars = false;
    bool HasFlag = false;
};

struct MapOptions
{
    // Colours as 0x00BBGGRR.
    int32_t TrackColor = 0xC0C0C0;
    int32_t LabelColor = 0xFF0000;
    int32_t BGColor = 0; // the window's colour until a load
    int32_t LeaderColor = 0x00FF00;
    int32_t SlowColor = 0x00FFFF;
    int32_t TeamCarColor = 0x00A5FF;
    int32_t PostPitCarColor = 0x00A5FF;
    int32_t Caution = 0x00FFFF;
    int32_t Top6 = 0x008000;
    int32_t NonTop6 = 0x00FFFF;
    int32_t Bump = 0x00FF00;
    int32_t ProjP1 = 0xFFFFFF;

    int SmoothFactor = 10;  // every n-th point of a long outline is drawn
    int CarAlpha = 191;     // 0 .. 255
    int PostPitSize = 5;    // the post-pit ghost's size
    int GapThreshold = 500; // kept with the settings
    int FlagLeft = 0;       // the flag picture's place
    int FlagTop = 0;
    int EdgeWidth = 1; // the marker outline
    int GPSSize = 8;   // GPS car markers
    double GPSSpeedThreshold = 0;
    double MinSpacing = 0; // metres
    double SlowThreshold = 1.5;
    int RefreshInterval = 100; // ms between display ticks
    double PiOffset = 0;       // kept with the settings
    double Angle = 0;
    double CautionSpeed = 50; // mph
    int TrackWidth = 5;       // pixels
    bool HidePitCars = false; // overrides the "Hide Pit Cars" item at a load
    QString BackgroundImage;
    QString RegNr1;
    QString RegNr2;

    MapLabelFont MapFont;
    MapLabelFont CustomFont;
    MapLabelFont TemperatureFont;
    MapLabelFont CarFont;

    // Reads the shared section "TrackMap" into the options and the shared owners of `model` (pit
    // colour, alternate tyre colour, default car colour, tow-time lines). Absent keys give the
    // defaults of a fresh window; RefreshInterval, PiOffset, Angle and TowTimeLines keep their
    // current values, PostPitCarColor defaults to the TeamCarColor just read, BGColor and the fonts
    // to `windowColour` and `windowFont`. SmoothFactor of 10 or less becomes 10, CautionSpeed 0
    // becomes 50, TrackWidth 0 becomes 5; values that would stall the map (a refresh interval below
    // 10 ms, a negative width or size) keep the current value.
    void loadShared(const IniFile& ini, RaceModel& model, int32_t windowColour, const MapLabelFont& windowFont,
                    MapFontsToRead fonts);
    // An extra window's own copies in `section` (defaults: the values just read); its pit and car
    // colours become the shared ones.
    void loadOwn(const IniFile& ini, const QString& section, RaceModel& model);
    // Writes the keys in their order: the main map into "TrackMap" with Path, filename,
    // AlternateTireColor and GPSSpeedThreshold; another window into `section` without them.
    void save(IniFile& ini, const QString& section, bool mainMap, const RaceModel& model,
              const MapSaveExtras& extras) const;

    // The setters of the prompts and the settings dialog: false, with the value kept, when it is
    // out of range.
    bool setSmoothFactor(int value);         // at least 1
    bool setRefreshInterval(int value);      // at least 10 ms
    bool setTrackWidth(int value);           // at least 1
    bool setPostPitSize(int value);          // not negative
    bool setEdgeWidth(int value);            // not negative
    bool setGPSSize(int value);              // not negative
    bool setCautionSpeed(double value);      // above 0
    bool setMinSpacing(double value);        // not negative
    bool setCarAlpha(int value);             // 0 .. 255
    bool setGPSSpeedThreshold(double value); // not negative
};

// A font as four keys: prefix + "Name", "Size", "Color", "Style".
MapLabelFont ReadMapFont(const IniFile& ini, const QString& section, const QString& prefix,
                         const MapLabelFont& fallback);
void WriteMapFont(IniFile& ini, const QString& section, const QString& prefix, const MapLabelFont& font);

// Left (or Top) of a window `size` wide (high) pulled into a desktop that starts at `desktopStart`
// and is `desktopSize` wide (high).
int PullIntoDesktop(int position, int size, int desktopStart, int desktopSize);

// After a load changed the default car colour from `oldDefault`: every car still in the old
// default takes the new one; cars with colours of their own keep them.
void RecolourDefaultCars(RaceModel& model, int32_t oldDefault);

// Writes section "default" of the car-colour file in DataFolder: CarColor = the default car
// colour, PenColor = 0. False when the file cannot be written.
bool SaveDefaultCarColour(const RaceModel& model);

// The map's car transparency from a percentage (100 % and above opaque) and the window's
// opacity (0 and 100 % opaque).
int CarAlphaFromPercent(int percent);
int WindowAlphaFromPercent(int percent);
