#pragma once

// What the map windows' prompts share: the numbers the user types (a whole number, or a decimal
// in the user's number format or with a "."), the message for a text that is not one, and a font
// picked in the font dialog as the font of a map label.

#include "trackmap/trackdefinitionfile.h"

#include <QString>

#include <cstdint>
#include <optional>

class QFont;

std::optional<int> MapPromptWholeNumber(const QString& text);
std::optional<double> MapPromptDecimal(const QString& text);

// "'" + text + "' is not a valid integer value" (or "... floating point value").
void ReportMapPromptNotANumber(const QString& text, bool whole);

MapLabelFont MapFontFromQFont(const QFont& font, int32_t colour);
