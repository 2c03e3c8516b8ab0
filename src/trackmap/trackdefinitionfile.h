#pragma once

// The track definition file beside a map's point file (MapFileName with ".ini"): the track's
// names, sections, timing lines and special lines, the map window's scale and offsets and the
// positions of section labels and custom labels. Read when a map is loaded and by "Load Labels";
// written by the map's commands and by the settings dialog.
//
// Reading fills the track model when the feed has not defined the track yet or when the file
// defines it itself ([Track] CustomDefined=1); otherwise it only offers the file's supplied
// layout message ([Track] TrackDefinition) to the decoder, after asking. Only a track ("$T") or
// timeline ("$U") message, framed as the decoder frames a line, is offered; any other line is
// refused with a message that shows it. Writing keeps every key
// it does not write.
//
// Sections and timing lines each have an ini section named after them. A name that an ini file
// cannot hold as a section ("]", a line break) or that is one of the file's own sections
// ("Track", "Sections", "Alias", "CustomSections", "Timelines", "CustomLabels", "CustomLabel_"
// and a number) is not written; it is logged to the model's DebugLog.
//
// The model's changes hold the feed input's lock; the question and the injected feed line run
// without it.

#include "shared/userprompts.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class RaceModel;
struct TTrackData;

// A custom label's font; Style sums bold 1, italic 2, underline 4, strike-out 8.
struct MapLabelFont
{
    QString Family;
    int Points = 0;
    int32_t Color = 0; // red + 256 green + 65536 blue
    int Style = 0;

    friend bool operator==(const MapLabelFont&, const MapLabelFont&) = default;
};

// One custom map label, at a point of the map.
struct TLabelLocations
{
    int32_t X = 0;
    int32_t Y = 0;
    QString Caption;
    std::optional<MapLabelFont> Font;

    friend bool operator==(const TLabelLocations&, const TLabelLocations&) = default;
};

// What the definition file keeps of one map window.
struct MapWindowDefinition
{
    double MapScale = 0;
    int32_t MapOffsetX = 0;
    int32_t MapOffsetY = 0;
    bool AutoResize = true; // the window's "Auto resize": the file's scale is read at every load
    QList<TLabelLocations> CustomLabels;
};

// The most sections, timing lines or custom labels a definition file is read with; a count above
// it in a file is taken as this many.
inline constexpr int TrackDefinitionMaxEntries = 1000;

class TrackDefinitionFile
{
public:
    struct Services
    {
        RaceModel* Model = nullptr;
        std::mutex* Lock = nullptr; // the feed input's InputLock
        const UserPrompts* Prompts = nullptr;
        // Hands a line to the decoder as if received (the input loop's InjectFeedLine, which
        // takes the lock itself). Unset: a supplied definition is not offered.
        std::function<void(const QString& line)> InjectFeedLine;
    };

    explicit TrackDefinitionFile(Services services) : services_(std::move(services)) {}

    // Reads the file of the model's MapFileName for a window; `mainMap`: the special names are
    // read too. `newFont`: the font a custom label takes for the font keys it lacks.
    void Load(MapWindowDefinition& window, bool mainMap, const MapLabelFont& newFont = {}) const;

    // Writes the file; false (nothing written) when the map file does not exist or the file could
    // not be written.
    bool Save(const MapWindowDefinition& window) const;

    // The caption of the window's Set SF item.
    static QString SetSFCaption(const TTrackData& track);

    // Whether a section or timing-line name can have its own ini section in the file.
    static bool IsWritableName(const QString& name);

    // Whether a supplied [Track] TrackDefinition is one track ("$T") or timeline ("$U") message as
    // the decoder frames a received line: nothing before its "$", nothing after it.
    static bool IsSuppliedLayoutMessage(const QString& line);

private:
    Services services_;
};
