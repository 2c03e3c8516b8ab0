/*
 * Translates each KnownFolder into a Qt standard location and returns the writable path for it.
 */
#include "shared/platform/knownfolders.h"

#include <QStandardPaths>

QString GetKnownFolderPath(KnownFolder folder)
{
    QStandardPaths::StandardLocation location = QStandardPaths::GenericDataLocation;
    switch (folder) {
    case KnownFolder::Desktop:
        location = QStandardPaths::DesktopLocation;
        break;
    case KnownFolder::Documents:
        location = QStandardPaths::DocumentsLocation;
        break;
    case KnownFolder::Downloads:
        location = QStandardPaths::DownloadLocation;
        break;
    // The Generic locations carry no organization or application name, so callers append their own
    // subfolders.
    case KnownFolder::LocalAppData:
        location = QStandardPaths::GenericDataLocation;
        break;
    case KnownFolder::Config:
        location = QStandardPaths::GenericConfigLocation;
        break;
    case KnownFolder::InternetCache:
        location = QStandardPaths::GenericCacheLocation;
        break;
    }
    // The folder is not created here, so the path may not exist yet.
    return QStandardPaths::writableLocation(location);
}
