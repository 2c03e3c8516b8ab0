/*
 * Turns a session into the texts, captions and flag picture of the timing panel, and computes the
 * rectangles of its controls. Texts and captions branch separately on race, oval qualifying and
 * the rest, and both test the remaining clock for "0", so a change to one usually needs the same
 * change in the other. The layout shares no state with them: it works from measured sizes and
 * places controls relative to ones already placed, which makes the order of the placing calls part
 * of the result.
 */
#include "reports/live/core/timingsessionpanel.h"

#include "model/rankrules.h"
#include "model/sessionrecords.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

QString Clock(double seconds)
{
    return FormatSeconds(seconds, true, 0);
}

// Laps to go that a race shows beside its time.
bool ShowsLapsToGo(int32_t lapsToGo)
{
    // From 90000 on, as for 0 and below, the laps are left out beside a running time.
    return lapsToGo >= 1 && lapsToGo <= 89999;
}

// The time to go as the panel's other clocks show it, in whole seconds: the main window's clock
// keeps the session's text with its decimals once no feed or replay runs ("4:23:19.000", "0.000").
QString RemainingClock(const TSessionInfo& session)
{
    // The cut turns "0.000" into "0", the text that values and captions compare with to switch
    // from time to laps.
    return StripDecimals(session.TimeRemainingText);
}

} // namespace

TimingFlag TimingFlagOf(const QString& trackStatus)
{
    // front() must not be called on an empty string; the null character stands in and falls to the
    // default. Only capital letters match, so "green" is unflagged.
    const char16_t first = trackStatus.isEmpty() ? u'\0' : char16_t(trackStatus.front().unicode());
    switch (first) {
    case u'G':
        return TimingFlag::Green;
    case u'Y':
        return TimingFlag::Yellow;
    case u'R':
        return TimingFlag::Red;
    case u'W':
        return TimingFlag::White;
    case u'C':
        return TimingFlag::Checkered;
    default:
        return TimingFlag::Unflagged;
    }
}

QString TimingFlagFile(const QString& dataFolder, TimingFlag flag)
{
    const char* name = "flag_unflagged.png";
    switch (flag) {
    case TimingFlag::Green:
        name = "flag_green.png";
        break;
    case TimingFlag::Yellow:
        name = "flag_yellow.png";
        break;
    case TimingFlag::Red:
        name = "flag_red.png";
        break;
    case TimingFlag::White:
        name = "flag_white.png";
        break;
    case TimingFlag::Checkered:
        name = "flag_checker.png";
        break;
    case TimingFlag::Unflagged:
        break;
    }
    return QDir(dataFolder).filePath(QStringLiteral("images/") + QLatin1String(name));
}

TimingSessionPanelTexts TimingSessionPanelValues(TSessionInfo& view, bool oval)
{
    TimingSessionPanelTexts texts;
    texts.Session = view.RunName;
    if (view.TrackStatus.isEmpty())
        view.TrackStatus = QStringLiteral("U");
    texts.Flag = TimingFlagOf(view.TrackStatus);
    const bool greenLive = texts.Flag == TimingFlag::Green;
    const bool yellowLive = texts.Flag == TimingFlag::Yellow;
    // The total of the flag now out gets the time since the last change added, less a second: a
    // green time of 300 with a change at 540 and 600 elapsed becomes 359. The other total is shown
    // as stored.
    const double sinceChange = view.ElapsedSeconds - view.LastFlagChangeElapsed - 1;
    const double green = greenLive ? view.GreenTime + sinceChange : view.GreenTime;
    const double yellow = yellowLive ? view.YellowTime + sinceChange : view.YellowTime;
    // Races write the laps before the time. Oval qualifying matches neither branch and leaves both
    // texts empty, as its captions are.
    if (IsRaceRunType(view)) {
        QString yellowText = Clock(yellow);
        if (yellowLive) {
            // Whole seconds (halves to the even one), without the decimals the long form writes.
            yellowText = NormalizeTimeText(FormatSeconds(std::nearbyint(yellow), false, 3));
            yellowText.remove(QStringLiteral(".000"));
        }
        texts.GreenTime = QString::number(view.GreenLaps) + QLatin1Char('/') + Clock(green);
        texts.YellowTime = QString::number(view.YellowLaps) + QLatin1Char('/') + yellowText;
    } else if (!(view.RunType == QLatin1String("Q") && oval)) {
        texts.GreenTime = Clock(green);
        texts.YellowTime = Clock(yellow);
    }
    texts.SessionTime = Clock(view.ElapsedSeconds);
    const QString remaining = RemainingClock(view);
    if (IsRaceRunType(view)) {
        // With 15 laps to go, a clock of "0" gives "15" and one of "1:02:10" gives "15/1:02:10";
        // with 0 laps to go the latter stands alone.
        if (remaining == QLatin1String("0"))
            texts.TimeToGo = QString::number(view.LapsToGo);
        else if (ShowsLapsToGo(view.LapsToGo))
            texts.TimeToGo = QString::number(view.LapsToGo) + QLatin1Char('/') + remaining;
        else
            texts.TimeToGo = remaining;
    } else {
        texts.TimeToGo = remaining;
        texts.TotalLaps = QString::number(view.TotalLaps);
        texts.TotalLapsShown = true;
    }
    texts.YellowPeriods = QString::number(view.NumYellows);
    texts.TimeOfDay = view.TimeOfDayText;
    return texts;
}

