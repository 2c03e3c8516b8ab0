/*
 * Writes section times to the SectionLog table, one row per car, lap and section, which the
 * restore's phase 3 reads back lap by lap. Two of the writers start from live model data and share
 * one path: it finds the open table, inserts a row, sets the session code and car number, runs the
 * writer's own lambda for the remaining columns and posts. The third takes a ready-made row and a
 * table from its caller and edits or inserts by key. The live writers swallow a standard exception
 * after cancelling the row, while the message writer cancels and throws again, so its caller has
 * to handle failure.
 */
#include "sessiondb/sectionlogrows.h"

#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqltable.h"
#include "shared/rounding.h"

#include <array>

namespace {

// The SectionLog table when rows are to be written to it.
SqlTable* SectionLog(const RaceModel& model)
{
    // With logging off, no database or a closed table the result is null, and WriteRow then
    // returns without touching the status line.
    if (!model.DatabaseLoggingEnabled || !model.Database)
        return nullptr;
    SqlTable* table = model.Database->SectionLogTable.get();
    return table && table->isOpen() ? table : nullptr;
}

// The columns the rows set, by number (looked up once per opening of the table).
enum SectionColumn {
    // The order must match the name list in SectionColumnsOf, because each value indexes the
    // column number found for the name at the same place. Moving an entry in one list only would
    // write values to the wrong columns.
    SectionSessionCodeColumn,
    SectionNumberColumn,
    SectionDriverColumn,
    SectionTransponderColumn,
    SectionElapsedTimeColumn,
    SectionColumn,
    SectionTodColumn,
    SectionTimeColumn,
    SectionLapColumn,
    StatusColumn,
    LapStatusColumn,
    SectionTrackStatusColumn,
    SectionGapOnTrackColumn,
    SectionPriorCarColumn,
    SectionColumnCount
};
using SectionColumns = std::array<int, SectionColumnCount>;

const SectionColumns& SectionColumnsOf(const SqlTable& t)
{
    // Each thread keeps its own lookup, so the cached numbers need no lock.
    thread_local SqlColumnNumbers<SectionColumnCount> numbers(
        {u"SessionCode", u"Number", u"Driver", u"TransponderID", u"ElapsedTime", u"Section", u"TOD", u"SectionTime",
         u"Lap", u"Status", u"LapStatus", u"TrackStatus", u"GapOnTrack", u"PriorCar"});
    return numbers.of(t);
}

// The columns both rows share, after the first two and the car's driver and transponder.
void SetSectionColumns(SqlTable& t, const SectionColumns& c, const TCompetitorInfo& car, const QString& section,
                       const TSectionTimes& times, int64_t timeOfDay, int32_t lap)
{
    // The restore finds the section by this text and skips a row whose name it can't match to the
    // track.
    t.setField(c[SectionColumn], section);
    t.setField(c[SectionTodColumn], static_cast<qlonglong>(timeOfDay));
    t.setField(c[SectionTimeColumn], times.SectionTime);
    t.setField(c[SectionLapColumn], lap);
    t.setField(c[StatusColumn], times.Status.text());
    t.setField(c[LapStatusColumn], car.LapStatus);
}

// Inserts a row with the session code and the car number, lets `fill` set the other columns and
// posts it. A failure drops the row, and with `report` sets the status line to the car number.
template <class Fill> void WriteRow(RaceModel& model, const TCompetitorInfo& car, bool report, Fill&& fill)
{
    SqlTable* table = SectionLog(model);
    if (!table)
        return;
    try {
        const SectionColumns& c = SectionColumnsOf(*table);
        table->insert();
        table->setField(c[SectionSessionCodeColumn], model.CurrentSession.SessionCode);
        table->setField(c[SectionNumberColumn], car.Number);
        // `fill` runs between insert and post, so it only sets fields; an exception it lets out
        // ends in the catch below and loses the whole row.
        fill(*table, c);
        table->post();
    } catch (const std::exception&) {
        table->cancel();
        if (report)
            model.StatusLine = car.Number;
    }
}

} // namespace

void WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                     const TCrossingInfo& crossing, int32_t lap)
{
    WriteRow(model, car, true, [&](SqlTable& t, const SectionColumns& c) {
        // A table without these columns still gets the row; the status line tells.
        try {
            t.setField(c[SectionDriverColumn], car.DriverName);
        } catch (const SqlError&) {
            model.StatusLine = car.Number;
        }
        // A separate try, so that a failure on the driver column doesn't keep the transponder from
        // being written.
        try {
            t.setField(c[SectionTransponderColumn], car.TransponderID);
        } catch (const SqlError&) {
            model.StatusLine = car.Number;
        }
        const TSessionInfo& session = model.CurrentSession;
        int64_t elapsed = crossing.TimeOfDay - session.StartTimeOfDay;
        // Times of day start again at midnight: with a start at 23:50 and a crossing at 00:10 the
        // difference is minus 23 h 40 min, and adding one day gives 20 minutes.
        if (elapsed < 0)
            elapsed += UnitsPerDay(session);
        t.setField(c[SectionElapsedTimeColumn], static_cast<qlonglong>(elapsed));
        SetSectionColumns(t, c, car, section, times, crossing.TimeOfDay, lap);
        t.setField(c[SectionTrackStatusColumn], crossing.TrackStatus.text());
        t.setField(c[SectionGapOnTrackColumn], static_cast<qlonglong>(crossing.GapOnTrack));
        t.setField(c[SectionPriorCarColumn], crossing.PriorCar.text());
    });
}

// Unlike WriteSectionRow, it takes track status from the session and gap and prior car from the
// car, not from the crossing. Driver and transponder have no catch of their own here, and a
// dropped row leaves the status line alone.
void WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                       const TCrossingInfo& crossing, int32_t lap)
{
    WriteRow(model, car, false, [&](SqlTable& t, const SectionColumns& c) {
        const TSessionInfo& session = model.CurrentSession;
        t.setField(c[SectionDriverColumn], car.DriverName);
        t.setField(c[SectionTransponderColumn], car.TransponderID);
        // Without a start date the elapsed column is not set at all. Otherwise both values count
        // in days, so a difference of 0.25 becomes a quarter of UnitsPerDay; as they include the
        // date, midnight needs no correction.
        if (session.StartDateTime > 0) {
            const double units = (crossing.CrossingTime - session.StartDateTime) * double(UnitsPerDay(session));
            t.setField(c[SectionElapsedTimeColumn], static_cast<qlonglong>(TruncToInt64(units)));
        }
        SetSectionColumns(t, c, car, section, times, crossing.TimeOfDay, lap);
        t.setField(c[SectionTrackStatusColumn], session.TrackStatus);
        t.setField(c[SectionGapOnTrackColumn], car.GapOnTrack);
        t.setField(c[SectionPriorCarColumn], car.PriorCar);
    });
}

void WriteSectionMessageRow(SqlTable& table, const SectionTimeRow& row)
{
    // The columns by number, looked up once per opening of the table.
    enum Column {
        // Same order as the name list below, which differs from the order of SectionColumn above:
        // Section comes before ElapsedTime here.
        SessionCode,
        Number,
        Driver,
        TransponderID,
        Section,
        ElapsedTime,
        TOD,
        SectionTime,
        Lap,
        Status,
        LapStatus,
        TrackStatus,
        GapOnTrack,
        PriorCar,
        TireType,
        OvertakeStatus,
        ColumnCount
    };
    thread_local SqlColumnNumbers<ColumnCount> numbers(
        {u"SessionCode", u"Number", u"Driver", u"TransponderID", u"Section", u"ElapsedTime", u"TOD", u"SectionTime",
         u"Lap", u"Status", u"LapStatus", u"TrackStatus", u"GapOnTrack", u"PriorCar", u"TireType", u"OT_Status"});
    try {
        const std::array<int, ColumnCount>& c = numbers.of(table);
        // The six values identify a row, so the same message written again updates its row, while
        // another SectionTime for the same lap and section gets a row of its own. Names and values
        // must stay in the same order.
        table.EditOrInsert(QStringLiteral("SessionCode;Number;TransponderID;Section;Lap;SectionTime"),
                           {row.SessionCode, row.Number, row.TransponderID, row.Section, row.Lap, row.SectionTime});
        table.setField(c[SessionCode], row.SessionCode);
        table.setField(c[Number], row.Number);
        table.setField(c[Driver], row.Driver);
        table.setField(c[TransponderID], row.TransponderID);
        table.setField(c[Section], row.Section);
        table.setField(c[ElapsedTime], qlonglong(row.ElapsedTime));
        table.setField(c[TOD], qlonglong(row.TOD));
        table.setField(c[SectionTime], row.SectionTime);
        table.setField(c[Lap], row.Lap);
        table.setField(c[Status], row.Status);
        table.setField(c[LapStatus], row.LapStatus);
        table.setField(c[TrackStatus], row.TrackStatus);
        table.setField(c[GapOnTrack], row.GapOnTrack);
        table.setField(c[PriorCar], row.PriorCar);
        table.setField(c[TireType], row.TireType);
        table.setField(c[OvertakeStatus], row.OvertakeStatus);
        table.post();
    } catch (...) {
        // The pending edit is dropped before the exception goes on, so the table isn't left in the
        // middle of a row.
        table.cancel();
        throw;
    }
}
