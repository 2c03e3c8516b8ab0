#pragma once

// The session database ("VoR": competitors, results, lap log, session and section information,
// section log, crossing log, stints, flag periods) and the weather database ("Weather", shared
// by every session), with the table handles every writer uses.
//
// Writers locate, edit or insert and post rows through the handles; readers run their own
// queries on Session, naming each table by its handle's tableName(). A handle that is null or
// not open means: write no row. A handle replaced by CreateSessionDatabase stays a valid object
// (closed) until the next call of CreateSessionDatabase frees it: a caller may hold one across one
// call, never across two.
//
// Writers do not commit per row. The input drain wraps its batch in one transaction with
// SqlBatch(db.Session); a write outside a batch commits at once.

#include "sessiondb/sessionlapenginerows.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct SessionDatabase
{
    SqlDatabase Session{QStringLiteral("VoR")};
    SqlDatabase Weather{QStringLiteral("Weather")};

    std::unique_ptr<SqlTable> CompetitorsTable;
    std::unique_ptr<SqlTable> SessionTable;
    std::unique_ptr<SqlTable> SessionLogTable;
    std::unique_ptr<SqlTable> SessionInfoTable;
    std::unique_ptr<SqlTable> SectionInfoTable;
    std::unique_ptr<SqlTable> SectionLogTable;
    std::unique_ptr<SqlTable> LineCrossingLogTable;
    std::unique_ptr<SqlTable> StintsTable;
    std::unique_ptr<SqlTable> FlagTimesTable;
    std::unique_ptr<SqlTable> WeatherTable;

    // Where the files go. A session file name without a folder is placed in DatabaseFolder; a
    // file that cannot be created there goes to DataFolder + "databases/" (which then becomes
    // DatabaseFolder). Both end with '/'.
    QString DatabaseFolder;
    QString DataFolder;
    // The program file's name without extension: the weather file is ProgramName + "_Weather.abs".
    QString ProgramName;
    // All ten tables are temporary tables of their connections, made afresh by every call.
    bool InMemory = false;

    // The nine session table handles in the order they are prepared.
    std::vector<SqlTable*> sessionTables() const;

    // Handles replaced by the last call, kept alive (and closed) until the next call.
    std::vector<std::unique_ptr<SqlTable>> RetiredTables;

    // The connection generation under which the index SessionLog(Number, Laps) was last made
    // (EnsureSessionLogCarIndex, reporttable.h); 0 for never.
    uint64_t SessionLogCarIndexGeneration = 0;
    // The same for the index SectionLog(Number, Section, TrackStatus, SectionTime)
    // (EnsureSectionLogTimeIndex).
    uint64_t SectionLogTimeIndexGeneration = 0;

    // The lap engine's rows into this database: a model whose Database points here writes them.
    SessionLapEngineRows LapRows{*this};
};

struct SessionDatabaseResult
{
    // Messages for the user, in the order they arose (the shell shows them).
    QStringList Messages;
    // False when the call stopped before preparing the tables.
    bool TablesPrepared = false;
};

// Opens (or creates) the session database file and the weather database and prepares the ten
// tables. With empty true the nine session tables are emptied; the weather table never is.
// A file that cannot be created is tried in DataFolder + "databases/"; a session file that cannot
// be opened (held, damaged) is replaced by "<name>_<pid>.abs"; a weather file held by another
// running instance by "<program>_Weather_<pid>.abs". Errors of the final opens and of preparing
// a session table are thrown as SqlError.
SessionDatabaseResult CreateSessionDatabase(SessionDatabase& db, const QString& fileName, bool empty);

class RaceModel;

// The program's session database: made on first use, kept for the life of the process.
SessionDatabase& TheSessionDatabase();

// The program's call: reads [Database] InMemory from the program settings (SettingsFile(".ini"),
// or the ini file named after the program when that one is missing), takes DatabaseFolder,
// DataFolder and the program file's name (shared/apppaths.h), runs CreateSessionDatabase on
// TheSessionDatabase() and writes a moved DatabaseFolder back. Points model.Database at it,
// clears the track's SectionLinesComplete and marks SessionChangeDatabaseReopened in the model's
// change set (the temporary tables of the reports ended with the old connection), also when the
// call fails: the old connection is closed by then. Callers keep the decoding worker out, as for
// every write of the model.
SessionDatabaseResult CreateSessionDatabase(RaceModel& model, const QString& fileName, bool empty);

// Key InMemory of section "Database": from programSettings, or from programNamedIni when only
// that file exists. False when neither has it.
bool ReadDatabaseInMemory(const QString& programSettings, const QString& programNamedIni);

// Kept for the time-card commands: does nothing.
inline void BuildTimeCardTable(bool /*flag*/) {}

// Texts shown when a database file cannot be created.
QString CouldNotCreateDatabaseMessage();
QString CouldNotCreateDatabaseFileMessage(const QString& fileName);
