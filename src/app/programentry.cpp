#include "app/programentry.h"

#include "app/core/commandline.h"
#include "app/core/windowregistry.h"
#include "app/mainwindow.h"
#include "app/programwiring.h"
#include "app/windowset.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"

#include <QDebug>
#include <QTimer>

#include <exception>

namespace {

void ReportEscapedException(const QString& what)
{
    const QString text = QStringLiteral("Unexpected error: ") + what;
    qCritical().noquote() << text;
    ShowMessageBox(text, MessageIcon::Error);
}

} // namespace

CorvaloApplication::CorvaloApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CorvaloApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportEscapedException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportEscapedException(QStringLiteral("unknown exception"));
    }
    return false;
}

int RunProgram(QApplication& app)
{
    try {
        // 1. The title names the instance semaphore and starts the caption.
        app.setApplicationName(QStringLiteral("Corvalo"));
        app.setApplicationDisplayName(ApplicationTitle);

        // 2. The main window (its creation handler runs now), then the early objects.
        WindowRegistry registry;
        TfrmMain::Context context;
        context.Windows = &registry;
        TfrmMain main(context);
        WindowSet windows(registry, &main, DetachRequested(main.Arguments()));
        main.Windows_ = &windows;
        InstallProgramSteps(main, windows);
        main.registerVersion();
        windows.CreateEarly();

        // 4. A refused data folder ends the program here.
        if (!main.DataFolderOk)
            return 0;

        // 3. The remaining windows, hidden; then the message loop, which shows the main window.
        windows.CreateRemaining();
        main.show();
        const QString replay = ReplayFileArgument(main.Arguments());
        if (!replay.isEmpty() && main.steps.loadAndPlayReplay)
            QTimer::singleShot(0, &main, [&main, replay] { main.steps.loadAndPlayReplay(replay); });
        // A file that cannot be replayed is named with the reason, not ignored.
        if (const QString problem = ReplayArgumentProblem(main.Arguments()); !problem.isEmpty())
            QTimer::singleShot(0, &main, [&main, problem] {
                main.AddAnnouncement(problem);
                ShowMessageBox(problem, MessageIcon::Warning);
            });
        return app.exec();
    } catch (const std::exception& e) {
        ReportEscapedException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportEscapedException(QStringLiteral("unknown exception"));
    }
    return 1;
}
