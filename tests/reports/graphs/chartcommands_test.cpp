/*
 * Checks the commands that ask the user for chart settings, and the export of chart data as text.
 * Each command test hands scripted prompts or plain titles to a command, then compares its result,
 * the window state and the questions that were recorded. Answers are used up in order, so
 * consecutive calls on one script depend on each other. The export tests build a plan of series,
 * turn it into a table of rows keyed by x value, and compare that table or the clipboard and CSV
 * text made from it.
 */
#include "reports/graphs/core/chartcommands.h"
#include "reports/graphs/core/chartexport.h"

#include "shared/userprompts.h"

#include <gtest/gtest.h>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace chart_commands_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Prompts answered from a script, in turn; an absent answer cancels. The questions are kept.
struct ScriptedPrompts
{
    // Used up from the front. A nullopt inside the list cancels that one question, and the answers
    // after it still serve the later ones.
    std::vector<std::optional<QString>> answers;
    QStringList asked;
    QStringList messages;

    // The callbacks hold this script's address, so the script must outlive the returned prompts
    // and stay where it is. Several calls share one queue: a later command goes on with the answer
    // after the last one used.
    UserPrompts Prompts()
    {
        UserPrompts prompts;
        prompts.input = [this](const QString& caption, const QString& prompt, const QString& value) {
            // Recorded before the answer is looked up, so a cancelled question is kept too. The
            // third part is the value offered to the user.
            asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + value;
            if (answers.empty())
                return std::optional<QString>();
            std::optional<QString> answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        return prompts;
    }
};

TEST(ChartCommands, CustomCarListSplitsAtCommasAndBlanks)
{
    // The blank separates like a comma, and the two commas in a row give no empty entry.
    EXPECT_EQ(ParseCarList(T("5, 12 7,,9")), QStringList({T("5"), T("12"), T("7"), T("9")}));
    EXPECT_EQ(ParseCarList(T("  ")), QStringList());
    ScriptedPrompts script;
    script.answers = {T("3 ,4")};
    GraphWindowState state;
    state.CarList = {T("1"), T("2")};
    EditCarList(script.Prompts(), state);
    // The offered value is the current list joined with commas, here "1,2".
    EXPECT_EQ(script.asked,
              QStringList({T("Edit List of Cars to Graph|Enter comma delimited list of cars to graph|1,2")}));
    EXPECT_EQ(state.CarList, QStringList({T("3"), T("4")}));
    // The single answer was used by the first call, so this question finds the script empty and
    // counts as cancelled.
    EditCarList(script.Prompts(), state); // cancelled
    EXPECT_EQ(state.CarList, QStringList({T("3"), T("4")}));
}

TEST(ChartCommands, VirtualCarsAreAddedAndClearedPerCar)
{
    // An entry is the car number followed by "G" and the seconds, or by "L": car 12 with the
    // answer "2.5" gives "12G2.5". Clearing removes the entries of the car in question, so "7L"
    // survives a 0 for car 12. The order is that of text, not of numbers, which puts "12L" before
    // "3L" and "3L" before "L".
    struct Case
    {
        const char* name;
        const char* selected;
        std::vector<std::optional<QString>> answers;
        QStringList before;
        QStringList after;
        // Compared with the command's return value, not with the recorded questions. It is true
        // even where the user cancelled or typed a text that adds nothing.
        bool asked;
    } cases[] = {
        {"an offset in seconds", "12", {T("2.5")}, {}, {T("12G2.5")}, true},
        {"lap-down lines", "12", {T("L")}, {T("12G2.5")}, {T("12G2.5"), T("12L")}, true},
        {"0 clears the car's entries", "12", {T("0")}, {T("12G2.5"), T("12L"), T("7L")}, {T("7L")}, true},
        {"blank clears them", "12", {T("")}, {T("12G2.5"), T("12L")}, {}, true},
        {"cancelling clears them", "12", {std::nullopt}, {T("12G2.5"), T("12L")}, {}, true},
        {"a text that is no number adds nothing", "12", {T("fast")}, {T("7L")}, {T("7L")}, true},
        {"a shifted car's title names the car", "12-2.5s", {T("L")}, {}, {T("12L")}, true},
        {"a laps-behind-leader line does nothing", "1-Lap", {T("3")}, {T("7L")}, {T("7L")}, false},
        {"no highlight: the car is asked for", "", {T("9"), T("1.5")}, {T("L")}, {T("9G1.5"), T("L")}, true},
        {"the list stays sorted", "3", {T("L")}, {T("12L"), T("L")}, {T("12L"), T("3L"), T("L")}, true},
    };
    for (const Case& c : cases) {
        ScriptedPrompts script;
        script.answers = c.answers;
        GraphWindowState state;
        state.SelectedSeriesTitle = T(c.selected);
        state.VirtualCarOffsets = c.before;
        EXPECT_EQ(AddVirtualCar(script.Prompts(), state), c.asked) << c.name;
        EXPECT_EQ(state.VirtualCarOffsets, c.after) << c.name;
    }
}

TEST(ChartCommands, PerCarCommandsTakeTheCarFromTheSeriesTitle)
{
    // The number ends at the first dash or blank, so "12-1 Lap" still belongs to car 12. "1-Lap"
    // has the same form as a car title but yields no car.
    const char* const cases[][2] = {
        {"12", "12"}, {"12-Adams-V8", "12"}, {"12-2.5s", "12"}, {"12-1 Lap", "12"}, {"7A Ford", "7A"},
        {"", ""},     {"1-Lap", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarOfSeriesTitle(T(c[0])), T(c[1])) << c[0];
}

TEST(ChartCommands, LineWidthAndExtrapolatedLapsTakeWholeNumbers)
{
    ScriptedPrompts script;
    script.answers = {T("wide"), T("0"), T("4")};
    GraphWindowState state;
    // A width that differs from the answers, to show below that the refused "wide" leaves it
    // alone.
    state.GraphLineWidth = 2;
    EXPECT_EQ(AskLineWidth(script.Prompts(), state, true), std::nullopt);
    EXPECT_EQ(script.messages, QStringList({T("Invalid integer:wide. Please try again.")}));
    EXPECT_EQ(state.GraphLineWidth, 2);
    EXPECT_EQ(AskLineWidth(script.Prompts(), state, true), 0);
    // From the settings dialog: the stored width, not asked.
    state.GraphLineWidth = 3;
    // The answer "4" is still waiting in the script, so a result of 3 shows that no question took
    // it.
    EXPECT_EQ(AskLineWidth(script.Prompts(), state, false), 3);

    ChartMenu menu;
    // Replaces the unused "4", which would otherwise answer the next question.
    script.answers = {T("5"), T("x"), T("0")};
    SetExtrapolateLaps(script.Prompts(), menu, state);
    EXPECT_EQ(state.ExtrapolateLaps, 5);
    EXPECT_TRUE(menu.On(T("mnuExtrapolateLaps")));
    // The unreadable "x" keeps the 5 from the call before; the 0 after it switches the menu item
    // off.
    SetExtrapolateLaps(script.Prompts(), menu, state);
    EXPECT_EQ(state.ExtrapolateLaps, 5);
    SetExtrapolateLaps(script.Prompts(), menu, state);
    EXPECT_FALSE(menu.On(T("mnuExtrapolateLaps")));
}

TEST(ChartCommands, PointSizeAndPerCarValuesTakeWholeNumbersOnly)
{
    ScriptedPrompts script;
    script.answers = {T("5"), T("big")};
    GraphWindowState state;
    EXPECT_EQ(AskPointSize(script.Prompts(), state, true), 5);
    // Unlike the line width, an unreadable point size ends without a message to the user.
    EXPECT_EQ(AskPointSize(script.Prompts(), state, true), std::nullopt);
    EXPECT_EQ(state.GraphPointSize, 5);
    EXPECT_EQ(script.asked.value(0), T("Graph Point Size|Graph Point Size|3"));
    EXPECT_TRUE(script.messages.isEmpty());
    state.GraphPointSize = 7; // from the settings dialog: applied as it is
    EXPECT_EQ(AskPointSize(script.Prompts(), state, false), 7);

    struct Case
    {
        CarStyleValue what;
        std::optional<QString> answer;
        int32_t before;
        // The expected return value. Cancelling counts as taken with the old value, while "2.5" is
        // refused; the value stays 4 in both cases.
        bool taken;
        int32_t after;
        // Null skips the check of the question's text.
        const char* asked;
    };
    const Case cases[] = {
        {CarStyleValue::LineWidth, T("3"), -1, true, 3,
         "Set Car #12 line width.|Enter Line Width. Enter -1 to use default.|-1"},
        {CarStyleValue::Shape, T(" -1 "), 7, true, -1,
         "Set Car #12 Point Shape.|Enter Point Shape. Enter -1 to use default.|7"},
        {CarStyleValue::ShapeSize, T("2.5"), 4, false, 4,
         "Set Car #12 Point Size.|Enter Point Size. Enter -1 to use default.|4"},
        {CarStyleValue::ShapeSize, std::nullopt, 4, true, 4, nullptr}, // cancelled: stored again
    };
    for (const Case& c : cases) {
        ScriptedPrompts carScript;
        carScript.answers = {c.answer};
        // Passed in as the value to offer and changed in place when an answer is accepted.
        int32_t value = c.before;
        EXPECT_EQ(AskCarStyleValue(carScript.Prompts(), c.what, T("12"), value), c.taken);
        EXPECT_EQ(value, c.after);
        if (c.asked) {
            EXPECT_EQ(carScript.asked.value(0), T(c.asked));
        }
    }
}

// The left axis' ends as "min..max", "auto" for an automatic end.
QString AxisEnds(const GraphWindowState& state)
{
    // An automatic end hides its number, so a limit left over in the state does not disturb the
    // comparison.
    const auto end = [](bool automatic, double value) { return automatic ? T("auto") : QString::number(value); };
    return end(state.LeftAxisAutoMin, state.LeftAxisMin) + T("..") + end(state.LeftAxisAutoMax, state.LeftAxisMax);
}

TEST(ChartCommands, LeftAxisLimitsFollowTheChartsPrompts)
{
    // The 80 and the 120 are the axis ends passed to the command below: the first limits the
    // answer, the second is the value offered.
    const char* const lapTimePrompt = "Maximum LapTime to Display|Maximum LapTime to Display (>80), 0 to reset.|120";
    struct Case
    {
        const char* name;
        std::vector<const char*> items;
        std::vector<std::optional<QString>> answers;
        // False does not mean that nothing changed. With the answers 100 and 110 the maximum is
        // stored first, then the minimum is refused for lying above it, which leaves "auto..100".
        bool applied;
        const char* ends;
        const char* firstPrompt;
    } cases[] = {
        {"lap times", {"mnuLapTimeAnalysis"}, {T("100"), T("90")}, true, "90..100", lapTimePrompt},
        {"both 0: automatic", {"mnuLapTimeAnalysis"}, {T("0"), T("0")}, true, "auto..auto", lapTimePrompt},
        {"speeds",
         {"mnuLapTimeAnalysis", "mnuGraphAsSpeed"},
         {T("0"), T("85")},
         true,
         "85..auto",
         "Maximum Speed to Display|Maximum Speed to Display (>80), 0 to reset.|120"},
        {"gaps",
         {"mnuGapAnalysis"},
         {T("110"), T("90")},
         true,
         "90..110",
         "Maximum Gap to Display|Maximum Gap to Display (<120), 0 to reset.|120"},
        {"gaps with the leader on top: the first answer is the minimum",
         {"mnuGapAnalysis", "mnuLeaderOnTop"},
         {T("90"), T("110")},
         true,
         "90..110",
         "Maximum Gap to Display|Maximum Gap to Display (<120), 0 to reset.|80"},
        {"an answer that is no number ends it", {"mnuLapTimeAnalysis"}, {T("x")}, false, "auto..auto", lapTimePrompt},
        {"a maximum below the axis' minimum is refused",
         {"mnuLapTimeAnalysis"},
         {T("50"), T("40")},
         false,
         "auto..auto",
         lapTimePrompt},
        {"a minimum above the maximum is refused, the maximum stays",
         {"mnuLapTimeAnalysis"},
         {T("100"), T("110")},
         false,
         "auto..100",
         lapTimePrompt},
    };
    for (const Case& c : cases) {
        ChartMenu menu;
        for (const char* item : c.items)
            menu.Check(T(item), true);
        ScriptedPrompts script;
        script.answers = c.answers;
        GraphWindowState state;
        EXPECT_EQ(SetLeftAxisLimits(script.Prompts(), menu, state, 80, 120), c.applied) << c.name;
        EXPECT_EQ(AxisEnds(state), T(c.ends)) << c.name;
        // Stops the test here, because front() on an empty list is undefined.
        ASSERT_FALSE(script.asked.isEmpty()) << c.name;
        EXPECT_EQ(script.asked.front(), T(c.firstPrompt)) << c.name;
    }
}

ChartSeries SeriesOf(const char* title, std::vector<std::pair<double, double>> points)
{
    ChartSeries series;
    series.Title = T(title);
    for (const auto& [x, y] : points)
        series.Points.push_back({x, y, QString(), -1});
    return series;
}

TEST(ChartExport, RowsAreTheUnionOfTheXValues)
{
    ChartPlan plan;
    std::vector<std::pair<double, double>> ten;
    for (int lap = 1; lap <= 10; ++lap)
        ten.emplace_back(lap, 90 + lap / 10.0);
    // The iterator pair copies laps 1 to 5, so the second series ends halfway. The quote in the
    // third title tests how each text format writes it.
    plan.Series = {SeriesOf("1", ten), SeriesOf("2", {ten.begin(), ten.begin() + 5}), SeriesOf("3\"x", ten)};
    const ChartExportTable table = BuildChartExport(plan, 3);
    ASSERT_EQ(table.Rows.size(), 10u);
    EXPECT_EQ(table.Rows.front().Key, T("1"));
    EXPECT_EQ(table.Rows.back().Key, T("10"));
    // Row 4 is lap 5, the last lap of the second series; from row 5 on its value is missing but
    // its column remains.
    EXPECT_TRUE(table.Rows[4].Values[1].has_value());
    EXPECT_FALSE(table.Rows[5].Values[1].has_value());

    // The clipboard text leaves the quote in the title as it is and uses the decimal comma of the
    // given format. Every line ends with a tab before the line break.
    const QString clipboard = ChartClipboardText(table, 3, NumberFormat::Comma());
    EXPECT_TRUE(clipboard.startsWith(T("#\t\"1\"\t\"2\"\t\"3\"x\"\t\r\n1\t90,100\t90,100\t90,100\t\r\n")))
        << clipboard.toStdString();
    // A missing value is written as one blank, which keeps the third series in its own column.
    EXPECT_TRUE(clipboard.endsWith(T("10\t91,000\t \t91,000\t\r\n"))) << clipboard.toStdString();

    const QString csv = ChartCsvText(table, 3);
    // In the CSV text the comma separates the fields, so the numbers take a decimal point, and the
    // quote inside the title is doubled.
    EXPECT_TRUE(csv.startsWith(T("#,\"1\",\"2\",\"3\"\"x\",\r\n1,90.100,90.100,90.100,\r\n"))) << csv.toStdString();
    EXPECT_TRUE(csv.endsWith(T("10,91.000, ,91.000,\r\n"))) << csv.toStdString();
}

TEST(ChartExport, TimeAxisRowsAreOnePerDistinctTime)
{
    ChartPlan plan;
    plan.Bottom.Time = true;
    const double noon = 0.5;
    // Times are fractions of a day: 0.5 is noon, and 90 seconds of the day's 86400 later is
    // 12:01:30.
    const double later = 0.5 + 90.0 / 86400;
    // Four points at three distinct times, since both series have one at 12:01:30 and share that
    // row.
    plan.Series = {SeriesOf("1", {{noon, 1.5}, {later, 2}}), SeriesOf("2", {{noon + 1.0 / 86400, 3}, {later, 4}})};
    const ChartExportTable table = BuildChartExport(plan, 3);
    ASSERT_EQ(table.Rows.size(), 3u);
    EXPECT_EQ(table.Rows[0].Key, T("12:00:00.000"));
    EXPECT_EQ(table.Rows[1].Key, T("12:00:01.000"));
    EXPECT_EQ(table.Rows[2].Key, T("12:01:30.000"));
    EXPECT_EQ(table.Rows[2].Values, (std::vector<std::optional<double>>{2.0, 4.0}));
    // Values stand in the order of the series, so the first series leaves a gap at 12:00:01.
    EXPECT_EQ(table.Rows[1].Values, (std::vector<std::optional<double>>{std::nullopt, 3.0}));
}

} // namespace chart_commands_test
