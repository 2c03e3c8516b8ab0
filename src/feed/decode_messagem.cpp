#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/racecontroltext.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/texttokens.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

// Takes "name value, name value, ..." after the first ":" of the text into the session's
// manufacturer points: a name already listed (exact match) gets the new value in its place,
// another name is appended.
void KeepManufacturerPoints(QList<TValuePair>& points, QString text)
{
    NextToken(QStringLiteral(":"), text);
    for (;;) {
        text = TrimBlanks(text).toString();
        if (text.isEmpty())
            return;
        const QString name = TrimBlanks(NextToken(QStringLiteral(" "), text)).toString();
        const QString value = TrimBlanks(NextToken(QStringLiteral(","), text)).toString();
        auto entry = std::find_if(points.begin(), points.end(), [&](const TValuePair& p) { return p.Name == name; });
        if (entry == points.end())
            entry = points.insert(points.end(), TValuePair{name, {}});
        entry->Value = value;
    }
}

} // namespace

// $M: a text of the second feed source (field 7, or field 6 when field 7 is empty) with the Unix
// time of field 4 (hexadecimal or decimal by the version rule; -1 when it cannot be read).
// "Manufacturer Points:" lists are kept in the session and yield -1. Kinds "P", "T" and "I"
// (field 6) give a timed status line and 5; other classes than the race-control ones (field 1
// "N" or "U") a timed status line and 0; race-control texts a status line stamped with the
// session clock, 5, and the pit-lane state when they say the pits are open or closed.
int32_t DecodeMessageM(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;

    double issued = -1;
    try {
        issued = UnixSecondsToDateTime(ParseFeedInt(TrimFeedText(fields[4]), context.Tallyrig.NumbersAreHex()));
    } catch (const FeedConversionError&) {
        // an unreadable time shows as -1; the text is taken all the same
    }
    const std::string_view kind = TrimFeedText(fields[6]);
    std::string_view bytes = TrimFeedText(fields[7]);
    if (bytes.empty())
        bytes = kind;
    const QString text = FeedText(bytes);

    if (bytes.starts_with("Manufacturer Points:")) {
        KeepManufacturerPoints(session.ManufacturerPoints, text);
        return FeedResult::NoMessage;
    }
    if (kind == "P" || kind == "T" || kind == "I") {
        model.StatusLine = FormatClockTime(issued) + QStringLiteral(" - ") + text;
        return FeedResult::Announcement;
    }
    if (!IsRaceControlKind(fields[1])) {
        model.StatusLine = FormatClockTime(issued) + QStringLiteral(" - ") + text;
        return FeedResult::None;
    }
    model.StatusLine = QLatin1Char('[') + session.TimeOfDayText + QStringLiteral("] - ") + text;
    NotePitState(session, text);
    return FeedResult::Announcement;
}
