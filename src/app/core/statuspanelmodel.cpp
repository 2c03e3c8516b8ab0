/*
 * Turns the viewed session into the panel's texts and colours. Refresh first settles the clock,
 * because the later cells read the elapsed and remaining seconds it sets; LapsToGoCell and
 * FlagCells then fill the other cells and may change the same session copy before it is written
 * back. Titles are state as well as text: the heading of column 2 decides whether a race shows
 * time or laps. Cells and flag word are members that keep their last content, so a path that
 * writes nothing leaves the previous refresh on show.
 */
#include "app/core/statuspanelmodel.h"

#include "model/orderinginsertion.h"
#include "model/pitplan.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/sysinfo.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

// A time as the panel's cells show it: short form, no decimals.
QString FS(double seconds)
{
    return FormatSeconds(seconds, true, 0);
}

// False for an empty text, so a status that is not set yet can be tested without a check before
// it.
bool StartsWith(const QString& text, QChar letter)
{
    return text.startsWith(letter);
}

// The leader of an order: the car at its first place, when that place exists and its index lies
// inside the list.
const TCompetitorInfo* Leader(const TArrayOfScoreboard& order, const ArrayOfCompetitors& cars)
{
    // Slot 0 is not a place: the leader sits at index 1, so an order with fewer than two slots has
    // none. Callers must expect null.
    if (order.size() < 2)
        return nullptr;
    const int32_t index = order.at(1).CompetitorIndex;
    return IsCompetitorIndex(cars, index) ? &cars.at(index) : nullptr;
}

// The stars mark a figure the panel worked out itself, and StatusCellBackground looks for them to
// colour the cell blue.
QString Starred(const QString& text)
{
    return QLatin1Char('*') + text + QLatin1Char('*');
}

QString LapsText(int64_t toGo, int64_t total)
{
    return QString::number(toGo) + QStringLiteral(" / ") + QString::number(total);
}

// A time rounded to whole seconds as "h:mm:ss" without its ".000": "2:05", "1:00:00", "0".
QString RoundedTimeText(double seconds)
{
    // Rounding comes before formatting, so the three decimals are zeros and can be cut as fixed
    // text: 125.4 s becomes 125 and ends as "2:05". The separator is taken from the program's
    // number format, because a fixed point would miss a comma.
    QString text = NormalizeTimeText(FormatSeconds(std::round(seconds), true, 3));
    const QString zeros = ProgramNumberFormat().decimalSeparator + QStringLiteral("000");
    if (const qsizetype at = text.indexOf(zeros); at >= 0)
        text.remove(at, zeros.size());
    return text;
}

} // namespace

uint32_t StatusCellBackground(int column, const QString& text)
{
    switch (column) {
    case 0:
        return StatusColour::Silver;
    case 1:
        return StatusColour::White;
    case 2:
        if (text == QLatin1String("N/A"))
            return StatusColour::Red;
        return text.contains(QLatin1Char('*')) ? StatusColour::Blue : StatusColour::Silver;
    case 3:
        return StatusColour::Lime;
    case 4:
        return StatusColour::Yellow;
    case 5:
        return StatusColour::Red;
    default:
        return StatusColour::White;
    }
}

uint32_t StatusTextColour(uint32_t background)
{
    const bool dark =
        background == StatusColour::Red || background == StatusColour::Blue || background == StatusColour::Black;
    return dark ? StatusColour::White : StatusColour::Black;
}

namespace {

// A "To Go" heading as the user reads it: "TimeToGo" and the default "Time To Go" both name the
// time remaining, "LapsToGo" and "Laps To Go" the laps; blanks and case do not matter.
bool HeadingReads(const QString& title, QLatin1StringView words)
{
    QString squeezed = title;
    squeezed.remove(QLatin1Char(' '));
    return squeezed.compare(words, Qt::CaseInsensitive) == 0;
}

} // namespace

bool NamesTimeToGo(const QString& title)
{
    return HeadingReads(title, QLatin1StringView("TimeToGo"));
}

bool NamesLapsToGo(const QString& title)
{
    return HeadingReads(title, QLatin1StringView("LapsToGo"));
}

StatusPanelModel::StatusPanelModel(RaceModel& model) : model_(model)
{
    // "To Go" names neither time nor laps. NamesTimeToGo is false for it, so a race shows laps
    // until a heading for the time is set.
    titles_ = {QStringLiteral("Time"),  QStringLiteral("Elapsed"), QStringLiteral("To Go"),
               QStringLiteral("Green"), QStringLiteral("Yellow"),  QStringLiteral("Red")};
}

