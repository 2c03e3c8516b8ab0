/*
 * Stores a session's track in the SessionInfo and SectionInfo tables and builds it again from
 * them. Storing writes the session's row, then the section aliases, then the section rows.
 * Restoring runs the other way: the SessionInfo row gives the session code, the code selects the
 * section rows, these are classified one by one, and the track is rebuilt before the stored timing
 * lines are placed on it. Both directions work directly on the model's TrackModel, and lengths are
 * miles in the model but inches in the section rows.
 */
#include "sessiondb/trackdefinition.h"

#include "model/timeunits.h"
#include "model/trackindexes.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "model/trackrebuildsteps.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/inifile.h"
#include "shared/rounding.h"

#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>
#include <vector>

namespace {

const QString kSessionInfo = QStringLiteral("SessionInfo");

// Writes the track's columns of the session's SessionInfo row, adding the row when missing.
void WriteTrackColumns(RaceModel& model, SqlTable& table)
{
    // The caller's handle may stand on another table, so it is closed before it gets the new name.
    // A handle already open on SessionInfo is used as it is.
    if (table.tableName() != kSessionInfo) {
        table.close();
        table.setTableName(kSessionInfo);
    }
    if (!table.isOpen())
        table.open();
    const TTrackData& track = model.TrackModel;
    SessionInfoRow row;
    row.SessionCode = model.CurrentSession.SessionCode;
    row.Venue = track.Venue;
    row.TrackLength = track.TrackLength;
    row.Sections = track.SectionCount;
    row.TrackName = track.TrackName;
    row.TimeDivisor = SessionTimeDivisor(model.CurrentSession);
    // The session's own database is made when its track becomes known, after the run's message
    // wrote the run into the database open before: the row takes the run the model holds.
    const TSessionInfo& session = model.CurrentSession;
    // An empty text becomes "no value", so that a name the model does not know is told apart from
    // a real one.
    const auto known = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    row.EventName = known(session.EventName);
    row.EventShortName = known(session.EventShortName);
    row.RunName = known(session.RunName);
    row.RunType = known(session.RunType);
    WriteSessionInfoRow(table, row);
}

// Deletes the session's rows of the table (the handle is closed).
void DeleteSessionRows(SqlTable& table, const QString& sessionCode)
{
    // A table name cannot be a bound parameter in SQL, so it is quoted into the text, while the
    // session code is bound.
    SqlStatement remove =
        table.database().prepare("DELETE FROM " + QuoteSqlName(table.tableName()).toUtf8() + " WHERE SessionCode = ?");
    remove.bindText(1, sessionCode);
    remove.execute();
}

// Replaces the session's section rows inside one transaction: the delete and all inserts become
// visible together at the commit. An error while inserting leaves the function before the commit
// is reached.
void WriteSectionInfoRows(RaceModel& model, SqlTable& table)
{
    const QString& code = model.CurrentSession.SessionCode;
    SqlTransaction transaction(table.database());
    try {
        table.close();
        DeleteSessionRows(table, code);
    } catch (const SqlError&) {
        // Old rows that cannot be removed are left; the new ones are written all the same.
    }
    table.open();
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const TSectionData& section = sections.at(i);
        table.insert();
        table.setField(u"SessionCode", code);
        // The ID is the section's position in the list, counted from 0.
        table.setField(u"ID", static_cast<qlonglong>(i));
        table.setField(u"Name", section.Name);
        // Miles become whole inches: a section of 0.5 miles is stored as 31680. Reading back
        // divides by the same factor, so a length survives to about the nearest inch.
        table.setField(u"Length", static_cast<qlonglong>(RoundToInt64(section.Length * InchesPerMile)));
        table.setField(u"Start", section.StartLine);
        table.setField(u"End", section.EndLine);
        table.post();
    }
    transaction.commit();
}

// One SectionInfo row as read back.
struct SectionRow
{
    QString name;
    double lengthInches = 0;
    // Start and end stay variants so that a null column can be told from an empty text when the
    // row is applied.
    QVariant start;
    QVariant end;
};

