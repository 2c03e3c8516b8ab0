#include "support/sessiondbsupport.h"

#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName)
{
    db.DatabaseFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    db.DataFolder = db.DatabaseFolder;
    db.ProgramName = QStringLiteral("corvalo");
    return CreateSessionDatabase(db, fileName, false).TablesPrepared;
}

QStringList QueryRowTexts(SqlDatabase& db, const QByteArray& sql)
{
    SqlStatement q = db.prepare(sql);
    QStringList rows;
    while (q.step()) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << (q.isNull(c) ? QStringLiteral("-") : q.text(c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

bool TestDatabaseModel::OpenModelDatabase(const QString& fileName)
{
    if (!OpenTestSessionDatabase(db, dir.path(), fileName))
        return false;
    model.Database = &db;
    return true;
}
