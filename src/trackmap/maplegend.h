#pragma once

// The layout of the map legend: sample car symbols (leader, on track, in the pit lane, out-lap or
// lapped cars) with real car numbers and labels, then the coloured bars of the track, the flags and
// the pit lane, placed in columns that continue to the right when the window is too low. The
// values come from the main track map; the legend window only paints the result.
// Colours are 0x00BBGGRR values.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class RaceModel;

// What the legend copies from the main map at every redraw.
struct LegendMapValues
{
    uint32_t BGColor = 0;
    uint32_t FontColour = 0; // the car font's colour, or the window's font colour
    uint32_t LeaderColor = 0x00FF00;
    uint32_t SlowColor = 0x00FFFF;
    uint32_t TrackColor = 0xC0C0C0;
    uint32_t LabelColor = 0xFF0000;
    uint32_t DefaultCarColor = 0;
    uint32_t PitColor = 0xFF0000;
    int TrackWidth = 5;
    bool HighlightLeaderInPQ = false; // "Highlight Leader in PQ"
    bool HidePitCars = false;         // "Hide Pit Cars"
    bool TrackFlag = false;           // "Track Color=Flag"
};

enum class LegendShape : uint8_t { Diamond, Circle, Square };

// A symbol centred on Centre, half width and height D (a diamond: the four corners of Diamond),
// filled in Fill, outlined and numbered in Ink; its label's top-left corner is LabelAt.
struct LegendSymbol
{
    LegendShape Shape = LegendShape::Circle;
    QPoint Centre;
    int D = 0;
    QList<QPointF> Diamond;
    uint32_t Fill = 0;
    uint32_t Ink = 0;
    QString Number;
    QString Label;
    QPoint LabelAt;
    uint32_t LabelColour = 0;
};

// A bar filled in Fill and outlined in Outline, its text's top-left corner at TextAt.
struct LegendBar
{
    QRect Rect;
    uint32_t Fill = 0;
    uint32_t Outline = 0;
    QString Text;
    QPoint TextAt;
    uint32_t TextColour = 0;
};

struct LegendLayout
{
    int D = 0;
    uint32_t Background = 0;
    QList<LegendSymbol> Symbols;
    QList<LegendBar> Bars;
};

// The font's measures: the height of a text and the width of a text.
struct LegendMetrics
{
    int TextHeight = 0; // of "Xg"
    std::function<int(const QString&)> TextWidth;
};

// Black on a light fill, white on a dark one: (61 R + 174 G + 21 B) div 256 of 150 or more is light.
uint32_t LegendInk(uint32_t fill);

// The legend of `values` for the running order and session of `model` in a window `clientHeight`
// pixels high.
LegendLayout BuildLegend(const LegendMapValues& values, const RaceModel& model, const LegendMetrics& metrics,
                         int clientHeight);