std::vector<SectionRow> ReadSectionRows(SqlDatabase& database, const QString& sessionCode)
{
    // The order by rowid gives the rows back in the order of their row numbers, which the section
    // list then follows. "End" is quoted because END is a keyword of SQL. Rows without a name are
    // left out, since sections are found by name.
    SqlStatement query = database.prepare("SELECT Name, Length, Start, \"End\" FROM SectionInfo"
                                          " WHERE SessionCode = ? AND Name IS NOT NULL ORDER BY rowid");
    query.bindText(1, sessionCode);
    std::vector<SectionRow> rows;
    while (query.step())
        rows.push_back({query.text(0), query.real(1), query.value(2), query.value(3)});
    return rows;
}

// The value of a column of the current row; null when the table has no such column.
QVariant ColumnValue(SqlTable& table, QStringView column)
{
    return table.hasColumn(column) ? table.field(column) : QVariant();
}

// Track lengths above 100 were stored in thousandths of a mile.
double StoredTrackLength(const QVariant& value)
{
    // A stored 2500 gives 2.5 miles and a stored 2.5 stays 2.5; exactly 100 still counts as miles.
    const double length = value.toDouble();
    return length > 100 ? length / 1000 : length;
}

// Copies the SessionInfo row's track columns; returns the row's session code (or the current one).
QString ReadSessionInfoRow(RaceModel& model, SqlTable& table)
{
    TSessionInfo& session = model.CurrentSession;
    TTrackData& track = model.TrackModel;
    // Without a row, or with a null SessionCode in it, the current session's code is the one
    // returned.
    QString code = session.SessionCode;
    if (table.hasRow()) {
        // Runs `apply` only for a column that exists and is not null, so a database of an older
        // layout or a half-filled row leaves the model's fields as they were.
        const auto with = [&](QStringView column, auto apply) {
            const QVariant value = ColumnValue(table, column);
            if (!value.isNull())
                apply(value);
        };
        with(u"TrackName", [&](const QVariant& v) { session.TrackName = v.toString(); });
        with(u"TrackLength", [&](const QVariant& v) { session.TrackLength = StoredTrackLength(v); });
        with(u"PitLaps", [&](const QVariant& v) { session.QLaps = ClampToInt32(v.toLongLong()); });
        with(u"StartTime", [&](const QVariant& v) { session.StartTimeOfDay = ClampToInt32(v.toLongLong()); });
        with(u"StartDate", [&](const QVariant& v) { session.StartDate = ClampToInt32(v.toLongLong()); });
        with(u"StartDateTime", [&](const QVariant& v) { session.StartDateTime = v.toDouble(); });
        with(u"Venue", [&](const QVariant& v) { session.Title = v.toString(); });
        with(u"TrackLength", [&](const QVariant& v) { track.TrackLength = StoredTrackLength(v); });
        with(u"TrackName", [&](const QVariant& v) { track.TrackName = v.toString(); });
        // The row's code goes to the track and to the caller, who selects the section rows with
        // it; the current session's own code is not changed here.
        with(u"SessionCode", [&](const QVariant& v) { track.TrackSessionCode = code = v.toString(); });
        with(u"Venue", [&](const QVariant& v) { track.Venue = v.toString(); });
        with(u"Sections", [&](const QVariant& v) { track.SectionCount = ClampToInt32(v.toLongLong()); });
    }
    // Worked out from the venue the track now holds, also when the row gave none or there was no
    // row.
    track.Oval = track.Venue == QLatin1String("O") || track.Venue == QLatin1String("I");
    return code;
}

