#pragma once

// The rules of the compare map and of the best-lap, best-splits and rolling-lap overlays that need
// no pixels: which two laps are compared and the captions that name them, the colour of a
// section or speed trap by its loss, the texts of the section and trap labels, the extent of a
// section on the outline and how a label box is kept inside the map. Colours are 0x00BBGGRR.

#include "model/laprecords.h"
#include "model/trackrecords.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class RaceModel;
struct TSessionInfo;
struct TCompetitorInfo;

constexpr uint32_t kMapPurple = 0x800080;

// The five loss colours: largest, second and third largest loss, any other loss, no loss.
struct DeltaColours
{
    uint32_t DeltaR1 = 0x0000FF;
    uint32_t DeltaR2 = 0x0045FF;
    uint32_t DeltaR3 = 0x00A5FF;
    uint32_t DeltaR = 0xCBC0FF;
    uint32_t DeltaG = 0x008000;
};

// What the compare map's labels show.
struct CompareMapOptions
{
    DeltaColours Colours;
    int ReportDigits = 4;     // most decimals of the label values
    bool ShowSpeed = false;   // "Show Speed": section speed differences instead of times
    bool HidePercent = false; // "Hide %"
    bool AlternateSectionNames = false;
};

// Whether the lap has a time above 0 for section i.
bool LapHasSectionTime(const TLapTimes& lap, qsizetype i);

// The colour of section i for A against B and their delta; `label` gives the label's colour (no
// loss is always DeltaG there, while a stroke without both times keeps the track colour).
uint32_t CompareSectionColour(const TLapTimes& a, const TLapTimes& b, const TLapTimes& delta, qsizetype i,
                              qsizetype trackSections, const DeltaColours& colours, uint32_t trackColour, bool label);

// The stroke colour of the speed trap of section i.
uint32_t CompareTrapColour(const TLapTimes& a, const TLapTimes& b, const TLapTimes& delta, qsizetype i,
                           const DeltaColours& colours, uint32_t trackColour);

// The two lines of a label box; `Caption` is the label control's own text.
struct CompareLabelText
{
    QString Caption;
    QString First;
    QString Second;
};

// The label of section i: its name (or alias) and A's rank, the time or speed difference, the
// percent and the share of the lap delta.
CompareLabelText CompareSectionText(const RaceModel& model, const TLapTimes& a, const TLapTimes& b,
                                    const TLapTimes& delta, qsizetype i, const CompareMapOptions& options);

// The label of the speed trap `trap` whose section is i: its name (or the section's alias) and the
// speed difference with the percent.
CompareLabelText CompareTrapText(const RaceModel& model, const TSectionData& trap, const TLapTimes& a,
                                 const TLapTimes& b, qsizetype i, const CompareMapOptions& options);

// A section's extent on the outline, whole metres from the control line. The wrapped form moves a
// start before the control line into the lap before and an end before its start to the start.
struct SectionSpan
{
    int Start = 0;
    int End = 0;
    int Mid = 0;
};
SectionSpan SectionSpanOf(const TSectionData& section, double trackLengthMiles, bool wrapped);

// Every step-th screen point of the span and its end point (the last screen point for an index
// beyond the list).
QList<QPoint> SpanPoints(const QList<QPoint>& screen, const SectionSpan& span, int step);

// The top left corner of a label box `width` wide and two lines of `lineHeight` high, moved inside
// an area of `areaWidth` × `areaHeight`.
QPoint KeepLabelInside(QPoint topLeft, int width, int lineHeight, int areaWidth, int areaHeight);

// The top left corner for `box` that keeps it off every box of `placed` (with a gap of a few
// pixels) and inside `area`: its own corner when it is clear already, else the nearest free one;
// its own corner when there is no free place.
QPoint ClearOfLabels(const QRect& box, const QList<QRect>& placed, const QRect& area);

// A speed in miles per hour (km/h when the session is metric) over `miles` in `time` time units.
double SectionSpeed(const TSessionInfo& session, double miles, double time);

// The text of a time (time units; one hour or more, a best not yet run, is no time: 0) and of a
// lap speed, as the overlay captions write them.
QString OverlayTimeText(const TSessionInfo& session, int64_t time);
QString OverlayLapSpeedText(const TSessionInfo& session, double trackLengthMiles, int64_t lapTime);

enum class MapOverlay { BestLap, BestSplits, BestRollingLap };

// The lap record an overlay compares: best lap, best sections or best rolling lap.
const TLapTimes& OverlayLapOf(const TCompetitorInfo& car, MapOverlay overlay);
// A lap record that can be compared: a time under one hour (a best not yet run holds one hour)
// and a record for every track section.
bool OverlayLapHasData(const RaceModel& model, const TLapTimes& lap);
// What the map says, on screen and on paper, when the team car has no lap of the overlay's kind:
// "Best LapTimes: Car #7 data not available." (best splits: "Best Splits", rolling lap: "Best
// Rolling Lap").
QString OverlayNoDataText(MapOverlay overlay, const QString& teamNumber);

// The window's menu items the overlays read.
struct OverlayOptions
{
    bool Compare2Cars = false; // "Compare 2 cars"
    bool VsP1 = false;         // "vs P1"
    bool ShowSpeed = false;    // "Show Speed"
    bool Docked = false;       // short captions
    bool VsBestLap = false;    // "Vs. Best Lap" (the summary's reference)
    bool VsBestSplits = false; // "Vs. Best Splits"
    // The printed map's rules: a refused pair paints nothing, and the reference cars are taken as
    // the printed page names them.
    bool Printed = false;
    QString RegNr1;
    QString RegNr2;
};

// What an overlay draws.
struct OverlayChoice
{
    enum class Draw { Compare, DefaultMap, Nothing };
    Draw What = Draw::Nothing;
    TLapTimes A;
    TLapTimes B;
    TLapTimes Delta;
    bool KeepCaption = false; // nothing painted: the caption stays as it was
    QString Caption;
    QStringList Messages; // "not valid for comparison", shown after the drawing
    bool UncheckCompare2Cars = false;
};

// Chooses the overlay's two laps and their delta, and its caption.
OverlayChoice ChooseOverlayLaps(RaceModel& model, MapOverlay overlay, const OverlayOptions& options);
