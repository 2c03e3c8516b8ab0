#pragma once

// The track point files: comma-separated lines of point number (ignored), distance in metres,
// X, Y, an optional fifth number and an optional "T" marking an outline point. There is no
// header line; empty lines are skipped and not counted. Numbers are read with "." whatever the
// locale. The pit-lane file has the same lines and only its first four fields are read.

#include "model/trackmapstate.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// The largest point file read (the program's cap on CSV imports).
inline constexpr int64_t MapPointFileMaxBytes = int64_t(64) << 20;

enum class PointFileKind { Outline, PitLane };

// One point line; none when it is a bad line (a missing field, or one that is not a number).
std::optional<TTrackArray> ParsePointLine(std::string_view line, PointFileKind kind);

// The points of a whole file's bytes. `badLine` gets the number of the first bad line (empty
// lines not counted, the first point line is 1) and the result is then empty; 0 when all read.
// Lines end with LF, CR LF or CR; the last line counts whether or not it ends with a line break.
TrackPointList ParsePointFile(std::string_view bytes, PointFileKind kind, int* badLine);

// Completes the list to 3k + 1 points: points up to the next index that is a multiple of 3, each
// with the last point's Distance and point 0's X and Y. An empty list stays empty.
void CompleteTrackPoints(TrackPointList& points);

// The pit-lane file that goes with an outline file: its extension replaced by "_Pit.csv".
QString PitLaneFileName(const QString& outlineFile);

// The outline file that goes with a chosen file: "_Pit" taken off the end of the base name when
// the file is a ".csv" (Track_Pit.csv gives Track.csv); any other name as it is.
QString OutlineFileName(const QString& chosenFile);
