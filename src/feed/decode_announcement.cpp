#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/racecontroltext.h"
#include "feed/tallyrig.h"
#include "feed/weatherreport.h"
#include "model/racemodel.h"
#include "shared/timetext.h"

#include <cmath>
#include <string>

namespace {

// A hexadecimal number of the message that must be readable for the announcement to be stored:
// one that cannot be read declines the message.
int32_t RequiredHex(std::string_view field, const char* what)
{
    try {
        return ParseFeedInt(TrimFeedText(field), true);
    } catch (const FeedConversionError& failure) {
        throw FeedRejected(std::string(what) + ": " + failure.what());
    }
}

// "[n]h:mm:ss-> " followed by the rest of the status line.
QString StatusPrefix(int32_t number, double issued)
{
    return QLatin1Char('[') + QString::number(number) + QLatin1Char(']') + FormatClockTime(issued) +
           QStringLiteral("-> ");
}

} // namespace

// $A: one race-control announcement stored under its number (field 4, hexadecimal) with its
// priority (field 6), the Unix time it was issued (field 7, hexadecimal) and its text (field 8).
// Field 5 "D" deletes it. The status line shows a new or changed text and stays empty for a
// repeat. Race-control texts (field 1 "N" or "U") set the pit-lane state, and a text beginning
// "TEMP:" carries a weather report that is read once per change of text. A number or time that
// cannot be read, a number beyond the announcement bound and a time before 1970 decline the
// message, so no entry is made for it.
int32_t DecodeAnnouncement(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;

    const int32_t number = CheckFeedBound(RequiredHex(fields[4], "announcement number"), FeedBound::Announcement);
    const int32_t unixSeconds = RequiredHex(fields[7], "announcement time");
    if (unixSeconds < 0)
        throw FeedRejected("announcement time " + std::to_string(unixSeconds) + " before 1970");
    const double issued = UnixSecondsToDateTime(unixSeconds);

    const std::string_view bytes = fields[8];
    const QString text = FeedText(bytes);
    if (IsRaceControlKind(fields[1]))
        NotePitState(session, text);

    QList<TAnnouncements>& announcements = model.Announcements;
    if (number >= announcements.size())
        announcements.resize(number + 1);
    TAnnouncements& entry = announcements[number];
    const QString priority = FeedText(fields[6]);

    if (TrimFeedText(fields[5]) == "D") {
        entry.Text.clear();
        entry.Priority = priority;
        entry.Time = issued;
        model.StatusLine = StatusPrefix(number, issued) + QStringLiteral("DELETE ") + text;
        return FeedResult::Announcement;
    }

    const bool changed = text != entry.Text;
    model.StatusLine = changed ? StatusPrefix(number, issued) + text : QString();
    entry.Priority = priority;
    entry.Time = issued;
    if (!changed)
        return FeedResult::Announcement;
    entry.Text = text;
    if (bytes.starts_with("TEMP:"))
        ApplyWeatherReport(session, bytes, std::floor(context.Now()));
    return FeedResult::Announcement;
}
