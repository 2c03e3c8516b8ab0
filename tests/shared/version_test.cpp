/*
 * Checks that the version text has exactly four parts between dots and that they are
 * ProgramVersionPart(0) to ProgramVersionPart(3) in that order.
 */
#include <gtest/gtest.h>

#include "shared/version.h"

TEST(ProgramVersion, HasFourDottedNumbers)
{
    EXPECT_EQ(ProgramVersionText().split('.').size(), 4);
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("%1.%2.%3.%4")
                                        .arg(ProgramVersionPart(0))
                                        .arg(ProgramVersionPart(1))
                                        .arg(ProgramVersionPart(2))
                                        .arg(ProgramVersionPart(3)));
}
