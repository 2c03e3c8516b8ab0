#pragma once

// The car list of the lap-times export: one row per car whose laps go into the live workbook, lap
// by lap, each value into a cell of the row's choosing; kept in the settings file as one "Car_"
// section per row.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class IniFile;

struct LapTimeRow
{
    QString Number; // the car number (the row's caption)
    bool Enabled = false;
    QString Sheet = QStringLiteral("Select");
    QString CarNrCell = QStringLiteral("A1");
    QString LapCell = QStringLiteral("B1");
    QString LapTimeCell = QStringLiteral("C1");
    QString FlagCell = QStringLiteral("E1");
    QString CrossingCell = QStringLiteral("D1");
    QString DriverCell = QStringLiteral("F1");
    QString ElapsedTimeCell = QStringLiteral("G1");
    QString DiffCell = QStringLiteral("I1");
    QString GapCell = QStringLiteral("J1");
    QString RankCell = QStringLiteral("H1");
    QStringList SectionCells; // one per track section, "S01" first
    int32_t LastLapUpdated = 0;
};

// The ten cells of a row in the order they are written (and shown), with the name their failure
// caption gives.
struct LapTimeRowCell
{
    QString LapTimeRow::*Cell;
    const char* Name;
};
const std::array<LapTimeRowCell, 10>& LapTimeRowCells();

// The column labels of the row grid, left to right (the section labels "S01".. follow the first
// three sections; more sections get cells right of the last label).
const QStringList& LapTimeColumnLabels();

class LapTimeList
{
public:
    const QList<LapTimeRow>& Rows() const { return rows_; }
    QList<LapTimeRow>& Rows() { return rows_; }
    int Count() const { return int(rows_.size()); }

    // Adds a row for the number (with `sections` empty section cells) unless the number is empty or
    // a row has exactly that number. True when a row was added.
    bool Add(const QString& number, int sections);
    // The row of that number, or -1.
    int IndexOf(const QString& number) const;
    // Removes row `index`: the rows below move up with their state, texts and last written lap.
    void Delete(int index);
    void Clear() { rows_.clear(); }
    // A new number for row `index`; refused (false) when it is empty or another row has it, since
    // the list is saved and loaded by number.
    bool Rename(int index, const QString& number);
    // Every row after the first takes the first row's sheet.
    void ApplyFirstSheetToAll();

    // Writes a "Car_" + i section per row and erases every "Car_" section from the row count on.
    void Save(IniFile& ini) const;
    // Replaces the list with the sections "Car_0", "Car_1", ... up to the first missing one.
    void Load(const IniFile& ini, int sections);

private:
    QList<LapTimeRow> rows_;
};
