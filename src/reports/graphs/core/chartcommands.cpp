/*
 * Commands that turn answers into changes of GraphWindowState, plus a query that builds a test
 * line. The prompting commands mostly propose the present value as text and parse what comes back
 * before storing it. A cancelled input is not treated alike everywhere: the car list and the
 * extrapolation stay as they are, the style values fall back to the proposed text, the virtual car
 * offset counts as "0", and the axis limits end the command.
 */
#include "reports/graphs/core/chartcommands.h"

#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/numberformat.h"
#include "shared/userprompts.h"

#include <QRegularExpression>

#include <algorithm>

QString CarOfSeriesTitle(const QString& title)
{
    QString car = title.section(QLatin1Char(' '), 0, 0);
    // This test must come before the cut at the dash, or "2-Lap" would pass for car 2. "12-A Best"
    // gives "12" and "7 Best" gives "7".
    if (car.endsWith(QLatin1String("-Lap")))
        return QString();
    const qsizetype dash = car.indexOf(QLatin1Char('-'));
    return dash >= 0 ? car.left(dash) : car;
}

QStringList ParseCarList(const QString& text)
{
    // Each comma or blank separates on its own, so "1, 2" holds an empty token between the two,
    // which SkipEmptyParts drops. Duplicates are kept.
    static const QRegularExpression separators(QStringLiteral("[,\\s]"));
    QStringList cars;
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts))
        cars << token.trimmed();
    return cars;
}

void EditCarList(const UserPrompts& prompts, GraphWindowState& state)
{
    const std::optional<QString> answer =
        AskInput(prompts, QStringLiteral("Edit List of Cars to Graph"),
                 QStringLiteral("Enter comma delimited list of cars to graph"), state.CarList.join(QLatin1Char(',')));
    if (answer)
        state.CarList = ParseCarList(*answer);
}

bool AddVirtualCar(const UserPrompts& prompts, GraphWindowState& state)
{
    QString car;
    const QString& title = state.SelectedSeriesTitle;
    if (!title.isEmpty()) {
        car = title.section(QLatin1Char(' '), 0, 0);
        // A laps-behind title keeps its dash so that the test further down turns it away. The dash
        // may also stand after the first blank, as in "12 A-B"; indexOf then gives -1 and left(-1)
        // returns the car whole.
        if (title.contains(QLatin1Char('-')) && !title.contains(QLatin1String("-Lap")))
            car = car.left(car.indexOf(QLatin1Char('-')));
    } else {
        car = AskInput(prompts, QStringLiteral("Virtual Car Offset, Select Car"),
                       QStringLiteral("Enter # of Car to Offset."), QString())
                  .value_or(QString())
                  .trimmed();
    }
    // A typed car number with a dash is refused too, before the offset is asked for.
    if (car.isEmpty() || car.contains(QLatin1Char('-')))
        return false;
    // Cancelling yields "0" and therefore clears the car's entries, just as a typed 0 does.
    const QString answer =
        AskInput(prompts, QStringLiteral("Virtual Car Offset to #") + car,
                 QStringLiteral("Offset in seconds (0 or blank to clear), L=lap down:"), QStringLiteral("0"))
            .value_or(QStringLiteral("0"));
    QStringList& entries = state.VirtualCarOffsets;
    if (answer.isEmpty() || answer == QLatin1String("0")) {
        // An entry is the car, then "G" with the offset or a lone "L". Matching the letter as well
        // keeps car 1 from clearing the entries of car 12.
        entries.removeIf([&car](const QString& entry) {
            return entry.startsWith(car + QLatin1Char('G')) || entry.startsWith(car + QLatin1Char('L'));
        });
    } else if (answer == QLatin1String("L")) {
        entries << car + QLatin1Char('L');
    } else if (ParseDecimalText(answer.trimmed())) {
        // Adding does not replace: a car can hold several offsets at once. An answer that is
        // neither "L" nor a number adds nothing, yet still counts as handled.
        entries << car + QLatin1Char('G') + answer.trimmed();
    }
    // The order is that of text, not of numbers: "12G5" comes before "2G5".
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return true;
}