StatusPanelInputs StatusPanelModel::Inputs() const
{
    if (hooks.inputs)
        return hooks.inputs();
    StatusPanelInputs in;
    in.Now = NowDateTimeValue();
    return in;
}

void StatusPanelModel::ShowSessionTimeTitle(bool sessionTime)
{
    titles_[1] = sessionTime ? QStringLiteral("Session") : QStringLiteral("Elapsed");
}

void StatusPanelModel::SetTitle(int column, const QString& title)
{
    // A column outside the six is ignored here, whereas Title and Value use at() and throw for it.
    if (column >= 0 && column < Columns)
        titles_[static_cast<size_t>(column)] = title;
}

void StatusPanelModel::TitleClick(int column)
{
    if (column == 1) {
        // The current state is read from the inputs, as the panel keeps no copy. The hook has to
        // store the new state; otherwise the next refresh still fills the cell by the old one,
        // under the new title.
        const bool checked = !Inputs().SessionTime;
        if (hooks.setSessionTime)
            hooks.setSessionTime(checked);
        ShowSessionTimeTitle(checked);
    } else if (column == 2) {
        // From the starting heading "To Go", the first click in a race gives "LapsToGo", which the
        // cell already showed; the next click gives "TimeToGo".
        const bool race = model_.ViewSession.RunType == QLatin1String("R");
        if (!race || NamesLapsToGo(titles_[2]))
            titles_[2] = QStringLiteral("TimeToGo");
        else
            titles_[2] = QStringLiteral("LapsToGo");
    }
}

void StatusPanelModel::Refresh()
{
    RaceModel& model = model_;
    // Repaired on the live session before the view is copied, so that later conversions have a
    // divisor of at least 1 to multiply by.
    if (model.CurrentSession.TimeDivisor < 1)
        model.CurrentSession.TimeDivisor = 1;
    PointViews(model);
    // All steps below work on this copy, so an exception in one of them cannot leave the viewed
    // session half updated.
    TSessionInfo s = model.ViewSession;
    const StatusPanelInputs in = Inputs();

    // The session clock.
    if (in.UseSystemClock && !in.ReplayFileOpen && in.Now - s.StartDateTime < 30) {
        // The system clock takes over only for a start less than 30 days back, which also shuts
        // out a start that was never set: 0 lies many thousands of days before today. A start
        // still to come passes the test.
        s.TimeOfDayText = FormatClockTime(in.Now);
        if (s.StartDateTime >= 1) {
            // Dates count in days. A start half an hour ago gives 1800 s elapsed, and a session of
            // 3600 s has 1800 s remaining. Before the start, elapsed stays 0 and the full length
            // remains.
            s.ElapsedSeconds = in.Now > s.StartDateTime ? (in.Now - s.StartDateTime) * SecondsPerDay : 0;
            s.RemainingSeconds = std::max(0.0, s.SessionLength - s.ElapsedSeconds);
            s.ElapsedText = FormatSeconds(s.ElapsedSeconds, true, s.TimeDigits);
            s.TimeRemainingText = FormatSeconds(s.RemainingSeconds, true, s.TimeDigits);
        }
    } else if (s.StartDateTime > 0 && !in.ReplayFileOpen && !in.Receiving) {
        // Nothing keeps the texts going but this panel: they are rebuilt from the elapsed time.
        s.RemainingSeconds = std::max(0.0, s.SessionLength - s.ElapsedSeconds);
        s.ElapsedText = FormatSeconds(s.ElapsedSeconds, true, s.TimeDigits);
        s.TimeRemainingText = FormatSeconds(s.RemainingSeconds, true, s.TimeDigits);
    }

    values_[0] = s.TimeOfDayText;
    // Both values are date-times in days, so a difference of 0.5 is 43200 s. If either is missing,
    // the cell falls back to the elapsed text instead of showing a huge span.
    if (in.SessionTime && s.TimeOfDay > 0 && s.StartDateTime > 0)
        values_[1] = FS((s.TimeOfDay - s.StartDateTime) * SecondsPerDay);
    else
        values_[1] = StripDecimals(s.ElapsedText);

    const bool race = s.RunType == QLatin1String("R");
    // Outside a race the heading is not consulted. With a time heading LapsToGoCell is not called,
    // so that refresh does not update the laps to go or the total laps.
    if (!race || NamesTimeToGo(titles_[2]))
        values_[2] = StripDecimals(s.TimeRemainingText);
    else
        values_[2] = LapsToGoCell(s, in);

    // A feed that goes unlogged stays in sight after its message was closed.
    noticeDetail_ = in.FeedLogFailure;
    notice_ = noticeDetail_.isEmpty() ? QString() : QStringLiteral("FEED NOT LOGGED");

    // FlagCells reads the first letter of the status and must not get an empty one. Without a
    // status, the flag cells and the word stay as they were.
    if (!s.TrackStatus.isEmpty())
        FlagCells(s, in);
    // Placed after FlagCells because it overwrites the three cells just filled; the flag word and
    // its background stay.
    if (model.TrackModel.Oval && s.RunType == QLatin1String("Q")) {
        for (int column = 3; column < Columns; ++column)
            values_[column] = QStringLiteral("--.---");
    }

    model.ViewSession = s;
    WriteBackViewSession(model);
    // New total laps move the planned stops (planned from the session as just written back).
    if (s.TotalLaps != LastTotalLaps)
        PlanAllPitLaps(model);
    // Stored after the planning: if PlanAllPitLaps throws, the old figure stays and the next
    // refresh plans again.
    LastTotalLaps = s.TotalLaps;
}

