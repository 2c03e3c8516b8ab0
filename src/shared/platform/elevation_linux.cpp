/*
 * Refuses every elevated start and answers both privilege questions from the effective user id.
 */
#include "shared/platform/elevation.h"

#include <unistd.h>

bool RunElevated(const QString& file, const QString& parameters)
{
    Q_UNUSED(file);
    Q_UNUSED(parameters);
    return false;
}

bool IsProcessElevated()
{
    return ::geteuid() == 0;
}

bool IsAdminGroupMember()
{
    return ::geteuid() == 0;
}
