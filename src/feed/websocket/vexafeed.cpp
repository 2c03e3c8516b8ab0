/*
 * Takes the text of the web-socket feed, cuts it into lines, parses each as JSON and passes it to
 * the handler its "command" names. AppendInput fills one buffer, and ProcessNextLine works through
 * it line by line by moving consumed_ forward. Handlers receive a VexaLine, change the model and
 * raise events, which the owner collects with TakeEvents. A line that starts a new session is held
 * instead of consumed: the step returns NewSession, and the next call applies the same line again.
 * Refusals and errors go to a log that folds repeats and stops at a size cap.
 */
#include "feed/websocket/vexafeed.h"

#include "feed/json/json.h"
#include "feed/lapcheck.h"
#include "feed/websocket/vexahandlers.h"
#include "feed/websocket/vexamembers.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"

#include <algorithm>
#include <exception>

namespace {

constexpr QByteArrayView kVexaLineEnd("\r\n");

using Handler = void (*)(VexaLine&);

// Handles a command that needs nothing.
void IgnoreLine(VexaLine&) {}

// "$VEXA:SUBSCRIPTIONS": the line itself goes to the error log.
void LogSubscriptions(VexaLine& line)
{
    line.Log(QByteArrayView());
}

// One row per command. Dispatch stops at the first equal name, so a second row with the same name
// would not be reached.
struct Command
{
    QStringView Name;
    Handler Apply;
};

// The commands, tested in this order, each compared exactly.
const Command kCommands[] = {
    {u"$VEXA:SUBSCRIPTIONS", LogSubscriptions},
    {u"$VEXA:AVGPOS", IgnoreLine},
    {u"$VEXA:POINTS", IgnoreLine},
    {u"$VEXA:GPS", IgnoreLine},
    {u"$VEXA:ENTRY", ApplyVexaEntry},
    {u"$VEXA:WEATHER", ApplyVexaWeather},
    {u"$VEXA:L", ApplyVexaLoopPassage},
    {u"$VEXA:S", ApplyVexaSectionPassage},
    {u"$VEXA:DRIVERID", ApplyVexaDriverChange},
    {u"$VEXA:INTPOS", ApplyVexaIntermediate},
    {u"$VEXA:TZ", ApplyVexaTimeZone},
    {u"$T", ApplyVexaTrack},
    {u"$A", ApplyVexaAnnouncement},
    {u"$H", ApplyVexaHeartbeat},
    {u"$C", ApplyVexaCarState},
    {u"$S", ApplyVexaSectionTime},
    {u"$L", ApplyVexaLineCrossing},
    {u"$I", ApplyVexaCarLookup},
    {u"$F", IgnoreLine},
    {u"$N", ApplyVexaCarLookup},
    {u"$E", ApplyVexaTimingEntry},
    {u"$R", ApplyVexaRunInformation},
    {u"$V", IgnoreLine},
    {u"ping", IgnoreLine},
};

} // namespace

// Runs a check of the feed decoders: its refusal is logged with the line, and the step it guards
// is skipped.
template <class Check> auto Checked(const VexaLine& line, Check&& check) -> std::optional<decltype(check())>
{
    try {
        // Only FeedRejected becomes "none" here; another standard or JSON exception goes on to
        // ApplyLine, which logs it and gives up the rest of the line.
        return check();
    } catch (const FeedRejected& rejected) {
        line.Log(QByteArray("ERROR ") + rejected.what() + ": ");
        return std::nullopt;
    }
}

std::optional<int32_t> VexaLine::Bounded(int64_t value, FeedBound bound) const
{
    return Checked(*this, [&] { return CheckFeedBound(value, bound); });
}

bool VexaLine::Reachable(int car, int64_t lap, int64_t claimedElapsed) const
{
    // The check reports by throwing, so the lambda returns true just to give Checked a value to
    // wrap; an empty result means refused.
    return Checked(*this,
                   [&] {
                       CheckReachableLap(Model, car, lap, claimedElapsed);
                       return true;
                   })
        .has_value();
}

int VexaCarByNumber(RaceModel& model, const QString& number)
{
    const int index = FindCompetitor(model, number, true);
    // An index outside the list becomes -1 as well, so callers need to test only for a negative
    // value before indexing.
    return index >= 0 && index < model.CompetitorList.size() ? index : -1;
}