TimingSessionPanelCaptions TimingSessionPanelCaptionsOf(const TSessionInfo& current, bool oval)
{
    if (IsRaceRunType(current)) {
        TimingSessionPanelCaptions captions{QStringLiteral("Time To Go"), QStringLiteral("Green Laps/Time"),
                                            QStringLiteral("Yellow Laps/Time")};
        // The same tests in the same order as for TimeToGo in TimingSessionPanelValues, so that
        // for one session the caption names what the value holds.
        if (RemainingClock(current) == QLatin1String("0"))
            captions.TimeToGo = QStringLiteral("Laps To Go");
        else if (ShowsLapsToGo(current.LapsToGo))
            captions.TimeToGo = QStringLiteral("Laps/Time To Go");
        return captions;
    }
    if (current.RunType == QLatin1String("Q") && oval)
        return {QStringLiteral("Time To Go"), QString(), QString()};
    return {QStringLiteral("Time To Go"), QStringLiteral("Green Time"), QStringLiteral("Yellow Time")};
}

namespace {

using PC = PanelControl;

// Writes the rectangles straight into the layout and returns references to them, so a caller can
// still adjust one, as LayoutColumn does with the width. Below() reads the place of the other
// control, which must have been put first: an unplaced one counts as an empty rectangle at the
// origin.
class Placer
{
public:
    Placer(const TimingPanelLayoutInput& input, TimingPanelLayout& layout) : in_(input), out_(layout) {}

