#pragma once

// The replaystat program's work: its arguments, the replay of a feed log file and the texts it
// prints.

#include "replaystat/feedreplayer.h"
#include "replaystat/runningorder.h"

#include <string>
#include <string_view>
#include <vector>

struct ReplayArguments
{
    std::string feed;     // the raw feed log
    std::string database; // --db FILE; empty: a temporary database
    bool logging = true;  // false with --no-logging: DatabaseLogging off (no log-table rows)
};

// Reads `replaystat FEED [--db FILE] [--no-logging]` (the program name not included). False with a message in
// `error` when an option is unknown, a value missing or the feed not named once.
bool ParseReplayArguments(const std::vector<std::string>& args, ReplayArguments& parsed, std::string& error);

// The usage text of the program.
std::string ReplayUsage();

struct ReplayRun
{
    ReplayCounts counts;
    std::vector<RunningOrderRow> order;
    double seconds = 0;   // from the first byte read to the last commit
    double peakRssMb = 0; // peak resident memory of the process so far
    std::string databaseFile;
};

// Replays the feed log file, read in pieces of options.drainBytes (one drain each). False with a
// message in `error` when the file cannot be read or the database cannot be made.
bool ReplayFeedFile(const std::string& path, const ReplayOptions& options, ReplayRun& run, std::string& error);

// The same for feed text in memory, drained in pieces of options.drainBytes. Throws
// std::runtime_error when the database cannot be made.
ReplayRun ReplayFeedText(std::string_view feed, const ReplayOptions& options);

// "lines N, seconds S, lines/s R, peak RSS MB M".
std::string ReplaySummaryLine(const ReplayRun& run);

// Lines for standard error before the summary: messages skipped and failed by type, the first
// failures and the notes. Empty when every message was decoded.
std::string DescribeReplayCounts(const ReplayCounts& counts);

// Peak resident memory of this process in megabytes (2^20 bytes).
double PeakResidentMegabytes();
