/*
 * Tells from a cell's column title and its first and last characters whether it carries marker
 * letters, and removes them.
 */
#include "shared/cellmarkers.h"

#include <QStringList>

namespace {

// Accepts ASCII digits only, unlike QChar::isDigit.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool HasCellMarkers(const QString& title, const QString& text)
{
    static const QStringList plainColumns = {
        QStringLiteral("NAME"),   QStringLiteral("DRIVER"),  QStringLiteral("DIFF"), QStringLiteral("GAP"),
        QStringLiteral("STATUS"), QStringLiteral("QSTATUS"), QStringLiteral("CLASS")};
    if (text.isEmpty() || plainColumns.contains(title.toUpper()))
        return false;
    return IsDigit(text.front()) || IsDigit(text.back());
}

QString StripCellMarkers(const QString& text)
{
    QString stripped = text;
    // Each marker is removed at most once: "12TT" becomes "12T".
    for (const QChar marker : QStringLiteral("TWAXYR*PKC")) {
        const qsizetype at = stripped.indexOf(marker);
        if (at >= 0)
            stripped.remove(at, 1);
    }
    return stripped;
}
