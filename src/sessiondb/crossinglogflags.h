#pragma once

// Flags of the LineCrossingLog rows: the rows of a stretch of elapsed time take the flag of the
// period that was in force then.

#include "model/lapenginerows.h" // CrossingLogFlagRange

#include <vector>

struct SessionDatabase;

// Sets TrackStatus of every LineCrossingLog row with an ElapsedTime above 0 to the flag of the
// range its ElapsedTime lies in, where it holds anything else; rows outside every range and ranges
// with an empty flag are left alone. One UPDATE per range, all in one transaction: a failure
// changes no row and is thrown (SqlError). Nothing without a database or a LineCrossingLog handle.
void StampCrossingLogFlags(SessionDatabase* db, const std::vector<CrossingLogFlagRange>& ranges);
