#include "support/sessiondbsupport.h"

#include "sessiondb/sessiondatabase.h"

bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName)
{
    db.DatabaseFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    db.DataFolder = db.DatabaseFolder;
    db.ProgramName = QStringLiteral("corvalo");
    return CreateSessionDatabase(db, fileName, false).TablesPrepared;
}
