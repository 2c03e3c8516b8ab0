/*
 * Turns command-line words into replay settings, drives a FeedReplayer over a feed log in pieces
 * and renders what it gathered as text for standard error. A feed comes either from a file or from
 * text in memory; both paths construct the replayer, start the clock, feed the pieces in order and
 * end in the same Finish helper, which fills a ReplayRun. The summary, the count report and the
 * exit status are then derived from that ReplayRun alone, after the replayer is gone.
 */
#include "replaystat/replaystatrun.h"

#include "shared/controltext.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The replayer's own Finish must come first: it drains what is left and adds the closing notes, so
// counts or running order copied earlier would lack them. The time is taken right after it, which
// leaves building the running order out of the lines/s figure.
void Finish(FeedReplayer& replayer, ReplayRun& run, Clock::time_point start)
{
    replayer.Finish();
    run.seconds = SecondsSince(start);
    run.counts = replayer.Counts();
    run.order = RunningOrderRows(replayer.Model());
    run.databaseFile = replayer.DatabaseFileName().toStdString();
    run.diverted = replayer.Diverted();
    run.peakRssMb = PeakResidentMegabytes();
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Index 0 gives "$A", 25 gives "$Z" and 26 gives "other tags".
std::string TypeName(size_t index)
{
    return index == ReplayCounts::OtherTag ? std::string("other tags") : std::string("$") + char('A' + index);
}

} // namespace

bool ParseReplayArguments(const std::vector<std::string>& args, ReplayArguments& parsed, std::string& error)
{
    parsed = ReplayArguments();
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--db") {
            // An empty name is refused here because an empty databaseFile selects the temporary
            // database. The word after --db is taken as it stands, even with a leading dash.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--db needs a file name";
                return false;
            }
            parsed.database = args[++i];
        } else if (arg == "--append") {
            parsed.append = true;
        } else if (arg == "--no-logging") {
            parsed.logging = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1) {
        error = files.empty() ? "no feed log named" : "more than one feed log named";
        return false;
    }
    // Checked after the loop so that --append may stand before --db.
    if (parsed.append && parsed.database.empty()) {
        error = "--append needs --db FILE";
        return false;
    }
    parsed.feed = files.front();
    return true;
}

std::string ReplayUsage()
{
    return "usage: replaystat FEED [--db FILE [--append]] [--no-logging]\n"
           "  Decodes the raw feed log FEED through the decoder, the lap engine and a session\n"
           "  database (FILE, or a temporary one), prints the final running order as CSV on\n"
           "  standard output and the decoding speed on standard error.\n"
           "  --append adds the rows to a FILE that already holds rows (refused without it).\n"
           "  --no-logging turns DatabaseLogging off: the log tables get no rows.\n"
           "  Exit status: 0 done; 1 the feed or FILE could not be used; 2 wrong arguments or\n"
           "  FILE holds rows; 3 done, but FILE could not be written and the rows went to the\n"
           "  file named on standard error.\n";
}

bool ReplayFeedFile(const std::string& path, const ReplayOptions& options, ReplayRun& run, std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::unique_ptr<FeedReplayer> replayer;
    try {
        // ReplayRefused derives from std::runtime_error, so its handler has to precede the general
        // one; otherwise run.refused would stay false and main would return the other exit status.
        replayer = std::make_unique<FeedReplayer>(options);
    } catch (const ReplayRefused& refused) {
        error = refused.what();
        run.refused = true;
        return false;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    const size_t piece = options.drainBytes > 0 ? options.drainBytes : size_t(1) << 20;
    std::string chunk(piece, '\0');
    const Clock::time_point start = Clock::now();
    for (;;) {
        const size_t read = std::fread(chunk.data(), 1, piece, file.get());
        if (read > 0)
            replayer->Feed(std::string_view(chunk.data(), read));
        // A short read means end of file or an error, told apart by ferror below. With 4 MiB
        // pieces a 10 MiB log is read as 4, 4 and 2; an 8 MiB log needs a third read of 0 bytes,
        // which is not fed.
        if (read < piece)
            break;
    }
    if (std::ferror(file.get())) {
        error = "cannot read " + path;
        return false;
    }
    Finish(*replayer, run, start);
    return true;
}

ReplayRun ReplayFeedText(std::string_view feed, const ReplayOptions& options)
{
    ReplayRun run;
    FeedReplayer replayer(options);
    // Zero drainBytes means the whole text in one piece. For an empty feed the piece is 0 too, but
    // the loop body never runs, so the zero step cannot spin.
    const size_t piece = options.drainBytes > 0 ? options.drainBytes : feed.size();
    const Clock::time_point start = Clock::now();
    for (size_t at = 0; at < feed.size(); at += piece)
        replayer.Feed(feed.substr(at, piece));
    Finish(replayer, run, start);
    return run;
}

std::string ReplaySummaryLine(const ReplayRun& run)
{
    const double rate = run.seconds > 0 ? double(run.counts.lines) / run.seconds : 0.0;
    return "lines " + std::to_string(run.counts.lines) + ", seconds " + Fixed(run.seconds, 3) + ", lines/s " +
           Fixed(rate, 0) + ", peak RSS MB " + Fixed(run.peakRssMb, 1);
}

std::string DescribeReplayCounts(const ReplayCounts& counts)
{
    std::string text;
    // The member pointer picks which count to list. With 3 skipped $A and 2 skipped other tags the
    // line ends "$A 3, other tags 2"; when all are zero no line is written.
    auto list = [&](const char* what, uint64_t ReplayTypeCounts::*count) {
        std::string line;
        for (size_t i = 0; i < counts.byType.size(); ++i) {
            const uint64_t n = counts.byType[i].*count;
            if (n > 0)
                line += (line.empty() ? "" : ", ") + TypeName(i) + " " + std::to_string(n);
        }
        if (!line.empty())
            text += std::string("replaystat: ") + what + ": " + line + "\n";
    };
    list("skipped, no decoder", &ReplayTypeCounts::skipped);
    list("failed", &ReplayTypeCounts::failed);
    for (const ReplayFailure& failure : counts.firstFailures)
        text += "replaystat:   message " + std::to_string(failure.message) + ": " + PrintableText(failure.text) + "\n";
    // The list of failures is capped at MaxListedFailures (20), so 25 failures end with "... and 5
    // more".
    if (counts.failed > counts.firstFailures.size())
        text += "replaystat:   ... and " + std::to_string(counts.failed - counts.firstFailures.size()) + " more\n";
    if (counts.newSessions > 0)
        text += "replaystat: the feed started " + std::to_string(counts.newSessions) +
                " new sessions; the running order is that of the last\n";
    for (const std::string& note : counts.notes)
        text += "replaystat: " + PrintableText(note) + "\n";
    return text;
}

std::string PrintableText(const std::string& text)
{
    return EscapeControlCharacters(QString::fromStdString(text)).toStdString();
}

// Failed messages do not change the status; they show up just in the report.
int ReplayExitStatusOf(const ReplayRun& run)
{
    return run.diverted ? ReplayExitDiverted : ReplayExitDone;
}

// The peak covers the whole process, not one replay; 204800 kilobytes give 200.0, and a failed
// query gives 0.0.
double PeakResidentMegabytes()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}
