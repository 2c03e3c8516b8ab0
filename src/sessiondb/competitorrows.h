#pragma once

// The Competitors table: one row per car of a session, found by its session code and car number
// ("SessionCode;Number"), holding what the entry says of the car. The entry decoder and the import
// of a whole session write it through WriteCompetitorsRow, each with the columns it knows; nothing
// else writes the table.

#include <QString>

#include <cstdint>
#include <optional>

class SqlTable;

// One write of a car's Competitors row: the key, the transponder and the columns that are set.
// A column without a value is left as the row has it.
struct CompetitorsRow
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = -1;
    std::optional<QString> ShortName;
    std::optional<int64_t> StartPosition;
    std::optional<QString> FirstName;
    std::optional<QString> LastName;
    std::optional<QString> FullName;
    std::optional<int32_t> ClassNr;
    std::optional<QString> Class;
    std::optional<QString> Group;
    std::optional<QString> HomeTown;
    std::optional<QString> Nation;
    std::optional<QString> Sponsor;
    std::optional<QString> Chassis;
    std::optional<QString> Engine;
    std::optional<QString> Tires;
    std::optional<int32_t> Points;
    std::optional<int64_t> PrevBestTime;
    std::optional<QString> TeamName;
    std::optional<QString> AbreviatedName;
    std::optional<int32_t> QualifyingPosition;
};

// Finds the car's row by "SessionCode;Number" and edits it, or inserts one; sets SessionCode,
// Number, TransponderID and the columns with a value, and posts it. `table` is the Competitors
// table, open. A failure drops the unposted row and is thrown.
void WriteCompetitorsRow(SqlTable& table, const CompetitorsRow& row);
