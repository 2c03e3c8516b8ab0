#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/racemodel.h"
#include "model/trackindexes.h"
#include "model/tracklookups.h"
#include "model/trackrebuildsteps.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/trackdefinition.h"

#include <QList>

#include <cmath>

namespace {

// Shorter track lengths in a layout message are taken for damage and ignored: wrapping distances
// into such a lap would crush the whole layout.
constexpr double MinimumTrackLength = 0.05; // miles

struct LayoutLine
{
    QString Name;
    double Metres = 0; // from the feed's start/finish line
};

QString TrimmedText(std::string_view field)
{
    return FeedText(TrimFeedText(field));
}

// Decimal inches as metres; 0 when the text is not a whole number.
double InchesAsMetres(std::string_view text)
{
    try {
        return ParseFeedInt(text, false) / InchesPerMile * MetresPerMile;
    } catch (const FeedConversionError&) {
        return 0;
    }
}

int32_t LineCount(std::string_view text)
{
    int32_t count = 0;
    try {
        count = ParseFeedInt(text, true);
    } catch (const FeedConversionError&) {
        count = 0;
    }
    return CheckFeedBound(count, FeedBound::TimingLine);
}

} // namespace

// Places the timing lines: each line's distance is measured from the track's start/finish line
// (the line of the layout named like SFLine sits at 0) and wrapped into one lap, the list is kept
// in order of distance, and the line and section indexes are looked up again. A "*" marks the
// layout's start/finish line (its pit start/finish line for a "P" line); when these differ from
// the track's, the result is TimelineLayoutChanged with the two names in the status line.
int32_t DecodeTimelineLayout(FeedContext& context)
{
    RaceModel& model = context.Model;
    TTrackData& track = model.TrackModel;
    const FeedFields& fields = context.Message;
    const QString text = FeedText(fields.Message());
    if (text == track.LastTimelineMessage || track.LastTrackMessage.isEmpty() ||
        track.LastTrackMessage == QLatin1String("X"))
        return FeedResult::None;

    const std::optional<double> length = ParseFeedFraction(TrimFeedText(fields[6]));
    if (length && std::isfinite(*length) && *length >= MinimumTrackLength)
        track.TrackLength = *length;
    const int32_t count = LineCount(TrimFeedText(fields[7]));

    QList<LayoutLine> lines;
    lines.reserve(count);
    QString sfLine;
    QString pitSfLine;
    double offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int first = 8 + 3 * i;
        LayoutLine line{TrimmedText(fields[first]), InchesAsMetres(TrimFeedText(fields[first + 2]))};
        if (line.Name.contains(QLatin1Char('*'))) {
            line.Name.remove(QLatin1Char('*'));
            if (FindTimeLine(model, line.Name, false) < 0) {
                model.StatusLine = QStringLiteral("$U SF Line ") + line.Name + QStringLiteral(" not found.");
                track.LastTimelineMessage.clear();
                return FeedResult::None;
            }
            (TrimFeedText(fields[first + 1]) == "P" ? pitSfLine : sfLine) = line.Name;
            model.StatusLine = QStringLiteral("$U SF Line ") + line.Name + QStringLiteral(" found ") +
                               TrimmedText(fields[first + 2]) + QStringLiteral(" inches from SF.");
        } else if (FindTimeLine(model, line.Name, true) < 0) {
            continue; // a line without a name
        }
        if (line.Name == track.SFLine)
            offset = -line.Metres;
        lines.append(line);
    }

    const double lap = track.TrackLength * MetresPerMile;
    for (const LayoutLine& line : lines) {
        TTimeLine& timeLine = track.TimeLines[FindTimeLine(model, line.Name, true)];
        timeLine.Name = line.Name;
        timeLine.Distance = IncreaseWhileBelow(line.Metres + offset, 0.0, lap);
    }
    SortTimeLines(model);
    RefreshTrackIndexes(model);
    if (context.Database && model.DatabaseLoggingEnabled && context.Database->SessionInfoTable) {
        try {
            StoreTimeLines(*context.Database->SessionInfoTable, model.CurrentSession.SessionCode, track);
        } catch (const SqlError&) {
            // The layout is placed; only a restore of the session would miss it.
        }
    }

    if (sfLine.isEmpty())
        sfLine = pitSfLine;
    if (pitSfLine.isEmpty())
        pitSfLine = sfLine;
    if (!sfLine.isEmpty())
        track.LastTimelineMessage = text;
    if (sfLine != track.SFLine || pitSfLine != track.PitSFLine) {
        model.StatusLine = sfLine + QLatin1Char(',') + pitSfLine;
        return FeedResult::TimelineLayoutChanged;
    }
    return FeedResult::None;
}
