/*
 * Arithmetic and prompting for the chart's axes. The bottom axis question runs through one
 * AxisTexts, which both writes the proposed values and reads the answers, so the two stay in one
 * unit; each answer then becomes an AxisEnd and sets the "Lock Scale" check. The wheel zoom and
 * the label choice work on their arguments alone and touch no state.
 */
#include "reports/graphs/core/chartaxes.h"

#include "reports/graphs/core/chartmenu.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <cmath>

namespace {

struct AxisTexts
{
    bool laps;
    QString Text(double value) const
    {
        return laps ? QString::number(value, 'g', 15) : FormatSeconds(value * 86400, false, 3);
    }
    std::optional<double> Read(const QString& answer) const
    {
        if (laps)
            return ParseDecimalText(answer.trimmed());
        return ParseTimeText(answer) / 86400;
    }
};

// The end as answered: 0 or above the axis' maximum back to automatic.
AxisEnd PickedAxisEnd(ChartMenu& menu, double value, double axisMax)
{
    // With a maximum of 50, answers of 0 or 60 give an automatic end, while 20 or exactly 50 is
    // fixed.
    const bool automatic = value == 0 || value > axisMax;
    menu.Check(QStringLiteral("mnuLockScale"), !automatic);
    return automatic ? AxisEnd{} : AxisEnd{false, value};
}

} // namespace

BottomAxisPick AskBottomAxisRange(const UserPrompts& prompts, ChartMenu& menu, double autoMin, double autoMax)
{
    const AxisTexts texts{menu.On(QStringLiteral("mnuVsLap"))};
    const QString what = texts.laps ? QStringLiteral("Lap") : QStringLiteral("Time");
    // "<end> <what> to Display (<sign><bound>)", proposed `value`; a cancelled input keeps it.
    const auto ask = [&](const char* end, const char* sign, double bound, double value) {
        const QString title = QStringLiteral("%1 %2 to Display").arg(QLatin1String(end), what);
        const QString proposed = texts.Text(value);
        const QString prompt =
            title + QStringLiteral(" (") + QLatin1String(sign) + texts.Text(bound) + QLatin1Char(')');
        // A cancelled input is read as if the proposed text had been typed, so a proposed lap 3
        // becomes an end fixed at 3.
        return texts.Read(AskInput(prompts, title, prompt, proposed).value_or(proposed));
    };
    BottomAxisPick pick;
    const std::optional<double> min = ask("Minimum", "<", autoMax, autoMin);
    if (!min)
        return pick;
    pick.Min = PickedAxisEnd(menu, *min, autoMax);
    const std::optional<double> max = ask("Maximum", ">", pick.Min->Automatic ? autoMin : pick.Min->Value, autoMax);
    if (max)
        pick.Max = PickedAxisEnd(menu, *max, autoMax);
    return pick;
}

AxisSpan WheelZoom(AxisSpan axis, double offset, double pixels, bool forward)
{
    if (pixels <= 0)
        return axis;
    const double range = axis.Max - axis.Min;
    const double rest = pixels - offset;
    const double sign = forward ? 1 : -1;
    AxisSpan zoomed = axis;
    // The end farther from the mouse moves more, which holds the value under the mouse in place.
    // For 0..100 over 200 pixels, forward at offset 50: Max drops 2.5 to 97.5, Min rises 7.5, and
    // 75 stays under the mouse. An end within a tenth of the length from the mouse does not move.
    if (offset > 0.1 * pixels)
        zoomed.Max = axis.Max - sign * (offset / pixels) * range / 10;
    if (rest > 0.1 * pixels)
        zoomed.Min = axis.Min + sign * (rest / pixels) * range / 10;
    return zoomed;
}

std::vector<bool> KeptPointLabels(const std::vector<LabelBox>& pointLabels, const std::vector<LabelBox>& axisLabels)
{
    std::vector<bool> kept(pointLabels.size(), true);
    for (size_t i = 0; i < pointLabels.size(); ++i) {
        const LabelBox& point = pointLabels[i];
        for (const LabelBox& axis : axisLabels) {
            // Both boxes stand on the axis' label row, so they meet when their spans overlap.
            if (std::abs(point.Centre - axis.Centre) < (point.Width + axis.Width) / 2) {
                kept[i] = false;
                break;
            }
        }
    }
    return kept;
}
