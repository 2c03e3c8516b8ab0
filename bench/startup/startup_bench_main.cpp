// Start-up time of the program: from starting the process to the main window's first display
// tick, offscreen, with an empty session and no connection ("-offline"), in a fresh data folder.
//
// Without arguments the program starts itself N times (CORVALO_STARTUP_RUNS, default 10) as a
// child that runs the program's entry and prints "tick" at the first display tick; the time from
// starting the child to that line is one measurement; the time to its "shown" line (the message
// loop started, the main window shown) is printed beside it. It prints each run and the medians.

#include "app/mainwindow.h"
#include "app/programentry.h"
#include "shared/apppaths.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kChildVariable = "CORVALO_STARTUP_CHILD";

// The program as a user starts it, its data folder being the folder of the program file.
int RunChild(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CorvaloApplication app(argc, argv);
    InstallUiServices();
    const QString folder = qEnvironmentVariable(kChildVariable);
    const QString program = folder + QStringLiteral("/bin/corvalo");
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QFile file(program);
    if (file.open(QIODevice::WriteOnly))
        file.write("program");
    file.close();
    SetProgramFilePath(program);
    ApplicationTitle = QStringLiteral("Corvalo start-up bench ") + QString::number(QCoreApplication::applicationPid());

    // Once the message loop runs, the first display tick ends the run.
    QTimer::singleShot(0, &app, [] {
        std::printf("shown\n");
        std::fflush(stdout);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<TfrmMain*>(widget)) {
                QObject::connect(&main->tmrDisplay, &QTimer::timeout, main, [] {
                    std::printf("tick\n");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
                return;
            }
        }
        std::printf("no main window\n");
        QCoreApplication::exit(1);
    });
    return RunProgram(app);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs =
        qEnvironmentVariableIsSet("CORVALO_STARTUP_RUNS") ? qEnvironmentVariableIntValue("CORVALO_STARTUP_RUNS") : 10;
    std::vector<double> times;
    std::vector<double> shownTimes;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath(QStringLiteral("home/.config")));
        QDir().mkpath(folder.filePath(QStringLiteral("home/.local/share")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), folder.path());
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("home/.local/share")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-offline")});
        bool ticked = false;
        double shown = 0;
        while (!ticked && child.waitForReadyRead(30000)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "shown")
                    shown = double(timer.nsecsElapsed()) / 1e9;
                ticked = ticked || line == "tick";
            }
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        child.waitForFinished(30000);
        if (!ticked) {
            std::fprintf(stderr, "run %d: no display tick (exit code %d)\n", run + 1, child.exitCode());
            return 1;
        }
        times.push_back(seconds);
        shownTimes.push_back(shown);
        std::printf("run %d: %.3f s to the first display tick (%.3f s to the shown main window)\n", run + 1, seconds,
                    shown);
    }
    std::sort(times.begin(), times.end());
    std::sort(shownTimes.begin(), shownTimes.end());
    if (!times.empty())
        std::printf("first display tick: median %.3f s, fastest %.3f s, slowest %.3f s; shown main window: median "
                    "%.3f s (%d runs)\n",
                    times[times.size() / 2], times.front(), times.back(), shownTimes[shownTimes.size() / 2],
                    int(times.size()));
    return 0;
}
