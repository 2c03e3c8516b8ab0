/*
 * Writes a car's Competitors row as an edit of the row found by key or as an insert.
 * WriteCompetitorsRow first puts the table into edit or insert state, then sets fields, and only
 * the final post stores them. Optional columns pass through SetIfPresent, which skips the empty
 * ones.
 */
#include "sessiondb/competitorrows.h"

#include "sessiondb/sqltable.h"

namespace {

// The column order here must match the order of the values given to EditOrInsert.
const QString CompetitorsKey = QStringLiteral("SessionCode;Number");

template <class T> void SetIfPresent(SqlTable& table, QStringView column, const std::optional<T>& value)
{
    if (value)
        table.setField(column, *value);
}

// A plain overload wins over the template for int64_t. The cast is needed because int64_t is long
// on some platforms, while qlonglong is long long.
void SetIfPresent(SqlTable& table, QStringView column, const std::optional<int64_t>& value)
{
    if (value)
        table.setField(column, qlonglong(*value));
}

} // namespace

void WriteCompetitorsRow(SqlTable& table, const CompetitorsRow& row)
{
    try {
        table.EditOrInsert(CompetitorsKey, {row.SessionCode, row.Number});
        table.setField(u"SessionCode", row.SessionCode);
        table.setField(u"Number", row.Number);
        // Written on every call, so a row left at the default gets -1 even if the table held
        // another number.
        table.setField(u"TransponderID", row.TransponderID);
        SetIfPresent(table, u"ShortName", row.ShortName);
        SetIfPresent(table, u"StartPosition", row.StartPosition);
        SetIfPresent(table, u"FirstName", row.FirstName);
        SetIfPresent(table, u"LastName", row.LastName);
        SetIfPresent(table, u"FullName", row.FullName);
        SetIfPresent(table, u"ClassNr", row.ClassNr);
        SetIfPresent(table, u"Class", row.Class);
        SetIfPresent(table, u"Group", row.Group);
        SetIfPresent(table, u"HomeTown", row.HomeTown);
        SetIfPresent(table, u"Nation", row.Nation);
        SetIfPresent(table, u"Sponsor", row.Sponsor);
        SetIfPresent(table, u"Chassis", row.Chassis);
        SetIfPresent(table, u"Engine", row.Engine);
        SetIfPresent(table, u"Tires", row.Tires);
        SetIfPresent(table, u"Points", row.Points);
        SetIfPresent(table, u"PrevBestTime", row.PrevBestTime);
        SetIfPresent(table, u"TeamName", row.TeamName);
        SetIfPresent(table, u"AbreviatedName", row.AbreviatedName);
        SetIfPresent(table, u"QualifyingPosition", row.QualifyingPosition);
        table.post();
    } catch (...) {
        // Ends the pending edit before the error goes on, so that half-set fields are not left
        // waiting in the shared table.
        table.cancel();
        throw;
    }
}
