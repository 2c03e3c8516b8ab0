#pragma once

// A decoding setup for the input loop: a race model with a decoder and a session database in a
// temporary folder (FeedSession), a feed input, options, the loop, and a recording stand-in that
// notes every signal and hook call in order as one line each.

#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <string_view>

class InputLoopKit
{
public:
    InputLoopKit();
    InputLoopKit(const InputLoopKit&) = delete;
    InputLoopKit& operator=(const InputLoopKit&) = delete;

    // Appends lines written with "|" for the separator, each with CR LF.
    void Append(std::initializer_list<std::string_view> lines);
    // Appends raw bytes.
    void AppendRaw(std::string_view bytes) { Input.Append(bytes); }
    // Appends the lines and runs one drain.
    void Drain(std::initializer_list<std::string_view> lines);
    // Feeds the text in drains of `lines` lines each (the last one may hold fewer) and hands each
    // drain's change set, as the display tick takes it, to `afterDrain`; a false answer stops the
    // feed. Returns the drains run.
    int FeedInDrains(std::string_view feed, int lines,
                     const std::function<bool(const ModelChangeSet& changes)>& afterDrain);

    // The recorded calls whose line starts with `prefix`.
    QStringList Calls(const QString& prefix) const;
    bool Called(const QString& prefix) const { return !Calls(prefix).isEmpty(); }
    // The index in Log of the first call starting with `prefix`, -1 when none.
    qsizetype IndexOf(const QString& prefix) const;

    // The lines written to the model's DebugLog (a file in the kit's folder).
    QStringList DebugLines() const;
    // A fixed local time for the loop's lines: 2024-05-26 16:30:05.250.
    static QDateTime FixedTime();

    // Scripted answers to the loop's questions, taken in order; the questions asked are recorded.
    std::deque<PromptAnswer> Answers;
    QStringList Questions;

    // Replay state the hooks report.
    bool ReplayLoaded = false;
    bool WithoutDisplay = false;
    // The session database file the hooks report as open; the loop's switches change it (the
    // model keeps the test's database).
    QString OpenDatabaseFile = QStringLiteral("/db/default.abs");

    // Every signal and hook call, in order.
    QStringList Log;

    FeedSession Feed;
    FeedInput Input;
    OptionSet Options;
    InputLoop Loop{Input, Feed.Rig, Feed.Model, Options};
    RaceModel& Model = Feed.Model;
};

// Installs `decoder` as the decoder of message type `letter` of the kit's decoder for the life of
// the object: the function gets the message's fields and the model and returns the result. Only
// one at a time.
class FakeDecoder
{
public:
    using Body = std::function<int32_t(FeedContext&)>;
    FakeDecoder(InputLoopKit& kit, char letter, Body body);
    ~FakeDecoder();
    FakeDecoder(const FakeDecoder&) = delete;
    FakeDecoder& operator=(const FakeDecoder&) = delete;

private:
    InputLoopKit& kit_;
    char letter_;
};