void SetExtrapolateLaps(const UserPrompts& prompts, ChartMenu& menu, GraphWindowState& state)
{
    const std::optional<QString> answer =
        AskInput(prompts, QStringLiteral("Extrapolate laps"),
                 QStringLiteral("Enter number of laps to extrapolate (zero to disable)"),
                 QString::number(state.ExtrapolateLaps));
    if (answer)
        if (const std::optional<int> laps = ParseInt32Text(answer->trimmed()))
            state.ExtrapolateLaps = *laps;
    // Runs after a cancelled or unreadable answer too, so the check follows the stored count in
    // every case.
    menu.Check(QStringLiteral("mnuExtrapolateLaps"), state.ExtrapolateLaps > 0);
}

std::optional<int32_t> AskLineWidth(const UserPrompts& prompts, GraphWindowState& state, bool ask)
{
    QString text = QString::number(state.GraphLineWidth);
    // Without `ask`, or when cancelled, the present width goes through the same parse and is
    // returned, so the caller gets a width to apply either way.
    if (ask)
        text = AskInput(prompts, QStringLiteral("Set Graph Line Width"), QStringLiteral("Graph Line Width"), text)
                   .value_or(text);
    const std::optional<int> width = ParseInt32Text(text.trimmed());
    if (!width) {
        ShowPromptMessage(prompts, QStringLiteral("Invalid integer:") + text + QStringLiteral(". Please try again."),
                          PromptMessageKind::Error);
        return std::nullopt;
    }
    state.GraphLineWidth = *width;
    return *width;
}

std::optional<int32_t> AskPointSize(const UserPrompts& prompts, GraphWindowState& state, bool ask)
{
    QString text = QString::number(state.GraphPointSize);
    if (ask)
        text = AskInput(prompts, QStringLiteral("Graph Point Size"), QStringLiteral("Graph Point Size"), text)
                   .value_or(text);
    // Unlike the line width, an unreadable answer shows no message; the caller only sees the empty
    // result.
    const std::optional<int> size = ParseInt32Text(text.trimmed());
    if (size)
        state.GraphPointSize = *size;
    return size;
}

bool AskCarStyleValue(const UserPrompts& prompts, CarStyleValue what, const QString& car, int32_t& value)
{
    // Both arrays are indexed by CarStyleValue, so their order must follow the enum's: a new value
    // needs an entry in each.
    const char* captions[] = {" line width.", " Point Shape.", " Point Size."};
    const char* prompts_[] = {"Enter Line Width. Enter -1 to use default.",
                              "Enter Point Shape. Enter -1 to use default.",
                              "Enter Point Size. Enter -1 to use default."};
    const int which = int(what);
    const QString current = QString::number(value);
    // Cancelling gives the current value back, which parses, so the result is true with `value`
    // unchanged.
    const QString answer = AskInput(prompts, QStringLiteral("Set Car #") + car + QLatin1String(captions[which]),
                                    QLatin1String(prompts_[which]), current)
                               .value_or(current);
    const std::optional<int> number = ParseInt32Text(answer.trimmed());
    if (!number)
        return false;
    value = *number;
    return true;
}

