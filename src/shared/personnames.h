#pragma once

#include <QString>

// A driver's full name split into given names and family name. Words are separated by runs of
// blanks and control characters; a part in double quotes is one word (without its quotes). With
// three words or more a last word such as "Jr" or "III" stays with the family name.

// The given names; a single blank when the name has fewer than two words.
QString ExtractFirstName(const QString& fullName);

// The family name; the full name unchanged when it has fewer than two words.
QString ExtractLastName(const QString& fullName);
