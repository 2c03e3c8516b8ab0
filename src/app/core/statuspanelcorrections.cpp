// The correction dialogs of the session status panel (double-clicks on its columns), the
// time-of-day offset and the hand-set track status. They change the live session.

#include "app/core/statuspanelmodel.h"

#include "model/projections.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

// Column 2 with "Session Duration" gives "[2] Session Duration".
QString ColumnCaption(int column, const char* caption)
{
    return QLatin1Char('[') + QString::number(column) + QStringLiteral("] ") + QLatin1String(caption);
}

} // namespace

// Writes value only when it returns true. Callers rely on this: they preset the variable and may
// go on with the preset after a cancel or a refused entry.
bool StatusPanelModel::AskTime(const QString& caption, const QString& prompt, double current, int decimals,
                               double& value)
{
    // The box opens with the current value already formatted, to the number of decimals the caller
    // wants.
    const std::optional<QString> answer = AskInput(Prompts, caption, prompt, FormatSeconds(current, true, decimals));
    if (!answer)
        return false;
    const std::optional<double> seconds = ReadTimeText(answer->trimmed());
    if (!seconds) {
        // Storing 0 would wipe the field: the entry is refused and the field keeps its value.
        ShowPromptMessage(Prompts,
                          QStringLiteral("\"") + *answer + QStringLiteral("\" is not a time; ") + caption +
                              QStringLiteral(" is not changed."),
                          PromptMessageKind::Warning);
        return false;
    }
    value = *seconds;
    return true;
}

// Unlike AskTime, an unreadable entry is dropped without a message. No range is checked here, so a
// caller that needs a limit tests it itself, as the yellow laps do.
bool StatusPanelModel::AskWhole(const QString& caption, const QString& prompt, int32_t current, int32_t& value)
{
    const std::optional<QString> answer = AskInput(Prompts, caption, prompt, QString::number(current));
    if (!answer)
        return false;
    const std::optional<int> whole = ParseInt32Text(answer->trimmed());
    if (!whole)
        return false;
    value = *whole;
    return true;
}

void StatusPanelModel::SetSessionDuration(int column)
{
    RaceModel& model = model_;
    TSessionInfo& session = model.CurrentSession;
    // The start time of day is held in units of 1/(1000 * divisor) second. At least 1 is used, so
    // an unset divisor can neither divide by zero nor turn the stored start into 0.
    const int32_t divisor = std::max(1, session.TimeDivisor);
    switch (column) {
    case 0:
        SetTODoffset();
        break;
    case 1: {
        double start = 0;
        if (AskTime(ColumnCaption(column, "Session Start Time"), QStringLiteral("Enter Session Start Time (h:mm:ss)"),
                    session.StartTimeOfDay / 1000.0 / divisor, 3, start)) {
            // The entry is stored twice and both must agree. 6:00:00 is 21600 s: with divisor 10
            // it becomes 216,000,000 units here, and below it becomes today's midnight plus 0.25,
            // since StartDateTime counts in days.
            session.StartTimeOfDay = static_cast<int32_t>(std::llround(start * 1000.0 * divisor));
            const double today = std::floor(Inputs().Now);
            session.StartDateTime = today + start / 86400.0;
        }
        break;
    }
    case 2: {
        // Duration and laps are separate questions: cancelling the first still asks the second in
        // a race, and each answer is stored alone.
        const QString caption = ColumnCaption(column, "Session Duration");
        double length = 0;
        if (AskTime(caption, QStringLiteral("Enter Session Duration (h:mm:ss)"), session.SessionLength, 3, length))
            session.SessionLength = length;
        if (session.RunType == QLatin1String("R")) {
            int32_t laps = 0;
            if (AskWhole(caption, QStringLiteral("Enter Total Laps (Laps)"), session.TotalLaps, laps))
                session.TotalLaps = laps;
        }
        // Runs even when both questions were cancelled. PointViews comes before the view's cars
        // are fetched, the same order Refresh uses.
        PointViews(model);
        ArrayOfCompetitors& cars = model.ViewCompetitors();
        for (qsizetype i = 0; i < cars.size(); ++i) {
            // One car that cannot be projected leaves the others projected.
            try {
                ProjectLapsToGo(model, cars[i]);
            } catch (...) {
            }
        }
        break;
    }
    case 3:
        // The two resets are independent. The times are simply zeroed, while the lap counts are
        // counted again from the lap chart.
        if (ConfirmYes(Prompts, QStringLiteral("Flag Times"), QStringLiteral("Reset Flag Times?"), false)) {
            session.GreenTime = 0;
            session.YellowTime = 0;
            session.RedTime = 0;
        }
        if (ConfirmYes(Prompts, QStringLiteral("Lap Counts"), QStringLiteral("Reset Lap Counts?"), false))
            ResetLapCounts();
        break;
    case 4: {
        int32_t yellow = 0;
        if (AskWhole(QStringLiteral("Set Yellow Laps"), QStringLiteral("Enter Number of Yellow Laps in race."),
                     session.YellowLaps, yellow) &&
            yellow >= 0) {
            // The current lap is still being run and is not counted: on lap 30, an entry of 5
            // yellow laps leaves 24 green ones. Negative entries have been turned away above.
            session.YellowLaps = yellow;
            // More yellow laps than the race has run leave no green laps, never fewer.
            session.GreenLaps = std::max(0, session.CurrentLap - yellow - 1);
        }
        break;
    }
    case 5: {
        // The green answer is not stored. It only shapes what the next two boxes propose: with 600
        // s elapsed and 400 s green, the yellow box proposes 200 s, and after an entry of 150 s
        // the red box proposes 50 s.
        const int digits = session.TimeDigits;
        double green = session.GreenTime;
        AskTime(QStringLiteral("Set Green Time"), QStringLiteral("Enter Green Time in h:mm:ss.zzz format"),
                session.GreenTime, digits, green);
        double yellow = session.YellowTime;
        if (AskTime(QStringLiteral("Set Yellow Time"), QStringLiteral("Enter Yellow Time in h:mm:ss.zzz format"),
                    session.ElapsedSeconds - green, digits, yellow))
            session.YellowTime = yellow;
        // The proposal uses the yellow time as stored by now, so a cancelled yellow box leaves the
        // old yellow time in the sum.
        double red = session.RedTime;
        if (AskTime(QStringLiteral("Set Red Time"), QStringLiteral("Enter Red Time in h:mm:ss.zzz format"),
                    session.ElapsedSeconds - green - session.YellowTime, digits, red))
            session.RedTime = red;
        // The green time is what is left of the time up to the last flag change.
        if (session.LastFlagChangeElapsed == 0) {
            // Zero is taken as no flag change so far; the change is then set one second back, but
            // not before the start. Otherwise the sum ends at the last change, because FlagCells
            // adds the time since then itself: a change at 500 s with 120 s yellow and 30 s red
            // leaves 350 s green. This step also runs when every box was cancelled.
            session.LastFlagChangeElapsed = std::max(0.0, session.ElapsedSeconds - 1);
            session.GreenTime = session.ElapsedSeconds - session.YellowTime - session.RedTime;
        } else {
            session.GreenTime = session.LastFlagChangeElapsed - session.YellowTime - session.RedTime;
        }
        break;
    }
    default:
        break;
    }
}