// Kind letters and kind counts of a section read back from its row.
void ClassifyStoredSection(RaceModel& model, TSectionData& section)
{
    // Sets the section's kind from its name first and its length second, and raises the matching
    // counter in the track. The counters must have been zeroed before the first section, as
    // ApplySectionRows does. The branches are tried in order, so a short section whose name makes
    // it a sector is not taken for a speed trap.
    TTrackData& track = model.TrackModel;
    const QString& name = section.Name;
    const QString upper = name.toUpper();
    // These three names begin with S without being sectors; they go on to the tests of length and
    // name below. The first letter must be a capital S, while the three names are compared without
    // regard to case.
    if (name.startsWith(QLatin1Char('S')) && upper != QLatin1String("SPD") && upper != QLatin1String("SPS") &&
        upper != QLatin1String("STOPTIME")) {
        // A two-character name such as S1 is a lap section when S1A and S1B are both found, and a
        // sector otherwise. The sections are added one row at a time, so the lookup sees the
        // halves only when their rows were applied before this one.
        if (name.size() == 2 && FindNamedSection(model, name + QLatin1Char('A')) >= 0 &&
            FindNamedSection(model, name + QLatin1Char('B')) >= 0) {
            section.Kind = QStringLiteral("L");
            ++track.LapSectionCount;
        } else {
            section.Kind = QStringLiteral("S");
            ++track.SectorCount;
        }
    } else if (section.Length < model.SpeedTrapMaxLength / MetresPerMile) {
        ++track.SpeedTrapCount;
        track.SpeedTraps.append(section);
        section.Kind = QStringLiteral("T");
    } else if (name.startsWith(QLatin1Char('I')) && name != QLatin1String("IL")) {
        section.Kind = QStringLiteral("I");
    }
    // Whatever matched no branch counts as a lap section, the name IL among them when it is not
    // short enough for a speed trap.
    if (section.Kind.isEmpty()) {
        section.Kind = QStringLiteral("L");
        ++track.LapSectionCount;
    }
    // The pit letter is added to the kind and does not replace it: a lap section in the pit lane
    // becomes "LP". Code that tests the kind has to expect two letters.
    if (SectionNamesPitLane(section))
        section.Kind += QLatin1Char('P');
}

// Replaces the section list by the stored rows. Counters, sections and timing lines are emptied
// first, because classifying only adds to the counters and looks names up in the list being built.
void ApplySectionRows(RaceModel& model, const std::vector<SectionRow>& rows)
{
    TTrackData& track = model.TrackModel;
    track.LapSectionCount = 0;
    track.SpeedTrapCount = 0;
    track.SectorCount = 0;
    track.Sections.clear();
    track.TimeLines.clear();
    track.LastTrackMessage.clear();
    track.LastTimelineMessage.clear();
    int32_t count = 0;
    for (const SectionRow& row : rows) {
        // A name that is already in the list is filled again instead of being added twice, so the
        // later row's length and lines win.
        int index = FindNamedSection(model, row.name);
        if (index < 0) {
            track.Sections.append(TSectionData{});
            index = static_cast<int>(track.Sections.size() - 1);
        }
        TSectionData& section = track.Sections[index];
        section.Name = row.name;
        section.Length = row.lengthInches / InchesPerMile;
        // A null line name leaves the section's own value, which is empty for a section just
        // added.
        if (!row.start.isNull())
            section.StartLine = row.start.toString();
        if (!row.end.isNull())
            section.EndLine = row.end.toString();
        // The rows hold no distances along the lap, so both are set to -1 here.
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
        ClassifyStoredSection(model, section);
        ++count;
    }
    track.SectionCount = count;
}

} // namespace

// The definition file is optional: with an empty file name the aliases are skipped and only the
// database is written. The reverse holds without a database or without one of its two tables.
void StoreTrackDefinition(RaceModel& model)
{
    std::optional<IniFile> definition;
    if (const QString file = TrackDefinitionFileName(model); !file.isEmpty())
        definition.emplace(file, IniFile::Mode::Buffered, TrackDefinitionFileMaxBytes);
    SessionDatabase* database = model.Database;
    if (SqlTable* table = database ? database->SessionInfoTable.get() : nullptr)
        WriteTrackColumns(model, *table);

    TTrackData& track = model.TrackModel;
    // Taken as complete until a section lacks a line, so a track without sections counts as
    // complete.
    track.SectionLinesComplete = true;
    if (definition)
        WriteSectionAliases(model, *definition);
    for (const TSectionData& section : track.Sections) {
        if (section.StartLine.isEmpty() || section.EndLine.isEmpty())
            track.SectionLinesComplete = false;
    }
    if (SqlTable* table = database ? database->SectionInfoTable.get() : nullptr)
        WriteSectionInfoRows(model, *table);
    // Written last, so a database error thrown above leaves before this call.
    if (definition)
        definition->UpdateFile();
}

