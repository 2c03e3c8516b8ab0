#pragma once

// The command-line switches the program tests, each on the full argument list (the program path
// first, as QCoreApplication::arguments() gives it).

#include <QString>
#include <QStringList>

// Connecting to the timing server is wanted unless some argument, the program path included,
// equals "-OFFLINE", "-Pelkan" or "-Durmo" without regard to case.
bool ConnectionWanted(const QStringList& arguments);

// "detach": the first argument after the program path contains the word, case as written. The
// analysis windows then get their own taskbar buttons; the word in a later argument does nothing.
bool DetachRequested(const QStringList& arguments);

// "INSTALLING" or "UPDATING" in some argument (upper case compared): start-up first waits for the
// instance it replaces to end.
bool ReplacesRunningInstance(const QStringList& arguments);

// The replay file named by the first argument: an existing file ending in ".log", ".txt" or ".zip"
// (case ignored). Empty when there is none.
QString ReplayFileArgument(const QStringList& arguments);

// Why the first argument, meant as a replay file, cannot be replayed: a file that is missing, a
// folder, or a file whose extension is not ".log", ".txt" or ".zip". Empty when it can be replayed,
// when there is none, or when it is a switch (it starts with "-", or is "detach", "INSTALLING" or
// "UPDATING").
QString ReplayArgumentProblem(const QStringList& arguments);
