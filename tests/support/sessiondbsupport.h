#pragma once

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

class SqlDatabase;

// Points the session database's folders at `folder` (the weather file becomes
// "corvalo_Weather.abs" there) and opens `fileName` in it without emptying. True when the
// tables were prepared.
bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName);

// The rows of a query, each as its columns joined with "|" ("-" for null), in the query's order.
QStringList QueryRowTexts(SqlDatabase& db, const QByteArray& sql);

// The rows of every table of the database's main schema, by table name, each row as its columns
// joined with "|" (QueryRowTexts) without the columns named in `ignoredColumns`, sorted: two
// databases that hold the same rows give the same map whatever order the rows were written in.
std::map<QString, QStringList> TableRowTexts(SqlDatabase& db, const QStringList& ignoredColumns);

// What differs between two TableRowTexts results: for each table, the tables one of them lacks
// and up to `shownRows` rows found only in one or the other. Empty when they are equal.
QString TableRowDifferences(const std::map<QString, QStringList>& expected,
                            const std::map<QString, QStringList>& actual, int shownRows = 8);

// A race model whose session database is a file of a temporary folder: the shared part of the
// fixtures of tests that write the model's rows. Members are destroyed model first, folder last.
struct TestDatabaseModel
{
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;

    // Opens `fileName` in the folder (OpenTestSessionDatabase) and points the model at it. True
    // when the tables were prepared.
    bool OpenModelDatabase(const QString& fileName);
};
