#include "sessiondb/sessiondatabase.h"

#include "model/racemodel.h"
#include "sessiondb/catalogue.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// How long the trial open of a session file waits for a lock before it takes a file of its own.
constexpr int kTrialBusyTimeoutMs = 1000;

using TableMember = std::unique_ptr<SqlTable> SessionDatabase::*;

// The handles in the order of SessionCatalogue().
constexpr TableMember kSessionTableMembers[] = {
    &SessionDatabase::CompetitorsTable,     &SessionDatabase::SessionTable,     &SessionDatabase::SessionLogTable,
    &SessionDatabase::SessionInfoTable,     &SessionDatabase::SectionInfoTable, &SessionDatabase::SectionLogTable,
    &SessionDatabase::LineCrossingLogTable, &SessionDatabase::StintsTable,      &SessionDatabase::FlagTimesTable,
};

QString FallbackFolder(const SessionDatabase& db)
{
    return WithSeparator(db.DataFolder) + QStringLiteral("databases/");
}

// Creates an empty database file (and its folder). False when either cannot be made.
bool CreateDatabaseFile(const QString& file)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    try {
        SqlDatabase db;
        db.open(file);
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

// Opens an existing file and closes it again: false when it is held, damaged or unwritable.
bool TrialOpen(const QString& file, bool exclusive)
{
    try {
        SqlDatabase db;
        SqlDatabase::OpenOptions options;
        options.create = false;
        options.exclusive = exclusive;
        options.busyTimeoutMs = kTrialBusyTimeoutMs;
        db.open(file, options);
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

// "Q1.abs" in process 5120 becomes "Q1_5120.abs" in the same folder.
QString WithProcessId(const QString& file)
{
    const QFileInfo info(file);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString folder = file.left(file.size() - info.fileName().size());
    return folder + name + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()) +
           QStringLiteral(".abs");
}

// Makes the file when it is missing, else in the fallback folder. Returns the file name used,
// or an empty text when neither could be created.
QString EnsureDatabaseFile(const SessionDatabase& db, const QString& file)
{
    if (QFileInfo::exists(file) || CreateDatabaseFile(file))
        return file;
    const QString fallback = FallbackFolder(db) + QFileInfo(file).fileName();
    if (QFileInfo::exists(fallback) || CreateDatabaseFile(fallback))
        return fallback;
    return {};
}

// Flag periods are kept per session like the other tables' rows. A database made before FlagTimes
// carried the session column gets it; its rows without a session code become the session's own when
// the database holds one session (with several, which session a row was is not known, and no
// session takes it).
void KeyFlagRowsBySession(SqlDatabase& db)
{
    const QString flagTimes = QStringLiteral("FlagTimes");
    if (!db.tableExists(flagTimes) || !db.tableExists(QStringLiteral("SessionInfo")))
        return;
    try {
        bool hasColumn = false;
        SqlStatement columns = db.prepare("SELECT 1 FROM pragma_table_info('FlagTimes') WHERE name='SessionCode'");
        hasColumn = columns.step();
        columns.reset();
        if (!hasColumn)
            db.exec("ALTER TABLE FlagTimes ADD COLUMN SessionCode VARCHAR(4)");
        SqlStatement sessions = db.prepare("SELECT DISTINCT SessionCode FROM SessionInfo LIMIT 2");
        QStringList codes;
        while (sessions.step())
            codes << sessions.text(0);
        sessions.reset();
        if (codes.size() != 1)
            return;
        SqlStatement adopt = db.prepare("UPDATE FlagTimes SET SessionCode=?1 WHERE IFNULL(SessionCode,'')=''");
        adopt.bindText(1, codes.front());
        adopt.execute();
    } catch (const SqlError&) {
        // A table that cannot be changed (a read-only file) keeps its rows as they are.
    }
}

void PrepareSessionTables(SessionDatabase& db, bool empty)
{
    if (!db.InMemory)
        KeyFlagRowsBySession(db.Session);
    // The handles the call before retired are freed now; those this call retires stay (closed)
    // until the next one. Each keeps a table's column list and buffers, about 250 KB per call.
    db.RetiredTables.clear();
    const QList<CatalogueTable>& catalogue = SessionCatalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const CatalogueTable& def = catalogue[i];
        auto table = std::make_unique<SqlTable>(db.Session, def.name, db.InMemory);
        table->setSelectiveColumns(def.selectiveColumns);
        // The section-time message edits nearly every section row the lap engine has just
        // inserted: the rows of a drain wait for its commit and go in once, with their final values.
        table->setRowsWaitForCommit(def.name == QLatin1String("SectionLog"));
        // An existing table is used with the columns it has.
        if (db.InMemory || !table->exists())
            table->create(CatalogueSchema(def));
        table->setCurrentIndex(def.currentIndex);
        if (empty) {
            table->close();
            try {
                table->empty();
            } catch (const SqlError&) {
                // A table that cannot be emptied keeps its rows.
            }
        }
        table->open();
        std::unique_ptr<SqlTable>& slot = db.*kSessionTableMembers[i];
        if (slot)
            db.RetiredTables.push_back(std::move(slot));
        slot = std::move(table);
    }
}

void PrepareWeatherTable(SessionDatabase& db)
{
    const CatalogueTable& def = WeatherCatalogue();
    if (!db.WeatherTable) {
        db.WeatherTable = std::make_unique<SqlTable>(db.Weather, def.name, db.InMemory);
        db.WeatherTable->setSelectiveColumns(def.selectiveColumns);
    }
    try {
        // The table is made whenever its database lacks it: an in-memory table is gone after a
        // reconnect, and a per-instance weather file starts empty.
        if (!db.WeatherTable->exists())
            db.WeatherTable->create(CatalogueSchema(def));
        db.WeatherTable->close();
        db.WeatherTable->setCurrentIndex(def.currentIndex);
        db.WeatherTable->open();
    } catch (const SqlError&) {
        // Weather logging is optional: the table stays closed.
    }
}

} // namespace

