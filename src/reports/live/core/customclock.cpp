/*
 * Works out what one configurable clock shows at a display tick: its text, caption and colours for
 * a chosen kind. ComputeCustomClock builds a ClockTick from the model, the settings, the clock's
 * fields and the current label, and Run sends the kind to its own calculation. The model is read
 * but not changed here; corrected session figures are collected as optional writes, which
 * ApplyViewSessionWrites later puts into the view session. Some calculations read that view
 * session and others the live one, and their time units are turned into seconds with the matching
 * divisor. The clock's fields do change during a tick, so a countdown carries its state from one
 * call to the next.
 */
#include "reports/live/core/customclock.h"

#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/live/core/flagtimescells.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>

namespace {

using K = ClockKind;

// ClockKindItemOf uses the numeric value of a kind as an index into this table, so the rows must
// stand in the order of the enum. A new kind needs its row at the same position, or lookups return
// the entry of another kind.
constexpr std::array<ClockKindItem, ClockKindCount> kClockKindItems{{
    {K::TimeOfDay, "mnuTimeOfDay", "Time Of Day", "", false},
    {K::ElapsedTime, "mnuElapsedTime", "Elapsed Time", "", false},
    {K::SessionTime, "mnuSessionTime", "Session Time", "Time since session started", false},
    {K::TimeToGo, "mnuTimeToGo", "Time To Go", "", false},
    {K::TTGatSF, "mnuTTGatSF", "TTG @ SF", "", false},
    {K::CurrentTotalLaps, "mnuCurrentTotalLaps", "Current/Total Laps", "", false},
    {K::TeamCurrentTotalLaps, "mnuTeamCurrentTotalLaps", "Team Current/Total Laps", "", false},
    {K::LapsToGo, "mnuLapsToGo", "Laps To Go", "", false},
    {K::TeamLapsToGo, "mnuTeamLapsToGo", "Team Laps To Go", "", false},
    {K::GreenTime, "mnuGreenTime", "Green", "", false},
    {K::YellowTime, "mnuYellowTime", "Yellow", "", false},
    {K::RedTime, "mnuRedTime", "Red", "", false},
    {K::CountdownTo, "mnuCountdownTo", "Countdown to ...", "", false},
    {K::CountDownFrom, "mnuCountDownFrom", "Count Down from ...", "", false},
    {K::PenaltyClock, "mnuPenaltyClock", "Penalty", "", false},
    {K::GuaranteedGreenTime, "mnuGuaranteedGreenTime", "Guaranteed Green Time", "", false},
    {K::Weather, "mnuWeather", "Weather", "", false},
    {K::BioMetric, "mnuBioMetric", "BioMetric", "", true},
    {K::CurrentFlagTime, "mnuCurrentFlagTime", "Current Flag Time", "", false},
    {K::PreviousFlagTime, "mnuPreviousFlagTime", "Previous Flag Time", "", false},
    {K::LapTimer, "mnuLapTimer", "Lap Timer", "", false},
    {K::LapCountDownTimer, "mnuLapCountDownTimer", "P1 Lap Countdown Timer", "", false},
    {K::BestLapCountdownTimer, "mnuBestLapCountdownTimer", "Best Lap Countdown Timer", "", false},
    {K::TotalPasses, "mnuTotalPasses", "Total Passes", "Total Passes in Race", true},
    {K::ManufacturerPoints, "mnuManufacturerPoints", "Manufacturer Points", "", true},
    {K::TrackCar, "mnuTrackCar", "Track Car", "", false},
    {K::MostImproved, "mnuMostImproved", "Most Improved", "", false},
    {K::Fueling, "mnuFueling", "Fueling", "", false},
    {K::EventName, "mnuEventName", "Event Name", "", false},
    {K::TrackName, "mnuTrackName", "Track Name", "", false},
    {K::SessionName, "mnuSessionName", "Session Name", "", false},
    {K::Date, "mnuDate", "Date", "", false},
    {K::PitTimer, "mnuPitTimer", "Pit Timer", "Pit Lane Time for Team Car", false},
    {K::PitLaunchTimer, "mnuPitLaunchTimer", "Pit Launch Timer", "Time to leave pit box", false},
}};

// A time text: the short clock form with `decimals` decimals.
QString TimeText(double seconds, int decimals)
{
    return FormatSeconds(seconds, true, decimals);
}

QString Fixed(double value, int precision, int decimals)
{
    return FormatFixedPoint(value, precision, decimals);
}

// One tick's reading of the model: the views and the session divisors.
class ClockTick
{
public:
    ClockTick(const RaceModel& model, const CustomClockSettings& settings, CustomClockFields& fields,
              const ClockLabel& current)
        : label(current), m(model), view(model.ViewSession), live(model.CurrentSession),
          team(model.ReferenceCompetitor), s(settings), f(fields)
    {
        // A divisor of zero would make the unit conversions meaningless, so this tick works with 1
        // and also records 1 as a write for the view session.
        divisor = view.TimeDivisor == 0 ? 1 : view.TimeDivisor;
        if (view.TimeDivisor == 0)
            writes.TimeDivisor = 1;
        // With an empty track status the letter stays a null QChar, which matches no flag in
        // LetterIn, FlagColours or FlagPeriodTotal.
        if (!view.TrackStatus.isEmpty())
            letter = view.TrackStatus.at(0);
        inRace = view.RunType == QLatin1String("R");
        lapsToGo = view.LapsToGo;
    }

    void Run(ClockKind kind);

