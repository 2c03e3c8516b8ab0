/*
 * Interprets the argument list without keeping state. The offline words are looked for in all
 * arguments, whereas the detach word and the replay file are read only at index 1.
 * ReplayArgumentProblem asks ReplayFileArgument first, so a message appears only for an argument
 * that function has turned down.
 */
#include "app/core/commandline.h"

#include "shared/startup.h"

#include <QFileInfo>

bool ConnectionWanted(const QStringList& arguments)
{
    static const QStringList offline = {QStringLiteral("-OFFLINE"), QStringLiteral("-Pelkan"),
                                        QStringLiteral("-Durmo")};
    for (const QString& argument : arguments)
        for (const QString& word : offline)
            if (argument.compare(word, Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

bool DetachRequested(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1).contains(QStringLiteral("detach"));
}

bool ReplacesRunningInstance(const QStringList& arguments)
{
    return CmdLineHasSwitch(QStringLiteral("INSTALLING"), arguments) ||
           CmdLineHasSwitch(QStringLiteral("UPDATING"), arguments);
}

QString ReplayFileArgument(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return {};
    const QFileInfo file(arguments.at(1));
    // Only the part after the last dot counts: "race.log.zip" passes as "zip", "race.log.bak" is
    // turned down.
    const QString suffix = file.suffix().toLower();
    if (suffix != QLatin1String("log") && suffix != QLatin1String("txt") && suffix != QLatin1String("zip"))
        return {};
    if (!file.isFile())
        return {};
    return file.absoluteFilePath();
}

QString ReplayArgumentProblem(const QStringList& arguments)
{
    if (arguments.size() < 2 || !ReplayFileArgument(arguments).isEmpty())
        return {};
    const QString argument = arguments.at(1);
    // The switch test gets a list of its own, with an empty string in the program path's place, so
    // that a switch further along does not silence the message about a mistyped file name.
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')) || DetachRequested(arguments) ||
        ReplacesRunningInstance({QString(), argument}))
        return {};
    const QFileInfo file(argument);
    const QString start = QStringLiteral("Cannot replay \"") + argument + QStringLiteral("\": ");
    if (!file.exists())
        return start + QStringLiteral("there is no such file.");
    if (!file.isFile())
        return start + QStringLiteral("it is not a file.");
    // What gets this far is an existing file, so its extension is the remaining reason for
    // ReplayFileArgument to have refused it.
    return start + QStringLiteral("only .log, .txt and .zip files can be replayed.");
}
