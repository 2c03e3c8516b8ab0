#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// Child routines: small programs that a test runs in a process of its own by starting the test
// binary again. A routine is registered under a name; the test binary's main() runs it instead of
// the tests when the environment variable CORVALO_TEST_CHILD names it.

using ChildRoutine = int (*)();

bool RegisterChildRoutine(const char* name, ChildRoutine routine);

// Runs the routine the environment names and gives its exit code; nullopt when none is named.
std::optional<int> RunRequestedChildRoutine();

// Starts this test binary as a child running the named routine, with `environment` added to the
// current environment and `arguments` as its command line. The child's stdout is read through
// the process; stderr goes to the test's stderr.
void StartChildRoutine(QProcess& process, const QString& name, const QProcessEnvironment& environment = {},
                       const QStringList& arguments = {});

// Reads the child's output until a line holding `text` arrives. False when the child ends first;
// the lines read so far are appended to `seen`.
bool WaitForChildLine(QProcess& process, const QString& text, QStringList* seen = nullptr);

// Defines and registers a child routine: TEST_CHILD_ROUTINE(HoldSemaphore) { ...; return 0; }
#define TEST_CHILD_ROUTINE(name)                                                                                       \
    static int name##ChildRoutine();                                                                                   \
    [[maybe_unused]] static const bool name##ChildRegistered = RegisterChildRoutine(#name, &name##ChildRoutine);       \
    static int name##ChildRoutine()