    // Starts as a copy of the label now on display. A calculation that returns early, or sets only
    // the text, therefore leaves the remaining parts as they were at the previous tick.
    ClockLabel label;
    // Holds just the figures this tick decided to correct; an entry left unset means the view
    // session keeps its value.
    ViewSessionWrites writes;

private:
    const RaceModel& m;
    const TSessionInfo& view;
    const TSessionInfo& live;
    const TCompetitorInfo& team;
    const CustomClockSettings& s;
    // A reference to the caller's fields, not a copy. Countdown replaces TargetTime and
    // StartOffset through it and may reorder Stages, and those changes outlive the tick.
    CustomClockFields& f;
    int32_t divisor = 1;
    QChar letter;
    bool inRace = false;
    // Working copy of the view session's laps to go. The session is const here, so SetLapsToGo
    // changes this copy and the pending write together.
    int32_t lapsToGo = 0;

    // Time units of the view session in seconds.
    double Seconds(double units) const { return units / 1000.0 / std::max(divisor, 1); }
    bool LetterIn(const char* letters) const
    {
        // The null test has to come first, because strchr given a zero character finds the
        // terminator of the list and would report a match.
        return !letter.isNull() && std::strchr(letters, letter.toLatin1()) != nullptr;
    }
    bool TeamHasNumber() const { return !team.Number.isEmpty(); }
    void SetLapsToGo(int32_t value)
    {
        lapsToGo = value;
        writes.LapsToGo = value;
    }
    // The competitor of the first entry of an order, when it is a valid one.
    const TCompetitorInfo* First(const TArrayOfScoreboard& order) const
    {
        const ArrayOfCompetitors& cars = m.ViewCompetitors();
        // Entry 0 of an order is not a position; the first car is at index 1, so an order needs at
        // least two entries to have a leader.
        if (order.size() < 2)
            return nullptr;
        const int32_t index = order.at(1).CompetitorIndex;
        return index >= 0 && index < cars.size() ? &cars.at(index) : nullptr;
    }
    const TCompetitorInfo* TeamCarInView() const
    {
        const ArrayOfCompetitors& cars = m.ViewCompetitors();
        // TeamCarIndex can lie outside the list shown in the view, for instance when it is
        // negative, and callers must then handle null.
        return m.TeamCarIndex >= 0 && m.TeamCarIndex < cars.size() ? &cars.at(m.TeamCarIndex) : nullptr;
    }
    void Colours(uint32_t background, uint32_t foreground)
    {
        label.Background = background;
        label.Foreground = foreground;
    }
    // The flag colours of a track-status letter; false when the letter has none.
    bool FlagColours(QChar flag)
    {
        // A null or unlisted letter reaches the default branch, which leaves both colours of the
        // label untouched.
        switch (flag.toLatin1()) {
        case 'G': Colours(clockcolour::Lime, clockcolour::Black); return true;
        case 'Y': Colours(clockcolour::Yellow, clockcolour::Black); return true;
        case 'R': Colours(clockcolour::Red, clockcolour::White); return true;
        case 'C':
        case 'K': Colours(clockcolour::White, clockcolour::Black); return true;
        case 'U': Colours(clockcolour::Aqua, clockcolour::Black); return true;
        default: return false;
        }
    }
    void RestoreBaseColour()
    {
        // When the background is already the base colour, the foreground is left alone too; it is
        // recomputed for contrast only together with a background change.
        if (label.Background == f.BaseColour)
            return;
        label.Background = f.BaseColour;
        label.Foreground = ContrastColour(label.Background, clockcolour::Black);
    }
    QString StartText() const { return TimeText(Seconds(view.StartTimeOfDay), view.TimeDigits); }
    // The time of day of the view session as a fraction of a day; nullopt when it cannot be read.
    std::optional<double> NowOfDay() const { return ClockTimeOfDay(view.TimeOfDayText); }
    // TargetTime less now, in days; nullopt when the time of day cannot be read.
    std::optional<double> UntilTarget() const
    {
        std::optional<double> now = NowOfDay();
        if (!now)
            return std::nullopt;
        // A target above 1 is a day number with a time fraction, while a smaller one is just a
        // time of day. For the former, the current day must be added to the clock reading: with
        // target 45000.75, a clock at 0.5 and a session now in day 45000, now becomes 45000.5 and
        // 0.25 days, or six hours, remain.
        if (f.TargetTime > 1) {
            *now += std::floor(view.StartDateTime + view.ElapsedSeconds / 86400.0);
            // A sum still below 1 means the session has no usable start date, so the target's own
            // day is assumed and only the times of day are compared.
            if (*now < 1)
                *now += std::floor(f.TargetTime);
        }
        return f.TargetTime - *now;
    }