// Tries the rules from top to bottom and returns at the first that applies, so their order is
// their priority. Several of them also store laps to go and total laps in the session copy, which
// Refresh then compares and writes back.
QString StatusPanelModel::LapsToGoCell(TSessionInfo& s, const StatusPanelInputs& in)
{
    RaceModel& model = model_;
    const QString& status = s.TrackStatus;
    // Taken from MainOrder and CompetitorList, while viewLeader further down comes from the viewed
    // order and cars. Either can be null when no car is placed.
    const TCompetitorInfo* leader = Leader(model.MainOrder, model.CompetitorList);

    // 1-3: the white flag, the end and an unflagged session that ran.
    if (StartsWith(status, QLatin1Char('W')) && leader) {
        // The leader is on the last lap: 49 laps done gives "*1 / 50*".
        s.LapsToGo = 1;
        s.TotalLaps = leader->Laps + 1;
        return Starred(LapsText(s.LapsToGo, s.TotalLaps));
    }
    if ((StartsWith(status, QLatin1Char('C')) || StartsWith(status, QLatin1Char('K'))) && leader) {
        // The race ends at what the leader has completed: 50 laps done gives "*0 / 50*". Without a
        // leader this rule is passed over, while the unflagged one below still applies and keeps
        // the old total.
        s.LapsToGo = 0;
        s.TotalLaps = leader->Laps;
        return Starred(LapsText(s.LapsToGo, s.TotalLaps));
    }
    if (StartsWith(status, QLatin1Char('U')) && s.ElapsedSeconds > 0) {
        s.LapsToGo = 0;
        if (leader)
            s.TotalLaps = leader->Laps;
        return Starred(LapsText(s.LapsToGo, s.TotalLaps));
    }

    // 4-5: a timed race; out of time with laps to go it becomes a time/distance race.
    if (in.TimedRace && s.RemainingSeconds <= 0 && s.LapsToGo > 1) {
        if (hooks.switchToTimeDistanceRace)
            hooks.switchToTimeDistanceRace();
        // The inputs of this refresh were read before the switch, so the cell keeps its previous
        // text for one pass.
        return values_[2];
    }
    // On lap 30 with 12 projected laps this gives "*12 / 42*". The sum is widened to 64 bits so
    // that large values cannot overflow.
    if (in.TimedRace)
        return Starred(LapsText(s.ProjectedLaps, int64_t{s.CurrentLap} + s.ProjectedLaps));

    // 6: a time/distance race projected from the leader's lap time.
    const int64_t sessionUnits = std::llround(s.SessionLength * 1000.0 * std::max(1, s.TimeDivisor));
    const int64_t lapTime = model.ProjectionLapTime;
    const TCompetitorInfo* viewLeader = Leader(model.ViewOrder(), model.ViewCompetitors());
    if (in.TimeDistanceRace && viewLeader && lapTime > 0 && viewLeader->ElapsedTime > 0 &&
        sessionUnits > viewLeader->ElapsedTime) {
        // Decides whether time or distance ends the race. With 600,000 units left and laps of
        // 60,000, 12 announced laps need 720,000, so time runs out first and the projection is
        // used; 8 laps need 480,000 and the announced figures stand. Laps to go of 0 or above
        // 65535 count as unknown and also lead to the projection.
        const int64_t left = sessionUnits - viewLeader->ElapsedTime;
        // The announced laps do not fill the time that is left.
        const bool shortLaps = s.LapsToGo == 0 || s.LapsToGo > 65535 || int64_t{s.LapsToGo} * lapTime >= left;
        int64_t toGo = s.LapsToGo;
        int64_t total = s.TotalLaps;
        if (shortLaps && (StartsWith(status, QLatin1Char('G')) || StartsWith(status, QLatin1Char('U')) ||
                          StartsWith(status, QLatin1Char('Y')))) {
            // The current lap is itself one of the laps to go, hence the 1 taken off: on lap 30
            // with 12 to go, laps 30 to 41 remain and the total is 41.
            toGo = s.ProjectedLaps;
            total = int64_t{s.CurrentLap} + s.ProjectedLaps - 1;
        } else if (shortLaps && StartsWith(status, QLatin1Char('R'))) {
            // Under red the cars stand: the session time left is run at the leader's lap time.
            toGo = static_cast<int64_t>(
                std::ceil((s.SessionLength - s.ElapsedSeconds) * 1000.0 * std::max(1, s.TimeDivisor) / lapTime));
            // A lap that has begun is run to its end, so the division rounds up: 610 s at 60 s a
            // lap is 11 laps, and from lap 30 the total is 40.
            total = int64_t{s.CurrentLap} + toGo - 1;
        }
        if (left > 0 || s.RemainingSeconds > 0) {
            // The projection may shorten the race but not lengthen it. With 50 laps announced, a
            // projected total of 55 shows the announced figures without stars, as does a session
            // that has not started.
            if ((s.TotalLaps != 0 && s.LapsToGo != 0 && total >= s.TotalLaps) || s.ElapsedSeconds <= 0)
                return LapsText(s.LapsToGo, s.TotalLaps);
            return Starred(LapsText(toGo, total));
        }
        return QStringLiteral("*0*");
    }

    // 7: the announced total laps.
    if (!model.ReplayState.Active)
        s.LapsToGo = leader ? std::max(0, s.TotalLaps - leader->Laps) : s.TotalLaps;
    // These are announced figures and carry no stars: a leader with 20 of 50 laps gives "30 / 50",
    // and one past the total gives 0 to go. While a replay is active, the laps to go already in
    // the session are shown.
    return LapsText(s.LapsToGo, s.TotalLaps);
}

