#pragma once

#include <QString>

// Texts made safe as file names, ini section names and identifiers.

// "/" becomes "_"; "\", ":", "*", "?", "<", ">", "|", blank and double quote become "-".
// The file name of a saved entry list.
QString DashedFileName(const QString& text);

// Trimmed; then "*", "/", ":", "<", ">", "?", "\", "|", double quote and control characters
// become "_". File names and ini section names made from captions and class names. The result is
// not checked further: it may be empty, "." or "..", so a caller that builds a path from outside
// text also checks it with SafeDownloadName.
QString SafeFileName(const QString& text);

// An identifier: a first character A-Z, a-z or "_", later ones also digits; every other
// character (a non-ASCII letter too) becomes "_". Menu item names made from class names.
QString MakeValidIdent(const QString& text);