    void FlagPeriodTotal(double total, QChar own);
    void LapsToGoKind();
    bool LapsPossible(bool needNumber);
    void TeamLapsToGo();
    void CurrentTotalLaps();
    void TeamCurrentTotalLaps();
    void Countdown();
    void Penalty();
    void GuaranteedGreen();
    void Weather();
    void CurrentFlagTime();
    void PreviousFlagTime();
    void MostImproved();
    void Fueling();
    // The team car's last stop while it is in the pit lane; null otherwise.
    const TSectionTimes* OpenPitStop() const;
    void PitTimer();
    void PitLaunchTimer();
    void TrackCar();
};

void ClockTick::FlagPeriodTotal(double total, QChar own)
{
    // If the flag in question is out now, the stored total lacks the running period, so the time
    // since the last flag change is added. A total of 120 with the change at 990.2 and 1000.8
    // elapsed gives 130.6, cut to 130 so that a second appears only once it is complete. A
    // finished total is rounded instead.
    const double value = letter == own ? std::trunc(total + view.ElapsedSeconds - view.LastFlagChangeElapsed)
                                       : std::round(total);
    QString text = NormalizeTimeText(FormatSeconds(value, false, 3));
    const qsizetype zeros = text.indexOf(QLatin1String(".000"));
    // The value is a whole number of seconds by now, so the three decimals are zeros and are cut
    // out, leaving whatever else the text holds.
    if (zeros >= 0)
        text.remove(zeros, 4);
    label.Text = text;
}

// Estimates how many laps the team car can still do outside a race, from its fastest lap and the
// pit-out section of its last out lap. Returns false without touching the label when a needed
// figure is missing or the session has ended by flag, so that the caller can show something else.
bool ClockTick::LapsPossible(bool needNumber)
{
    const int32_t pitOut = m.TrackModel.PitOutSection;
    // The size test guards the indexed read below, and the FastTime test guards the division; both
    // must stay ahead of those lines.
    if ((needNumber && !TeamHasNumber()) || pitOut < 0 || team.LastPitOutLap.Sections.size() <= pitOut ||
        team.FastTime <= 0 || LetterIn("CKU"))
        return false;
    const int32_t sectionTime = team.LastPitOutLap.Sections.at(pitOut).SectionTime;
    if (sectionTime <= 0)
        return false;
    label.Caption = QStringLiteral("Laps Possible with time remaining");
    // The remaining seconds are first turned into time units. With 300 seconds left, divisor 1, a
    // section time of 20000 and a fastest lap of 60000, 280000 / 60000 is cut to 4, and the added
    // lap makes 5.
    int32_t laps =
        static_cast<int32_t>((view.RemainingSeconds * 1000.0 * divisor - sectionTime) / double(team.FastTime)) + 1;
    if (!needNumber && laps > 65000)
        laps = 0;
    SetLapsToGo(laps);
    // The time shown is that of all these laps plus the out section, so it can exceed the time
    // remaining: 5 laps of 60000 plus 20000 units come to 320 seconds.
    label.Text = QString::number(laps) + QStringLiteral("L = ") +
                 TimeText(Seconds(double(laps) * double(team.FastTime) + sectionTime), 3);
    return true;
}

// Outside a race this falls back step by step, from possible laps to the remaining time and then
// to N/A. In a race it picks a lap count, multiplies it by the projection lap time and adds the
// leader's elapsed time to get the projected finish.
void ClockTick::LapsToGoKind()
{
    if (!inRace) {
        if (LapsPossible(true))
            return;
        if (view.SessionLength > 0) {
            label.Text = StripDecimals(view.TimeRemainingText);
            label.Caption = QStringLiteral("Time To Go");
        } else {
            SetLapsToGo(0);
            label.Text = QStringLiteral("N/A");
            label.Caption = QStringLiteral("Laps To Go");
        }
        return;
    }
    // Counts above 65000 are treated as no real lap count and become 0, as does the count under
    // the letters C and K. Under U the whole race is still ahead, so the total is used.
    if (lapsToGo > 65000 || LetterIn("CK"))
        SetLapsToGo(0);
    else if (letter == QLatin1Char('U'))
        SetLapsToGo(view.TotalLaps);

    const TCompetitorInfo* leader = First(m.ViewOrder());
    // Without a leader's time and a projection lap time no finish can be projected, so the plain
    // count is shown, with the session length when there is one.
    if (!leader || leader->ElapsedTime <= 0 || m.ProjectionLapTime <= 0) {
        label.Text = QString::number(lapsToGo) + QLatin1Char('L');
        if (view.SessionLength > 0)
            label.Text += QStringLiteral(" = ") + TimeText(view.SessionLength, 3);
        label.Caption = QStringLiteral("Laps To Go");
        return;
    }
    if (LetterIn("CK")) {
        RestoreBaseColour();
        label.Caption = QStringLiteral("Laps To Go");
        label.Text = letter == QLatin1Char('K') ? QStringLiteral("CHECKERED") : QString();
        return;
    }
    const int32_t L = lapsToGo;
    const int32_t P = view.ProjectedLaps;
    const double A = m.ProjectionLapTime;
    const double E = double(leader->ElapsedTime);
    int32_t n = 0;
    // With neither a laps-to-go count nor a projection there is nothing to compute; the base
    // colour is restored and the previous text stays.
    if (L <= 0 && P <= 0) {
        RestoreBaseColour();
        return;
    }
    // The smaller positive figure wins. With 30 laps to go and 25 projected, the projection is
    // used; with 30 to go and 40 projected, or none, the result is 30.
    if (L > 0 && (P <= 0 || P > L)) {
        n = L;
    } else if (view.TotalLaps > 0) {
        // The projection may not run past the race distance. For 25 projected laps, 200 in total
        // and a leader on 172, 28 remain and 25 stands; with the leader on 180 it becomes 20. The
        // result is also written back for the view session.
        n = std::min(P, view.TotalLaps - leader->Laps);
        writes.ProjectedLaps = n;
    } else {
        n = P;
    }
    // n laps at A units plus the E units already run: 25 laps of 30000 on top of 5160000, with
    // divisor 1, give 5910 seconds.
    label.Text = QString::number(n) + QStringLiteral("L = ") + TimeText(Seconds(n * A + E), 3);
    // This finish is a time of day, so the start time and offset are added in time units before
    // conversion. RedTime is already in seconds and must be added after it.
    if (!f.HideBorders)
        label.Caption =
            QStringLiteral("End Of Race: ") +
            TimeText(Seconds(double(view.StartTimeOfDay) + view.TimeOfDayOffset + n * A + E) + view.RedTime, 3) +
            QStringLiteral(" using ") + TimeText(Seconds(A), view.TimeDigits);
}

void ClockTick::TeamLapsToGo()
{
    label.Caption = QStringLiteral("Team Laps To Go");
    if (!inRace) {
        if (LapsPossible(false))
            return;
        SetLapsToGo(0);
        label.Text = QString::number(team.LapsToGo);
        return;
    }
    // The team projection needs an order with at least one car, an elapsed time and some average
    // lap, either measured under green or overridden.
    if (m.ViewOrder().size() > 1 && team.ElapsedTime > 0 && (team.AverageGreenLap > 0 || team.AverageLapOverride > 0)) {
        // Zero laps to go while the race is still running is no result to project from, so the
        // earlier text stays; under C, K or U it is accepted.
        if (team.LapsToGo <= 0 && !LetterIn("CKU"))
            return;
        // A positive override takes precedence over the measured green average, and the caption
        // says so instead of quoting the lap time.
        const bool overridden = team.AverageLapOverride > 0;
        const double T = overridden ? team.AverageLapOverride : team.AverageGreenLap;
        const double end = double(team.LapsToGo) * T + double(team.ElapsedTime);
        label.Text = QString::number(team.LapsToGo) + QStringLiteral("L = ") + TimeText(Seconds(end), 3);
        if (!f.HideBorders)
            label.Caption = QStringLiteral("Team End Of Race: ") +
                            TimeText(Seconds(double(view.StartTimeOfDay) + view.TimeOfDayOffset + end), 3) +
                            (overridden ? QStringLiteral(" using OVERRIDE ")
                                        : QStringLiteral(" using ") + TimeText(Seconds(T), view.TimeDigits));
        return;
    }
    label.Text = QString::number(lapsToGo) + QStringLiteral("L = ") + TimeText(view.SessionLength, 3);
}

void ClockTick::CurrentTotalLaps()
{
    if (!inRace) {
        label.Text = QString::number(view.TotalLaps);
        return;
    }
    const auto pair = [](int32_t a, int32_t b) { return QString::number(a) + QStringLiteral(" / ") + QString::number(b); };
    int32_t current = view.CurrentLap;
    // After the finish the lap count comes from the first car's Value in the order, not from the
    // session, and is written back so that the view session agrees with the text.
    if (view.TrackStatus == QLatin1String("C") && m.ViewOrder().size() > 1) {
        current = m.ViewOrder().at(1).Value;
        writes.CurrentLap = current;
        // The race distance is used as the total when the race has no time length, or when the
        // laps projected would carry it past that distance. Otherwise the last branch estimates
        // the total.
        label.Text = pair(current, current);
    } else if (view.TotalLaps > 0 && (view.SessionLength < 1 || view.TotalLaps < current + view.ProjectedLaps)) {
        // Once the current lap reaches the total, it is shown on both sides so that it never
        // exceeds the total, except under K, where the real total is kept.
        label.Text = current < view.TotalLaps || letter == QLatin1Char('K') ? pair(current, view.TotalLaps)
                                                                           : pair(current, current);
    } else {
        // The projected laps include the one being run, hence the minus one: on lap 50 with 10
        // projected, the text is 50 / 59.
        label.Text = pair(current, current + view.ProjectedLaps - 1);
    }
}

void ClockTick::TeamCurrentTotalLaps()
{
    const TCompetitorInfo* car = TeamCarInView();
    if (!car)
        return;
    const auto pair = [](int32_t a, int32_t b) { return QString::number(a) + QStringLiteral(" / ") + QString::number(b); };
    if (car->Number.isEmpty())
        label.Text = QStringLiteral("N/A");
    else if (!inRace)
        label.Text = QString::number(car->CurrentLapIndex);
    else if (car->LapsToGo > 0) {
        // The team's finish lap is what it has done plus what it has left. With 90 done and 10
        // left the goal is 100, so a current index of 91 shows 91 / 100 and an index of 101 is
        // held at 100 / 100.
        const int32_t goal = car->LapsToGo + team.Laps;
        label.Text = car->CurrentLapIndex > goal ? pair(goal, goal)
                                                 : pair(car->CurrentLapIndex, car->LapsToGo + car->Laps);
    } else
        label.Text = pair(car->CurrentLapIndex, view.TotalLaps);
}

// Runs in two phases. While the session has no start time, the offset itself is shown as a
// standing value; once it starts, the offset becomes a fixed target and later ticks count down to
// that.
void ClockTick::Countdown()
{
    std::optional<double> remaining;
    if (f.StartOffset >= 1 && f.TargetTime == 0) {
        if (live.StartDateTime > 0) {
            // StartOffset is in milliseconds and TargetTime in days, hence the division by
            // 86400000: 600000 puts the target ten minutes after the start. Setting the offset to
            // -1 keeps this branch from being taken again, and the text is next updated on the
            // following tick.
            f.TargetTime = live.StartDateTime + f.StartOffset / 86400000.0;
            f.StartOffset = -1;
            return;
        }
        remaining = f.StartOffset / 1000.0;
    } else if (f.TargetTime > 0) {
        const std::optional<double> days = UntilTarget();
        if (!days)
            return;
        // Day fractions are inexact in binary, so the result is rounded to a whole millisecond
        // before it becomes seconds.
        remaining = std::round(*days * 86400000.0) / 1000.0;
    }
    if (!remaining)
        return;
    label.Text = TimeText(*remaining, 0);
    if (f.Stages.isEmpty())
        return;
    const auto byTime = [](const ClockStage& a, const ClockStage& b) { return a.Time < b.Time; };
    // The search below needs ascending times. The list belongs to the caller and stays sorted, so
    // later ticks normally pass this test without sorting again.
    if (!std::is_sorted(f.Stages.cbegin(), f.Stages.cend(), byTime))
        SortClockStages(f.Stages);
    // The first stage above the remaining time (the stages are in ascending order).
    const auto stage = std::find_if(f.Stages.cbegin(), f.Stages.cend(),
                                    [&](const ClockStage& st) { return st.Time > *remaining; });
    // With stages at 60 and 300 seconds, 120 remaining takes the colour of the 300 stage, and so
    // does exactly 60 because the comparison is strict. At 300 or more no stage applies and the
    // form colour is used.
    label.Background = stage != f.Stages.cend() ? stage->Color : f.FormColour;
}

void ClockTick::Penalty()
{
    if (f.TargetTime <= 0)
        return;
    const std::optional<double> days = UntilTarget();
    if (!days)
        return;
    // Whole seconds of the time to the nearest millisecond (a day fraction is seldom exact).
    const double remaining = std::trunc(std::round(*days * 86400000.0) / 1000.0);
    // The size is formatted without its sign, and the minus is added by hand below once the target
    // has passed. Red therefore means time still to serve, and lime that it is over.
    const QString text = StripDecimals(TimeText(std::abs(remaining), 3));
    if (*days < 0) {
        label.Text = QLatin1Char('-') + text;
        label.Background = clockcolour::Lime;
    } else {
        label.Text = text;
        label.Background = clockcolour::Red;
    }
}

void ClockTick::GuaranteedGreen()
{
    const bool green = letter == QLatin1Char('G');
    // GreenTime does not yet contain the green period in progress, so that part is added while G
    // is out.
    const double greenSoFar = green ? view.GreenTime + view.ElapsedSeconds - view.LastFlagChangeElapsed : view.GreenTime;
    // StartOffset is read here in session time units, unlike in Countdown, where it is
    // milliseconds.
    double sinceStart = greenSoFar - Seconds(f.StartOffset);
    // Without a guaranteed amount the clock counts up the green time since the offset; with one it
    // counts down what is left of it.
    if (f.GuaranteedGreen == 0) {
        if (!green)
            sinceStart = std::round(sinceStart);
        label.Text = TimeText(sinceStart, 0);
        return;
    }
    QString text = TimeText(Seconds(f.GuaranteedGreen) - sinceStart, 0);
    const qsizetype minus = text.indexOf(QLatin1Char('-'));
    // Green time beyond the guarantee makes the remainder negative, and it is shown as a surplus:
    // 1830 seconds run against 1800 guaranteed reads as plus 30 seconds.
    if (minus >= 0)
        text[minus] = QLatin1Char('+');
    label.Text = text;
}

void ClockTick::Weather()
{
    const bool metric = view.Metric;
    const QString celsius = QStringLiteral("\u00BAC "), fahrenheit = QStringLiteral("\u00BAF ");
    const auto temperature = [&](double value, int precision) {
        // Temperatures are held in Fahrenheit and converted only for metric display, so 68 becomes
        // 20 degrees Celsius.
        return metric ? Fixed((value - 32) * 5 / 9, precision, 0) + celsius : Fixed(value, precision, 0) + fahrenheit;
    };
    QString text;
    // Exactly zero stands for no reading and is left out, whereas a negative temperature is still
    // shown.
    if (view.AmbientTemp != 0)
        text += QStringLiteral("Ambient: ") + temperature(view.AmbientTemp, 3);
    if (view.TrackTemp != 0)
        text += QStringLiteral("Track: ") + temperature(view.TrackTemp, 3);
    // Humidity is held as a fraction, so 0.45 is printed as 45%.
    if (view.Humidity > 0)
        text += QStringLiteral("Humidity: ") + Fixed(view.Humidity * 100, 3, 0) + QStringLiteral("% ");
    if (view.Pressure > 0)
        text += QStringLiteral("Pressure: ") +
                (metric ? Fixed(view.Pressure * 3.386389, 4, 2) + QStringLiteral("kpa ")
                        : Fixed(view.Pressure, 4, 2) + QLatin1Char(' '));
    if (view.WindSpeed > 0)
        text += QStringLiteral("Wind: ") +
                (metric ? Fixed(view.WindSpeed * 1.609344, 4, 1) + QStringLiteral("kph ")
                        : Fixed(view.WindSpeed, 4, 0) + QStringLiteral("mph ")) +
                view.WindDirection;
    if (view.DewPoint > 0)
        text += QStringLiteral(" DewPoint: ") + temperature(view.DewPoint, 3);
    if (view.HeatIndex > 0)
        text += QStringLiteral("HeatIndex: ") + temperature(view.HeatIndex, 4);
    if (view.WeatherTime > 0) {
        // Both terms are in days, so the offset in hours is divided by 24 before it is added.
        const QDateTime at = FlagTimesDateTime(view.WeatherTime + live.TimeOfDayOffsetHours / 24.0);
        text += QStringLiteral("@ ") + QLocale().toString(at.time(), QLocale::ShortFormat);
    }
    label.Text = text;
}

void ClockTick::CurrentFlagTime()
{
    if (!view.TrackStatus.isEmpty()) {
        // The background is the memory of which flag was shown last. A change of colour marks a
        // new flag, and at that moment the text still holds the last time of the former one, which
        // is why it goes into the caption before the text is overwritten.
        const uint32_t before = label.Background;
        FlagColours(letter);
        if (label.Background != before)
            label.Caption = QStringLiteral("Previous Flag Time: ") + label.Text;
    }
    label.Text = TimeText(view.ElapsedSeconds - view.LastFlagChangeElapsed, 0);
}

void ClockTick::PreviousFlagTime()
{
    label.Caption = QStringLiteral("Previous Flag Time");
    const ArrayOfFlagInfo& flags = m.FlagHistory;
    if (flags.size() < 2) {
        label.Text = QStringLiteral("N/A");
        return;
    }
    const TFlagInfo& last = flags.at(flags.size() - 1);
    const TFlagInfo& previous = flags.at(flags.size() - 2);
    if (previous.TrackStatus.isEmpty())
        Colours(clockcolour::White, clockcolour::Black);
    else
        FlagColours(previous.TrackStatus.at(0));
    // The length of the previous period is the distance between the last two history entries.
    // Elapsed values of 420000 and 600000 with divisor 1 give 180 seconds, and the extra second
    // below makes it 181.
    const double length = (double(last.Elapsed) - previous.Elapsed) / 1000.0 / SessionTimeDivisor(live);
    label.Text = TimeText(length + 1, 0);
}

void ClockTick::MostImproved()
{
    QString text;
    if (inRace) {
        int64_t best = 0;
        for (const TCompetitorInfo& car : m.ViewCompetitors()) {
            // A gain is positive when the car has moved towards the front: from 12th to 5th is 7.
            // The comparison is strict, so the first car in the list wins a tie, and if no car has
            // gained, the text stays empty.
            const int64_t gain = car.StartPosition - car.Position;
            if (gain > best) {
                best = gain;
                text = QLatin1Char('#') + car.Number + QStringLiteral(" (+") + QString::number(gain) +
                       QStringLiteral(", P") + QString::number(car.Position) + QLatin1Char(')');
            }
        }
        label.Caption = QStringLiteral("Most Improved: ") + text;
    } else {
        const TCompetitorInfo* leader = First(m.ViewOrder());
        // The first entry counts as holder of the best lap only if it is really ranked first and
        // has a lap time; otherwise the text is empty.
        if (leader && leader->Position == 1 && leader->FastTime > 0)
            text = QStringLiteral("P1 #") + leader->Number + QStringLiteral(" (") +
                   TimeText(Seconds(double(leader->FastTime)), view.TimeDigits) + QLatin1Char(')');
        label.Caption = QStringLiteral("Best Lap: ") + text;
    }
    label.Text = text;
}

void ClockTick::Fueling()
{
    if (!TeamHasNumber())
        return;
    // No figure while the fuel the team car used in its stint is not known.
    const bool inList = team.Laps >= 0 && team.Laps < team.LapTimes.size();
    // A lap number outside the lap list gives zero fuel used, which is a known figure and so still
    // produces a text in a race. Only an empty result from KnownFuelUsed clears the label.
    const std::optional<double> used = inList ? KnownFuelUsed(team) : std::optional<double>(0.0);
    if (!inRace || !used) {
        label.Text.clear();
        return;
    }
    // No more can be added than the tank holds. With 18 gallons used, a capacity of 20, a flow
    // rate of 2 and a pit time of 5 seconds, fuelling takes 9 seconds and the total is 14.
    const double fuel = std::min(team.FuelCapacity, *used);
    const double pitTime = s.PitStopTime / double(SessionTimeDivisor(live)) / 1000.0;
    // A flow rate of zero or less means no fuelling time rather than a division by zero, so the
    // total is then the pit time alone.
    const double fuelling = s.FuelFlowRate > 0 ? fuel / s.FuelFlowRate : 0;
    const double total = fuelling + pitTime;
    // Litres are gallons times 3.7854118.
    const QString amount = live.Metric ? Fixed(fuel * 3.7854118, 6, 1) + QStringLiteral(" L (")
                                       : Fixed(fuel, 6, 1) + QStringLiteral(" gal (");
    label.Text = QStringLiteral("ADD: ") + amount + Fixed(fuelling, 6, 1) + QStringLiteral("s + ") +
                 Fixed(pitTime, 6, 1) + QStringLiteral("s = ") + Fixed(total, 6, 1) + QStringLiteral("s)");
    label.Caption = QStringLiteral("Fueling: ") + label.Text;
}

const TSectionTimes* ClockTick::OpenPitStop() const
{
    // The empty test must precede constLast, which needs an element. The pointer returned refers
    // into the team's own list, so it may be used only while that list is unchanged.
    if (team.Status != QLatin1String("In Pit") || team.PitLaneTimes.isEmpty() ||
        team.PitLaneTimes.constLast().EntryTime <= 0)
        return nullptr;
    return &team.PitLaneTimes.constLast();
}

void ClockTick::PitTimer()
{
    label.Caption = QStringLiteral("Pit Lane Timer for Car #") + team.Number;
    const double liveUnits = 1000.0 * SessionTimeDivisor(live);
    if (const TSectionTimes* stop = OpenPitStop()) {
        // A dated entry is placed against the session start in days; otherwise the entry time of
        // day is compared with the start time of day in time units. Either way, an entry 3600
        // seconds after the start and 3625 seconds elapsed give 25.
        const double since = stop->EntryDateTime > 0
                                 ? live.ElapsedSeconds - (stop->EntryDateTime - live.StartDateTime) * 86400.0
                                 : live.ElapsedSeconds - (double(stop->EntryTime) - live.StartTimeOfDay) / liveUnits;
        label.Text = TimeText(since, 0);
    } else if (team.PitLaneTimes.isEmpty()) {
        label.Text = QStringLiteral("N/A");
    } else {
        // When the car is not in the pit lane, the duration of its latest stop is shown, with no
        // more digits than either the session or the results setting allows.
        label.Text = TimeText(team.PitLaneTimes.constLast().SectionTime / liveUnits,
                              std::min(live.TimeDigits, s.ResultsDigits));
    }
}

void ClockTick::PitLaunchTimer()
{
    const TSectionTimes* stop = TeamHasNumber() ? OpenPitStop() : nullptr;
    // Resets the lime that an earlier tick may have left; it is set again below only if the time
    // is nearly up or past.
    label.Background = f.BaseColour;
    if (!stop) {
        label.Text = QStringLiteral("N/A");
        return;
    }
    const double liveUnits = 1000.0 * SessionTimeDivisor(live);
    label.Caption = QStringLiteral("Leave Pit Box Timer for Car #") + team.Number + QStringLiteral(", Pit Time:") +
                    TimeText(f.MinimumPitTime / liveUnits, 0) + QStringLiteral(", Box To Out:") +
                    TimeText(f.BoxToOutTime / liveUnits, 0);
    const bool dated = stop->EntryDateTime > 0;
    // The car must leave its box so that the drive out ends just as the minimum pit time does.
    // Entry at 3600 seconds, a minimum of 60 and 12 from box to exit put the departure at 3648, so
    // 8 seconds are left at 3640. The result turns negative once that moment has passed.
    const double left =
        dated ? (stop->EntryDateTime - live.StartDateTime) * 86400.0 +
                    (double(f.MinimumPitTime) - f.BoxToOutTime) / liveUnits - live.ElapsedSeconds
              : (double(stop->EntryTime) + f.MinimumPitTime - live.StartTimeOfDay - f.BoxToOutTime) / liveUnits -
                    live.ElapsedSeconds;
    label.Text = TimeText(left, 0);
    if (left < (dated ? 0.5 : 1.0))
        label.Background = clockcolour::Lime;
}

void ClockTick::TrackCar()
{
    const TCompetitorInfo* car = TeamHasNumber() ? TeamCarInView() : nullptr;
    if (!car) {
        label.Caption = QStringLiteral("Team Car Not Selected.");
        label.Text = QStringLiteral("N/A");
        return;
    }
    const int32_t section = car->Telemetry.CurrentSection;
    // The section number comes from telemetry and may not fit the track model, in which case the
    // caption gets an empty name.
    const QString name = section >= 0 && section < m.TrackModel.Sections.size() ? m.TrackModel.Sections.at(section).Name
                                                                                : QString();
    label.Text = Fixed(car->Telemetry.EstimatedDistance, 6, 1);
    label.Caption = QStringLiteral("Car #") + car->Number + QStringLiteral(" Current Section:") + name +
                    QStringLiteral(" LastLine:") + car->Telemetry.LastLine;
}

void ClockTick::Run(ClockKind kind)
{
    switch (kind) {
    case K::TimeOfDay:
        // A negative divisor leaves the label exactly as it was.
        if (view.TimeDivisor < 0)
            return;
        label.Text = StripDecimals(view.TimeOfDayText);
        label.Caption = QStringLiteral("Time Of Day: (StartTime:") + StartText() + QLatin1Char(')');
        return;
    case K::ElapsedTime:
        label.Text = StripDecimals(view.ElapsedText);
        label.Caption = QStringLiteral("Elapsed Time: (StartTime:") + StartText() + QLatin1Char(')');
        FlagColours(letter);
        return;
    case K::SessionTime:
        // Both times are in days, so the difference is multiplied by 86400. Before the session has
        // a start time, a plain 0 is shown.
        label.Text = view.StartDateTime > 0 ? TimeText((view.TimeOfDay - view.StartDateTime) * 86400.0, 0)
                                            : QStringLiteral("0");
        label.Caption = QStringLiteral("Session Time: (StartTime:") + StartText() + QLatin1Char(')');
        FlagColours(letter);
        return;
    case K::TimeToGo:
        // The remaining time is shown for a session with a time length and also for one without a
        // lap total; only a session measured purely in laps goes on to the laps calculation.
        if (view.SessionLength > 0 || live.TotalLaps == 0) {
            label.Text = StripDecimals(view.TimeRemainingText);
            label.Caption = QStringLiteral("Time To Go");
        } else
            LapsToGoKind();
        return;
    case K::TTGatSF:
        if (const TCompetitorInfo* leader = First(m.ViewOrder()))
            label.Text = TimeText(view.SessionLength - Seconds(double(leader->ElapsedTime)), 3);
        return;
    case K::CurrentTotalLaps: CurrentTotalLaps(); return;
    case K::TeamCurrentTotalLaps:
        // The background is set before the call because the calculation may return without
        // touching the label at all.
        label.Background = s.TeamCarColour;
        TeamCurrentTotalLaps();
        return;
    case K::LapsToGo: LapsToGoKind(); return;
    case K::TeamLapsToGo:
        label.Background = s.TeamCarColour;
        TeamLapsToGo();
        return;
    case K::GreenTime:
        FlagPeriodTotal(view.GreenTime, QLatin1Char('G'));
        label.Text = StripDecimals(label.Text);
        Colours(clockcolour::Lime, clockcolour::Black);
        return;
    case K::YellowTime:
        FlagPeriodTotal(view.YellowTime, QLatin1Char('Y'));
        if (inRace)
            label.Text += QStringLiteral(" / ") + QString::number(view.YellowLaps) + QStringLiteral(" L");
        label.Text = StripDecimals(label.Text);
        Colours(clockcolour::Yellow, clockcolour::Black);
        return;
    case K::RedTime:
        FlagPeriodTotal(view.RedTime, QLatin1Char('R'));
        Colours(clockcolour::Red, clockcolour::White);
        return;
    case K::CountdownTo:
    case K::CountDownFrom: Countdown(); return;
    case K::PenaltyClock: Penalty(); return;
    case K::GuaranteedGreenTime: GuaranteedGreen(); return;
    case K::Weather: Weather(); return;
    case K::BioMetric: {
        label.Text = QStringLiteral("N/A");
        for (const TCompetitorInfo& car : m.CompetitorList)
            if (car.Number == QLatin1String("37")) {
                const auto& bio = car.Telemetry.BiometricValues;
                label.Text = QStringLiteral("HR:") + Fixed(bio[0], 4, 1) + QStringLiteral(" RR:") + Fixed(bio[1], 4, 1) +
                             QStringLiteral(" SkinTemp:") + Fixed(bio[3], 4, 1);
                break;
            }
        return;
    }
    case K::CurrentFlagTime: CurrentFlagTime(); return;
    case K::PreviousFlagTime: PreviousFlagTime(); return;
    case K::LapTimer:
        // The team's ElapsedTime serves as the point where its current lap began, so the session's
        // elapsed seconds less that value give the running lap.
        label.Text = TeamHasNumber() ? TimeText(view.ElapsedSeconds - Seconds(double(team.ElapsedTime)), 0)
                                     : QStringLiteral("N/A");
        return;
    case K::LapCountDownTimer: {
        if (!TeamHasNumber()) {
            label.Text = QStringLiteral("N/A");
            return;
        }
        const TCompetitorInfo* fastest = First(m.OverallRankOrder);
        if (!fastest || !First(m.ViewOrder()))
            return;
        // Time left until the lap would equal the fastest one: a best lap of 90 seconds begun at
        // 1000 leaves 60 when 1030 have elapsed. A slower lap takes the value below zero.
        label.Text =
            TimeText(Seconds(double(fastest->FastTime) + double(team.ElapsedTime)) - view.ElapsedSeconds, 0);
        return;
    }
    case K::BestLapCountdownTimer:
        label.Text = TeamHasNumber()
                         ? TimeText(Seconds(double(team.FastTime) + double(team.ElapsedTime)) - view.ElapsedSeconds, 0)
                         : QStringLiteral("N/A");
        return;
    case K::TotalPasses: label.Text = QString::number(view.TotalPasses); return;
    case K::ManufacturerPoints: {
        QString text;
        for (const TValuePair& entry : view.ManufacturerPoints)
            text += entry.Name + QStringLiteral(": ") + entry.Value.toString() + QStringLiteral("\r\n");
        // Each entry ends with a line break, and trimming removes the one after the last.
        label.Text = text.trimmed();
        return;
    }
    case K::TrackCar: TrackCar(); return;
    case K::MostImproved: MostImproved(); return;
    case K::Fueling: Fueling(); return;
    case K::EventName: label.Text = live.EventName; return;
    case K::TrackName: label.Text = live.TrackName; return;
    case K::SessionName: label.Text = live.Title; return;
    case K::Date:
        // Elapsed time is added to the start so that the date moves on when a session runs past
        // midnight. The C locale keeps the month names in English whatever the system language is.
        label.Text = QLocale::c().toString(FlagTimesDateTime(live.StartDateTime + live.ElapsedSeconds / 86400.0).date(),
                                           QStringLiteral("MMM d yyyy"));
        return;
    case K::PitTimer: PitTimer(); return;
    case K::PitLaunchTimer: PitLaunchTimer(); return;
    }
}

} // namespace

