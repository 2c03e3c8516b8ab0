#pragma once

// The lap engine's rows (model/lapenginerows.h) over a session database: SectionLog rows
// (sectionlogrows.h), Stints rows (stintrows.h), the flags of the LineCrossingLog rows and the
// readings of that log (linecrossinglog.h, passingrows.h). Each
// session database holds one (SessionDatabase::LapRows); pointing a model's Database at the
// database makes the model's lap engine write through it.

#include "model/lapenginerows.h"

struct SessionDatabase;

class SessionLapEngineRows final : public LapEngineRows
{
public:
    explicit SessionLapEngineRows(SessionDatabase& database) : database_(database) {}
    SessionLapEngineRows(const SessionLapEngineRows&) = delete;
    SessionLapEngineRows& operator=(const SessionLapEngineRows&) = delete;

    void WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                         const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap) override;
    void WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                           const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap) override;
    void StintStarted(RaceModel& model, const TCompetitorInfo& car, const TStint& opened) override;
    void StintUpdated(RaceModel& model, const TCompetitorInfo& car, const TStint& updated,
                      int32_t rowStartLap) override;
    void StintEnded(RaceModel& model, const TCompetitorInfo& car, const TStint& ended) override;
    void StampCrossingLogFlags(const QString& session, const std::vector<CrossingLogFlagRange>& ranges) override;
    void ForEachPassingRow(const QString& session, int64_t from, const QString& fromLine, int64_t to,
                           const QString& toLine, const std::function<void(const PassingRow&)>& visit) override;
    void EnsurePassingRowsIndex() override;
    void ForEachCrossingLogRow(const QString& session,
                               const std::function<void(const CrossingLogRow&)>& visit) override;
    int32_t FindLinePlace(const QString& session, const QString& line, int32_t lap, const QString& trackStatus,
                          const QString& number) override;

private:
    SessionDatabase& database_;
};
