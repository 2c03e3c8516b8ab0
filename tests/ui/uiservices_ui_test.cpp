/*
 * Checks that the running Qt platform plugin reports a name.
 */
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(UiTests, RunWithoutADisplay)
{
    EXPECT_FALSE(QGuiApplication::platformName().isEmpty());
}