const std::array<ClockKindItem, ClockKindCount>& ClockKindItems()
{
    return kClockKindItems;
}

const ClockKindItem& ClockKindItemOf(ClockKind kind)
{
    // Relies on the table being in enum order; at() throws for a value outside the table instead
    // of reading past it.
    return kClockKindItems.at(static_cast<size_t>(kind));
}

std::optional<ClockKind> ClockKindByName(QStringView name)
{
    // A linear search that ignores case; an unknown name gives nullopt, which the caller must
    // handle.
    for (const ClockKindItem& item : kClockKindItems)
        if (name.compare(QLatin1StringView(item.Name), Qt::CaseInsensitive) == 0)
            return item.Kind;
    return std::nullopt;
}

std::optional<double> ClockTimeOfDay(QString timeOfDayText)
{
    // Works on its own copy of the text, from which asterisks are removed before the time is read.
    // Noon, or 43200 seconds, comes back as 0.5.
    timeOfDayText.remove(QLatin1Char('*'));
    const std::optional<double> seconds = ReadTimeText(timeOfDayText);
    if (!seconds)
        return std::nullopt;
    return *seconds / 86400.0;
}

void SortClockStages(QList<ClockStage>& stages)
{
    // The stable sort keeps stages with equal times in the order they were given, so the first of
    // them still decides the colour in Countdown.
    std::stable_sort(stages.begin(), stages.end(), [](const ClockStage& a, const ClockStage& b) { return a.Time < b.Time; });
}

