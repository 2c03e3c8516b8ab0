// Session-level messages of the web-socket JSON feed: heartbeat, run information, race-control
// announcements, time zone, weather, track and the cars' map positions.

#include "feed/websocket/vexahandlers.h"
#include "feed/websocket/vexamembers.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

namespace {

// The model keeps a point in time as days, with the time of day as the fraction: 43200 seconds
// give 0.5.
constexpr double kVexaSecondsPerDay = 86400.0;
constexpr double MicrosecondsPerDay = 86400000000.0;
constexpr double KilometresPerMile = 1.609344;

double Fahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}

// A number in its general form: up to 15 significant digits, the program's decimal separator.
QString GeneralNumberText(double value)
{
    // QString::number writes a point whatever the locale, so the separator is put in afterwards:
    // 182.5 becomes "182,5" where the program uses a comma.
    QString text = QString::number(value, 'g', 15);
    const QChar separator = ProgramNumberFormat().decimalSeparator;
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

// The session state a flag status stands for, by its first character; none for the others.
const char* SessionStateOfFlag(const QString& flag)
{
    // Tested first because at(0) on an empty string is out of range. The match below regards case,
    // so "g" stands for no state.
    if (flag.isEmpty())
        return nullptr;
    switch (flag.at(0).unicode()) {
    case u'C':
        return "FINISHED";
    case u'G':
    case u'K':
    case u'R':
    case u'W':
    case u'Y':
        return "In Progress";
    case u'U':
        return "Waiting to Begin";
    default:
        return nullptr;
    }
}

// The kind of a section of the track message: "C" (inactive) for a name ending with "A", "P" for
// the pit lane, whose lines become the pit-in and pit-out lines, else "S". Speed traps are left to
// the track rebuild, which gives "T" to every section shorter than the speed-trap length.
void ClassifyVexaSection(RaceModel& model, TSectionData& section)
{
    // The name ending is tested before the pit lane, so a pit section whose name ends with "A"
    // becomes inactive and leaves the pit-in and pit-out lines as they were.
    if (section.Name.endsWith(QLatin1Char('A'))) {
        section.Kind = QStringLiteral("C");
        section.Active = false;
    } else if (section.Name == model.PitSectionName) {
        section.Kind = QStringLiteral("P");
        section.Active = true;
        // Copies the section's lines as they stand now, so the caller must have stored its start
        // and end labels before.
        model.PitInLineName = section.StartLine;
        model.PitOutLineName = section.EndLine;
    } else {
        section.Kind = QStringLiteral("S");
        section.Active = true;
    }
}

} // namespace

// A member that is missing, or of the wrong kind, leaves the value of an earlier heartbeat in
// place, so a partial message updates just what it carries.
void ApplyVexaHeartbeat(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    TSessionInfo& session = line.Model.CurrentSession;
    line.Model.Changes.markSession(SessionChangeInfo);
    if (const QString* flag = UsableString(o, u"flagStatus")) {
        session.TrackStatus = *flag;
        // A flag with an unlisted first character is still stored as the track status, while the
        // session state keeps its last value.
        if (const char* state = SessionStateOfFlag(session.TrackStatus))
            session.SessionState = QString::fromLatin1(state);
        line.Model.Changes.markSession(SessionChangeFlags);
    }
    if (const auto elapsed = UsableNumber(o, u"elapsedTimeRacing")) {
        // Milliseconds to seconds: 90500 becomes 90.5. The text is made from the converted value,
        // so the two must be set in this order.
        session.ElapsedSeconds = *elapsed / 1000.0;
        session.ElapsedText = FormatSeconds(session.ElapsedSeconds, true, 0);
    }
    if (const auto now = UsableNumber(o, u"currentTime")) {
        session.TimeOfDay = *now / kVexaSecondsPerDay;
        session.TimeOfDayText = FormatClockTime(session.TimeOfDay);
    }
    if (const auto remaining = UsableNumber(o, u"timeRemaining")) {
        session.RemainingSeconds = *remaining / 1000.0;
        session.TimeRemainingText = FormatSeconds(session.RemainingSeconds, false, 3);
    }
    if (const auto laps = UsableNumber(o, u"lapsRemaining"))
        session.LapsToGo = WholeValue32(*laps);
}

