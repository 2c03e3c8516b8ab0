#pragma once

#include <QString>

// Folders of the user that the system knows.
enum class KnownFolder {
    Desktop,
    Documents,
    Downloads,
    LocalAppData,  // the user's data folder (the program's data folder lives below it)
    Config,        // the user's settings folder (the registry file lives below it)
    InternetCache, // the user's cache folder
};

// The folder's path without a trailing separator, or the empty text when the system has none.
QString GetKnownFolderPath(KnownFolder folder);
