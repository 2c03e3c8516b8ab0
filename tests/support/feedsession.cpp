#include "support/feedsession.h"

#include "feed/feedbuffer.h"
#include "shared/timetext.h"
#include "support/feedtext.h"

#include <QDir>

#include <stdexcept>

FeedSession::FeedSession(bool withDatabase) : Now(UnixSecondsToDateTime(StartUnixSeconds))
{
    Rig.LocalClock = [this] { return Now; };
    if (!withDatabase)
        return;
    if (!Folder.isValid())
        throw std::runtime_error("no temporary folder for the session database");
    QDir(Folder.path()).mkpath(QStringLiteral("db"));
    QDir(Folder.path()).mkpath(QStringLiteral("data"));
    Database.DatabaseFolder = Folder.filePath(QStringLiteral("db/"));
    Database.DataFolder = Folder.filePath(QStringLiteral("data/"));
    Database.ProgramName = QStringLiteral("corvalo");
    if (!CreateSessionDatabase(Database, QStringLiteral("Test.abs"), true).TablesPrepared)
        throw std::runtime_error("the session database could not be made");
    Rig.Database = &Database;
}

int32_t FeedSession::Feed(std::string_view withBars)
{
    FeedBuffer buffer(FeedLine(withBars));
    return Rig.ProcessMessage(buffer);
}

QList<QVariantMap> FeedSession::Rows(const QString& table)
{
    QList<QVariantMap> rows;
    SqlStatement query = Database.Session.prepare(
        (QStringLiteral("SELECT * FROM ") + QuoteSqlName(table) + QStringLiteral(" ORDER BY rowid")).toUtf8());
    while (query.step()) {
        QVariantMap row;
        for (int column = 0; column < query.columnCount(); ++column)
            row.insert(query.columnName(column), query.value(column));
        rows.append(row);
    }
    return rows;
}
