#pragma once

// The pit windows' chart: a lap scale across the top and, in each grid row's band, the bars of its
// car (stints, fuel windows, pit markers and the position marker), painted on an image.

#include "reports/pitfuel/core/pitwindowchart.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "reports/pitfuel/core/pitwindowstyle.h"

#include <QFont>
#include <QImage>
#include <QList>

#include <cstdint>
#include <functional>

class RaceModel;

struct PitChartLook
{
    PitGridColours Colours; // window, shading, team-car and followed-car colours of the grid
    uint32_t AlternateTire = 0x00FFFF;
    bool DrawTireType = false;      // "Draw Tire Type"
    bool DrawDriver = false;        // "Draw Driver"
    bool DrawPitLap = false;        // "Pit Lap #"
    bool IncludeStintLength = true; // "Include Stint length"
    bool IndividualMaxLaps = true;  // "Individual Max Laps"
    QFont Font;
};

// A grid row's band in the chart: its top and height; a top not above 0 draws nothing.
struct PitRowBand
{
    int Top = 0;
    int Height = 0;
};

struct PitChartInput
{
    const RaceModel* Model = nullptr;
    PitChartRange Range;
    QList<bool> YellowLaps;
    QList<PitWindowBar> Bars;
    int Rows = 0;      // data rows of the grid
    int RowHeight = 0; // the grid's default row height: the height of a bar
    std::function<PitRowBand(int row)> band;
};

// Paints the whole chart anew on `image` (its size stays).
void PaintPitChart(QImage& image, const PitChartInput& input, const PitChartLook& look);

// Where lap `lap` lies: Round((lap - first) x pixels per lap) + 5.
int PitChartX(const PitChartRange& range, int imageWidth, double lap);
