#pragma once

// The SectionLog table: one row per completed section. The crossing processing writes the row of a
// section it completes (only while the model's DatabaseLoggingEnabled is true and its session
// database has the SectionLog table open); the section-time message writes the row of the section
// time it brings (WriteSectionMessageRow). Rows go into the caller's transaction (the input drain's
// batch); nothing else writes the table.

#include <QString>

#include <cstdint>

class RaceModel;
class SqlTable;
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

// The row of a section-time message: what the message and the car say of the section.
struct SectionTimeRow
{
    QString SessionCode;
    QString Number;
    QString Driver;
    int32_t TransponderID = -1;
    QString Section;
    int64_t ElapsedTime = 0;
    int64_t TOD = 0;
    int32_t SectionTime = 0;
    int32_t Lap = 0;
    QString Status;
    QString LapStatus;
    QString TrackStatus;
    int32_t GapOnTrack = 0;
    QString PriorCar;
    QString TireType;
    int32_t OvertakeStatus = 0; // OT_Status: 1 while push-to-pass is in use
};

// Finds the row by "SessionCode;Number;TransponderID;Section;Lap;SectionTime" and edits it, or
// inserts one; sets every column of the row and posts it. `table` is the SectionLog table, open.
// A failure drops the unposted row and is thrown.
void WriteSectionMessageRow(SqlTable& table, const SectionTimeRow& row);
