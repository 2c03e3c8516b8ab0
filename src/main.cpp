/*
 * Creates the application, installs the UI services, then runs the program.
 */
#include "app/programentry.h"
#include "ui/uiservices.h"

int main(int argc, char** argv)
{
    CorvaloApplication app(argc, argv);
    InstallUiServices();
    return RunProgram(app);
}
