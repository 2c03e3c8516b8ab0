/*
 * Gives the version numbers compiled in from the configuration header, as one text or part by
 * part.
 */
#include "shared/version.h"

#include "corvalo_version_config.h"

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(CORVALO_VERSION_MAJOR)
        .arg(CORVALO_VERSION_MINOR)
        .arg(CORVALO_VERSION_PATCH)
        .arg(CORVALO_VERSION_BUILD);
}

int ProgramVersionPart(int index)
{
    switch (index) {
    case 0: return CORVALO_VERSION_MAJOR;
    case 1: return CORVALO_VERSION_MINOR;
    case 2: return CORVALO_VERSION_PATCH;
    case 3: return CORVALO_VERSION_BUILD;
    default: return 0;
    }
}
