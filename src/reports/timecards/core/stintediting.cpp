/*
 * Lets a user change, insert or delete one stint of a car through a series of questions. The
 * clicked report row is first matched to a live stint; the answers then fill a StintChange, which
 * is applied only if no question was cancelled and its end does not lie before its start. Live
 * stints are changed under the input lock, then the car is recounted, the session's Stints rows
 * are rewritten and the report table is refreshed, in that order. Times are held as elapsed
 * session units, while most questions show them as times of day.
 */
#include "reports/timecards/core/stintediting.h"

#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stintedits.h"
#include "sessiondb/stintrows.h"
#include "shared/timetext.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

const QString kStintEditCaption = QStringLiteral("Edit Stint");
const QString kStintInsertCaption = QStringLiteral("Insert Stint");

// The remainder moved into 0 .. day - 1, because % keeps the sign of a negative value in C++: with
// a day of 86400000, -1000 gives 86399000. `day` must not be 0.
int64_t StintModulo(int64_t value, int64_t day)
{
    const int64_t rest = value % day;
    return rest < 0 ? rest + day : rest;
}

// The session time of an answered time of day: a day later when it lies before the session's start
// time of day.
int64_t ElapsedOfTimeOfDay(int64_t time, int64_t dayStart, int64_t day)
{
    // With a session start of 23:00, an answer of 01:00 gives -22 h, so a day is added and the
    // result is 2 h elapsed. An answer equal to the start gives 0.
    const int64_t elapsed = time - dayStart;
    return elapsed < 0 ? elapsed + day : elapsed;
}

// Changes car `carIndex`'s live stints by `change` under the input lock and, when it changed
// them, recounts the car and rewrites the session's Stints rows, the input kept busy throughout.
template <class Change> bool ChangeLiveStints(RaceModel& model, FeedInput& input, int carIndex, Change&& change)
{
    // Declared outside the inner block so that it outlives the lock: the lock is released before
    // SyncStintsTable runs, but the input still counts as busy until the rows are written.
    const InputBusyScope busy(input);
    {
        const std::lock_guard<std::mutex> lock(input.InputLock);
        TCompetitorInfo& car = model.CompetitorList[carIndex];
        // A refused change leaves before the recount and the rewrite, so the Stints rows are then
        // not touched.
        if (!change(car))
            return false;
        RecountStints(model, car);
    }
    SyncStintsTable(model, true);
    return true;
}

// Why a change of the stints was refused after its questions.
const QString kStintEndsBeforeStart =
    QStringLiteral("A stint would end before it starts: the stints stay as they were.");

} // namespace

StintEditing::StintEditing(RaceModel& model, FeedInput& input, StintReportTable& table)
    : model_(model), input_(input), table_(table)
{
}

QString StintEditing::TimeText(int64_t units) const
{
    // The floor of 1 keeps a divisor of 0 from dividing by zero. ReadTime uses the same floor, so
    // a text shown in a prompt is read back on the same scale.
    const int divisor = std::max(1, model_.CurrentSession.TimeDivisor);
    return FormatSeconds(double(units) / 1000.0 / divisor, false, 3);
}

// The reverse of TimeText, rounded to the nearest unit: 62.5 seconds with a divisor of 10 gives
// 625000. Text that is no time gives nullopt, which callers must keep apart from a time of 0.
std::optional<int64_t> StintEditing::ReadTime(const QString& text) const
{
    const std::optional<double> seconds = ReadTimeText(text.trimmed());
    if (!seconds)
        return std::nullopt;
    const int divisor = std::max(1, model_.CurrentSession.TimeDivisor);
    return std::llround(*seconds * 1000.0 * divisor);
}

// Finds the live stint a report row stands for and returns its index, or -1. `carIndex` is written
// even on failure and may then be out of range, so callers use it only after a result of 0 or
// more.
int StintEditing::StintOf(const StintRowKey& row, int& carIndex) const
{
    carIndex = FindCompetitor(model_, row.Car, false);
    if (carIndex < 0 || carIndex >= model_.CompetitorList.size())
        return -1;
    const QList<TStint>& stints = model_.CompetitorList.at(carIndex).Stints;
    if (row.Stint < 0 || row.Stint >= stints.size())
        return -1;
    // The index alone is not enough, since an insertion or deletion moves later stints to other
    // indexes; laps and driver must match as well.
    const TStint& stint = stints.at(row.Stint);
    // A row gone stale (the stints changed since the fill) names no stint.
    if (stint.StartLap != row.StartLap || stint.EndLap != row.EndLap || stint.DriverName != row.Driver)
        return -1;
    return row.Stint;
}

