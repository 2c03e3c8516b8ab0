#pragma once

#include <QString>

// Text scrambled by a chained substitution: each character is coded by its position in an alphabet
// relative to the position of the character before it, and the characters are in reverse order.

// The program's own alphabet (51 distinct printable characters), used when none is given.
QString DefaultScrambleAlphabet();

// The plain text of a scrambled text. An empty alphabet means the program's own. A character
// outside the alphabet still decodes to a character of the alphabet.
QString UnscrambleText(const QString& scrambled, const QString& alphabet = QString());
