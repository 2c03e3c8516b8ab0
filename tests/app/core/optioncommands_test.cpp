/*
 * Drives the commands that ask the user for a value or a confirmation and then apply it to the
 * race model, the options, the settings and the menu captions. A test queues scripted answers in a
 * CommandRig, runs a command and compares the changed state with what the rig's callbacks
 * recorded. Answers are used up as they are read, so a later command in the same test finds none
 * unless the queue is filled again, and that counts as a cancelled dialog. The table tests build a
 * new rig for each row, so nothing carries over between cases.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/optioncommands.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/numberformat.h"
#include "shared/optionset.h"
#include "shared/scrambler.h"
#include "shared/userprompts.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QHash>
#include <QTemporaryDir>

#include <memory>

namespace {

using P = ProgramOption;

// The value commands over a built race of twelve cars, with scripted answers and recorded
// captions, messages and questions.
struct CommandRig
{
    // The objects the commands work on are declared before the commands, so they are built first
    // and destroyed last. The tests read results directly from these members.
    RaceModel model;
    OptionSet options;
    AppSettings settings;
    UserPrompts prompts;
    std::unique_ptr<OptionCommands> commands;
    QHash<QString, QString> captions;
    QStringList inputs; // answers, in order; none left: cancelled
    QStringList messages;
    QStringList questions;
    PromptAnswer answer = PromptAnswer::No;
    int fastestSplitsLayouts = 0;

    // The callbacks set up here capture this, so the rig has to stay where it was constructed;
    // moving it would leave them pointing at the old object.
    explicit CommandRig(int timeDivisor = 1)
    {
        ModelBuildParams params;
        params.cars = 12;
        params.laps = 4;
        params.timeDivisor = timeDivisor;
        BuildRaceModel(model, params);
        // A cancelled input is nullopt, while a confirmed blank answer is an empty or blank
        // string. The commands treat the two differently, so they must not be merged here.
        prompts.input = [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            if (inputs.isEmpty())
                return std::nullopt;
            return inputs.takeFirst();
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        prompts.question = [this](const QString&, const QString& text, PromptButtons) {
            questions.append(text);
            return answer;
        };
        commands = std::make_unique<OptionCommands>(OptionCommands::Context{model, options, settings, prompts});
        commands->hooks.setItemCaption = [this](const QString& name, const QString& caption) {
            captions[name] = caption;
        };
        commands->hooks.layOutFastestSplits = [this] { ++fastestSplitsLayouts; };
    }
};

TEST(OptionCommands, TeamCarListIsNormalisedShownAndItsFirstCarLookedUp)
{
    CommandRig rig;
    rig.inputs = {QStringLiteral(" 12, 7 ,3,, ")};
    // The argument true makes the command ask; with false, as the lap time test uses it, the
    // stored list is applied without a question.
    rig.commands->SetTeamCar(true);
    EXPECT_EQ(rig.model.TeamCars, "12,7,3");
    EXPECT_EQ(rig.captions.value(ValueCommand::SetTeamCar), "Set Team Car [12,7,3]");
    // An assertion rather than an expectation, because at() below must not be reached with index
    // -1.
    ASSERT_GE(rig.model.TeamCarIndex, 0);
    EXPECT_EQ(rig.model.CompetitorList.at(rig.model.TeamCarIndex).Number, "12");
    EXPECT_EQ(rig.model.ReferenceCompetitor.Number, "12");
    EXPECT_EQ(rig.fastestSplitsLayouts, 1);

    // Cancelled: the list stays.
    rig.commands->SetTeamCar(true);
    EXPECT_EQ(rig.model.TeamCars, "12,7,3");

    // Emptied: no team car, and the custom average lap has no car to act on.
    rig.inputs = {QStringLiteral("  ")};
    // A blank answer is a real answer: unlike the cancelled call above, it clears the list.
    rig.commands->SetTeamCar(true);
    EXPECT_EQ(rig.model.TeamCars, "");
    EXPECT_EQ(rig.model.TeamCarIndex, -1);
    EXPECT_TRUE(rig.model.ReferenceCompetitor.Number.isEmpty());
    EXPECT_EQ(rig.captions.value(ValueCommand::SetTeamCar), "Set Team Car []");
    // Emptied so that the check below proves the next command set no caption at all.
    rig.captions.clear();
    rig.inputs = {QStringLiteral("1:30.000")};
    // A copy of the whole field, so a lap time written to the wrong car would show up too.
    const ArrayOfCompetitors before = rig.model.CompetitorList;
    rig.commands->OverRideAverageLaptime(true);
    EXPECT_EQ(rig.inputs.size(), 1); // not asked
    EXPECT_TRUE(rig.captions.isEmpty());
    EXPECT_EQ(rig.model.CompetitorList, before);
}

// A lap of 0 or more keeps the item checked and appears in its caption; a negative number is
// stored as typed but unchecks the item. Text that is no whole int is refused and lap 5 stays:
// 99999999999 is above 2147483647, so it must be reported and not wrapped.
TEST(OptionCommands, QRankPlusFollowsTheTypedLap)
{
    struct Case
    {
        const char* typed;
        int lap;
        bool checked;
        const char* caption;
        const char* message;
    };
    // Each case starts from lap 5 (checked).
    const Case cases[] = {
        {"0", 0, true, "Sort By QRank_0", nullptr},
        {" 12 ", 12, true, "Sort By QRank_12", nullptr},
        {"-1", -1, false, "Sort By QRank+", nullptr},
        {"-7", -7, false, "Sort By QRank+", nullptr},
        {"abc", 5, true, "Sort By QRank_5", "Invalid Lap Number abc. Lap not changed."},
        {"2.5", 5, true, "Sort By QRank_5", "Invalid Lap Number 2.5. Lap not changed."},
        {"99999999999", 5, true, "Sort By QRank_5", "Invalid Lap Number 99999999999. Lap not changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CommandRig rig;
        rig.settings.QRankLap = 5;
        // Applies the stored lap 5 without asking, which checks the item. A row that ends
        // unchecked has therefore really been changed by the typed text.
        rig.commands->SetSortByQRankPlus(false);
        ASSERT_TRUE(rig.options.isChecked(P::SortByQRankPlus));
        rig.inputs = {QString::fromLatin1(c.typed)};
        rig.commands->SetSortByQRankPlus(true);
        EXPECT_EQ(rig.settings.QRankLap, c.lap);
        EXPECT_EQ(rig.options.isChecked(P::SortByQRankPlus), c.checked);
        EXPECT_EQ(rig.captions.value(ValueCommand::SortByQRankPlus), QString::fromLatin1(c.caption));
        EXPECT_EQ(rig.messages, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    }
}

// The upper limit is 1000, with 1001 and 0 as the nearest refused values shown. A blank answer is
// an invalid number and brings a message, whereas cancelling is silent; both leave the factor at
// 5.
TEST(OptionCommands, LapFactorTakesOnlyAWholeNumberInRange)
{
    struct Case
    {
        std::optional<QString> typed; // none: cancelled
        int factor;
        bool message;
    };
    const Case cases[] = {
        {QStringLiteral("7"), 7, false},  {QStringLiteral(" 12 "), 12, false}, {QStringLiteral("1000"), 1000, false},
        {QStringLiteral("abc"), 5, true}, {QStringLiteral("2.5"), 5, true},    {QStringLiteral("0"), 5, true},
        {QStringLiteral("-3"), 5, true},  {QStringLiteral("1001"), 5, true},   {QStringLiteral(""), 5, true},
        {std::nullopt, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or(QStringLiteral("<cancelled>")).toStdString());
        CommandRig rig;
        // The refused rows expect 5 afterwards, which only means "unchanged" if 5 is also the
        // starting value.
        ASSERT_EQ(rig.settings.LapFactor, 5);
        if (c.typed)
            rig.inputs = {*c.typed};
        rig.commands->SetLapFactor();
        EXPECT_EQ(rig.settings.LapFactor, c.factor);
        // Stops the test on a wrong count, since first() below needs an entry.
        ASSERT_EQ(rig.messages.size(), c.message ? 1 : 0);
        if (c.message) {
            // The message quotes the trimmed text. Rows that expect a message all have typed text,
            // so the optional holds a value here.
            EXPECT_TRUE(rig.messages.first().startsWith(QStringLiteral("Invalid Lap Factor ") + c.typed->trimmed()))
                << rig.messages.first().toStdString();
        }
    }
}

// Laps are stored in ticks of 1/10000 s, because the rig is built with divisor 10 on top of
// milliseconds. So "1:23.456" is 83.456 s and gives 834560, and 83.4567 s gives 834567. 999999999
// s would need far more ticks than an int32_t holds and is refused.
TEST(OptionCommands, CustomAverageLapIsReadAsClockTextOrSeconds)
{
    // Seconds may be typed with the program's own decimal separator or with a point, so one row is
    // built with each.
    const QChar dot = ProgramNumberFormat().decimalSeparator;
    struct Case
    {
        std::optional<QString> typed; // none: cancelled
        int32_t stored;               // starting from 700000
        bool message;
    };
    const Case cases[] = {
        {QStringLiteral("1:23.456"), 834560, false},
        {QStringLiteral("83") + dot + QStringLiteral("4567"), 834567, false},
        {QStringLiteral(" 83.4567 "), 834567, false},
        {QStringLiteral("0"), 0, false},
        {QStringLiteral("abc"), 700000, true},
        {QStringLiteral("1:xx"), 700000, true},
        {QStringLiteral("-5"), 700000, true},
        {QStringLiteral("999999999"), 700000, true},
        {std::nullopt, 700000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or(QStringLiteral("<cancelled>")).toStdString());
        CommandRig rig(10);
        rig.model.CurrentSession.TimeDigits = 4;
        rig.model.TeamCars = QStringLiteral("3");
        // The override acts on the team car, so the car has to be looked up before the command
        // runs.
        rig.commands->SetTeamCar(false);
        const int index = FindCompetitor(rig.model, QStringLiteral("3"), false);
        ASSERT_GE(index, 0);
        rig.model.CompetitorList[index].AverageLapOverride = 700000;
        // The set-up may already have written captions; without this the "not touched" check
        // further down could not be trusted to test the command.
        rig.captions.clear();
        if (c.typed)
            rig.inputs = {*c.typed};
        rig.commands->OverRideAverageLaptime(true);
        EXPECT_EQ(rig.model.CompetitorList.at(index).AverageLapOverride, c.stored);
        EXPECT_EQ(rig.messages.size(), c.message ? 1 : 0);
        if (c.message) {
            // Nothing further runs: the caption is not touched.
            EXPECT_FALSE(rig.captions.contains(ValueCommand::OverRideAverageLaptime));
            continue;
        }
        // The start value went into the list entry after the team car had been looked up. The
        // reference car must match it even in the cancelled row, so the command brings the two in
        // line there as well.
        EXPECT_EQ(rig.model.ReferenceCompetitor.AverageLapOverride, c.stored);
        // Zero means no override, so the caption loses its brackets. Otherwise 834567 / 10000
        // gives "83.4567"; QString::number writes a point, which is then replaced by the program's
        // separator.
        const QString expected = c.stored > 0
                                     ? QStringLiteral("OverRide Average Laptime [") +
                                           QString::number(c.stored / 10000.0, 'f', 4).replace(QLatin1Char('.'), dot) +
                                           QLatin1Char(']')
                                     : QStringLiteral("OverRide Average Laptime");
        EXPECT_EQ(rig.captions.value(ValueCommand::OverRideAverageLaptime), expected);
    }
}

// Run types "Q" and "I" ask first and compute only on Yes. "R" computes without asking, which its
// row shows by holding the answer No. An unchecked item neither asks nor computes.
TEST(OptionCommands, RollingQualifyingAverageAsksInAQualifyingSession)
{
    struct Case
    {
        const char* runType;
        bool itemChecked;
        PromptAnswer answer;
        bool asked;
        bool computed;
    };
    const Case cases[] = {
        {"R", true, PromptAnswer::No, false, true},    {"Q", true, PromptAnswer::Yes, true, true},
        {"Q", true, PromptAnswer::No, true, false},    {"I", true, PromptAnswer::Cancel, true, false},
        {"Q", false, PromptAnswer::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runType) + (c.itemChecked ? " checked" : " unchecked"));
        CommandRig rig;
        rig.model.CurrentSession.RunType = QString::fromLatin1(c.runType);
        // Zeroed so that the 2 expected below can only come from the calculation.
        rig.model.CurrentSession.QualifyingLaps = 0;
        rig.options.setChecked(P::CalculateQRollingLapAverage, c.itemChecked);
        rig.answer = c.answer;
        rig.commands->CalculateQRollingLapAverage();
        EXPECT_EQ(rig.questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(rig.model.CurrentSession.QualifyingLaps, c.computed ? 2 : 0);
        // The status text is filled for the whole field or for no car, exactly as the row says.
        for (const TCompetitorInfo& car : rig.model.CompetitorList)
            EXPECT_EQ(car.QStatus.isEmpty(), !c.computed) << car.Number.toStdString();
    }
}

// The hidden "DecryptText": the text asked for, decoded with the program's own alphabet (positions
// 26 and 0 after the start at 25 give the letters at 1 and 26, in reverse order), shown with the
// text typed; a cancelled input shows nothing.
TEST(OptionCommands, DecryptTextShowsTheTypedTextAndItsDecodedForm)
{
    const QString alphabet = DefaultScrambleAlphabet();
    // The wrap-around in the worked sum below adds the alphabet's length, so the expected letters
    // hold only for 51 characters.
    ASSERT_EQ(alphabet.size(), 51);
    CommandRig rig;
    // Wrapping the first character in a QString makes the plus sign join text.
    const QString typed = QString(alphabet[26]) + alphabet[0];
    rig.inputs = {typed};
    // 26 - 25 = 1, then 0 - 26 + 51 = 25.
    const QString plain = QString(alphabet[25]) + alphabet[1];
    EXPECT_EQ(rig.commands->DecryptText(), plain);
    EXPECT_EQ(rig.messages, QStringList{QStringLiteral("Decrypt Text - converted: \"") + typed +
                                        QStringLiteral("\" to \"") + plain + QStringLiteral("\"")});
    CommandRig cancelled;
    EXPECT_EQ(cancelled.commands->DecryptText(), std::nullopt);
    EXPECT_TRUE(cancelled.messages.isEmpty());
}

// Runs on an empty model with no hooks set, so the command has to cope without a clock or progress
// callback. The duration varies, so only the text around it is compared.
TEST(OptionCommands, RecalculatePassesReportsItsCountAndTime)
{
    RaceModel model;
    OptionSet options;
    AppSettings settings;
    UserPrompts prompts;
    QStringList messages;
    prompts.message = [&messages](const QString& text, PromptMessageKind) { messages.append(text); };
    OptionCommands commands({model, options, settings, prompts});
    // Zero iterations is a successful result; a failure would be nullopt, which does not equal 0.
    EXPECT_EQ(commands.RecalculatePasses(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Recalculate Passes (0 iterations) took ")));
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral(" s.")));
}

TEST(OptionCommands, RecalculatePassesShowsAtMostTenCaptionsASecond)
{
    CommandRig rig;
    int64_t now = 0;
    QStringList shown;
    // A fake clock makes the number of captions independent of the machine's speed. Three steps
    // make 90 ms, still under the 100 ms gap, and the fourth makes 120 ms, so a caption is due on
    // every fourth stretch.
    rig.commands->hooks.clockMs = [&now] { return now += 30; }; // 30 ms per counted stretch
    rig.commands->hooks.progress = [&shown](const QString& caption) { shown.append(caption); };
    const std::optional<int64_t> iterations = rig.commands->RecalculatePasses();
    ASSERT_TRUE(iterations.has_value());
    // More than 20 iterations means at least five captions, so first() below has an entry.
    ASSERT_GT(*iterations, 20);
    // One caption for every fourth stretch at most: 100 ms apart, the first 100 ms after the start.
    EXPECT_EQ(shown.size(), *iterations / 4);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Calculating Passes: #1 (1/12) Lap ")))
        << shown.first().toStdString();
}

TEST(OptionCommands, RecalculatePassesSaysSoWhenTheDatabaseFails)
{
    CommandRig rig;
    // Declared before the database, so the database object is destroyed before its folder is
    // removed.
    QTemporaryDir dir;
    SessionDatabase db;
    ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("Fails.abs")));
    rig.model.Database = &db;
    // Dropping a table the recalculation needs makes it fail after the database was opened
    // normally.
    db.Session.exec("DROP TABLE LineCrossingLog");
    EXPECT_FALSE(rig.commands->RecalculatePasses().has_value());
    ASSERT_EQ(rig.messages.size(), 1);
    EXPECT_TRUE(rig.messages.first().startsWith(QStringLiteral("Recalculate Passes failed: ")))
        << rig.messages.first().toStdString();
    // The model outlives the database in this scope, so its pointer is cleared before the database
    // goes.
    rig.model.Database = nullptr;
}

} // namespace