bool SetLeftAxisLimits(const UserPrompts& prompts, const ChartMenu& menu, GraphWindowState& state, double min,
                       double max)
{
    const NumberFormat& format = ProgramNumberFormat();
    const auto number = [&format](double value) { return PlainDecimalText(value, format); };
    const bool gap = menu.On(QStringLiteral("mnuGapAnalysis"));
    const bool onTop = gap && menu.On(QStringLiteral("mnuLeaderOnTop"));
    const QString what = gap ? QStringLiteral("Gap")
                         : menu.On(QStringLiteral("mnuLapTimeAnalysis")) && menu.On(QStringLiteral("mnuGraphAsSpeed"))
                             ? QStringLiteral("Speed")
                             : QStringLiteral("LapTime");
    // Each prompt: caption, the comparison of its hint, the value in the hint, the answer's text.
    const QString firstCaption = QStringLiteral("Maximum ") + what + QStringLiteral(" to Display");
    const QString secondCaption = QStringLiteral("Minimum ") + what + QStringLiteral(" to Display");
    // None stands for a cancelled input as well as for an unreadable number; both end the command.
    const auto ask = [&](const QString& caption, const char* sign, double shown, double text) -> std::optional<double> {
        const QString hint =
            caption + QStringLiteral(" (") + QLatin1String(sign) + number(shown) + QStringLiteral("), 0 to reset.");
        const std::optional<QString> answer = AskInput(prompts, caption, hint, number(text));
        if (!answer)
            return std::nullopt;
        return ParseDecimalText(answer->trimmed(), format);
    };
    std::optional<double> first;
    std::optional<double> second;
    // The first answer sets the axis' maximum (under "Leader On Top" its minimum), the second the
    // other end.
    if (gap) {
        // Under "Leader On Top" the captions and hints stay, but the proposed values swap ends.
        // For -60..0 the first prompt proposes -60, and answering -40 there and 0 to the second
        // fixes the minimum at -40 and makes the maximum automatic.
        first = ask(firstCaption, "<", max, onTop ? min : max);
        if (!first)
            return false;
        second = ask(secondCaption, ">", min, onTop ? max : min);
    } else {
        first = ask(firstCaption, ">", min, max);
        if (!first)
            return false;
        second = ask(secondCaption, "<", max, min);
    }
    // Nothing has been stored up to here, so giving up at the second prompt also discards the
    // first answer.
    if (!second)
        return false;
    const double newMax = onTop ? *second : *first;
    const double newMin = onTop ? *first : *second;
    // 0 makes an end automatic. A maximum below the axis' minimum, or a minimum above the maximum
    // in force, is refused: the command ends there, keeping what it applied before.
    if (newMax != 0 && newMax < min)
        return false;
    // The maximum is stored first because the minimum is checked against it. On a range of 10..50,
    // answers of 40 and 45 keep the new maximum of 40 and refuse the minimum.
    state.LeftAxisAutoMax = newMax == 0;
    if (newMax != 0)
        state.LeftAxisMax = newMax;
    // An automatic maximum has no stored value to compare with, so the axis' present one stands
    // in.
    const double maxInForce = state.LeftAxisAutoMax ? max : state.LeftAxisMax;
    if (newMin != 0 && newMin > maxInForce)
        return false;
    state.LeftAxisAutoMin = newMin == 0;
    if (newMin != 0)
        state.LeftAxisMin = newMin;
    return true;
}

ChartSeries TelemetryTestSeries(SessionDatabase* db, int32_t lineWidth, int32_t pointSize)
{
    ChartSeries series;
    series.Title = QStringLiteral("Telemetry Test");
    series.Kind = SeriesKind::Line;
    series.LineWidth = lineWidth;
    series.PointSize = pointSize;
    series.Shape = PointShape::Circle;
    // The series is already titled and styled here, so each early return still hands back a usable
    // empty line.
    if (!db || !db->Session.isOpen())
        return series;
    // An SqlError at any point, even after some rows were read, leaves no points at all rather
    // than a partial line.
    try {
        if (!db->Session.tableExists(QStringLiteral("Telemetry")))
            return series;
        SqlStatement q = db->Session.prepare("SELECT LapDistance, TOD FROM Telemetry ORDER BY rowid");
        // x is the row's place in the result, counted from 0.
        for (double x = 0; q.step(); ++x)
            series.Points.push_back({x, q.real(0), q.text(1), -1});
    } catch (const SqlError&) {
        // A table of another shape: the line stays without points.
        series.Points.clear();
    }
    return series;
}
