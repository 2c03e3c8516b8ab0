#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct SessionDatabase;
class SqlDatabase;

// Points the session database's folders at `folder` (the weather file becomes
// "corvalo_Weather.abs" there) and opens `fileName` in it without emptying. True when the
// tables were prepared.
bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName);

// The rows of a query, each as its columns joined with "|" ("-" for null), in the query's order.
QStringList QueryRowTexts(SqlDatabase& db, const QByteArray& sql);
