/*
 * Checks how a full name is split into given names and family name, running each table row through
 * both extract functions.
 */
#include <gtest/gtest.h>

#include "shared/personnames.h"

namespace {

struct NameCase
{
    const char* fullName;
    const char* first;
    const char* last;
};

// From three words on, a suffix stays with the family name: "John Smith Jr" gives "John" and
// "Smith Jr". A single word counts as family name, with one space as the first name. Quotes bind
// words together and are dropped.
const NameCase nameCases[] = {
    {"John Smith", "John", "Smith"},
    {"Mary Ann Smith", "Mary Ann", "Smith"},
    {"John Smith Jr", "John", "Smith Jr"},
    {"Smith Jr", "Smith", "Jr"}, // two words: no suffix test
    {"A B C III", "A B", "C III"},
    {"A B C iv", "A B", "C iv"},
    {"Jean Paul Dupont (R)", "Jean Paul", "Dupont (R)"},
    {"Prince", " ", "Prince"},
    {"", " ", ""},
    {"   ", " ", "   "},
    {"  John \t  Smith  ", "John", "Smith"},
    {"\"Mary Ann\" Smith", "Mary Ann", "Smith"},
    {"John \"van der Berg\"", "John", "van der Berg"},
    {"A B \"C D\"", "A B", "C D"},
    {"A B C D", "A B C", "D"},
};

} // namespace

TEST(PersonNames, SplitsGivenNamesFromFamilyName)
{
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(ExtractFirstName(QString::fromUtf8(c.fullName)), QString::fromUtf8(c.first));
        EXPECT_EQ(ExtractLastName(QString::fromUtf8(c.fullName)), QString::fromUtf8(c.last));
    }
}
