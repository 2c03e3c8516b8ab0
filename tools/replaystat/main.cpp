// replaystat: decodes a raw feed log headlessly and prints the final running order as CSV on
// standard output and one summary line on standard error.

#include "replaystat/replaystatrun.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    ReplayArguments arguments;
    std::string error;
    if (!ParseReplayArguments(args, arguments, error)) {
        std::fprintf(stderr, "replaystat: %s\n%s", error.c_str(), ReplayUsage().c_str());
        return 2;
    }
    QCoreApplication application(argc, argv);

    ReplayOptions options;
    options.databaseFile = arguments.database;
    options.databaseLogging = arguments.logging;
    ReplayRun run;
    if (!ReplayFeedFile(arguments.feed, options, run, error)) {
        std::fprintf(stderr, "replaystat: %s\n", error.c_str());
        return 1;
    }
    const std::string csv = RunningOrderCsv(run.order);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", DescribeReplayCounts(run.counts).c_str(), ReplaySummaryLine(run).c_str());
    return std::ferror(stdout) ? 1 : 0;
}
