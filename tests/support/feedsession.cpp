/*
 * Wires a decoder to a race model, a clock the test moves by hand and, if wanted, a session
 * database in a temporary folder. Feed turns a readable line into feed bytes and decodes it; the
 * row methods then read the tables, or add to them, through SQL built from the given names.
 */
#include "support/feedsession.h"

#include "feed/feedbuffer.h"
#include "shared/timetext.h"
#include "support/feedtext.h"
#include "support/sessiondbsupport.h"

#include <stdexcept>

namespace {

QList<QVariantMap> TableRows(SqlDatabase& database, const QString& table)
{
    QList<QVariantMap> rows;
    // A table name cannot be a bound parameter, so it goes into the statement text quoted.
    SqlStatement query = database.prepare(
        (QStringLiteral("SELECT * FROM ") + QuoteSqlName(table) + QStringLiteral(" ORDER BY rowid")).toUtf8());
    while (query.step()) {
        QVariantMap row;
        for (int column = 0; column < query.columnCount(); ++column)
            row.insert(query.columnName(column), query.value(column));
        rows.append(row);
    }
    return rows;
}

} // namespace

FeedSession::FeedSession(bool withDatabase) : Now(UnixSecondsToDateTime(StartUnixSeconds))
{
    // The clock reads Now at each call, so a Wait takes effect with the next message. It holds
    // this object's address, which a copy would not share.
    Rig.LocalClock = [this] { return Now; };
    if (!withDatabase)
        return;
    if (!Folder.isValid())
        throw std::runtime_error("no temporary folder for the session database");
    if (!OpenTestSessionDatabase(Database, Folder.path(), QStringLiteral("Test.abs")))
        throw std::runtime_error("the session database could not be made");
    Model.Database = &Database; // as the program's CreateSessionDatabase does
}

int32_t FeedSession::Feed(std::string_view withBars)
{
    FeedBuffer buffer(FeedLine(withBars));
    return Rig.ProcessMessage(buffer);
}

QList<QVariantMap> FeedSession::Rows(const QString& table)
{
    return TableRows(Database.Session, table);
}

QList<QVariantMap> FeedSession::WeatherRows()
{
    return TableRows(Database.Weather, QStringLiteral("Weather"));
}

QStringList FeedSession::Column(const QString& table, const QString& column)
{
    QStringList values;
    // A column the table does not have gives an empty text for each row, the same as a null.
    for (const QVariantMap& row : Rows(table))
        values.append(row.value(column).toString());
    return values;
}

void FeedSession::AddRow(const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList marks;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(QuoteSqlName(it.key()));
        marks.append(QStringLiteral("?"));
    }
    SqlStatement insert = Database.Session.prepare(
        (QStringLiteral("INSERT INTO ") + QuoteSqlName(table) + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
         QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'))
            .toUtf8());
    // Both loops walk the map in key order, so the values meet their columns: Lap 3 and Car 7
    // become the columns Car, Lap with 7 bound at 1 and 3 at 2.
    int index = 1;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        insert.bind(index++, it.value());
    insert.execute();
}