void ApplyVexaRunInformation(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    TSessionInfo& session = line.Model.CurrentSession;
    const QString* runName = UsableString(o, u"runName");
    const QString& title = session.Title;
    // With the title "Practice", a run name "Race" starts a session, while "Practice" again does
    // not. An empty title or "New" counts as a session not yet named, so the first run name is
    // taken over without clearing anything. The test must come before the title is overwritten
    // below, and nothing may be written to the model ahead of it, as the line can be held back and
    // applied a second time after the owner has cleared the session.
    const bool startsSession = runName && !title.isEmpty() && title != QLatin1String("New") && *runName != title;
    // The new session is cleared before its run information is applied.
    if (startsSession && !line.Feed.NewSessionRaisedFor())
        return;

    line.Model.Changes.markSession(SessionChangeInfo);
    if (runName)
        session.Title = *runName;
    if (const QString* event = UsableString(o, u"eventName"))
        session.EventName = *event;
    if (const QString* shortName = UsableString(o, u"eventShortName"))
        session.EventShortName = *shortName;
    if (const QString* runType = UsableString(o, u"runType"))
        session.RunType = *runType;
    if (const auto start = UsableNumber(o, u"startTime"))
        session.StartDateTime = *start / kVexaSecondsPerDay;
}

void ApplyVexaAnnouncement(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    // Read without a kind test and before any change, so a message number of the wrong kind fails
    // the line with the model untouched.
    const std::optional<double> number = ReadNumber(o, u"msgNumber");
    if (!number)
        return;
    // Kept in 64 bits so that an oversized number reaches the bounds check as it is, not narrowed
    // to a 32-bit value first.
    const int64_t wanted = WholeValue64(*number);
    if (wanted < 0)
        return;
    const std::optional<int32_t> index = line.Bounded(wanted, FeedBound::Announcement);
    if (!index)
        return;

    QList<TAnnouncements>& list = line.Model.Announcements;
    // The message number is a zero-based index and the list just grows here: number 4 on a list of
    // two makes it five long, with entries 2 and 3 left empty.
    if (list.size() <= *index)
        list.resize(*index + 1);
    TAnnouncements& entry = list[*index];
    // Marked before the text is compared, since a new time or priority alone must also be
    // refreshed.
    line.Model.Changes.markSession(SessionChangeAnnouncements);
    if (const auto time = UsableNumber(o, u"timestamp"))
        entry.Time = *time / kVexaSecondsPerDay;
    if (const QString* priority = UsableString(o, u"priority"))
        entry.Priority = *priority;
    const QString* text = UsableString(o, u"text");
    // A repeated text raises no second event, though its time and priority are already stored. A
    // text that changes to an empty one does raise an event.
    if (!text || *text == entry.Text)
        return;
    entry.Text = *text;
    VexaEvent event;
    event.kind = VexaEvent::Kind::NewMessage;
    event.Message.rcmessage = entry.Text;
    // The time stored above, so a message without a timestamp carries the one its entry had
    // before. The event's colours and times keep their defaults.
    event.Message.timestamp = entry.Time;
    line.Feed.Raise(std::move(event));
}

void ApplyVexaTimeZone(VexaLine& line)
{
    if (const auto offset = UsableNumber(line.Object, u"offset")) {
        line.Model.CurrentSession.TimeZoneOffset = WholeValue32(*offset);
        line.Model.Changes.markSession(SessionChangeInfo);
    }
}

void ApplyVexaWeather(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    TSessionInfo& session = line.Model.CurrentSession;
    line.Model.Changes.markSession(SessionChangeInfo);
    // The stamp comes in microseconds and is brought to seconds for the conversion.
    if (const auto stamp = UsableNumber(o, u"timestamp"))
        session.WeatherTime = UnixFloatToDateTime(*stamp / 1000000.0);
    // The model holds temperatures in Fahrenheit: 20 degrees Celsius are stored as 68.
    if (const auto air = UsableNumber(o, u"airTempC"))
        session.AmbientTemp = Fahrenheit(*air);
    if (const auto track = UsableNumber(o, u"trackTempC"))
        session.TrackTemp = Fahrenheit(*track);
    if (const auto humidity = UsableNumber(o, u"humidityPct"))
        session.Humidity = *humidity;
    if (const auto rain = UsableNumber(o, u"rainRateMmHr"))
        session.RainRate = *rain;
    if (const auto wind = UsableNumber(o, u"windSpeedMeterSec"))
        session.WindSpeed = *wind;
    // The wind direction is held as text, unlike the other readings.
    if (const auto direction = UsableNumber(o, u"windDirectionDeg"))
        session.WindDirection = GeneralNumberText(*direction);
    if (const auto pressure = UsableNumber(o, u"airPressureBar"))
        session.Pressure = *pressure;
}

