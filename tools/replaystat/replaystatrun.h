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
    bool append = false;  // --append: rows may be added to a database that already holds rows
};

// The program's exit statuses.
enum ReplayExitStatus : int {
    ReplayExitDone = 0,     // the feed was replayed into the database named (or a temporary one)
    ReplayExitFailed = 1,   // the feed could not be read, the database not made or the output not written
    ReplayExitRefused = 2,  // wrong arguments, or a database that holds rows without --append
    ReplayExitDiverted = 3, // replayed, but the rows went to another file than the database named
};

// Reads `replaystat FEED [--db FILE [--append]] [--no-logging]` (the program name not included). False with a message
// in `error` when an option is unknown, a value missing or the feed not named once.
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
    bool diverted = false; // the rows went to another file than the database named
    bool refused = false;  // the database named holds rows and appending was not allowed
};

// Replays the feed log file, read in pieces of options.drainBytes (one drain each). False with a
// message in `error` when the file cannot be read or the database cannot be made, or when the
// database named holds rows and options.append is not set (then run.refused is set).
bool ReplayFeedFile(const std::string& path, const ReplayOptions& options, ReplayRun& run, std::string& error);

// The same for feed text in memory, drained in pieces of options.drainBytes. Throws
// std::runtime_error when the database cannot be made.
ReplayRun ReplayFeedText(std::string_view feed, const ReplayOptions& options);

// "lines N, seconds S, lines/s R, peak RSS MB M".
std::string ReplaySummaryLine(const ReplayRun& run);

// Lines for standard error before the summary: messages skipped and failed by type, the first
// failures and the notes, with control characters escaped. Empty when every message was decoded.
std::string DescribeReplayCounts(const ReplayCounts& counts);

// UTF-8 text for the terminal with control characters escaped (EscapeControlCharacters).
std::string PrintableText(const std::string& text);

// The exit status of a replay that ran to its end: ReplayExitDiverted when its rows went to
// another file than the one named, else ReplayExitDone.
int ReplayExitStatusOf(const ReplayRun& run);

// Peak resident memory of this process in megabytes (2^20 bytes).
double PeakResidentMegabytes();
