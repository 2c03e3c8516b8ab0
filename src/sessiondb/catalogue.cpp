/*
 * Describes the tables of the session database as data: their columns, indexes, current index and
 * selective columns. The tables are written as short text specifications, which ParseColumn and
 * ParseIndex turn into structures and Table gathers into one CatalogueTable. The session tables
 * and the separate weather table are built on first use and then shared, unchanged, for the rest
 * of the run. FindCatalogueTable searches both, and CatalogueSchema turns an entry into the SQL
 * schema form, with ColumnTypeDeclaration giving the type words. A change to a specification
 * therefore reaches lookups and schemas alike.
 */
#include "sessiondb/catalogue.h"

#include <initializer_list>

namespace {

// Columns are written "Name:T" with T one of A (AutoInc), Sn (String(n)), I (Integer),
// L (Largeint), F (Float), D (DateTime).
CatalogueColumn ParseColumn(const char* text)
{
    const QString s = QString::fromLatin1(text);
    // The colon and a type letter after it are required, as nothing here checks for them.
    // "SessionCode:S4" splits into the name "SessionCode" and the type "S4".
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    // Integer with size 0 is the starting value, so a letter the switch doesn't know leaves an
    // integer column, without an error.
    CatalogueColumn column{s.left(colon), ColumnType::Integer, 0};
    const QString type = s.mid(colon + 1);
    switch (type.at(0).toLatin1()) {
    case 'A':
        column.type = ColumnType::AutoInc;
        break;
    case 'S':
        column.type = ColumnType::String;
        // The digits after the S are the length: "S80" gives 80. The other types keep size 0,
        // which ColumnTypeDeclaration ignores for them.
        column.size = type.mid(1).toInt();
        break;
    case 'I':
        column.type = ColumnType::Integer;
        break;
    case 'L':
        column.type = ColumnType::Largeint;
        break;
    case 'F':
        column.type = ColumnType::Float;
        break;
    case 'D':
        column.type = ColumnType::DateTime;
        break;
    }
    return column;
}

// Indexes are written "Name=Column,Column DESC"; "Primary=IDX" is the row number.
CatalogueIndex ParseIndex(const char* text)
{
    const QString s = QString::fromLatin1(text);
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    CatalogueIndex index{s.left(eq), {}, false};
    // The match is exact and case-sensitive. CatalogueSchema leaves out an index with this flag,
    // so an ordinary index must not be named "Primary".
    index.primary = index.name == QLatin1String("Primary");
    // The order of the parts is the key order of the index. "RRank=Laps,ElapsedTime DESC" gives
    // Laps ascending, then ElapsedTime descending; DESC belongs to its own column, not to the
    // whole list.
    for (QString part : s.mid(eq + 1).split(QLatin1Char(','))) {
        part = part.trimmed();
        // Trimming comes first so that a space after the word can't hide the suffix. The suffix
        // includes its leading space, five characters in all, which is what the chop removes to
        // leave the bare column name.
        const bool descending = part.endsWith(QLatin1String(" DESC"));
        if (descending)
            part.chop(5);
        index.columns.append({part, descending, false});
    }
    return index;
}

// Builds one table from its specifications, keeping columns and indexes in the order written.
// Names aren't checked against each other: currentIndex has to be the name of an index in the
// list, and the selective names have to be spelled like the columns. A table that passes no
// selective columns gets an empty list.
CatalogueTable Table(const char* name, std::initializer_list<const char*> columns,
                     std::initializer_list<const char*> indexes, const char* currentIndex,
                     std::initializer_list<const char*> selective = {})
{
    CatalogueTable table;
    table.name = QString::fromLatin1(name);
    for (const char* c : columns)
        table.columns.append(ParseColumn(c));
    for (const char* i : indexes)
        table.indexes.append(ParseIndex(i));
    table.currentIndex = QString::fromLatin1(currentIndex);
    for (const char* c : selective)
        table.selectiveColumns << QString::fromLatin1(c);
    return table;
}

QList<CatalogueTable> BuildSessionCatalogue()
{
    QList<CatalogueTable> tables;
    // No Primary entry is listed here, yet IDX still counts as the automatic column, because
    // CatalogueSchema takes that from the type letter A and not from the indexes.
    tables << Table("Competitors", {"IDX:A",
                                    "SessionCode:S4",
                                    "Number:S4",
                                    "TransponderID:I",
                                    "ShortName:S80",
                                    "StartPosition:I",
                                    "Class:S20",
                                    "ClassNr:I",
                                    "HomeTown:S40",
                                    "Nation:S3",
                                    "Sponsor:S80",
                                    "Chassis:S20",
                                    "Engine:S20",
                                    "Tires:S20",
                                    "Points:I",
                                    "Group:S10",
                                    "PrevBestTime:I",
                                    "FullName:S80",
                                    "FirstName:S80",
                                    "LastName:S80",
                                    "TeamName:S80",
                                    "AbreviatedName:S4",
                                    "QualifyingPosition:I",
                                    "FuelEconomy_G:F",
                                    "FuelEconomy_Y:F"},
                    {"Number=Number"}, "Number");

    // The qualifying columns after the catalogue's own are written by the qualifying decoder.
    tables << Table(
        "Session", {"IDX:A",         "SessionCode:S4", "Number:S4",   "TransponderID:I", "Class:S20",
                    "Rank:I",        "ClassRank:I",    "Laps:I",      "ElapsedTime:I",   "TOD:L",
                    "LapTime:I",     "LapStatus:S1",   "FastTime:I",  "FastLap:I",       "TimeBLeader:I",
                    "LapsBLeader:I", "TimeBPrec:I",    "LapsBPrec:I", "OverallRank:I",   "OverallBestTime:I",
                    "Status:S20",    "TrackStatus:S1", "PitStops:I",  "LastPitLap:I",    "StartPosition:I",
                    "LapsLed:I",     "LeaderLap:I",    "TimeStamp:D", "QRank:I",         "TrackTemp:F",
                    "AmbTemp:F",     "Humidity:F",     "Pressure:F",  "WindSpeed:F",     "WindDirection:S10",
                    "DewPoint:F",    "HeatIndex:F",    "WindChill:F", "RainToday:F",     "RainYesterday:F",
                    "WUTime:L",      "L1Time:L",       "L2Time:L",    "L3Time:L",        "L4Time:L",
                    "QTime:I",       "QLaps:I",        "QStatus:I"},
        {"Primary=IDX", "Rank=Rank", "CRank=OverallRank", "Number=Number", "Laps=Laps", "RRank=Laps,ElapsedTime DESC"},
        "Rank", {"Number", "Laps", "Rank", "OverallRank"});

    // Many columns are shared with Session but not their positions: Driver comes before Rank here,
    // so Rank is the seventh column against the sixth there. Rows copied between the two have to
    // be matched by column name. RRank puts laps ascending and, within equal laps, the longer time
    // first; read backwards, it gives most laps first and the shorter time ahead.
    tables << Table("SessionLog",
                    {"IDX:A",
                     "SessionCode:S4",
                     "Number:S4",
                     "TransponderID:I",
                     "Class:S20",
                     "Driver:S50",
                     "Rank:I",
                     "ClassRank:I",
                     "Laps:I",
                     "ElapsedTime:I",
                     "TOD:L",
                     "LapTime:I",
                     "LapStatus:S1",
                     "FastTime:I",
                     "FastLap:I",
                     "TimeBLeader:I",
                     "LapsBLeader:I",
                     "TimeBPrec:I",
                     "LapsBPrec:I",
                     "OverallRank:I",
                     "OverallBestTime:I",
                     "Status:S20",
                     "TrackStatus:S1",
                     "PitStops:I",
                     "LastPitLap:I",
                     "StartPosition:I",
                     "LapsLed:I",
                     "GapOnTrack:I",
                     "PriorCar:S4",
                     "MinimumGap:I",
                     "MinGapOnStraights:I",
                     "LeaderLap:I",
                     "ClassLeaderLap:I",
                     "TimeStamp:D",
                     "TrackTemp:F",
                     "AmbTemp:F",
                     "Humidity:F",
                     "Pressure:F",
                     "WindSpeed:F",
                     "WindDirection:S10",
                     "WindChill:F",
                     "DewPoint:F",
                     "HeatIndex:F",
                     "RainToday:F",
                     "RainYesterday:F"},
                    {"Primary=IDX", "Rank=Rank", "CRank=OverallRank", "RRank=Laps,ElapsedTime DESC"}, "Rank",
                    {"Laps", "Number", "Rank", "OverallRank"});

    // The sole index is the row number, so the schema made from this table has an empty index
    // list.
    tables << Table("SessionInfo",
                    {"IDX:A",           "SessionCode:S4", "EventName:S80",   "EventShortName:S20", "RunName:S80",
                     "Series:S50",      "RunType:S1",     "RunNr:I",         "StartDate:L",        "StartTime:L",
                     "StartDateTime:D", "QLaps:I",        "PitLaps:I",       "TrackName:S80",      "Venue:S20",
                     "TrackLength:F",   "Sections:I",     "TimeDivisor:I",   "ClockTOD:D",         "ClockElapsed:F",
                     "TimeLines:S2000", "FeedTail:S1024", "ClockRemaining:F"},
                    {"Primary=IDX"}, "Primary");

    tables << Table("SectionInfo", {"IDX:A", "SessionCode:S4", "ID:I", "Name:S4", "Length:I", "Start:S6", "End:S6"},
                    {"Primary=IDX", "ID=ID"}, "Primary");

    // TireType and OT_Status are written by the section-time decoder. CarLap serves the
    // decoder's look-up of each new section time (car, transponder, section, lap and time): with
    // single-column indexes alone it visits every row of one section time or of one car.
    tables << Table("SectionLog",
                    {"IDX:A", "SessionCode:S4", "Number:S4", "Driver:S50", "TransponderID:I", "Section:S5",
                     "ElapsedTime:I", "TOD:L", "SectionTime:I", "Lap:I", "TrackStatus:S1", "Status:S10", "GapOnTrack:I",
                     "PriorCar:S4", "LapStatus:S1", "TireType:S20", "OT_Status:I"},
                    {"Primary=IDX", "Number=Number", "LastSection=ElapsedTime DESC", "FastSection=SectionTime",
                     "Lap=Lap", "Section=Section", "CarLap=Number,Lap,Section"},
                    "Primary", {"SectionTime", "ElapsedTime", "Lap", "Number", "Section"});

    // OT_Event, OT_Remain and QTimeToLine are written by the crossing decoder.
    tables << Table(
        "LineCrossingLog", {"IDX:A",       "SessionCode:S4", "Number:S4",   "TransponderID:I", "TimeLine:S6",
                            "Source:S1",   "ElapsedTime:I",  "TOD:L",       "TrackStatus:S1",  "CrossingStatus:S1",
                            "Driver:S50",  "Lap:I",          "LeaderLap:I", "GapOnTrack:I",    "PriorCar:S4",
                            "TimeStamp:D", "TimeToLine:I",   "OT_Event:I",  "OT_Remain:I",     "QTimeToLine:L"},
        {"Primary=IDX", "Number=Number", "LastLine=ElapsedTime DESC", "ElapsedTime=ElapsedTime", "TimeLine=TimeLine"},
        "Primary", {"ElapsedTime", "Number", "TimeLine"});

    // CarStart and CarEnd serve the lap engine's look-ups of a car's stint row by its start lap and
    // of its running row (no end lap): with the Number index alone each visits every stint row of
    // the car, at every start/finish crossing.
    tables << Table("Stints",
                    {"IDX:A", "SessionCode:S4", "Number:S4", "Class:S20", "TransponderID:I", "DriverName:S50",
                     "StartTime:I", "EndTime:I", "StartLap:I", "EndLap:I", "Status:S10", "StartTOD:D", "EndTOD:D",
                     "StartRank:I", "EndRank:I"},
                    {"Primary=IDX", "Number=Number", "Car=Number,StartTime,EndTime", "CarStart=Number,StartLap",
                     "CarEnd=Number,EndLap"},
                    "Primary", {"Number"});

    // Types differ here from columns of the same name elsewhere: TOD is a DateTime and ElapsedTime
    // a Float, while Session and the logs hold them as Largeint and Integer. TrackStatus has room
    // for 10 characters against 1 there. Code that moves values between these tables has to
    // convert them.
    tables << Table("FlagTimes",
                    {"IDX:A", "SessionCode:S4", "TrackStatus:S10", "TOD:D", "ElapsedTime:F", "Leader:S4", "LeaderLap:I",
                     "GreenTime:I", "GreenLaps:I", "YellowTime:I", "YellowLaps:I", "RedTime:I", "NumYellows:I",
                     "LeadChanges:I", "AverageSpeed:F", "Duration:F", "Comment:S80"},
                    {"Primary=IDX", "Flag=TrackStatus", "TOD=TOD"}, "TOD");
    return tables;
}

} // namespace

