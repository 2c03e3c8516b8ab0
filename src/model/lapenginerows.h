#pragma once

// The rows the lap engine keeps in the session database while it processes crossings and laps:
// the SectionLog row of every completed section, the Stints rows of the stints it opens, refreshes
// and closes, the flags of the LineCrossingLog rows, and the two readings of that log it needs (the
// passes of a stretch, the place at a timing line). The model declares them here and never
// includes a database header; the session database implements them (sessiondb/sessionlapenginerows.h).
//
// A model without a database writes through NoLapEngineRows: every row is left out and every
// reading finds nothing, as when the database's logging is switched off.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

class RaceModel;
struct SessionDatabase;
struct TCompetitorInfo;
struct TCrossingInfo;
struct TSectionTimes;
struct TStint;

// LineCrossingLog rows whose ElapsedTime lies in [from, to) take `flag`.
struct CrossingLogFlagRange
{
    int64_t from = 0;
    int64_t to = 0;
    QString flag;
};

// A LineCrossingLog row read back for the passes: a crossing of the to line by a car that also
// crossed the from line inside the window.
struct PassingRow
{
    QString Number;
    int32_t Lap = 0;
    int64_t ElapsedTime = 0;
    QString TrackStatus;
};

// A LineCrossingLog row as a whole reading of the log gives it.
struct CrossingLogRow
{
    QString Number;
    QString TimeLine;
    int32_t Lap = 0;
    int64_t ElapsedTime = 0;
    QString TrackStatus;
};

class LapEngineRows
{
public:
    virtual ~LapEngineRows() = default;

    // SectionLog: the row of a section completed at its end line, and the row of a section
    // completed by a start-line crossing that arrived after its end-line crossing.
    virtual void WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                                 const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap) = 0;
    virtual void WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section,
                                   const TSectionTimes& times, const TCrossingInfo& crossing, int32_t lap) = 0;

    // Stints: a stint was opened (the car's running row is closed at its start lap first), the
    // start of a stint was refreshed (its row was found by `rowStartLap`), a stint was closed.
    virtual void StintStarted(RaceModel& model, const TCompetitorInfo& car, const TStint& opened) = 0;
    virtual void StintUpdated(RaceModel& model, const TCompetitorInfo& car, const TStint& updated,
                              int32_t rowStartLap) = 0;
    virtual void StintEnded(RaceModel& model, const TCompetitorInfo& car, const TStint& ended) = 0;

    // LineCrossingLog, each call on the rows of one session (its SessionCode) only: a database can
    // hold several sessions of the same cars. A session without a code (the feed never named it)
    // takes every row.
    // Every row takes the flag of the range its ElapsedTime lies in.
    virtual void StampCrossingLogFlags(const QString& session, const std::vector<CrossingLogFlagRange>& ranges) = 0;
    // Visits the crossings of `toLine` strictly between `from` and `to` by cars that also crossed
    // `fromLine` in that window.
    virtual void ForEachPassingRow(const QString& session, int64_t from, const QString& fromLine, int64_t to,
                                   const QString& toLine, const std::function<void(const PassingRow&)>& visit) = 0;
    // Readies the log for many calls of ForEachPassingRow.
    virtual void EnsurePassingRowsIndex() = 0;
    // Visits every row of the log (in no particular order).
    virtual void ForEachCrossingLogRow(const QString& session,
                                       const std::function<void(const CrossingLogRow&)>& visit) = 0;
    // The car's place at timing line `line` among the crossings of `lap` under the flag of
    // `trackStatus`; -1 when it has none.
    virtual int32_t FindLinePlace(const QString& session, const QString& line, int32_t lap, const QString& trackStatus,
                                  const QString& number) = 0;
};

// Writes nothing and finds nothing.
class NoLapEngineRows final : public LapEngineRows
{
public:
    void WriteSectionRow(RaceModel&, const TCompetitorInfo&, const QString&, const TSectionTimes&, const TCrossingInfo&,
                         int32_t) override
    {
    }
    void WriteLateEntryRow(RaceModel&, const TCompetitorInfo&, const QString&, const TSectionTimes&,
                           const TCrossingInfo&, int32_t) override
    {
    }
    void StintStarted(RaceModel&, const TCompetitorInfo&, const TStint&) override {}
    void StintUpdated(RaceModel&, const TCompetitorInfo&, const TStint&, int32_t) override {}
    void StintEnded(RaceModel&, const TCompetitorInfo&, const TStint&) override {}
    void StampCrossingLogFlags(const QString&, const std::vector<CrossingLogFlagRange>&) override {}
    void ForEachPassingRow(const QString&, int64_t, const QString&, int64_t, const QString&,
                           const std::function<void(const PassingRow&)>&) override
    {
    }
    void EnsurePassingRowsIndex() override {}
    void ForEachCrossingLogRow(const QString&, const std::function<void(const CrossingLogRow&)>&) override {}
    int32_t FindLinePlace(const QString&, const QString&, int32_t, const QString&, const QString&) override
    {
        return -1;
    }
};

// RaceModel::Database: the session database the model's rows go to. The layers above the model
// (the decoders, the session database's own code) reach the database through it as through a
// pointer; the model reaches it only through Rows(). Assigning a session database also takes its
// lap-engine rows (SessionDatabase::LapRows); null takes rows that write nothing.
class SessionDatabaseLink
{
public:
    SessionDatabaseLink() = default;
    SessionDatabaseLink(std::nullptr_t) {}

    // A template only so that SessionDatabase is complete where a database is assigned.
    template <class Database> SessionDatabaseLink& operator=(Database* database)
    {
        static_assert(std::is_same_v<Database, SessionDatabase>);
        database_ = database;
        rows_ = database ? &database->LapRows : nullptr;
        return *this;
    }
    SessionDatabaseLink& operator=(std::nullptr_t)
    {
        database_ = nullptr;
        rows_ = nullptr;
        return *this;
    }

    operator SessionDatabase*() const { return database_; }
    SessionDatabase* operator->() const { return database_; }

    LapEngineRows& Rows() const { return rows_ ? *rows_ : noRows_; }

private:
    SessionDatabase* database_ = nullptr;
    LapEngineRows* rows_ = nullptr;
    inline static NoLapEngineRows noRows_;
};