int VexaCarByEntryId(const RaceModel& model, int32_t entryId)
{
    const int index = FindCompetitorByEntryId(model, entryId);
    return index >= 0 && index < model.CompetitorList.size() ? index : -1;
}

int VexaCarOfNumber(const VexaLine& line)
{
    const QString* number = UsableString(line.Object, u"number");
    return number ? VexaCarByNumber(line.Model, *number) : -1;
}

int VexaCarOfEntryId(const VexaLine& line, QStringView member)
{
    const std::optional<double> id = ReadNumber(line.Object, member);
    // A missing id gives the same -1 as an unknown one.
    return id ? VexaCarByEntryId(line.Model, WholeValue32(*id)) : -1;
}

VexaFeed::VexaFeed(RaceModel& model) : model_(model), parser_(std::make_unique<TJsonParser>())
{
    parser_->MaxSize = MaxLineBytes;
}

VexaFeed::~VexaFeed() = default;

QByteArrayView VexaFeed::InputStream() const
{
    // The view points into the buffer, so it must not be used after AppendInput or Compact has
    // changed it.
    return QByteArrayView(input_).sliced(consumed_);
}

bool VexaFeed::AppendInput(QByteArrayView text)
{
    const qsizetype waiting = input_.size() - consumed_;
    // Comparing by subtraction keeps a huge size from overflowing a sum. Text that does not fit is
    // dropped whole, so no cut line enters the buffer.
    if (text.size() > MaxUnprocessedBytes - waiting) {
        const QByteArray line = "ERROR inputstream: " + QByteArray::number(text.size()) +
                                " bytes dropped, unprocessed text would pass " +
                                QByteArray::number(MaxUnprocessedBytes) + " bytes";
        LogError(line, QByteArrayView());
        return false;
    }
    // The used front goes first, so the buffer holds nothing but waiting text and stays within the
    // limit.
    Compact();
    input_.append(text);
    return true;
}

void VexaFeed::Compact()
{
    if (consumed_ == 0)
        return;
    if (consumed_ >= input_.size())
        input_.clear();
    else
        input_.remove(0, consumed_);
    consumed_ = 0;
}

// Applies at most one line that is not empty, so the owner can act on events between lines.
VexaFeed::Step VexaFeed::ProcessNextLine()
{
    for (;;) {
        const QByteArrayView rest = InputStream();
        if (rest.isEmpty()) {
            Compact();
            return Step::None;
        }
        const qsizetype end = rest.indexOf(kVexaLineEnd);
        // Text without a line end counts as a complete line, so a message must be appended in full
        // before this runs; half a line would be parsed by itself.
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        const qsizetype taken = end < 0 ? rest.size() : end + kVexaLineEnd.size();
        if (line.isEmpty()) {
            consumed_ += taken; // an empty line between two line ends
            continue;
        }
        holdLine_ = false;
        ApplyLine(line);
        // consumed_ has not moved, so the next call finds this line again. newSessionRaised_ stays
        // set meanwhile, which lets the handler pass the second time.
        if (holdLine_)
            return Step::NewSession;
        // Cleared once the line is done, so that a later line can start a session of its own.
        newSessionRaised_ = false;
        consumed_ += taken;
        if (consumed_ >= input_.size())
            Compact();
        return Step::Applied;
    }
}

void VexaFeed::ProcessInput()
{
    for (;;) {
        const Step step = ProcessNextLine();
        // This also stops at a new session; the owner has to deal with it and call again to go on
        // with the held line.
        if (step != Step::Applied)
            return;
    }
}

std::vector<VexaEvent> VexaFeed::TakeEvents()
{
    std::vector<VexaEvent> taken;
    // The swap empties the member, so each event is handed out once.
    taken.swap(events_);
    return taken;
}

