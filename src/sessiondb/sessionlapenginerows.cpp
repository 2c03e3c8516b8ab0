/*
 * Passes each request of the lap engine on to a free function that does the SQL work, adding no
 * logic of its own. The section and stint writers hand over the model and leave database_ out, so
 * this object does not choose where those rows go. The log readings, the flag stamping and the
 * index call work on the held database_ instead, which must therefore outlive this object.
 */
#include "sessiondb/sessionlapenginerows.h"

#include "sessiondb/linecrossinglog.h"
#include "sessiondb/passingrows.h"
#include "sessiondb/sectionlogrows.h"
#include "sessiondb/stintrows.h"

// The leading :: is needed: inside the class the plain name finds this member, which takes the
// same arguments, so the call would recurse without end.
void SessionLapEngineRows::WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                                           const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap)
{
    ::WriteSectionRow(model, car, section, times, crossing, lap);
}

void SessionLapEngineRows::WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                                             const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap)
{
    ::WriteLateEntryRow(model, car, section, times, crossing, lap);
}

void SessionLapEngineRows::StintStarted(RaceModel& model, const TCompetitorInfo& car, const TStint& opened)
{
    // No :: here, because the free function's name differs from that of the member.
    WriteStartedStintRows(model, car, opened);
}

void SessionLapEngineRows::StintUpdated(RaceModel& model, const TCompetitorInfo& car, const TStint& updated,
                                        int32_t rowStartLap)
{
    WriteUpdatedStintRow(model, car, updated, rowStartLap);
}

void SessionLapEngineRows::StintEnded(RaceModel& model, const TCompetitorInfo& car, const TStint& ended)
{
    WriteEndedStintRow(model, car, ended);
}

// Without the :: the name would find this member, whose parameters have no room for the database
// pointer, and the call would not compile.
void SessionLapEngineRows::StampCrossingLogFlags(const QString& session,
                                                 const std::vector<CrossingLogFlagRange>& ranges)
{
    ::StampCrossingLogFlags(&database_, session, ranges);
}

void SessionLapEngineRows::ForEachPassingRow(const QString& session, int64_t from, const QString& fromLine, int64_t to,
                                             const QString& toLine, const std::function<void(const PassingRow&)>& visit)
{
    ::ForEachPassingRow(&database_, session, from, fromLine, to, toLine, visit);
}

void SessionLapEngineRows::EnsurePassingRowsIndex()
{
    ::EnsurePassingRowsIndex(&database_);
}

void SessionLapEngineRows::ForEachCrossingLogRow(const QString& session,
                                                 const std::function<void(const CrossingLogRow&)>& visit)
{
    ::ForEachCrossingLogRow(&database_, session, visit);
}

int32_t SessionLapEngineRows::FindLinePlace(const QString& session, const QString& line, int32_t lap,
                                            const QString& trackStatus, const QString& number)
{
    return ::FindLinePlace(&database_, session, line, lap, trackStatus, number);
}
