/*
 * Runs three in-place comparisons with ASCII literals over one table of texts, taking the expected
 * answer for each from the equivalent QString expression at run time, so a new text needs no
 * expected value beside it.
 */
#include <gtest/gtest.h>

#include "shared/asciitext.h"

// The in-place comparisons give what QString's comparisons give, for texts of other lengths,
// other cases, white space around them and characters beyond ASCII.
TEST(AsciiText, ComparisonsAgreeWithQString)
{
    const QString texts[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("Active"),
        QStringLiteral("active"),
        QStringLiteral("Activ"),
        QStringLiteral("Actives"),
        QStringLiteral("IN PIT"),
        QStringLiteral("In Pit"),
        QStringLiteral("in pit"),
        QStringLiteral("IN\u00a0PIT"),
        QStringLiteral("\u0130N PIT"),
        QStringLiteral("R"),
        QStringLiteral("r"),
        QStringLiteral(" R "),
        QStringLiteral("\tr\n"),
        QStringLiteral("\u00a0R"),
        QStringLiteral("RR"),
        QStringLiteral("\u0280"),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(IsAsciiText(text, "Active"), text == QLatin1String("Active")) << text.toStdString();
        EXPECT_EQ(IsAsciiTextIgnoringCase(text, "IN PIT"),
                  text.compare(QLatin1String("IN PIT"), Qt::CaseInsensitive) == 0)
            << text.toStdString();
        EXPECT_EQ(IsTrimmedAsciiTextIgnoringCase(text, "R"),
                  text.trimmed().compare(QLatin1String("R"), Qt::CaseInsensitive) == 0)
            << text.toStdString();
    }
}
