/*
 * Reads the numbers typed into the map's prompts, giving none for text that is not a number,
 * reports such text to the user and converts a chosen font into a label font.
 */
#include "trackmap/mapprompts.h"

#include "ui/dialogs.h"

#include <QFont>
#include <QLocale>

#include <cmath>

std::optional<int> MapPromptWholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> MapPromptDecimal(const QString& text)
{
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    // Text the user's locale cannot read gets a second try in the C locale, with a point as
    // decimal sign.
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    // Qt also parses "inf" and "nan", hence the finite test.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

void ReportMapPromptNotANumber(const QString& text, bool whole)
{
    ShowMessageBox(QLatin1Char('\'') + text +
                       (whole ? QStringLiteral("' is not a valid integer value")
                              : QStringLiteral("' is not a valid floating point value")),
                   MessageIcon::Error);
}

MapLabelFont MapFontFromQFont(const QFont& font, int32_t colour)
{
    MapLabelFont result;
    result.Family = font.family();
    result.Points = font.pointSize();
    result.Color = colour;
    // One bit per style: bold with underline gives 1 + 4 = 5.
    result.Style =
        (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
    return result;
}
