#pragma once

// A decoding setup for decoder tests: a race model, a decoder with a clock of its own and a
// session database in a temporary folder.

#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <cstdint>
#include <string_view>

class FeedSession
{
public:
    // With `withDatabase` false the decoder has no session database and writes no rows.
    explicit FeedSession(bool withDatabase = true);
    FeedSession(const FeedSession&) = delete;
    FeedSession& operator=(const FeedSession&) = delete;

    // Decodes one line written with "|" for the separator; the result of ProcessMessage.
    int32_t Feed(std::string_view withBars);

    // The rows of a session-database table in the order they were added, column name to value.
    QList<QVariantMap> Rows(const QString& table);
    // The rows of the weather table of the weather database, in the same form.
    QList<QVariantMap> WeatherRows();
    // One column of those rows as texts (null as empty text).
    QStringList Column(const QString& table, const QString& column);
    // Adds a row to a session-database table, column name to value (as earlier messages would).
    void AddRow(const QString& table, const QVariantMap& values);

    // Moves the decoder's clock on by seconds.
    void Wait(double seconds) { Now += seconds / 86400.0; }

    // The local clock the decoder sees (a date-time value); it starts at StartUnixSeconds.
    double Now;
    static constexpr int32_t StartUnixSeconds = 1716739200; // 2024-05-26 16:00:00

    QTemporaryDir Folder;
    RaceModel Model;
    SessionDatabase Database;
    TTallyrig Rig{Model};
};
