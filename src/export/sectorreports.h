#pragma once

// The two report exports of the Reports tab that read the session database rather than the live
// race model: the sector times log (every logged time of each chosen section, fastest first, on a
// sheet named after the section) and the sector averages (cars, or cars and drivers, ranked by the
// average of their best green times per section). Both span every session of the database and
// take their values through bound parameters only.

#include "export/reportexport.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RaceModel;
class SheetWorksheet;
class SqlStatement;
struct SessionDatabase;

// Miles per hour over `miles` in `time` time units as the sector times log writes it: fixed point
// with 3 decimals; "" when the distance or the time is not above 0.
QString SectorLogMphText(double miles, int64_t time, int32_t timeDivisor);

// The times a car's average takes of `count` green times: without "%" the text as a whole number
// (1 when it is none; 0 and below take none); with "%" that share of the count, rounded half to
// even (1 when the share is no number).
int SectorAverageLapCount(const QString& lapsToAverage, int64_t count);
// The average column's title: "10L S01", or "25% S01" for a share.
QString SectorAverageTitle(const QString& lapsToAverage, const QString& sectionName);
// The rounded mean (half to even) of the first `take` of the sorted times; none without a time.
std::optional<int64_t> SectorAverage(const std::vector<int64_t>& sortedTimes, int take);

// Makes the index SectionLog(Section, SectionTime) the two exports read by, at their first use on a
// connection (`madeUnder` keeps the connection generation it was made under); a database that
// cannot take it (read-only) is read without it.
void EnsureSectorReportIndex(SessionDatabase& db, uint64_t& madeUnder);

// The sector times log, run in slices: Start() prepares a run, each Step() writes rows until its
// time is up and says whether more remains; Abort() makes the next Step() end the run.
class SectorTimesLog
{
public:
    SectorTimesLog(ReportExport& frame, SessionDatabase& db);
    ~SectorTimesLog();
    SectorTimesLog(const SectorTimesLog&) = delete;
    SectorTimesLog& operator=(const SectorTimesLog&) = delete;

    // Takes the options, the sections and the target cell for a new run.
    void Start(const QString& cell);
    // Writes for about `budget`; false once the run has ended (done, aborted or failed).
    bool Step(std::chrono::microseconds budget);
    void Abort() { aborted_ = true; }
    bool Running() const { return running_; }
    // The last run ended on a failure (its message was shown).
    bool Failed() const { return failed_; }
    // Rows read per database read.
    void SetChunkRows(int rows) { chunkRows_ = rows > 0 ? rows : 1; }

private:
    // One logged time of the section with its lap and car as read; times are time units.
    struct Row
    {
        QString Number;
        QString Driver;
        QString Engine;
        std::optional<int64_t> Lap;
        std::optional<int64_t> LapTime;
        std::optional<int64_t> LapTow;
        int64_t SectionTime = 0;
        std::optional<int64_t> Tow;
    };

    bool StartSection();
    // Reads the next chunk of the current section's rows; false once every row is read.
    bool ReadChunk();
    // Writes the next chunk of the rows read; false when the section is done.
    bool WriteChunk();
    void Finish();
    // The sheet column of log column k.
    int Column(int k) const;

    ReportExport& frame_;
    SessionDatabase& db_;
    ReportOptions options_;
    ReportLook look_;
    QString cell_;
    QList<int> sections_;
    int section_ = -1; // index into sections_ of the section being written
    SheetWorksheet* sheet_ = nullptr;
    int base_ = 0;
    int titleRow_ = 0;
    // The current section's rows: read in chunks first, so that their count (the progress
    // figure) comes from the same pass, then written in chunks.
    std::vector<Row> rows_;
    bool reading_ = false;
    size_t written_ = 0; // rows of the current section written
    // Where the next chunk read starts: after this time and row number.
    int64_t lastTime_ = 0;
    int64_t lastId_ = -1;
    int chunkRows_ = 500;
    uint64_t indexMadeUnder_ = 0;
    bool running_ = false;
    bool aborted_ = false;
    bool failed_ = false;
};

// The sector averages into the sheet and cell of `target`; false when a write or a query failed
// (the message was shown).
bool ExportSectorAverages(ReportExport& frame, SessionDatabase& db, const ReportTarget& target,
                          uint64_t& indexMadeUnder);
