#pragma once

#include <QString>

struct SessionDatabase;

// Points the session database's folders at `folder` (the weather file becomes
// "corvalo_Weather.abs" there) and opens `fileName` in it without emptying. True when the
// tables were prepared.
bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName);