QString TimeLinesText(const TTrackData& track)
{
    QStringList lines;
    // Distances carry up to 12 significant digits without trailing zeros: lines A at 0 and B at
    // 1234.5 give "A=0;B=1234.5".
    for (const TTimeLine& line : track.TimeLines)
        lines << line.Name + QLatin1Char('=') + QString::number(line.Distance, 'g', 12);
    return lines.join(QLatin1Char(';'));
}

void StoreTimeLines(SqlTable& sessionInfo, const QString& sessionCode, const TTrackData& track)
{
    if (sessionCode.isEmpty() || !sessionInfo.isOpen() || !sessionInfo.hasColumn(u"TimeLines"))
        return;
    // The statement is cached by the connection, so both parameters are bound anew on each call.
    // It only updates: when no row has the session code, nothing is stored.
    SqlStatement& update = sessionInfo.database().cached("UPDATE " + QuoteSqlName(sessionInfo.tableName()).toUtf8() +
                                                         " SET TimeLines = ? WHERE SessionCode = ?");
    update.bindText(1, TimeLinesText(track));
    update.bindText(2, sessionCode);
    update.execute();
}

namespace {

// Places the stored timing lines as the layout message placed them: lines the sections do not
// name are added, every line gets its stored distance, and the lines are ordered along the lap.
void PlaceStoredTimeLines(RaceModel& model, const QString& text)
{
    bool placed = false;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The last equals sign splits the entry, so a name may contain one itself: "A=B=12.5" is
        // the line "A=B" at 12.5 metres. An entry with no sign, no name or no valid number is
        // skipped.
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const double metres = equals > 0 ? entry.mid(equals + 1).toDouble(&ok) : 0;
        if (!ok)
            continue;
        const QString name = entry.left(equals);
        const int index = FindTimeLine(model, name, true);
        if (index < 0)
            continue;
        // The reference is taken after the lookup, because adding a line can move the list's
        // elements.
        TTimeLine& line = model.TrackModel.TimeLines[index];
        line.Name = name;
        line.Distance = metres;
        placed = true;
    }
    if (!placed)
        return;
    // Sorting changes the lines' positions, so the indexes are refreshed after it.
    SortTimeLines(model);
    RefreshTrackIndexes(model);
}

} // namespace

void RestoreTrackDefinition(RaceModel& model, SqlTable& table)
{
    // Reopening moves the handle to the table's first row; a handle already open on SessionInfo
    // keeps the row the caller chose.
    if (!table.isOpen() || table.tableName() != kSessionInfo) {
        table.close();
        table.setTableName(kSessionInfo);
        table.open();
    }
    const QString code = ReadSessionInfoRow(model, table);
    const std::vector<SectionRow> rows = ReadSectionRows(table.database(), code);
    if (!rows.empty()) {
        ApplySectionRows(model, rows);
        try {
            RebuildTrack(model, true);
            // The lines are those the stored sections name: control lines of other names give way
            // to the defaults, as for the feed's track, and the track is placed again with them.
            if (ApplyDefaultControlNames(model))
                RebuildTrack(model, true);
        } catch (const std::exception&) {
            // The sections are read; a track that cannot be rebuilt is left as read.
        }
        // Comes after the rebuild, so that the stored distances are the ones that stay. Without
        // the column the text is empty and no line is touched.
        PlaceStoredTimeLines(model, ColumnValue(table, u"TimeLines").toString());
    }
    model.TrackModel.SectionLinesComplete = true;
}
