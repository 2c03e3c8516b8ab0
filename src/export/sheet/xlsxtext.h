#pragma once

// Texts in .xlsx cells. XML cannot carry most control characters, so the format writes a character
// as "_xHHHH_" (its UTF-16 code in hex); a text that itself holds such a sequence has its "_"
// written as "_x005F_", so that reading gives back exactly the text written.

#include <QString>

#include <string>
#include <string_view>

// The text as the writer library must get it, into `out` (its old contents replaced, its memory
// reused): "_" of a literal "_xHHHH_", NUL, U+FFFE and U+FFFF escaped, and, with `controls`, every
// other control character but tab and line feed too (the library escapes those itself in cell
// texts, but not in formula results).
void XlsxEscapeTextInto(std::string& out, std::string_view utf8, bool controls);

// A text as read from the file, its "_xHHHH_" sequences decoded.
QString XlsxUnescapeText(const QString& text);