const QList<CatalogueTable>& SessionCatalogue()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    // The list is const and lives until the program ends, so references and pointers to its tables
    // stay valid.
    static const QList<CatalogueTable> tables = BuildSessionCatalogue();
    return tables;
}

// Kept apart from SessionCatalogue, so code that walks that list doesn't meet this table. Its
// columns aren't those of the weather values in Session: AmbientTemp stands against AmbTemp,
// WindSpeed is an Integer against a Float, and WindDirection holds 3 characters against 10.
const CatalogueTable& WeatherCatalogue()
{
    static const CatalogueTable table =
        Table("Weather",
              {"IDX:A", "TrackStatus:S10", "TOD:D", "ElapsedTime:I", "TrackTemp:F", "AmbientTemp:F", "Pressure:F",
               "Humidity:F", "DewPoint:F", "HeatIndex:F", "WindSpeed:I", "WindDirection:S3"},
              {"Primary=IDX", "TOD=TOD"}, "TOD");
    return table;
}

// Finds a table by its whole name in any letter case: "sessionlog" finds SessionLog, but "Log"
// finds nothing. The result points into the shared catalogue, so the caller must not delete it,
// and it is null for an unknown name, which callers have to test.
const CatalogueTable* FindCatalogueTable(const QString& name)
{
    for (const CatalogueTable& table : SessionCatalogue())
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    if (WeatherCatalogue().name.compare(name, Qt::CaseInsensitive) == 0)
        return &WeatherCatalogue();
    return nullptr;
}

