// racefeedgen: writes a deterministic synthetic race as a raw feed log.

#include "racefeedgen/racefeedgenerator.h"
#include "racefeedgen/racefeedsettings.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    RaceFeedArguments parsed;
    std::string error;
    if (!ParseRaceFeedArguments(args, parsed, error)) {
        std::fprintf(stderr, "racefeedgen: %s\n%s", error.c_str(), RaceFeedUsage().c_str());
        // Exit code 2 means bad arguments, 1 a file that could not be opened or written.
        return 2;
    }
    const bool toStdout = parsed.output == "-";
    // Binary mode keeps the CR LF line ends exactly as the writer made them.
    std::FILE* file = toStdout ? stdout : std::fopen(parsed.output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "racefeedgen: cannot write %s\n", parsed.output.c_str());
        return 1;
    }
    RaceFeedSummary summary;
    {
        // The inner scope destroys the writer here, and its destructor passes the last buffered
        // lines to the file. Without it the error check below would run before they were written.
        FeedLineWriter out(FileSink(file));
        summary = GenerateRaceFeed(parsed.settings, out);
    }
    // Must be read before fclose, after which the stream may not be used.
    const bool failed = std::ferror(file) != 0;
    // Closing writes out what the C library still buffers, so a full disk may show up only here.
    if (!toStdout && std::fclose(file) != 0) {
        std::fprintf(stderr, "racefeedgen: cannot write %s\n", parsed.output.c_str());
        return 1;
    }
    if (failed) {
        std::fprintf(stderr, "racefeedgen: cannot write %s\n", parsed.output.c_str());
        return 1;
    }
    // The summary goes to stderr because stdout may be carrying the feed.
    std::fprintf(stderr, "racefeedgen: %llu lines, %llu bytes, %d cars, chequered flag at %lld ms\n",
                 static_cast<unsigned long long>(summary.lines), static_cast<unsigned long long>(summary.bytes),
                 int(summary.classification.size()), static_cast<long long>(summary.checkeredMs));
    return 0;
}