void VexaFeed::LogError(QByteArrayView prefix, QByteArrayView line)
{
    if (!ErrorLog)
        return;
    // The full size is kept for the note added to a cut line; the prefix has first claim on the
    // space and the line gets what is left.
    const qsizetype whole = prefix.size() + line.size();
    QByteArray text;
    text.reserve(std::min(whole, MaxErrorLineBytes) + 32);
    text.append(prefix.first(std::min(prefix.size(), MaxErrorLineBytes)));
    text.append(line.first(std::min(line.size(), MaxErrorLineBytes - text.size())));
    if (whole > text.size()) {
        // Cut before a character that would be split.
        while (!text.isEmpty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.chop(1);
        // If a three-byte character was cut after its second byte, the loop drops that byte and
        // this drops the first. A character that just fitted is dropped too.
        if (!text.isEmpty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.chop(1);
        text += "\xE2\x80\xA6 (" + QByteArray::number(whole) + " bytes)";
    }
    // Lines are compared after cutting. Three equal lines in a row give one written line and, at
    // the next different line or session, "repeated 2 times".
    if (!lastError_.isEmpty() && text == lastError_) {
        ++errorRepeats_;
        return;
    }
    FlushErrorRepeats();
    WriteError(text);
    lastError_ = text;
}

void VexaFeed::FlushErrorRepeats()
{
    if (errorRepeats_ == 0)
        return;
    const qint64 repeats = errorRepeats_;
    errorRepeats_ = 0;
    WriteError("\xE2\x80\xA6 repeated " + QByteArray::number(repeats) + " times");
}

void VexaFeed::WriteError(QByteArrayView text)
{
    if (!ErrorLog)
        return;
    // After the first line that does not fit, shorter ones are skipped too, so the log does not go
    // on with gaps. The notice is written once, past the cap, and the rest are counted.
    if (errorsUnwritten_ > 0 || errorBytes_ + text.size() > ErrorLogCap) {
        if (errorsUnwritten_++ == 0)
            ErrorLog("*** error log full: " + QByteArray::number(errorBytes_) +
                     " bytes this session, further lines are not written");
        return;
    }
    errorBytes_ += text.size() + 2;
    ErrorLog(text);
}

void VexaFeed::StartErrorSession()
{
    // Repeats are flushed while the old counters still hold, so their line belongs to the ending
    // session and, if it does not fit, is part of the count below.
    FlushErrorRepeats();
    if (errorsUnwritten_ > 0 && ErrorLog)
        ErrorLog("*** " + QByteArray::number(errorsUnwritten_) + " error lines of the last session not written");
    errorBytes_ = 0;
    errorsUnwritten_ = 0;
    // Forgetting the last error lets the same error be written again in the new session.
    lastError_.clear();
}

// A handler asks this before applying a line that starts a session. The first call raises the
// event, holds the line and returns false; when the line is run again it returns true.
bool VexaFeed::NewSessionRaisedFor()
{
    if (newSessionRaised_)
        return true;
    StartErrorSession();
    newSessionRaised_ = true;
    holdLine_ = true;
    Raise(VexaEvent{VexaEvent::Kind::NewSession, {}, -1});
    return false;
}

void VexaFeed::ApplyLine(QByteArrayView line)
{
    JsonPtr document;
    try {
        document = parser_->ParseUtf8(line);
    } catch (const EJsonError&) {
        LogError(QByteArrayView("ERROR ParseUtf8:"), line);
        return;
    }
    // Valid JSON that is not an object is dropped without a log entry.
    if (!document || !document->IsObject())
        return;
    try {
        // The object belongs to `document`, so the handler's references to it end with this call.
        // What a handler changed before throwing stays in the model, and the line is not tried
        // again unless it was held.
        Dispatch(static_cast<const TJsonObject&>(*document), line);
    } catch (const EJsonError& error) {
        LogError(QByteArray("ERROR " + error.Message().toUtf8() + ": "), line);
    } catch (const std::exception& error) {
        LogError(QByteArray("ERROR ") + error.what() + ": ", line);
    }
}

void VexaFeed::Dispatch(const TJsonObject& object, QByteArrayView text)
{
    VexaLine line{*this, model_, object, text};
    if (const TJson* command = object.GetMember(u"command")) {
        // A command that is not a string gives an empty name, which matches no row and is logged
        // as unknown.
        const QStringView name = command->IsString() ? QStringView(command->AsString()) : QStringView();
        for (const Command& known : kCommands) {
            if (known.Name == name) {
                known.Apply(line);
                return;
            }
        }
        line.Log(QByteArrayView("Unknown Command: "));
        return;
    }
    // Objects without a command are told apart by "_type": with usable positions they are applied,
    // without them dropped silently.
    if (object.GetMember(u"_type")) {
        if (UsableArray(object, u"positions"))
            ApplyVexaPositions(line);
        return;
    }
    line.Log(QByteArrayView("Unknown Object: "));
}
