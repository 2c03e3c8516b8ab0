/*
 * Puts an input loop into a test harness: its prompts, hooks and signals are replaced or watched
 * by lambdas that write one line each to a common Log, so a test can check what the loop asked for
 * and in which order. Tests feed lines through Append and Drain, or a long feed through
 * FeedInDrains, and then search the Log with Calls and IndexOf. FakeDecoder swaps the decoder of
 * one message letter for a test's own function while it lives.
 */
#include "support/inputloopkit.h"

#include "feed/tallyrig.h"

#include <QFile>

#include <stdexcept>

namespace {

FakeDecoder::Body& CurrentFake()
{
    // One body for the whole program: the decoder is installed as the plain function RunFake,
    // which can carry no state of its own and has to find the body here.
    static FakeDecoder::Body body;
    return body;
}

int32_t RunFake(FeedContext& context)
{
    return CurrentFake()(context);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

InputLoopKit::InputLoopKit()
{
    InputLoop& loop = Loop;
    // DebugLines reads this file back under the same name.
    Model.DebugLog.open(Feed.Folder.filePath(QStringLiteral("debug.log")));
    // A standing clock keeps everything the loop stamps with it the same from run to run.
    loop.Clock = [] { return FixedTime(); };
    // One drain takes the whole buffer, however slow the machine: the tests that are about slices
    // set one.
    loop.SetDrainSlice(std::chrono::milliseconds::zero());
    // Questions take the scripted answers; none left: the box is closed without an answer.
    loop.Prompts.question = [this](const QString&, const QString& text, PromptButtons) {
        // The question is logged even when no answer is left. Answers are used up from the front,
        // so a test lists them in the order the questions will come.
        Questions.append(text);
        Log.append(QStringLiteral("question ") + text);
        if (Answers.empty())
            return PromptAnswer::Cancel;
        const PromptAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    };
    loop.Prompts.message = [this](const QString& text, PromptMessageKind) {
        Log.append(QStringLiteral("message ") + text);
    };

    // Each entry starts with a fixed word, followed by the arguments if there are any; that word
    // is the prefix that tests search for.
    loop.hooks.writeRawLogLine = [this](const QString& line) { Log.append(QStringLiteral("rawlog ") + line); };
    loop.hooks.startNewRawLog = [this] { Log.append(QStringLiteral("newlog")); };
    loop.hooks.closeSession = [this](bool addRunTime) { Log.append(QStringLiteral("close ") + Flag(addRunTime)); };
    // Read at the time of the call, so a test may change ReplayLoaded and WithoutDisplay after the
    // kit is built.
    loop.hooks.replayLoaded = [this] { return ReplayLoaded; };
    loop.hooks.replayWithoutDisplay = [this] { return WithoutDisplay; };
    loop.hooks.toggleReplayPlay = [this] { Log.append(QStringLiteral("play")); };
    // The session database stays the test's own; switches are only recorded.
    loop.hooks.defaultDatabaseFileName = [] { return QStringLiteral("/db/default.abs"); };
    loop.hooks.openDatabaseFileName = [this] { return OpenDatabaseFile; };
    loop.hooks.openSessionDatabase = [this](const QString& file, bool empty) {
        // Remembered, so the loop sees the new file as the open one from the next
        // openDatabaseFileName call on.
        OpenDatabaseFile = file;
        Log.append(QStringLiteral("database ") + file + QLatin1Char(' ') + Flag(empty));
    };

    // From here on the loop's signals are logged in the same way. The lambdas hold this kit's
    // address, so the kit has to stay where it is while the loop can still emit.
    QObject::connect(&loop, &InputLoop::captionRequested, [this](const QString& t) { Log.append("caption " + t); });
    QObject::connect(&loop, &InputLoop::announcementShown, [this](const QString& t) { Log.append("shown " + t); });
    QObject::connect(&loop, &InputLoop::liveRefreshRequested,
                     [this](int car) { Log.append("live " + QString::number(car)); });
    QObject::connect(&loop, &InputLoop::sectionRefreshRequested, [this] { Log.append("sections"); });
    QObject::connect(&loop, &InputLoop::lapRefreshRequested, [this] { Log.append("laps"); });
    QObject::connect(&loop, &InputLoop::bestLapRefreshRequested, [this] { Log.append("bestlaps"); });
    QObject::connect(&loop, &InputLoop::pitInCrossing,
                     [this](int car) { Log.append("pitin " + QString::number(car)); });
    QObject::connect(&loop, &InputLoop::blendLineCrossing,
                     [this](int car) { Log.append("blend " + QString::number(car)); });
    QObject::connect(&loop, &InputLoop::weatherChanged, [this] { Log.append("weather"); });
    QObject::connect(&loop, &InputLoop::trackMapValidationRequested,
                     [this](const QString& sf, const QString& pit) { Log.append("validate " + sf + "," + pit); });
    QObject::connect(&loop, &InputLoop::liveSectionColumnsRequested,
                     [this](int columns) { Log.append("columns " + QString::number(columns)); });
    QObject::connect(&loop, &InputLoop::liveSectionLayoutRequested,
                     [this](bool standard) { Log.append("layout " + Flag(standard)); });
    QObject::connect(&loop, &InputLoop::trackDefinitionUpdated,
                     [this](bool ok) { Log.append("trackdefinition " + Flag(ok)); });
    QObject::connect(&loop, &InputLoop::trackDefinitionFileSaveRequested, [this] { Log.append("savetrackfile"); });
    QObject::connect(&loop, &InputLoop::sessionDatabaseNamed, [this](const QString& f) { Log.append("named " + f); });
    // Logged by the option's item name, so the expected text does not depend on the option's
    // number.
    QObject::connect(&loop, &InputLoop::layoutTemplateRequested, [this](ProgramOption item) {
        Log.append(QStringLiteral("template ") + QLatin1String(OptionSet::Info(item).itemName));
    });
    QObject::connect(&loop, &InputLoop::classesChanged, [this] { Log.append("classes"); });
    QObject::connect(&loop, &InputLoop::teamLapsPending, [this] { Log.append("teamlaps"); });
    QObject::connect(&loop, &InputLoop::newSessionPromptStarting, [this] { Log.append("promptstart"); });
    QObject::connect(&loop, &InputLoop::newSessionPromptEnded, [this] { Log.append("promptend"); });
    // "clearing" and "cleared" share their beginning, so a search for "clear" finds both.
    QObject::connect(&loop, &InputLoop::dataClearing, [this] { Log.append("clearing"); });
    QObject::connect(&loop, &InputLoop::dataCleared, [this](bool command) { Log.append("cleared " + Flag(command)); });
    QObject::connect(&loop, &InputLoop::sessionFilterCaptionChanged,
                     [this](const QString& caption) { Log.append("filtercaption " + caption); });
    QObject::connect(&loop, &InputLoop::timelineMonitorsRefreshRequested, [this] { Log.append("monitors"); });
}

QDateTime InputLoopKit::FixedTime()
{
    // Half an hour, 5 seconds and 250 ms after the start time of FeedSession's clock. The two
    // clocks are separate: Feed.Wait does not move this one.
    return QDateTime(QDate(2024, 5, 26), QTime(16, 30, 5, 250));
}

QStringList InputLoopKit::DebugLines() const
{
    QFile file(Feed.Folder.filePath(QStringLiteral("debug.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void InputLoopKit::Append(std::initializer_list<std::string_view> lines)
{
    // Lines are written with bars and get their separators and line end here. They only wait in
    // the input until the loop is told to process it.
    for (const std::string_view line : lines)
        Input.Append(FeedLine(line));
}

void InputLoopKit::Drain(std::initializer_list<std::string_view> lines)
{
    // All the lines go in before the loop runs, so they meet it together and not one by one.
    Append(lines);
    Loop.ProcessFeedInput();
}

int InputLoopKit::FeedInDrains(std::string_view feed, int lines,
                               const std::function<bool(const ModelChangeSet& changes)>& afterDrain)
{
    // The feed is passed on as it stands, so it must already hold the real separator bytes and
    // line ends. `lines` must be at least 1, or the slice stays empty and `at` never moves on.
    // Five lines taken two at a time make three drains, of 2, 2 and 1 lines.
    size_t at = 0;
    int drains = 0;
    while (at < feed.size()) {
        size_t end = at;
        for (int line = 0; line < lines && end < feed.size(); ++line) {
            const size_t next = feed.find('\n', end);
            end = next == std::string_view::npos ? feed.size() : next + 1;
        }
        AppendRaw(feed.substr(at, end - at));
        at = end;
        Loop.ProcessFeedInput();
        // Counted before the callback is asked, so the drain it stops at is included in the
        // result.
        ++drains;
        if (!afterDrain(Loop.TakeDisplayViews().Changes))
            break;
    }
    return drains;
}

QStringList InputLoopKit::Calls(const QString& prefix) const
{
    QStringList calls;
    for (const QString& line : Log) {
        if (line.startsWith(prefix))
            calls.append(line);
    }
    return calls;
}

qsizetype InputLoopKit::IndexOf(const QString& prefix) const
{
    // Gives the first match only, and -1 when there is none; a test that compares two positions
    // has to rule out -1 first, as it sorts before every real position.
    for (qsizetype i = 0; i < Log.size(); ++i) {
        if (Log.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

FakeDecoder::FakeDecoder(InputLoopKit& kit, char letter, Body body) : kit_(kit), letter_(letter)
{
    // A second fake would replace the body of the first. Throwing before anything is changed
    // leaves the first one working.
    if (CurrentFake())
        throw std::logic_error("one fake decoder at a time");
    // The body is in place before RunFake is installed, and the destructor takes RunFake out
    // before it clears the body, so RunFake does not meet an empty one.
    CurrentFake() = std::move(body);
    kit_.Feed.Rig.SetDecoder(letter_, RunFake);
}

FakeDecoder::~FakeDecoder()
{
    // The decoder put back is the one from the rule table, or none for a letter without a rule,
    // and not one that a test had set by hand before. The kit must outlive the fake, since this
    // reaches into it.
    const FeedTypeRule* rule = FindFeedTypeRule(letter_);
    kit_.Feed.Rig.SetDecoder(letter_, rule ? rule->Decoder : nullptr);
    CurrentFake() = nullptr;
}
