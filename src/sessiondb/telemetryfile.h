#pragma once

// Telemetry files: one serializer block per competitor, in CompetitorList order, each holding one
// ArrayOfTelemetryData (the car's name and its telemetry samples) with version 1 and whatever
// options its header announces. The file ends after its last block.

#include "model/racemodel.h"

#include <QIODevice>
#include <QString>

// Reads the file's blocks into TelemetryLog, sized to the number of competitors (entries beyond
// the last block keep what they held; new entries are empty). True when at least one block was
// read. Reading stops at the end of the stream, after one block per competitor, or at the first
// block that cannot be read (another version, a damaged or truncated block): the blocks before it
// are kept and `reason` tells why the rest was not read. When no block could be read the model is
// left as it was and the result is false.
bool LoadTelemetry(RaceModel& model, QIODevice& stream, QString* reason = nullptr);
