#pragma once

// The settings dialog's Track map, GPS Map and Graphing tabs as data: which box mirrors which item
// of the track map or the graph window, the labels that run the map's colour and font commands,
// and the rules of the number boxes (the opacities, the refresh interval, the GPS reference and its
// nudging keys). The dialog builds the controls from these rows.

#include "model/trackmapstate.h"
#include "model/trackrecords.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

// --- Track map tab

// An option box over a check item of the main map.
struct MapOptionBinding
{
    const char* control;
    const char* caption;
    const char* item;
    const char* hint;      // null: none
    bool disabled = false; // never filled, never written (the map's own menu owns it)
    bool labels = false;   // a click redraws the whole map
};
// The 22 boxes in the order the tab shows them.
std::span<const MapOptionBinding> MapOptionBindings();

// A colour or font label whose double click runs the map's command of `item`.
struct MapLabelBinding
{
    const char* label;
    const char* caption;
    const char* item; // null: the default car colour, whose item follows a question
};
std::span<const MapLabelBinding> MapLabelBindings();

// "Car Opacity": a percentage from 0 to 100 as the car alpha round(p / 100 x 255); none for a
// text that is no number or lies outside 0..100.
std::optional<int> ReadCarOpacity(const QString& text);
// "Window Opacity": a whole percentage from 0 to 100; none otherwise.
std::optional<int> ReadWindowOpacity(const QString& text);
// "Refresh Interval": none for an empty text or one that is no number; else the number rounded
// (the map itself refuses less than 10 ms).
std::optional<int> ReadRefreshInterval(const QString& text);

// A number in the general format: up to 15 significant digits, the program's decimal separator.
QString GeneralNumberText(double value);

// --- GPS Map tab

enum class GpsBox { SFLongitude, SFLatitude, LongitudeScale, LatitudeScale, Rotation, MapRotation };
inline constexpr int GpsBoxCount = 6;
inline constexpr double DefaultLatitudeScale = 111320;

// The GPS reference and the map's rotation (degrees) as the six boxes show them, in GpsBox order:
// general number format, the rotation adjustment in degrees.
std::array<QString, GpsBoxCount> GpsBoxTexts(const MapGpsReference& gps, double mapRotation);

// The boxes read back in GpsBox order into the reference and the rotation; the first text that is
// no number ends the reading (what was read before it stays). A latitude scale of 0 or less
// becomes DefaultLatitudeScale. True when the latitude scale was replaced so.
struct GpsReading
{
    bool latitudeScaleReplaced = false;
    bool complete = false; // every box was read
};
GpsReading ReadGpsBoxes(const std::array<QString, GpsBoxCount>& texts, MapGpsReference& gps, double& mapRotation);

// A nudge by the arrow keys with Ctrl held (10 times the step with Shift): Left/Right move the
// longitude (or its scale), Up/Down the latitude (or its scale), Up/Down in the rotation box the
// rotation adjustment. The box whose value changed, or none.
enum class NudgeKey { Left, Right, Up, Down };
std::optional<GpsBox> NudgeGps(MapGpsReference& gps, GpsBox focus, NudgeKey key, bool shift);

// --- Graphing tab

// A radio group over graph items: index i stands for items[i].
struct GraphRadioBinding
{
    const char* control;
    const char* caption;
    const char* hint;
    std::span<const char* const> buttons;
    std::span<const char* const> items;
};
const GraphRadioBinding& GraphTypeRadio();
const GraphRadioBinding& BaseLapRadio();
const GraphRadioBinding& CompareLapRadio();
const GraphRadioBinding& GapBaseLapRadio();

// An option box over a graph check item; `clicks` false: shown only ("Leader On Top").
struct GraphBoxBinding
{
    const char* control;
    const char* caption;
    const char* item;
    bool clicks = true;
    bool always = false; // visible whatever the item
};
std::span<const GraphBoxBinding> GraphBoxBindings();

// A button that clicks a graph item (null item: "Open Window").
struct GraphButtonBinding
{
    const char* control;
    const char* caption;
    const char* item;
};
std::span<const GraphButtonBinding> GraphButtonBindings();

// The index a graph radio group shows: its first checked item, 0 when none is.
template <typename Checked> int GraphRadioIndex(const GraphRadioBinding& radio, Checked&& checked)
{
    for (size_t i = 0; i < radio.items.size(); ++i)
        if (checked(QString::fromLatin1(radio.items[i])))
            return int(i);
    return 0;
}

// The entries of the section list: the aliases of the sections that are no pit sections, in track
// order, each once.
QStringList GraphSectionEntries(const QList<TSectionData>& sections);
