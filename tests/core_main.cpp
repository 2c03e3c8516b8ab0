#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/childprocess.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // A test that needs a second process starts this binary again to run one of its routines.
    if (const auto exitCode = RunRequestedChildRoutine())
        return *exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
