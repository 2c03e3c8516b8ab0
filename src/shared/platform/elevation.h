#pragma once

#include <QString>

// Starting a program with administrator rights. The desktop offers no such request to a program,
// so RunElevated reports that it is not available; an updater then tells the user to install by
// hand.

// Always false: nothing is started.
bool RunElevated(const QString& file, const QString& parameters);
// True only when the process runs as the superuser (effective user id 0).
bool IsProcessElevated();
// True only when the process runs as the superuser (effective user id 0).
bool IsAdminGroupMember();
