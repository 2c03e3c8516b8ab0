/*
 * Turns command-line arguments into settings and holds the range checks the generator depends on.
 * Parsing starts from the defaults, overwrites the values that were given and passes the result to
 * CheckRaceFeedSettings, so an accepted command line has met the same conditions as settings
 * filled in by code. Problems are reported as text, and the first one found ends the work.
 */
#include "racefeedgen/racefeedsettings.h"

#include <charconv>
#include <string_view>

std::string CheckRaceFeedSettings(const RaceFeedSettings& s)
{
    if (s.cars < 1 || s.cars > 500)
        return "--cars must lie between 1 and 500";
    // Written as a negated comparison so that NaN, which ReadDouble can deliver, is rejected as
    // well.
    if (!(s.hours > 0.0) || s.hours > 48.0)
        return "--hours must be above 0 and at most 48";
    // Six is the number of rows in ClassTable, which BuildRaceField indexes without a check of its
    // own.
    if (s.classes < 1 || s.classes > 6)
        return "--classes must lie between 1 and 6";
    if (s.drivers < 1 || s.drivers > 8)
        return "--drivers must lie between 1 and 8";
    // Four sections leave one on the track beside the three of the pit lane; 60 leave 57, which
    // fit the 64 section times in BuildLap.
    if (s.sections < 4 || s.sections > 60)
        return "--sections must lie between 4 and 60 (three of them are pit-lane sections)";
    // BuildGeneratedTrack places lines minus sections as extra lines, so that difference must not
    // be negative.
    if (s.lines < s.sections || s.lines > 100)
        return "--lines must lie between the number of sections and 100";
    if (!(s.yellowsPerHour >= 0.0) || s.yellowsPerHour > 6.0)
        return "--yellows-per-hour must lie between 0 and 6";
    if (s.pitEveryMinutes != 0 && (s.pitEveryMinutes < 10 || s.pitEveryMinutes > 600))
        return "--pit-minutes must be 0 (no stops) or lie between 10 and 600";
    if (s.lapSpreadPerMille < 0 || s.lapSpreadPerMille > 100)
        return "the lap spread must lie between 0 and 100 per mille";
    if (s.baseLapMs < 20000 || s.baseLapMs > 600000)
        return "the base lap time must lie between 20 and 600 seconds";
    // At 2000 m the 600 m kept clear on both sides of the start/finish line still leave 800 m for
    // timing lines.
    if (s.trackMetres < 2000.0 || s.trackMetres > 30000.0)
        return "the track length must lie between 2 and 30 km";
    if (s.session.size() < 3 || s.session.size() > 5)
        return "the session code must have three to five characters";
    return {};
}

namespace {

// The whole text must be a number: "12x", "+5" and an empty text fail, and so does a value too
// large for int.
bool ReadInt(std::string_view text, int& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadUnsigned(std::string_view text, uint64_t& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadDouble(std::string_view text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

bool ParseRaceFeedArguments(const std::vector<std::string>& args, RaceFeedArguments& parsed, std::string& error)
{
    // Drops whatever an earlier call left in the struct, so options not given have their defaults.
    parsed = RaceFeedArguments();
    RaceFeedSettings& s = parsed.settings;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything without two leading dashes is the output name, including the single "-" for
        // standard output.
        if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            if (!parsed.output.empty()) {
                error = "more than one output file: " + arg;
                return false;
            }
            parsed.output = arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        // Takes the next argument whatever it looks like, so "--cars --hours" fails as an
        // unreadable value. A repeated option keeps its last value.
        const std::string& value = args[++i];
        bool read = false;
        if (arg == "--cars")
            read = ReadInt(value, s.cars);
        else if (arg == "--hours")
            read = ReadDouble(value, s.hours);
        else if (arg == "--seed")
            read = ReadUnsigned(value, s.seed);
        else if (arg == "--classes")
            read = ReadInt(value, s.classes);
        else if (arg == "--drivers")
            read = ReadInt(value, s.drivers);
        else if (arg == "--lines")
            read = ReadInt(value, s.lines);
        else if (arg == "--sections")
            read = ReadInt(value, s.sections);
        else if (arg == "--yellows-per-hour")
            read = ReadDouble(value, s.yellowsPerHour);
        else if (arg == "--pit-minutes")
            read = ReadInt(value, s.pitEveryMinutes);
        else {
            error = "unknown option " + arg;
            return false;
        }
        if (!read) {
            error = "cannot read the value of " + arg + ": " + value;
            return false;
        }
    }
    if (parsed.output.empty()) {
        error = "no output file given";
        return false;
    }
    // Also clears the message on success.
    error = CheckRaceFeedSettings(s);
    return error.empty();
}

std::string RaceFeedUsage()
{
    // The defaults are plain text here and must be changed together with the initialisers in
    // RaceFeedSettings.
    return "usage: racefeedgen [--cars N] [--hours H] [--seed S] [--classes N] [--drivers N] [--lines N]\n"
           "                   [--sections N] [--yellows-per-hour X] [--pit-minutes M] OUT\n"
           "Writes a synthetic race as a raw feed log to OUT (\"-\" for standard output).\n"
           "Defaults: 60 cars, 1 hour, seed 1, 4 classes, 3 drivers a car, 25 timing lines, 20 sections,\n"
           "1 yellow per hour, pit stops every 50 minutes.\n";
}
