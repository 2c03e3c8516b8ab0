/*
 * Lets the test binary serve as its own helper process. Routines are registered by name in a map,
 * StartChildRoutine starts the same executable again with that name in an environment variable,
 * and RunRequestedChildRoutine in the child looks the name up and runs the routine. The parent
 * then follows the child's output with WaitForChildLine.
 */
#include "support/childprocess.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>

namespace {

const char* const kChildVariable = "CORVALO_TEST_CHILD";

QMap<QString, ChildRoutine>& Routines()
{
    // A function-local static exists from its first use, so registrations made during the static
    // initialization of other source files find the map ready, whatever order those files are
    // initialized in.
    static QMap<QString, ChildRoutine> routines;
    return routines;
}

} // namespace

bool RegisterChildRoutine(const char* name, ChildRoutine routine)
{
    Routines().insert(QString::fromLatin1(name), routine);
    return true;
}

std::optional<int> RunRequestedChildRoutine()
{
    const QString name = qEnvironmentVariable(kChildVariable);
    if (name.isEmpty())
        return std::nullopt;
    const ChildRoutine routine = Routines().value(name);
    if (!routine) {
        qWarning("No child routine named %s", qPrintable(name));
        return 2;
    }
    return routine();
}

void StartChildRoutine(QProcess& process, const QString& name, const QProcessEnvironment& environment,
                       const QStringList& arguments)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QString::fromLatin1(kChildVariable), name);
    // Inserted last, so a caller's entry replaces an inherited one of the same name.
    for (const QString& key : environment.keys())
        all.insert(key, environment.value(key));
    process.setProcessEnvironment(all);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
}

bool WaitForChildLine(QProcess& process, const QString& text, QStringList* seen)
{
    while (true) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (seen)
                seen->append(line);
            if (line.contains(text))
                return true;
        }
        // Bounded, so a child that hangs fails the test instead of stopping the run.
        if (!process.waitForReadyRead(60000) && !process.canReadLine()) {
            // A last line without a line end never satisfies canReadLine, so whatever is left is
            // taken as one text.
            const QString rest = QString::fromUtf8(process.readAll()).trimmed();
            if (seen && !rest.isEmpty())
                seen->append(rest);
            return rest.contains(text);
        }
    }
}
