// rmonitor2feed: converts a recorded RMonitor feed into this program's raw feed log.

#include "rmonitor2feed/rmonitorfiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Parses the arguments, converts the recording and reports on standard error. Wrong arguments end
// with status 2 and the usage text, a failed conversion with 1, and a finished one with 0 and a
// description of the report.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    RMonitorArguments arguments;
    std::string error;
    if (!ParseRMonitorArguments(args, arguments, error)) {
        std::fprintf(stderr, "rmonitor2feed: %s\n%s", error.c_str(), RMonitorUsage().c_str());
        return 2;
    }
    RMonitorConversionReport report;
    if (!ConvertRMonitorFile(arguments, report, error)) {
        std::fprintf(stderr, "rmonitor2feed: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s", DescribeConversion(report).c_str());
    return 0;
}