std::vector<SqlTable*> SessionDatabase::sessionTables() const
{
    std::vector<SqlTable*> tables;
    for (TableMember member : kSessionTableMembers)
        tables.push_back((this->*member).get());
    return tables;
}

QString CouldNotCreateDatabaseMessage()
{
    return QStringLiteral("Could not create database. Please check database path.");
}

QString CouldNotCreateDatabaseFileMessage(const QString& fileName)
{
    return QStringLiteral("Could not create database ") + fileName +
           QStringLiteral(". Please check database path and file for write permission");
}

SessionDatabaseResult CreateSessionDatabase(SessionDatabase& db, const QString& fileName, bool empty)
{
    SessionDatabaseResult result;
    db.Session.close();
    db.Weather.close();

    // Session database.
    QString file = fileName;
    if (!file.contains(QLatin1Char('/')))
        file = WithSeparator(db.DatabaseFolder) + file;

    if (!QFileInfo::exists(file) && !CreateDatabaseFile(file)) {
        file = FallbackFolder(db) + QFileInfo(file).fileName();
        if (!QFileInfo::exists(file)) {
            if (CreateDatabaseFile(file))
                db.DatabaseFolder = QFileInfo(file).absolutePath() + QLatin1Char('/');
            else
                result.Messages << CouldNotCreateDatabaseMessage();
        }
    }
    if (!TrialOpen(file, false))
        file = WithProcessId(file);
    const QString sessionFile = EnsureDatabaseFile(db, file);
    if (sessionFile.isEmpty()) {
        result.Messages << CouldNotCreateDatabaseFileMessage(FallbackFolder(db) + QFileInfo(file).fileName());
        return result;
    }
    db.Session.open(sessionFile);

    // Weather database: one per program, or one per instance while another instance has it.
    const QString weatherFile = WithSeparator(db.DatabaseFolder) + db.ProgramName + QStringLiteral("_Weather.abs");
    QString weather = EnsureDatabaseFile(db, weatherFile);
    if (weather.isEmpty()) {
        result.Messages << CouldNotCreateDatabaseFileMessage(FallbackFolder(db) + QFileInfo(weatherFile).fileName());
        return result;
    }
    if (!TrialOpen(weather, true))
        weather = WithSeparator(db.DatabaseFolder) + db.ProgramName + QStringLiteral("_Weather_") +
                  QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".abs");
    db.Weather.open(weather);

    PrepareSessionTables(db, empty);
    PrepareWeatherTable(db);
    result.TablesPrepared = true;
    return result;
}

bool ReadDatabaseInMemory(const QString& programSettings, const QString& programNamedIni)
{
    const IniFile ini(SettingsFileToRead(programSettings, programNamedIni));
    return ini.ReadBool(QStringLiteral("Database"), QStringLiteral("InMemory"), false);
}

SessionDatabase& TheSessionDatabase()
{
    static SessionDatabase db;
    return db;
}

SessionDatabaseResult CreateSessionDatabase(RaceModel& model, const QString& fileName, bool empty)
{
    SessionDatabase& db = TheSessionDatabase();
    model.Database = &db;
    const QString program = QFileInfo(ProgramFilePath()).fileName();
    db.InMemory = ReadDatabaseInMemory(SettingsFile(QStringLiteral(".ini")),
                                       ChangeFileExt(ProgramFilePath(), QStringLiteral(".ini")));
    db.DataFolder = DataFolder;
    db.DatabaseFolder = DatabaseFolder.isEmpty() ? DataFolder : DatabaseFolder;
    db.ProgramName = ChangeFileExt(program, QString());
    const QString folderBefore = db.DatabaseFolder;
    // The first step of the call closes the old connection, and the reports' tables with it.
    model.Changes.markSession(SessionChangeDatabaseReopened);
    SessionDatabaseResult result = CreateSessionDatabase(db, fileName, empty);
    if (db.DatabaseFolder != folderBefore)
        DatabaseFolder = db.DatabaseFolder;
    model.TrackModel.SectionLinesComplete = false;
    return result;
}
