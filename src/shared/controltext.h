#pragma once

// Text from outside (feed bytes, names read from files) shown in a message or printed on a
// terminal: control characters become visible escapes, so a message can neither move the cursor
// nor ring the bell nor start a terminal's escape sequence.

#include <QString>

// `text` with every C0 control (U+0000 to U+001F), DEL and C1 control (U+0080 to U+009F) written
// as "\xNN"; all other characters are kept.
QString EscapeControlCharacters(const QString& text);
