#pragma once

// Reading the answers of the custom window's setup prompts: the targets of the countdowns, the
// penalty and countdown durations, the transparency and the number of colour stages. The window
// asks; these turn the typed texts into its fields, so a core test checks them without a display.

#include <QRect>
#include <QString>

#include <optional>

// The largest number of colour stages a window keeps.
inline constexpr int MaxClockStages = 20;

// "Countdown to ...": an answer holding an upper-case "A", "P" or "M" names a time of day (or a
// date-time); any other answer an elapsed time of the session.
bool NamesTimeOfDay(const QString& answer);

// A typed time of day or date-time ("2:30:00 PM", "14:30", "12/16/2026 2:30:00 PM") as a date-time
// value: a time alone as a fraction of a day. nullopt when it cannot be read.
std::optional<double> ReadClockDateTime(const QString& text);
// A date-time value as the prompt proposes it: "2:30:00 PM" for a time of day, the date before it
// for a full date-time.
QString ClockDateTimeText(double dateTime);

// "Count Down from ..." and "Penalty": the typed duration ("5:00", "0:05:00") in whole
// milliseconds as seconds. nullopt when it cannot be read, is negative or is a day or more.
std::optional<double> ReadCountdownDuration(const QString& answer);
// The time still to run (days) as the prompts propose it: the full clock form with 3 decimals.
QString CountdownProposal(double days);
// "Penalty" without a target: "4:00" for a session code of two or more characters that begins
// with "A", else "8:00".
QString PenaltyProposal(const QString& sessionCode);

// "Transparency": a percentage as the window's alpha value, rounded and kept within 10..255; and
// the alpha value as the percentage the prompt proposes.
int ClockAlphaFromPercent(int percent);
int ClockPercentFromAlpha(int alpha);
// The least alpha value a clock window takes (the prompt's 0 %): below it the window is invisible.
inline constexpr int MinClockAlpha = 10;
// The smallest side of a clock window read from the settings.
inline constexpr int MinClockWindowSide = 20;

// A clock window's rectangle as read from its settings, kept where a window can be: each side
// within MinClockWindowSide and the desktop's, the window on the desktop.
QRect ClockWindowPlacement(int left, int top, int width, int height, const QRect& desktop);

// "Set # of Stages": the typed count; nullopt for a text that is no whole number or a count outside
// 0..MaxClockStages.
std::optional<int> ReadStageCount(const QString& answer);
// The message for an answer ReadStageCount refuses.
QString StageCountError(const QString& answer);