void ApplyVexaTrack(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    TTrackData& track = model.TrackModel;
    if (const QString* name = UsableString(o, u"trackName"))
        track.TrackName = *name;
    if (const QString* venue = UsableString(o, u"venue"))
        track.Venue = *venue;
    if (const auto miles = UsableNumber(o, u"trackLength")) {
        track.TrackLength = *miles;
        track.TrackLengthMetres = *miles * MetresPerMile;
    }
    if (const auto count = UsableNumber(o, u"numSections")) {
        // A section count outside the bounds skips the whole section list, but the name, venue and
        // length above stay applied and the track is still rebuilt.
        if (const std::optional<int32_t> sections = line.Bounded(WholeValue64(*count), FeedBound::Section)) {
            // Sections that remain after the resize keep their old values, so a member missing
            // below does not blank them.
            track.Sections.resize(*sections);
            if (const TJsonArray* list = UsableArray(o, u"sections")) {
                // The count and the array may disagree: with 10 sections and 8 elements, the last
                // two get no new data; elements past the count are ignored.
                const int used = std::min<int>(*sections, list->ElementCount());
                for (int i = 0; i < used; ++i) {
                    const TJson* element = list->GetElement(i);
                    // Skipped without closing the gap, so the elements after it still land on the
                    // section of their own index.
                    if (!element->IsObject())
                        continue;
                    const auto& s = static_cast<const TJsonObject&>(*element);
                    TSectionData& section = track.Sections[i];
                    if (const QString* name = UsableString(s, u"name"))
                        section.Name = *name;
                    if (const QString* start = UsableString(s, u"startLabel"))
                        section.StartLine = *start;
                    if (const QString* end = UsableString(s, u"endLabel"))
                        section.EndLine = *end;
                    // The fraction of an inch is cut off before the conversion to miles: 1000.7
                    // counts as 1000.
                    if (const auto inches = UsableNumber(s, u"length"))
                        section.Length = WholeValue64(*inches) / InchesPerMile;
                    // Must follow the name and both labels, which decide the kind and supply the
                    // pit lines.
                    ClassifyVexaSection(model, section);
                }
            }
        }
    }
    // Runs last, once the sections have their names, lengths and kinds, and also when the message
    // changed none of them.
    RebuildTrack(model, true);
    model.Changes.markSession(SessionChangeTrack);
}

void ApplyVexaPositions(VexaLine& line)
{
    const TJsonArray* positions = UsableArray(line.Object, u"positions");
    if (!positions)
        return;
    RaceModel& model = line.Model;
    for (int i = 0; i < positions->ElementCount(); ++i) {
        const TJson* element = positions->GetElement(i);
        if (!element->IsObject())
            continue;
        const auto& p = static_cast<const TJsonObject&>(*element);
        // An element without a numeric id is passed over and the rest of the list still applies.
        const auto id = UsableNumber(p, u"id");
        if (!id)
            continue;
        // This look-up creates no car, so a position for an unknown entry is dropped.
        const int car = VexaCarByEntryId(model, WholeValue32(*id));
        if (car < 0)
            continue;
        TTelemetryData& telemetry = model.CompetitorList[car].Telemetry;
        model.Changes.markCar(car, CarChangeCrossings);
        if (const auto latitude = UsableNumber(p, u"lat"))
            telemetry.Latitude = *latitude;
        if (const auto longitude = UsableNumber(p, u"lon"))
            telemetry.Longitude = *longitude;
        // The speed is held in miles per hour: 160.9344 km/h becomes 100.
        if (const auto kph = UsableNumber(p, u"kph"))
            telemetry.Speed = *kph / KilometresPerMile;
        // Microseconds to days: 43200000000 becomes 0.5.
        if (const auto time = UsableNumber(p, u"time"))
            telemetry.GpsTime = *time / MicrosecondsPerDay;
    }
}