namespace {

// The questions of one stint's start or end, and of the driver. A cancelled question leaves
// `cancelled` set and every later question unasked.
struct StintAsker
{
    // The asker holds references only, so the prompts, the caption and the editor must outlive it.
    // The order of these members matters, as it is built by aggregate initialization.
    const StintEditPrompts& prompts;
    const QString& caption;
    const StintEditing& editing;
    bool cancelled = false;

    std::optional<QString> Ask(const QString& prompt, const QString& value)
    {
        if (cancelled)
            return std::nullopt;
        // Only a missing answer cancels. An empty text is an answer like any other and leaves the
        // later questions to be asked.
        std::optional<QString> answer = prompts.input(caption, prompt, value);
        cancelled = !answer;
        return answer;
    }
    // A lap: a whole number, else the lap stays.
    int32_t Lap(const QString& prompt, int32_t current)
    {
        // After a cancel `ok` stays false and the current lap is returned, so callers can go on
        // building prompts without a check after each question. "12a" or a number too large for an
        // int keeps the lap too.
        const std::optional<QString> answer = Ask(prompt, QString::number(current));
        bool ok = false;
        const int value = answer ? answer->trimmed().toInt(&ok) : 0;
        return ok ? value : current;
    }
    // A time: the answer read as one, else nothing (with a message).
    std::optional<int64_t> Time(const QString& prompt, int64_t prefill)
    {
        const std::optional<QString> answer = Ask(prompt, editing.TimeText(prefill));
        if (!answer)
            return std::nullopt;
        // An unreadable answer is not a cancel: the message is shown, this time stays unset in the
        // change and the next questions still follow.
        const std::optional<int64_t> time = editing.ReadTime(*answer);
        if (!time && prompts.message)
            prompts.message(QStringLiteral("\"") + *answer + QStringLiteral("\" is not a time; the time stays."));
        return time;
    }
    // A cancel gives the current text, but an answer left empty is returned as empty.
    QString Text(const QString& prompt, const QString& current) { return Ask(prompt, current).value_or(current); }
};

// Narrows a time to the 32 bits a StintChange holds. A value outside that range becomes nullopt
// rather than wrapping round to a wrong time, so the change then carries no such time.
std::optional<int32_t> StintClamp32(std::optional<int64_t> value)
{
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*value);
}

} // namespace