    QRect& operator[](PC control) { return out_.Places[size_t(control)]; }
    // At its own size.
    QRect& Put(PC control, int left, int top) { return (*this)[control] = QRect(QPoint(left, top), in_[control]); }
    // Directly below another control, at `left`.
    QRect& Below(PC control, PC above, int left, int gap = 0)
    {
        // QRect::bottom() is the last row inside, hence the + 1: a control at top 5 with height 20
        // has its bottom at 24, and a gap of 10 puts the next at 35.
        return Put(control, left, (*this)[above].bottom() + 1 + gap);
    }
    int Width(PC control) const { return in_[control].width(); }

private:
    const TimingPanelLayoutInput& in_;
    TimingPanelLayout& out_;
};

// Works from left to right, since a column's start depends on the label widths of the one before.
// Controls left out keep their empty rectangles.
void LayoutBanner(const TimingPanelLayoutInput& in, TimingPanelLayout& out)
{
    Placer at(in, out);
    const int width = in.ParentWidth;
    at.Put(PC::Logo1, 5, 5);
    at.Put(PC::Logo2, width - at.Width(PC::Logo2), 5);
    at.Put(PC::Flag, at[PC::Logo1].right() + 1 + 10, 5);

    const int first = at[PC::Flag].right() + 1 + 10;
    at.Put(PC::LabSession, first, 0);
    at.Below(PC::ValSession, PC::LabSession, first);
    at.Below(PC::LabSessionTime, PC::ValSession, first, 10);
    at.Below(PC::ValSessionTime, PC::LabSessionTime, first);

    const int second =
        first + std::max({at.Width(PC::LabSessionTime), at.Width(PC::ValSessionTime), at.Width(PC::ValSession)}) + 10;
    at.Put(PC::LabTimeOfDay, second, 0);
    at.Below(PC::ValTimeOfDay, PC::LabTimeOfDay, second);
    at.Below(PC::LabTimeToGo, PC::ValTimeOfDay, second, 10);
    at.Below(PC::ValTimeToGo, PC::LabTimeToGo, second);

    const int third =
        second + std::max({at.Width(PC::LabTimeOfDay), at.Width(PC::ValTimeOfDay), at.Width(PC::ValTimeToGo)}) + 10;
    at.Put(PC::LabGreenTime, third, 0);
    at.Below(PC::ValGreenTime, PC::LabGreenTime, third);
    // Measured from the top of the green value by the height of the green caption: with a caption
    // 16 high the value starts at 16 and the yellow caption at 42.
    at.Put(PC::LabYellowTime, third, at[PC::ValGreenTime].top() + in[PC::LabGreenTime].height() + 10);
    at.Below(PC::ValYellowTime, PC::LabYellowTime, third);
    if (in.YellowPeriodsShown) {
        const int fourth = third + std::max(at.Width(PC::LabYellowTime), at.Width(PC::ValYellowTime)) + 10;
        at.Put(PC::LabYellowPeriods, fourth, at[PC::LabYellowTime].top());
        at.Below(PC::ValYellowPeriods, PC::LabYellowPeriods, fourth);
    }
    out.Panel = QSize(
        width, std::max({in[PC::Logo1].height(), in[PC::Logo2].height(), at[PC::ValSessionTime].bottom() + 1}) + 10);
    out.TotalLapsShown = false;
}

void LayoutColumn(const TimingPanelLayoutInput& in, TimingPanelLayout& out)
{
    Placer at(in, out);
    // The yellow caption is measured as its text (its label sizes itself to it).
    const int width = std::max({in[PC::Logo1].width(), in[PC::Logo2].width(), in[PC::LabYellowTime].width()}) + 10;
    const int height = in.ClientHeight;
    out.Panel = QSize(width, height);
    // Halves are cut to whole pixels: in a panel 110 wide a caption of 61 starts at 24. One of 130
    // starts at -10, left of the panel.
    const auto centred = [width](int own) { return (width - own) / 2; };

    at.Put(PC::Logo1, 5, 5);
    // Hangs from the bottom edge, independent of the chain of pairs below.
    at.Put(PC::Logo2, 5, height - in[PC::Logo2].height() - 10);
    at.Put(PC::Flag, centred(at.Width(PC::Flag)), at[PC::Logo1].bottom() + 1 + 10);

    const int valueWidth = width - 10;
    PC previous = PC::Flag;
    // A pair hangs from the value placed last, and previous then moves on to its own value, so a
    // pair left out takes up no room.
    const auto pair = [&](PC caption, PC value, int gap) {
        at.Below(caption, previous, centred(at.Width(caption)), gap);
        // setWidth moves only the right edge; the height stays the label's own, and the next pair
        // is placed by it.
        at.Below(value, caption, 0).setWidth(valueWidth);
        previous = value;
    };
    pair(PC::LabSession, PC::ValSession, 10);
    pair(PC::LabSessionTime, PC::ValSessionTime, 10);
    pair(PC::LabTimeToGo, PC::ValTimeToGo, 10);
    pair(PC::LabGreenTime, PC::ValGreenTime, 10);
    pair(PC::LabYellowTime, PC::ValYellowTime, 10);
    if (in.YellowPeriodsShown)
        pair(PC::LabYellowPeriods, PC::ValYellowPeriods, 0);
    pair(PC::LabTimeOfDay, PC::ValTimeOfDay, 10);
    out.TotalLapsShown = !in.Race;
    if (out.TotalLapsShown)
        pair(PC::LabTotalLaps, PC::ValTotalLaps, 10);
}

} // namespace

TimingPanelLayout LayoutTimingSessionPanel(const TimingPanelLayoutInput& input)
{
    TimingPanelLayout layout;
    if (input.Banner)
        LayoutBanner(input, layout);
    else
        LayoutColumn(input, layout);
    return layout;
}
