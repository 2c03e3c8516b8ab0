#pragma once

// The SectionLog rows of the crossing processing: one row per completed section. Rows are written
// only while the model's DatabaseLoggingEnabled is true and its session database has the
// SectionLog table open; they go into the caller's transaction (the input drain's batch).

#include <QString>

#include <cstdint>

class RaceModel;
struct TCompetitorInfo;
struct TCrossingInfo;
struct TSectionTimes;

// The row of a section completed at its end line (`times` is the section on lap `lap`):
// ElapsedTime is the crossing's time of day less the session's StartTimeOfDay (a day later when
// that is negative), TOD the crossing's time of day, TrackStatus, GapOnTrack and PriorCar the
// crossing's. A column the table refuses (Driver or TransponderID) sets StatusLine to the car
// number and the row goes on; any other failure sets StatusLine to the car number and drops the
// row.
void WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                     const TCrossingInfo& crossing, int32_t lap);

// The row of a section completed by a start-line crossing that arrived after its end-line
// crossing: ElapsedTime from the crossing's date-time less the session's StartDateTime (left
// empty while the session has none), TOD the crossing's time of day, TrackStatus the session's,
// GapOnTrack and PriorCar the car's. Any failure drops the row silently.
void WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                       const TCrossingInfo& crossing, int32_t lap);
