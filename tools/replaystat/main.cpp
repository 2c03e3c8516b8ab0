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
        std::fprintf(stderr, "replaystat: %s\n%s", PrintableText(error).c_str(), ReplayUsage().c_str());
        return ReplayExitRefused;
    }
    QCoreApplication application(argc, argv);

    ReplayOptions options;
    options.databaseFile = arguments.database;
    options.databaseLogging = arguments.logging;
    options.append = arguments.append;
    ReplayRun run;
    if (!ReplayFeedFile(arguments.feed, options, run, error)) {
        std::fprintf(stderr, "replaystat: %s\n", PrintableText(error).c_str());
        return run.refused ? ReplayExitRefused : ReplayExitFailed;
    }
    const std::string csv = RunningOrderCsv(run.order);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", DescribeReplayCounts(run.counts).c_str(), ReplaySummaryLine(run).c_str());
    return std::ferror(stdout) ? ReplayExitFailed : ReplayExitStatusOf(run);
}
