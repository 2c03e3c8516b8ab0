#pragma once

// The session panel of a timing window, as core code: the texts of its value labels and its flag
// picture from the viewed session, the captions that depend on the kind of session, and the place
// of every control in its two layouts.
//
// The panel runs down the left side of the window (the column layout), except in qualifying of
// the series "INDY" on a road course, where it runs across the top as a banner above the two
// grids. The window measures its labels with their fonts and hands the sizes in; the layout gives
// back the rectangles and the panel's size.

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

struct TSessionInfo;

// The flag picture of a track status, by its first letter.
enum class TimingFlag { Unflagged, Green, Yellow, Red, White, Checkered };

// The flag of a status ("G" green, "Y" yellow, "R" red, "W" white, "C" checkered, any other
// letter or none unflagged).
TimingFlag TimingFlagOf(const QString& trackStatus);
// The picture file of a flag under the data folder ("images/flag_green.png" ...).
QString TimingFlagFile(const QString& dataFolder, TimingFlag flag);

// What the value labels show.
struct TimingSessionPanelTexts
{
    QString Session;
    QString SessionTime;
    QString TimeToGo;
    QString GreenTime;
    QString YellowTime;
    QString YellowPeriods;
    QString TimeOfDay;
    QString TotalLaps;
    bool TotalLapsShown = false; // false in a race: the total-laps label keeps its text
    TimingFlag Flag = TimingFlag::Unflagged;
};

// The values of the viewed session. An empty track status becomes "U" in `view` (the session the
// panel reads is the viewed copy, so this is the one write the panel makes).
TimingSessionPanelTexts TimingSessionPanelValues(TSessionInfo& view, bool oval);

// The captions that follow the kind of session (of the current session).
struct TimingSessionPanelCaptions
{
    QString TimeToGo;
    QString GreenTime;
    QString YellowTime;
};
TimingSessionPanelCaptions TimingSessionPanelCaptionsOf(const TSessionInfo& current, bool oval);

// The controls of the panel, in the order the layout works on them.
enum class PanelControl {
    Logo1,
    Logo2,
    Flag,
    LabSession,
    ValSession,
    LabSessionTime,
    ValSessionTime,
    LabTimeToGo,
    ValTimeToGo,
    LabGreenTime,
    ValGreenTime,
    LabYellowTime,
    ValYellowTime,
    LabYellowPeriods,
    ValYellowPeriods,
    LabTimeOfDay,
    ValTimeOfDay,
    LabTotalLaps,
    ValTotalLaps,
    Count
};
inline constexpr int PanelControlCount = int(PanelControl::Count);

struct TimingPanelLayoutInput
{
    bool Banner = false; // qualifying of "INDY" on a road course
    bool Race = false;
    bool YellowPeriodsShown = true;
    // Each control's own size: a picture's size, a label's text size in its font.
    std::array<QSize, PanelControlCount> Sizes{};
    int ParentWidth = 0;  // the window's client width (the banner's width)
    int ClientHeight = 0; // the window's client height (the column's height)

    QSize& operator[](PanelControl control) { return Sizes[size_t(control)]; }
    QSize operator[](PanelControl control) const { return Sizes[size_t(control)]; }
};

struct TimingPanelLayout
{
    QSize Panel;
    std::array<QRect, PanelControlCount> Places{};
    // The total-laps pair is shown only in the column layout outside races.
    bool TotalLapsShown = false;

    QRect operator[](PanelControl control) const { return Places[size_t(control)]; }
};

// Places the controls. Column layout: the panel as wide as the widest of the two logos and the
// yellow caption plus 10; pictures at the left, the flag centred; each caption centred 10 below
// the value before it, each value below its caption across the panel (width: panel - 10).
// Banner: the flag right of the top logo, then three columns of pairs (session and session time;
// time of day and to go; green and yellow, the yellow periods beside) 10 apart; the panel as high
// as the tallest logo or the session time's bottom, plus 10.
TimingPanelLayout LayoutTimingSessionPanel(const TimingPanelLayoutInput& input);
