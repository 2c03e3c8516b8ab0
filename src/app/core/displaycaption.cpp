/*
 * Turns plain state into the main caption, the Replay menu's caption and the download progress
 * text, keeping nothing between calls. The main caption grows from left to right in a fixed order,
 * except that a restore text replaces what stands so far and the session filter goes in front.
 * DecimalText formats the fractions and percentages, apart from the replay percentage, which is
 * rounded to a whole number on its own.
 */
#include "app/core/displaycaption.h"

#include <QStringList>

#include <cmath>

namespace {

QString DecimalText(double value, int decimals)
{
    // Fixed notation keeps large values out of exponent form; with 0 decimals no point is written.
    return QString::number(value, 'f', decimals);
}

} // namespace

QString ComposeMainCaption(const MainCaptionState& state)
{
    // The session's venue, run and code as far as they are known: a fresh session names none.
    QStringList session;
    // Trimming only decides whether a part counts as empty; the part itself joins the caption
    // untrimmed.
    for (const QString* part : {&state.Venue, &state.RunName})
        if (!part->trimmed().isEmpty())
            session << *part;
    if (!state.SessionCode.trimmed().isEmpty())
        session << QLatin1Char('(') + state.SessionCode + QLatin1Char(')');
    QString caption = (state.Replaying ? QStringLiteral("[Replay] ") : QString()) + state.ApplicationTitle +
                      QStringLiteral(" (V") + state.ProgramVersion + QLatin1Char(')');
    if (!session.isEmpty())
        caption += QStringLiteral(" - ") + session.join(QLatin1Char(' '));
    if (state.Metric)
        caption += QStringLiteral(" METRIC");

    // A count above zero keeps the division below defined. Record 10 of 40 gives 25%.
    if (state.AlertVisible && state.LoadRecordCount > 0 &&
        state.AlertText.contains(QStringLiteral("Loading Session"))) {
        const double percent = static_cast<double>(state.LoadRecord) / static_cast<double>(state.LoadRecordCount) * 100;
        caption += QStringLiteral("  Loading Session ") + DecimalText(percent, 0) + QLatin1Char('%');
    } else if (state.AlertExists && !state.AlertVisible &&
               state.AlertLabel.startsWith(QStringLiteral("Restoring Session"))) {
        // Replaces what was built so far, title included; the connection note, the feeds and the
        // filters below are still added to it.
        caption = state.AlertLabel;
    }

    if (state.Input) {
        if (!state.Input->Connected)
            caption += QLatin1Char('[') + state.Input->Address + QStringLiteral(" NOT CONNECTED]");
        else if (state.Input->Address != state.DefaultHost)
            caption += QStringLiteral(" * Connected to: ") + state.Input->Address;
    }

    QString seen;
    if (state.ZorvikSeen)
        seen += QStringLiteral(" Zorvik");
    if (state.QuentaSeen)
        seen += QStringLiteral(" Quenta");
    if (state.TelemetrySeen)
        seen += QStringLiteral(" $P");
    // Each name brought a leading space: trimming drops the first and the others become plus
    // signs, so " Zorvik $P" ends as "(Zorvik+$P)".
    if (!seen.isEmpty())
        caption += QStringLiteral(" (") + seen.trimmed().replace(QLatin1Char(' '), QLatin1Char('+')) + QLatin1Char(')');

    if (!state.SessionFilter.isEmpty())
        caption = QStringLiteral("[ ") + state.SessionFilter + QStringLiteral(" ONLY ] ") + caption;

    if (state.TowFilter) {
        // A divisor of zero or less counts as 1. A threshold of 700000 with divisor 10 reads
        // 70.00.
        const int32_t divisor = state.TimeDivisor > 0 ? state.TimeDivisor : 1;
        caption += QStringLiteral(" Tow Filter Enabled (") + DecimalText(state.TowThreshold / 1000.0 / divisor, 2) +
                   QStringLiteral("s )");
    }
    return caption;
}

QString ReplayMenuCaption(bool fileOpen, int64_t bytesRead, int64_t fileSize, bool playing)
{
    constexpr int64_t kBlock = 128;
    // The division drops a partial last block: 1000 bytes count as 7 blocks, and with 500 bytes
    // read the position is 3, shown as 3/7 and 43%.
    const int64_t size = fileSize / kBlock;
    if (!fileOpen || size < 1)
        return QStringLiteral("Replay");
    const int64_t pos = bytesRead / kBlock;
    const auto percent = std::llround(static_cast<double>(pos) / static_cast<double>(size) * 100);
    return (playing ? QStringLiteral("Replay [>] (") : QStringLiteral("Replay [||] (")) + QString::number(pos) +
           QLatin1Char('/') + QString::number(size) + QStringLiteral(" - ") + QString::number(percent) +
           QStringLiteral("%)");
}

QString SessionDownloadText(const SessionDownloadProgress& progress)
{
    if (progress.Expected <= 0)
        return {};
    const double received = static_cast<double>(progress.Received);
    const double expected = static_cast<double>(progress.Expected);
    return QStringLiteral("Get Session - Receiving: ") + DecimalText(received / 1000, 3) + QLatin1Char('/') +
           DecimalText(expected / 1000, 3) + QStringLiteral(" KB (") + DecimalText(progress.Seconds, 3) +
           QStringLiteral(" s) - ") + DecimalText(received / expected * 100, 0) + QLatin1Char('%');
}
