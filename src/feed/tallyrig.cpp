#include "feed/tallyrig.h"

#include "feed/decoders.h"
#include "feed/feedbuffer.h"
#include "model/leadingfields.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/sysinfo.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace {

// Telemetry is decoded only while less than this is waiting in the buffer; beyond it the queued
// telemetry is shed so that the other messages are reached.
constexpr size_t TelemetryBacklog = 100000;

constexpr std::string_view DriverIdPrefix = "$VEXA:";

// Letters of the message types whose session code (field 3) the session filter tests.
bool SessionFiltered(char letter)
{
    const FeedTypeRule* rule = FindFeedTypeRule(letter);
    return rule && rule->Filtered && letter != 'Q';
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `code` in upper case contains `needle` (already upper case) at position `at`.
bool MatchesAt(std::string_view code, size_t at, std::string_view needle)
{
    for (size_t i = 0; i < needle.size(); ++i) {
        if (AsciiUpper(code[at + i]) != needle[i])
            return false;
    }
    return true;
}

// What a message type changes of the session as a whole, for the model's change set. Marked
// before the decoder runs: a decoder that stops part-way may have changed something already.
SessionChanges SessionChangesOf(char letter)
{
    switch (letter) {
    case 'H':
    case 'X':
        return SessionChangeInfo | SessionChangeFlags;
    case 'F':
        return SessionChangeFlags;
    case 'R':
    case 'V':
    case 'W':
        return SessionChangeInfo;
    case 'T':
    case 'U':
        return SessionChangeTrack;
    case 'A':
        return SessionChangeAnnouncements;
    case 'M':
        return SessionChangeAnnouncements | SessionChangeInfo;
    default:
        return 0;
    }
}

// Whether a message type writes the orderings' leading fields (LeadingFieldsWatch) of no car but
// those it names: line crossings, section times and completed laps, which name their car as soon
// as they have found it, and the heartbeat, which writes no car.
bool WritesNamedCarOnly(char letter)
{
    return letter == 'L' || letter == 'S' || letter == 'C' || letter == 'H';
}

// A "$R" that names another run than the session's. It is decoded during a replay jump too: a jump
// into a recording names its session, and a jump into another recording starts that recording's
// session (the new-session rule) instead of putting its cars among the session's. One that cannot
// be read is skipped as the others are. So is the first run message of a recording loaded over a
// session (TTallyrig::RecordingBegins), whatever run it names.
bool NamesOtherRun(const FeedFields& fields, int32_t sessionRunId)
{
    try {
        return RunIdOfRunInformation(fields) != sessionRunId;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void FeedContext::ReadClock()
{
    clock_ = Tallyrig.LocalClock();
    clockRead_ = true;
}

TTallyrig::TTallyrig(RaceModel& model, SessionDatabase* database)
    : Database(database), LocalClock(NowDateTimeValue), model_(model)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const FeedTypeRule* rule = FindFeedTypeRule(letter);
        decoders_[static_cast<size_t>(letter - 'A')] = rule ? rule->Decoder : nullptr;
    }
    driverIdDecoder_ = DriverIdRule().Decoder;
}

void TTallyrig::SetDecoder(char letter, FeedDecoder decoder)
{
    if (letter >= 'A' && letter <= 'Z')
        decoders_[static_cast<size_t>(letter - 'A')] = decoder;
}

int32_t TTallyrig::ProcessMessage(FeedBuffer& buffer)
{
    model_.StatusLine = QStringLiteral(">");
    std::string_view message;
    try {
        message = GetNextMessage(buffer);
    } catch (const std::exception&) {
        message = {};
    }
    LastTaken.Letter = message.size() > 1 ? message[1] : 0;
    LastTaken.DriverId = message.starts_with(DriverIdPrefix);
    if (const size_t dropped = buffer.TakeDroppedLineBytes()) {
        LastTaken.Taken = true; // a line too long to be a message, dropped: it counts as a failed one
        model_.StatusLine += QStringLiteral(" Skipped %1 bytes of a line longer than %2 bytes")
                                 .arg(qulonglong(dropped))
                                 .arg(qulonglong(MaxFeedLineBytes));
        return FeedResult::NoMessage;
    }
    LastTaken.Taken = !message.empty();
    if (message.size() <= 7 || message.front() != '$')
        return FeedResult::NoMessage;

    // Every accepted message resets the time resolution; option "use 0.1ms" applies only between
    // loading the settings and the first message.
    model_.CurrentSession.TimeDivisor = FeedTimeDivisor;
    model_.CurrentSession.TimeDigits = 3;
    ++ProcessedCount;
    CrossingStatusText.clear();
    return Dispatch(buffer, message);
}

int32_t TTallyrig::Dispatch(FeedBuffer& buffer, std::string_view message)
{
    fields_.Split(message);
    const bool driverId = message.starts_with(DriverIdPrefix);
    const char letter = message[1];

    if (!model_.SessionFilter.isEmpty()) {
        if (driverId || SessionFiltered(letter)) {
            if (!PassesSessionFilter())
                return FeedResult::None;
        } else if (letter == 'Q') {
            if (model_.CurrentSession.RunType != QLatin1String("Q") || !PassesSessionFilter())
                return FeedResult::None;
        }
    }

    if (driverId)
        return Decode(DriverIdRule(), driverIdDecoder_);

    const FeedTypeRule* rule = FindFeedTypeRule(letter);
    if (!rule) {
        model_.StatusLine = QStringLiteral("> Invalid Message:") + FeedEchoText(message);
        return FeedResult::None;
    }
    const FeedDecoder decoder = decoders_[static_cast<size_t>(letter - 'A')];
    const bool switchedOn = rule->Switch < 0 || Switches[static_cast<size_t>(rule->Switch)];

    switch (letter) {
    case 'P':
        if (!model_.JumpInProgress && switchedOn && buffer.Size() < TelemetryBacklog)
            return Decode(*rule, decoder);
        if (model_.CurrentSession.TrackName.isEmpty())
            return FeedResult::None;
        return ShedTelemetry(buffer);
    case 'S':
        // Section times teach the session its start time of day, so they are read while that is
        // unknown even with the switch off.
        if (!switchedOn && model_.CurrentSession.StartTimeOfDay > 0)
            return FeedResult::None;
        break;
    case 'U':
        if (!switchedOn || model_.CurrentSession.TrackStatus == QLatin1String("COLD") ||
            model_.MapFileName.contains(QLatin1String("_PQ")))
            return FeedResult::None;
        break;
    default:
        if (!switchedOn)
            return FeedResult::None;
        break;
    }
    if (model_.JumpInProgress && rule->Jump == FeedJumpRule::Skip &&
        !(letter == 'R' && (RecordingBegins || NamesOtherRun(fields_, model_.CurrentSession.RunId))))
        return FeedResult::None;

    return Decode(*rule, decoder);
}

int32_t TTallyrig::Decode(const FeedTypeRule& rule, FeedDecoder decoder)
{
    if (!decoder)
        return FeedResult::None; // a type without a decoder yet: accepted, nothing applied

    const bool fixedResult = rule.Result != FeedTypeRule::DecoderResult;
    FeedCursor cursor(fields_);
    // Rows go to the decoder's own database when one is set, else to the model's.
    FeedContext context{*this, model_, Database ? Database : model_.Database, cursor, fields_};
    int32_t result = 0;
    model_.Changes.markSession(SessionChangesOf(rule.Letter));
    LeadingFieldsMessage written(WritesNamedCarOnly(rule.Letter));
    try {
        result = decoder(context);
    } catch (const FeedRejected& rejected) {
        written.Failed();
        Note(" Skipped ", rejected.what());
        return fixedResult ? FeedResult::None : FeedResult::NoMessage;
    } catch (const std::exception& failure) {
        written.Failed();
        switch (rule.Failure) {
        case FeedFailureRule::Raise:
            throw;
        case FeedFailureRule::Ignore:
            return fixedResult ? rule.Result : FeedResult::None;
        case FeedFailureRule::Fail:
            Note(" Bad ", failure.what());
            return FeedResult::NoMessage;
        }
    }

    if (fixedResult)
        return rule.Result;
    if (rule.Letter == 'L') {
        model_.StatusLine = CrossingStatusText;
        // A crossing the decoder could not place yields nothing rather than a code that reads as
        // a completed lap.
        return result < 0 ? FeedResult::None : FeedResult::LineCrossed(result);
    }
    return result;
}

int32_t TTallyrig::ShedTelemetry(FeedBuffer& buffer)
{
    // Drops the telemetry queued at the front of the buffer; the first other message stays there.
    for (;;) {
        size_t length = 0;
        const std::string_view next = PeekNextMessage(buffer, length);
        if (length == 0 || next.size() < 3 || next[1] != 'P')
            break;
        buffer.Consume(length);
    }
    return FeedResult::Telemetry;
}

bool TTallyrig::PassesSessionFilter()
{
    if (model_.SessionFilter.isEmpty())
        return true;
    if (model_.SessionFilter != filterSource_) {
        filterSource_ = model_.SessionFilter;
        filterWildcard_ = filterSource_.contains(QLatin1Char('*'));
        filterBytes_.clear();
        for (const QChar c : filterSource_) {
            if (c != QLatin1Char('*'))
                filterBytes_ += AsciiUpper(c.toLatin1());
        }
    }
    const std::string_view code = fields_[3];
    const std::string_view filter = filterBytes_;
    if (!filterWildcard_)
        return code.size() == filter.size() && MatchesAt(code, 0, filter);
    if (filter.size() > code.size())
        return false;
    for (size_t at = 0; at + filter.size() <= code.size(); ++at) {
        if (MatchesAt(code, at, filter))
            return true;
    }
    return false;
}

void TTallyrig::Note(const char* what, std::string_view detail)
{
    model_.StatusLine += QLatin1String(what) + FeedEchoText(fields_[0]) + QStringLiteral(": ") + FeedEchoText(detail);
}

void TTallyrig::PostNotice(const QString& text)
{
    if (!NoticeHandler)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        NoticeHandler(text);
        return;
    }
    QMetaObject::invokeMethod(
        application, [handler = NoticeHandler, text] { handler(text); }, Qt::QueuedConnection);
}
