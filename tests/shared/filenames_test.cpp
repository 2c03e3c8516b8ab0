/*
 * Feeds tables of UTF-16 text through three name converters and compares the results. They differ
 * in what they replace and with which character, so each has its own table, run by the shared
 * ExpectEach.
 */
#include <gtest/gtest.h>

#include "shared/filenames.h"

namespace {

struct NameCase
{
    const char16_t* text;
    const char16_t* expected;
};

// Takes the converter as a function pointer so that one loop serves the three tests; the trace
// names the input of a failing row.
void ExpectEach(QString (*convert)(const QString&), std::initializer_list<NameCase> cases)
{
    for (const NameCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(convert(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
    }
}

} // namespace

TEST(FileNames, DashesCharactersThatFileNamesCannotHold)
{
    // A slash becomes an underscore, while the colon, the blank and the question mark each become
    // a dash. Neighbours are not merged: ": " gives two dashes.
    ExpectEach(&DashedFileName, {
                                    {u"A/B: C?", u"A_B--C-"},
                                    {u"a\\b*c<d>e|f\"g", u"a-b-c-d-e-f-g"},
                                    {u"Entry list", u"Entry-list"},
                                    {u"", u""},
                                });
}

TEST(FileNames, MakesSafeFileNamesFromCaptions)
{
    // White space at the ends is trimmed before replacement, or the leading tab would turn into an
    // underscore. Blanks inside stay.
    ExpectEach(&SafeFileName, {
                                  {u"  a:b*c  ", u"a_b_c"},
                                  {u"x/y\\z|w\"v<u>t?", u"x_y_z_w_v_u_t_"},
                                  {u"tab\tin\x01side", u"tab_in_side"},
                                  {u"\t\r\nGT3 Pro-Am \n", u"GT3 Pro-Am"},
                                  {u"Résultats", u"Résultats"},
                                  {u"   ", u""},
                              });
}

TEST(FileNames, MakesValidIdentifiers)
{
    // A leading digit is replaced, not prefixed: 2WD gives _WD. Letters outside ASCII are replaced
    // too.
    ExpectEach(&MakeValidIdent, {
                                    {u"2WD Pro-Am", u"_WD_Pro_Am"},
                                    {u"GT3", u"GT3"},
                                    {u"_x9", u"_x9"},
                                    {u"Über", u"_ber"},
                                    {u"a\U0001F3C1b", u"a_b"}, // one "_" for a character outside the basic plane
                                    {u"", u""},
                                });
}
