#pragma once

// The rmonitor2feed program's work on files: its arguments, and reading, converting and writing.

#include "rmonitor2feed/rmonitorconverter.h"

#include <string>
#include <vector>

struct RMonitorArguments
{
    std::string input;
    std::string output;
    std::string trackMap; // empty: a plain track
    int sections = 10;    // sections laid on the track map
};

// Reads `rmonitor2feed IN OUT [--track MAP.csv] [--sections N]` (the program name not included).
bool ParseRMonitorArguments(const std::vector<std::string>& args, RMonitorArguments& parsed, std::string& error);

// The usage text of the program.
std::string RMonitorUsage();

// Reads the recording and the track map, converts, and writes the feed log.
bool ConvertRMonitorFile(const RMonitorArguments& arguments, RMonitorConversionReport& report, std::string& error);

// The report as lines for standard error.
std::string DescribeConversion(const RMonitorConversionReport& report);
