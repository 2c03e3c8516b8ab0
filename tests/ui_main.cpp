#include <QApplication>
#include <gtest/gtest.h>

#include "ui/uiservices.h"

int main(int argc, char** argv)
{
    // The tests are listed and run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallUiServices();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