// The returned writes have no effect until they are passed to ApplyViewSessionWrites, whereas
// changes to the fields take effect at once.
CustomClockResult ComputeCustomClock(const RaceModel& model, ClockKind kind, const CustomClockSettings& settings,
                                     CustomClockFields& fields, const ClockLabel& current)
{
    ClockTick tick(model, settings, fields, current);
    tick.Run(kind);
    return {tick.label, tick.writes};
}

void ApplyViewSessionWrites(RaceModel& model, const ViewSessionWrites& writes)
{
    // The display copy only: the session the feed fills (which the lap projections read) keeps what
    // the feed gave it, and the next display tick copies it into the view again.
    TSessionInfo& view = model.ViewSession;
    if (writes.TimeDivisor)
        view.TimeDivisor = *writes.TimeDivisor;
    if (writes.LapsToGo)
        view.LapsToGo = *writes.LapsToGo;
    if (writes.ProjectedLaps)
        view.ProjectedLaps = *writes.ProjectedLaps;
    if (writes.CurrentLap)
        view.CurrentLap = *writes.CurrentLap;
}

QString ClockFitSample(ClockKind kind, const QString& text)
{
    // Except for Weather, the sample does not depend on the current text, so anything measured
    // from it stays the same while the clock runs.
    switch (kind) {
    // Weather text varies greatly in length, so it serves as its own sample, with a fixed filler
    // of 20 characters while it is empty.
    case K::Weather: return text.isEmpty() ? QStringLiteral("XXXXXXXXXXXXXXXXXXXX") : text;
    case K::LapTimer:
    case K::LapCountDownTimer:
    case K::BestLapCountdownTimer: return QStringLiteral("0:00");
    default: return QStringLiteral("00:00:00");
    }
}