// Needs a status that is not empty. The flag that is out decides which time keeps running; the
// other colours show their stored times.
void StatusPanelModel::FlagCells(TSessionInfo& s, const StatusPanelInputs& in)
{
    const bool race = s.RunType == QLatin1String("R");
    // Stored times end at the last flag change, so the running colour adds the time since then:
    // 300 s green, a change at 500 s and 560 s elapsed give 360 s.
    const double rg = s.GreenTime + s.ElapsedSeconds - s.LastFlagChangeElapsed;
    const double ry = s.YellowTime + s.ElapsedSeconds - s.LastFlagChangeElapsed;
    const double clock = (s.TimeOfDay - s.StartDateTime) * SecondsPerDay;
    // In this mode, with no red time stored, the red cell shows what green and yellow leave of the
    // session clock: 1000 s less 700 s green and 200 s yellow is 100 s. The cells clamp it at 0,
    // as the clock can lag behind the sum.
    const bool sessionTimeMode = in.SessionTime && s.StartDateTime > 0 && s.RedTime == 0;
    const QChar letter = s.TrackStatus.at(0);
    const QString yellowLaps = QString::number(s.YellowLaps) + QStringLiteral(" L");
    // A race shows yellow in laps, such as "5 L", and ignores the seconds passed in.
    auto yellowCell = [&](double seconds) { return race ? yellowLaps : FS(seconds); };

    QChar shown = letter; // the flag whose row applies
    // If no earlier flag is known, the white flag itself is stored as the last one. No row below
    // matches it, so the cells, word and background of the previous refresh stay.
    if (letter == QLatin1Char('W')) {
        if (s.LastFlag.isEmpty())
            s.LastFlag = s.TrackStatus;
        shown = s.LastFlag.isEmpty() ? QChar() : s.LastFlag.at(0);
    }

    if (letter == QLatin1Char('G')) {
        flagBase_ = QStringLiteral("GREEN");
        values_[3] = FS(std::trunc(rg));
        values_[4] = yellowCell(s.YellowTime);
        values_[5] = sessionTimeMode ? FS(std::max(0.0, clock - rg - s.YellowTime)) : FS(s.RedTime);
        flagBackground_ = StatusColour::Lime;
    } else if (letter == QLatin1Char('Y')) {
        flagBase_ = QStringLiteral("YELLOW");
        values_[3] = FS(s.GreenTime);
        values_[4] = yellowCell(ry - 1);
        values_[5] = sessionTimeMode ? FS(std::max(0.0, clock - ry - s.GreenTime)) : FS(s.RedTime);
        flagBackground_ = StatusColour::Yellow;
    } else if (letter == QLatin1Char('R')) {
        flagBase_ = QStringLiteral("RED");
        values_[3] = FS(s.GreenTime);
        values_[4] = yellowCell(s.YellowTime);
        values_[5] = sessionTimeMode ? FS(std::max(0.0, clock - s.GreenTime - s.YellowTime))
                                     : FS(std::trunc(s.RedTime + clock - s.LastFlagChangeElapsed));
        flagBackground_ = StatusColour::Red;
    } else if (letter == QLatin1Char('W')) {
        // Under the white flag the panel goes on showing the flag before it.
        if (shown == QLatin1Char('G')) {
            flagBase_ = QStringLiteral("GREEN");
            values_[3] = FS(rg - 1);
            values_[4] = yellowCell(s.YellowTime);
            values_[5] = FS(s.RedTime);
            flagBackground_ = StatusColour::Lime;
        } else if (shown == QLatin1Char('Y')) {
            flagBase_ = QStringLiteral("YELLOW");
            values_[3] = FS(s.GreenTime);
            values_[4] = yellowCell(ry - 1);
            values_[5] = FS(s.RedTime);
            flagBackground_ = StatusColour::Yellow;
        } else if (shown == QLatin1Char('R')) {
            flagBase_ = QStringLiteral("RED");
            values_[3] = FS(s.GreenTime);
            values_[4] = yellowCell(s.YellowTime);
            values_[5] = FS(std::trunc(s.RedTime + s.ElapsedSeconds - s.LastFlagChangeElapsed));
            flagBackground_ = StatusColour::Red;
        } else if (shown == QLatin1Char('K')) {
            // Only the word changes here; the three cells and the background keep what the last
            // refresh gave them.
            flagBase_ = QStringLiteral("CHECKERED");
        }
    } else {
        if (letter == QLatin1Char('C')) {
            flagBase_ = QStringLiteral("COLD");
            flagBackground_ = StatusColour::Blue;
        } else if (letter == QLatin1Char('K')) {
            flagBase_ = QStringLiteral("CHECKERED");
            flagBackground_ = StatusColour::Black;
        } else if (letter == QLatin1Char('U')) {
            flagBase_ = QStringLiteral("UNFLAGGED");
            flagBackground_ = StatusColour::Aqua;
        } else {
            // A status with an unknown first letter is shown as it came, on white.
            flagBase_ = s.TrackStatus;
            flagBackground_ = StatusColour::White;
        }
        // None of these flags has a running time, so the stored values are shown as they are.
        values_[3] = FS(s.GreenTime);
        values_[4] = race ? yellowLaps : RoundedTimeText(s.YellowTime);
        values_[5] = RoundedTimeText(s.RedTime);
    }

    // The changes below go to a copy. flagBase_ must stay the plain flag word, because the white
    // flag can reuse it at a later refresh.
    QString word = flagBase_;
    // The pit state of an INDY race under yellow.
    if (shown == QLatin1Char('Y') && race && s.Series == QLatin1String("INDY")) {
        // The test above uses the flag shown, not the status letter, so the pit state also appears
        // under a white flag that followed a yellow. Other pit letters leave "YELLOW".
        switch (s.PitState) {
        case u'O':
            word = QStringLiteral("Pits OPEN");
            break;
        case u'C':
            word = QStringLiteral("Pits CLOSED");
            break;
        case u'M':
            word = QStringLiteral("Pits OPEN -");
            break;
        case u'P':
            word = QStringLiteral("Pits OPEN +");
            break;
        default:
            break;
        }
    }

    // A session that is not running shows its state instead (a model never reset has none yet).
    const QString& state = model_.CurrentSession.SessionState;
    // The state is read from the live session even when a replay is viewed, and it replaces the
    // pit wording as well as the flag.
    if (!state.isEmpty() && state != QLatin1String("In Progress"))
        word = state;
    // Added last, so the mark stands before whichever word won.
    if (model_.ReplayState.Active)
        word.prepend(QStringLiteral("[REPLAY] "));
    flagWord_ = word;
}