// Gives the SQL type word for a column. AutoInc and Integer both become INTEGER, so the text alone
// can't tell them apart; CatalogueSchema passes that difference on as a separate flag. The size
// matters for String alone: 80 gives VARCHAR(80).
QString ColumnTypeDeclaration(ColumnType type, int size)
{
    switch (type) {
    case ColumnType::AutoInc:
        return QStringLiteral("INTEGER");
    case ColumnType::String:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Largeint:
        return QStringLiteral("BIGINT");
    case ColumnType::Float:
        return QStringLiteral("DOUBLE");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    }
    // Reached only by a value outside the enumeration; the result is then an empty declaration.
    return {};
}

// Converts a catalogue entry to its schema, keeping the column order. "IDX:A" becomes INTEGER with
// the automatic flag set, "Number:S4" becomes VARCHAR(4) without it. The current index and the
// selective columns aren't carried over, so code that needs them has to read the catalogue entry.
SqlTableSchema CatalogueSchema(const CatalogueTable& table)
{
    SqlTableSchema schema;
    schema.name = table.name;
    for (const CatalogueColumn& c : table.columns)
        schema.columns.append({c.name, ColumnTypeDeclaration(c.type, c.size), c.type == ColumnType::AutoInc});
    // The primary entry stands for the row number and gets no index of its own. The table name
    // goes into the index name because short names recur: both Session and SessionLog have a
    // "Rank".
    for (const CatalogueIndex& i : table.indexes)
        if (!i.primary)
            schema.indexes.append({SqlIndexName(table.name, i.name), i.columns, false});
    return schema;
}
