#pragma once

// The laps of the summary overlay ("Summary Format"): the session's optimal lap, the P1 car's lap
// and the lap of every team and follow car, the delta record that colours the map, and the
// window caption.

#include "model/laprecords.h"

#include <QList>
#include <QString>

class RaceModel;

struct SummaryLap
{
    TLapTimes Lap;
    QString Title; // "Optimal", or the car's last name
};

struct SummaryChoice
{
    bool DefaultMap = false; // no optimal lap yet: the default map, the caption left as it was
    QList<SummaryLap> Laps;
    TLapTimes Delta;
    QString Caption;
};

// With `vsBestSplits` the cars' best sections are listed, else their best laps.
SummaryChoice ChooseSummaryLaps(RaceModel& model, bool vsBestSplits);
