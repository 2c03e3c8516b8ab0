#include <QApplication>
#include <cstdio>

#include "shared/version.h"
#include "ui/uiservices.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallUiServices();
    // The main window arrives with the application shell; until then the program reports its version.
    std::printf("Corvalo %s\n", qPrintable(ProgramVersionText()));
    return 0;
}
