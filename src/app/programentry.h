#pragma once

// The program's entry: the application object, the windows in their fixed order, the message loop.

#include <QApplication>

// The application object of the program: an exception that escapes an event handler is reported
// (a message and the warning log) instead of ending the program unseen.
class CorvaloApplication : public QApplication
{
public:
    CorvaloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Creates the main window (its creation handler checks the data folder), the line chart, the
// flag-times window and the web-socket client; with the data folder accepted the remaining windows,
// hidden; shows the main window and runs the message loop. A first argument naming a replay file
// (.log, .txt, .zip) is loaded and played after the first show. Returns the exit code; 0 when the
// program ends because the data folder was refused.
int RunProgram(QApplication& app);
