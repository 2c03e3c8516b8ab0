#include <QApplication>
#include <gtest/gtest.h>

#include "support/childprocess.h"
#include "ui/uiservices.h"

int main(int argc, char** argv)
{
    // The tests are listed and run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallUiServices();
    // A test that needs a second process starts this binary again to run one of its routines.
    if (const auto exitCode = RunRequestedChildRoutine())
        return *exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