// `field` names the clicked column and so selects the questions; an empty field asks for start,
// driver and end in turn. Returns true only when the stint was changed.
bool StintEditing::Edit(const StintRowKey& row, const QString& field, const StintEditPrompts& prompts)
{
    int carIndex = -1;
    const int s = StintOf(row, carIndex);
    if (s < 0)
        return false;
    const TSessionInfo& session = model_.CurrentSession;
    const int64_t day = StintDayUnits(session);
    const int64_t dayStart = session.StartTimeOfDay;
    // Taken as a copy, so the prompts and the later comparison rest on the values the stint had
    // when the questions began.
    const TStint stint = model_.CompetitorList.at(carIndex).Stints.at(s);
    StintAsker ask{prompts, kStintEditCaption, *this};
    StintChange change;
    const bool all = field.isEmpty();
    // The crossing of the pit line in a newly chosen lap, used to suggest a time. An unchanged lap
    // gives none, so the stint's own time is offered instead.
    const auto pitCrossing = [&](int32_t lap, int32_t current, int line) -> std::optional<int32_t> {
        if (lap == current)
            return std::nullopt;
        return LapLineCrossing(model_.CompetitorList.at(carIndex), lap, line);
    };
    const auto fromTimeOfDay = [&](int64_t time) { return ElapsedOfTimeOfDay(time, dayStart, day); };

    const bool startByDay = all || field == QLatin1String("TOD_IN") || field == QLatin1String("Lap_IN");
    if (startByDay || field == QLatin1String("Elapsed_IN")) {
        const int32_t lap = ask.Lap(QStringLiteral("StartLap"), stint.StartLap);
        if (lap != stint.StartLap)
            change.StartLap = lap;
        const std::optional<int32_t> pit = pitCrossing(lap, stint.StartLap, model_.PitOutLineIndex);
        const QString forLap = QStringLiteral(" (Pit Out for Lap ") + QString::number(lap) + QLatin1Char(')');
        if (startByDay) {
            // With a day start of 23:00 and a pit crossing at 2 h elapsed, the sum of 25 h is
            // offered as 01:00; fromTimeOfDay turns that answer back into 2 h.
            const int64_t t = StintModulo(pit ? dayStart + *pit : stint.StartTime + dayStart, day);
            if (const auto answer = ask.Time(QStringLiteral("TOD Start Time") + forLap, t))
                change.StartTime = StintClamp32(fromTimeOfDay(*answer));
        } else {
            // The elapsed columns skip the day conversion: the prefill and the answer are both
            // session time.
            const int64_t t = pit ? *pit : stint.StartTime;
            change.StartTime = StintClamp32(ask.Time(QStringLiteral("Elapsed Start Time") + forLap, t));
        }
    }
    if (all || field == QLatin1String("Driver"))
        change.Driver = ask.Text(QStringLiteral("Driver"), stint.DriverName);
    const bool endByDay = all || field == QLatin1String("TOD_OUT") || field == QLatin1String("Lap_OUT");
    if (endByDay || field == QLatin1String("Elapsed_OUT")) {
        const int32_t lap = ask.Lap(QStringLiteral("EndLap"), stint.EndLap);
        if (lap != stint.EndLap)
            change.EndLap = lap;
        const std::optional<int32_t> pit = pitCrossing(lap, stint.EndLap, model_.PitInLineIndex);
        const QString forLap = QStringLiteral(" (Pit In for Lap ") + QString::number(lap) + QLatin1Char(')');
        if (endByDay) {
            const int64_t t = StintModulo(pit ? dayStart + *pit : stint.EndTime + dayStart, day);
            if (const auto answer = ask.Time(QStringLiteral("TOD End Time") + forLap, t))
                change.EndTime = StintClamp32(fromTimeOfDay(*answer));
        } else {
            const int64_t t = pit ? *pit : stint.EndTime;
            change.EndTime = StintClamp32(ask.Time(QStringLiteral("Elapsed End Time") + forLap, t));
        }
    }
    // One check after the last question is enough, because a cancel is remembered; whatever was
    // gathered before it is dropped with `change`.
    if (ask.cancelled)
        return false;
    // Tested before the lock is taken. The message falls back to the stint's own lap where none
    // was changed, so it names the laps that would have resulted.
    if (EndsBeforeStart(stint, change)) {
        if (prompts.message)
            prompts.message(QStringLiteral("End lap %1 is before start lap %2: the stint stays as it was.")
                                .arg(change.EndLap.value_or(stint.EndLap))
                                .arg(change.StartLap.value_or(stint.StartLap)));
        return false;
    }
    if (!ChangeLiveStints(model_, input_, carIndex,
                          [&](TCompetitorInfo& car) { return EditStint(model_, car, s, change); })) {
        if (prompts.message)
            prompts.message(kStintEndsBeforeStart);
        return false;
    }
    table_.RefreshStintTimes(Options);
    return true;
}

