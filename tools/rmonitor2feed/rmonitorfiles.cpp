/*
 * Runs one conversion from command-line arguments to a written feed log. Parsing fills a plain
 * struct of arguments; the conversion step then loads the recording whole into memory, lays out a
 * track map when one is named, converts, and writes the result. Failures in both steps come back
 * as false with a message in the error string. The counts and notes gathered by the conversion are
 * turned into text separately.
 */
#include "rmonitor2feed/rmonitorfiles.h"

#include "rmonitor2feed/trackmapfile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The file name without folder and extension.
std::string Stem(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "north.v2.csv" gives "north.v2". A name whose one dot comes
    // first, such as ".csv", is kept whole so that the stem is not empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

bool ParseRMonitorArguments(const std::vector<std::string>& args, RMonitorArguments& parsed, std::string& error)
{
    // Starts from the defaults so that values from an earlier call do not survive; after a failure
    // the struct may be partly filled.
    parsed = RMonitorArguments();
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--track" || arg == "--sections") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // Steps over the value too, so that it is not taken for a file name or an option, even
            // when it begins with dashes.
            const std::string& value = args[++i];
            if (arg == "--track") {
                parsed.trackMap = value;
            } else {
                const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed.sections);
                // The number has to use up the whole value: "12x" fails although its leading
                // digits read as 12.
                if (result.ec != std::errc() || result.ptr != value.data() + value.size() || parsed.sections < 1 ||
                    parsed.sections > 50) {
                    error = "--sections must be a number from 1 to 50";
                    return false;
                }
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        error = "give one input file and one output file";
        return false;
    }
    parsed.input = files[0];
    parsed.output = files[1];
    return true;
}

std::string RMonitorUsage()
{
    return "usage: rmonitor2feed IN OUT [--track MAP.csv] [--sections N]\n"
           "Converts a recorded RMonitor feed into a raw feed log. With --track, the timing lines and\n"
           "N sections (default 10) are laid on the track map (point,distance_m,X,Y lines); without it\n"
           "a plain track of three sections is used.\n";
}

bool ConvertRMonitorFile(const RMonitorArguments& arguments, RMonitorConversionReport& report, std::string& error)
{
    std::string input;
    if (!ReadFile(arguments.input, input)) {
        error = "cannot read " + arguments.input;
        return false;
    }
    RMonitorConversionOptions options;
    // Without a map, hasTrack stays false and the section count has no effect.
    if (!arguments.trackMap.empty()) {
        std::string mapText;
        if (!ReadFile(arguments.trackMap, mapText)) {
            error = "cannot read " + arguments.trackMap;
            return false;
        }
        std::vector<MapPoint> points;
        if (!ReadTrackMapPoints(mapText, points, error)) {
            error = arguments.trackMap + ": " + error;
            return false;
        }
        options.hasTrack = true;
        options.track = TrackFromMap(points, arguments.sections, Stem(arguments.trackMap));
    }
    const RMonitorRecording recording = ReadRMonitorRecording(input);
    // The output is opened after reading and converting are done, so an unreadable input or map
    // leaves an existing output file untouched.
    const std::string feed = ConvertRMonitorRecording(recording, options, report);
    std::ofstream out(arguments.output, std::ios::binary | std::ios::trunc);
    out.write(feed.data(), std::streamsize(feed.size()));
    // Closing before the check flushes buffered bytes, so a late write failure, like a failed
    // open, shows in the stream state.
    out.close();
    if (!out) {
        error = "cannot write " + arguments.output;
        return false;
    }
    return true;
}

std::string DescribeConversion(const RMonitorConversionReport& report)
{
    std::ostringstream text;
    text << "lines " << report.lines << ", runs " << report.runs << ", cars " << report.cars << ", laps " << report.laps
         << ", stale records skipped " << report.stale << ", resets " << report.resets << "\n";
    for (const auto& [type, count] : report.skipped)
        text << "skipped " << count << " unknown record(s) " << type << "\n";
    for (const std::string& note : report.notes)
        text << "note: " << note << "\n";
    return text.str();
}
