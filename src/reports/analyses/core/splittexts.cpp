/*
 * Does the arithmetic and the wording of the split analysis without touching a table or a session.
 * TakeSplitTimes turns one section's times, sorted fastest first, into an average, a spread and a
 * median. SplitAverageNumber reads the average setting as a share up to 1 or as a count above it,
 * and the caption uses it to print that setting. The functions share no state, so they can be
 * called in any order.
 */
#include "reports/analyses/core/splitanalysis.h"

#include "shared/rounding.h"
#include "shared/timetext.h"

#include <cmath>
#include <numeric>

int64_t SplitAverageNumber(double averageCount)
{
    // A share becomes a percentage and a count stays: 0.25 gives 25, 1 gives 100 and 3 gives 3.
    return RoundToInt64(averageCount <= 1 ? averageCount * 100 : averageCount);
}

SplitSectionStatistics TakeSplitTimes(std::span<const int64_t> fastestFirst, bool averageTimes, double averageCount)
{
    SplitSectionStatistics result;
    const size_t rows = fastestFirst.size();
    int64_t sum = 0;
    for (size_t at = 0; at < rows; ++at) {
        sum += fastestFirst[at];
        ++result.taken;
        // Stays empty when fewer than five times are taken, as t10 does below ten.
        if (result.taken == 5)
            result.t05 = sum / result.taken;
        if (result.taken == 10)
            result.t10 = sum / result.taken;
        const double number = double(at + 1);
        // Tested after the time is added, so at least one is taken: a count of 5 takes five times,
        // a share of 0.5 over ten rows stops at the sixth. Without averageTimes every time is
        // taken.
        if (averageTimes && ((averageCount <= 1 && number > double(rows) * averageCount) ||
                             (averageCount > 1 && number >= averageCount)))
            break;
    }
    const int count = result.taken;
    if (count == 0)
        return result;
    result.value = RoundToInt64(double(sum) / count);
    if (count > 1) {
        const double mean = double(sum) / count;
        double squares = 0;
        for (int at = 0; at < count; ++at)
            squares += (double(fastestFirst[size_t(at)]) - mean) * (double(fastestFirst[size_t(at)]) - mean);
        // Sample deviation; the count above 1 keeps the divisor from being zero.
        result.sd = TruncToInt64(std::sqrt(squares / (count - 1)));
        const size_t middle = size_t(count / 2);
        // Relies on the sorted input: of four times, those at index 1 and 2 are averaged.
        result.median = count % 2 == 1
                            ? fastestFirst[middle]
                            : TruncToInt64((double(fastestFirst[middle - 1]) + double(fastestFirst[middle])) / 2);
    }
    return result;
}

QString SplitAnalysisCaption(const SplitAnalysisOptions& options, bool opening, const QString& sessionCode,
                             double elapsedSeconds, int timeDigits)
{
    const bool timed = !options.Docked && elapsedSeconds > 0;
    const QString bracket = QStringLiteral(" [") + sessionCode + QStringLiteral(" at ") +
                            FormatSeconds(elapsedSeconds, true, timeDigits) + QLatin1Char(']');
    QString title;
    if (options.ShowByDrivers)
        title = QStringLiteral("F1 - Driver Best Splits Lap Analysis");
    else if (options.BestRollingLap)
        title = QStringLiteral("F1 - Best Rolling Lap Analysis");
    else if (options.AverageTimes) {
        // Only the opening caption leaves out number and bracket; later average captions carry the
        // bracket even when docked.
        if (!timed && opening)
            return QStringLiteral("F1 - Average Best");
        const QString number = QString::number(SplitAverageNumber(options.AverageCount));
        return QStringLiteral("F1 - Average Best ") + number +
               (options.AverageCount <= 1 ? QStringLiteral("% Splits Analysis") : QStringLiteral(" Splits Analysis")) +
               bracket;
    } else
        title = QStringLiteral("F1 - Best Splits Analysis");
    return timed ? title + bracket : title;
}

QString SplitRankTitle(const QString& sectionName)
{
    // Takes the second and third characters, so "S1" gives "R1".
    return QStringLiteral("R") + sectionName.mid(1, 2);
}
