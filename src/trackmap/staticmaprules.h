#pragma once

// The rules of the static map that need no pixels: the colour of the outline by the flag, the
// colour of the pit lane by the pit state, the temperature text of a timing line, the two laps of
// Compare 2 Laps and the window caption that names them. Colours are 0x00BBGGRR values.

#include "model/laprecords.h"

#include <QString>

#include <cstdint>
#include <optional>

class RaceModel;

constexpr uint32_t kMapRed = 0x0000FF;
constexpr uint32_t kMapLime = 0x00FF00;
constexpr uint32_t kMapGreen = 0x008000;
constexpr uint32_t kMapBlue = 0xFF0000;
constexpr uint32_t kMapWhite = 0xFFFFFF;

struct MapColours
{
    uint32_t TrackColor = 0xC0C0C0;
    uint32_t BGColor = 0x000000;
    uint32_t LabelColor = 0xFFFFFF;
    uint32_t Caution = 0x00FFFF;
    uint32_t PitColor = 0xFF0000; // the shared pit-lane colour
};

// The outline's colour for the session's track status and last flag; `trackFlag` is "Track
// Color=Flag".
uint32_t OutlineColour(const QString& trackStatus, const QString& lastFlag, bool trackFlag, const MapColours& colours);

// The pit lane's colour for the session's pit state: closed red, "M" or "P" the caution colour,
// otherwise the pit colour.
uint32_t PitLaneColour(char16_t pitState, const MapColours& colours);

// A timing line's temperature (degrees Celsius) as the map writes it: "25.0°C", or "77.0°F" when
// the session is not metric.
QString TemperatureText(double celsius, bool metric);

// One side of Compare 2 Laps: a car number ("P1" or "X": the leader of the running order) and a
// lap ("BL" best lap, "OPT" optimal lap, the session's for car "X", "RL" best rolling lap, or a
// lap number).
struct CompareLapChoice
{
    QString Car;
    QString Lap;
};

// Both laps, or none when either side names no car or no lap of it.
std::optional<std::pair<TLapTimes, TLapTimes>> ChooseCompareLaps(RaceModel& model, const CompareLapChoice& first,
                                                                 const CompareLapChoice& second);

// The window caption after Compare 2 Laps, naming the laps last stored ("Compare Map" when docked).
QString CompareLapsCaption(const RaceModel& model, bool docked, const CompareLapChoice& first, const TLapTimes& lap1,
                           const CompareLapChoice& second, const TLapTimes& lap2);