// The clicked stint serves as the template: its laps, times and driver are the prefills for the
// new one. Unlike in Edit, laps and driver are always put into the change, even when the answers
// equal the template.
bool StintEditing::Insert(const StintRowKey& row, const StintEditPrompts& prompts)
{
    int carIndex = -1;
    const int s = StintOf(row, carIndex);
    if (s < 0)
        return false;
    const TSessionInfo& session = model_.CurrentSession;
    const int64_t day = StintDayUnits(session);
    const int64_t dayStart = session.StartTimeOfDay;
    const TStint copy = model_.CompetitorList.at(carIndex).Stints.at(s);
    const TCompetitorInfo& car = model_.CompetitorList.at(carIndex);
    StintAsker ask{prompts, kStintInsertCaption, *this};
    const auto fromTimeOfDay = [&](int64_t time) { return ElapsedOfTimeOfDay(time, dayStart, day); };
    StintChange change;
    const int32_t startLap =
        ask.Lap(QStringLiteral("StartLap (>") + QString::number(copy.StartLap) + QLatin1Char(')'), copy.StartLap);
    change.StartLap = startLap;
    const std::optional<int32_t> pitOut =
        startLap != copy.StartLap ? LapLineCrossing(car, startLap, model_.PitOutLineIndex) : std::nullopt;
    const int64_t start = StintModulo(pitOut ? dayStart + *pitOut : copy.StartTime + dayStart, day);
    if (const auto answer = ask.Time(
            QStringLiteral("TOD Start Time (Pit Out for Lap ") + QString::number(startLap) + QLatin1Char(')'), start))
        change.StartTime = StintClamp32(fromTimeOfDay(*answer));
    change.Driver = ask.Text(QStringLiteral("Driver"), copy.DriverName);
    const int32_t endLap = ask.Lap(QStringLiteral("EndLap"), copy.EndLap);
    change.EndLap = endLap;
    const std::optional<int32_t> pitIn =
        endLap != copy.EndLap ? LapLineCrossing(car, endLap, model_.PitInLineIndex) : std::nullopt;
    const int64_t end = StintModulo(pitIn ? dayStart + *pitIn : copy.EndTime + dayStart, day);
    if (const auto answer =
            ask.Time(QStringLiteral("TOD End Time (Pit In for Lap ") + QString::number(endLap) + QLatin1Char(')'), end))
        change.EndTime = StintClamp32(fromTimeOfDay(*answer));
    if (ask.cancelled)
        return false;
    if (EndsBeforeStart(copy, change)) {
        if (prompts.message)
            prompts.message(
                QStringLiteral("End lap %1 is before start lap %2: no stint was inserted.").arg(endLap).arg(startLap));
        return false;
    }
    // InsertStint reports a refusal as a negative number, turned here into the false that makes
    // ChangeLiveStints skip the recount and the rewrite.
    if (!ChangeLiveStints(model_, input_, carIndex,
                          [&](TCompetitorInfo& car) { return InsertStint(model_, car, s, change) >= 0; })) {
        if (prompts.message)
            prompts.message(kStintEndsBeforeStart);
        return false;
    }
    table_.RefreshStintTimes(Options);
    return true;
}

// Returns whether the live stint was removed. The row's match is tested before the question, so a
// stale row is never asked about, and without a yesNo prompt nothing is deleted.
bool StintEditing::Delete(const StintRowKey& row, const StintEditPrompts& prompts)
{
    int carIndex = -1;
    const int s = StintOf(row, carIndex);
    bool deleted = false;
    if (s >= 0 && prompts.yesNo &&
        prompts.yesNo(QStringLiteral("Delete Stint"), QStringLiteral("Delete Stint for Car #") + row.Car +
                                                          QStringLiteral(" from Lap ") + QString::number(row.StartLap) +
                                                          QStringLiteral(" to Lap ") + QString::number(row.EndLap) +
                                                          QLatin1Char('.'))) {
        const InputBusyScope busy(input_);
        // Removes the stored row by car and laps before the lock is taken; the live stint follows
        // under the lock.
        DeleteStintRow(model_, row.Car, row.StartLap, row.EndLap);
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        TCompetitorInfo& car = model_.CompetitorList[carIndex];
        deleted = DeleteStint(car, s);
        RecountStints(model_, car);
    }
    {
        // Rewritten after every attempt.
        const InputBusyScope busy(input_);
        // Needs a busy scope of its own, as the one above ended with its block. This also runs
        // after a declined question or a stale row, which brings the rows and the report back in
        // line with the live stints.
        SyncStintsTable(model_, true);
    }
    table_.RefreshStintTimes(Options);
    return deleted;
}

int StintEditing::RemoveEmptyPitStops()
{
    const InputBusyScope busy(input_);
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    // The leading :: picks the free function; without it the name would mean this method, which
    // takes no argument.
    return ::RemoveEmptyPitStops(model_);
}
