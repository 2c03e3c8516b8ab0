#pragma once

// What a graph window holds beside its menu: the car list, the reference values that its menu
// items ask for, and the line and point sizes. The menu handler and the chart builders read and
// change it; the window saves part of it with its settings.

#include <QString>
#include <QStringList>

#include <cstdint>

struct GraphWindowState
{
    QString CompareCar;              // the gap reference of "vs Specific Car"
    QString SelectedSeriesTitle;     // the highlighted series; empty: none
    int32_t AverageLapOverride = 0;  // "vs Average Lap": ms times the time divisor; 0 none
    double DisplayDuration = 300000; // telemetry span, ms
    int32_t TelemLaps = 2;
    double TimeRangeStart = 0; // seconds of day
    double TimeRangeEnd = 0;
    QStringList CarList;           // the car numbers drawn, in order
    QStringList VirtualCarOffsets; // kept sorted
    QString BaseLapCar;
    int32_t BaseLapNumber = 0;
    int32_t CompareLapNumber = 0;
    // The left axis' ends: each automatic, or fixed at LeftAxisMin / LeftAxisMax ("Set Min/Max").
    bool LeftAxisAutoMin = true;
    bool LeftAxisAutoMax = true;
    double LeftAxisMin = 0;
    double LeftAxisMax = 0;
    int32_t GraphLineWidth = 1;
    int32_t GraphPointSize = 3;
    int32_t MaxLapsToGraph = 0;
    int32_t ExtrapolateLaps = 0;
    uint32_t BaseLapColor = 8421504; // a mid grey
    QString Caption = QStringLiteral("Graphing Analysis");
};