// Recounts both totals from LapChartOrders instead of leaving them at zero, so a reset repairs
// counts that drifted from the recorded laps.
void StatusPanelModel::ResetLapCounts()
{
    TSessionInfo& session = model_.CurrentSession;
    session.GreenLaps = 0;
    session.YellowLaps = 0;
    const QList<QList<TLapInfo>>& orders = model_.LapChartOrders;
    // Index 0 is passed over because the outer list is indexed by lap number.
    for (qsizetype lap = 1; lap < orders.size(); ++lap) {
        // Places start at index 1, so slot 0 is passed over as well. For an empty list the start
        // offset drops to 0, which keeps the iterator inside the range and makes the search end at
        // once.
        const QList<TLapInfo>& order = orders.at(lap);
        // The lap counts under the status of the first car that completed it.
        const auto first = std::find_if(order.begin() + std::min<qsizetype>(1, order.size()), order.end(),
                                        [](const TLapInfo& entry) { return !entry.Number.isEmpty(); });
        if (first == order.end())
            continue;
        // Only the first letter counts. A lap completed under another status, such as red or
        // white, adds to neither total.
        if (first->TrackStatus.startsWith(QLatin1Char('Y')))
            ++session.YellowLaps;
        else if (first->TrackStatus.startsWith(QLatin1Char('G')))
            ++session.GreenLaps;
    }
}

// Also reached by double-clicking column 0. A cancelled or unreadable entry leaves the offset as
// it was.
void StatusPanelModel::SetTODoffset()
{
    TSessionInfo& session = model_.CurrentSession;
    int32_t hours = 0;
    if (AskWhole(QStringLiteral("Time Of Day Offset"), QStringLiteral("Hours to offset TOD"),
                 session.TimeOfDayOffsetHours, hours))
        session.TimeOfDayOffsetHours = hours;
}

// Only the status text changes. The stored flag times and LastFlagChangeElapsed are left alone
// here, so FlagCells goes on counting from the same last change, now for the new colour.
void StatusPanelModel::SetTrackStatus(const QString& letter)
{
    model_.CurrentSession.TrackStatus = letter;
}
