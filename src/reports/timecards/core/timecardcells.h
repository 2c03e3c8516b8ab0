#pragma once

// How a time card draws its cells: the text of a float value and the colours of a cell, from the
// row's car (found once per fill), the cell's field and value, and the card's settings. The card
// shows its own table or the rows of a query; either way each column is a field of a kind.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstyle.h"

#include <QString>
#include <QVariant>

#include <optional>

class RaceModel;

// The kind of a card's field: from its declared SQL type ("INTEGER", "VARCHAR(6)", "DOUBLE"), or,
// when it has none (an expression of a query), from the first value that is not null.
enum class TimeCardFieldKind : uint8_t { Text, Integer, Float };
TimeCardFieldKind TimeCardKindOf(const QString& declaredType, const QVariant& firstValue);

// What the text of a float value depends on.
struct TimeCardNumberFormat
{
    bool ShowMinutes = false; // the main window's "m:ss.nnn"
    bool ShowAsSpeed = false; // the card's "Show as Speed"
    bool Mpg = false;         // the card's "MPG": lap fuel as fuel economy
    bool Metric = false;      // the session's units
    double TrackLength = 0;   // miles
    int TimeDigits = 3;
};

// The text of a float field's value: empty for null and 0; a clock text for "ElapsedTime" and
// "TOD", and with "m:ss.nnn" (Show as Speed off) for every field but "Speed", names starting with
// "T", names holding "Fuel" and names starting with "SP" in any case; "LapFuelUsed" as miles per
// gallon or litres per 100 km with "MPG"; "FuelUsed" in gallons or litres; "Pressure" with 2
// decimals; "WindSpeed" whole; any other number with the session's time digits.
QString TimeCardFloatText(const QString& field, const QVariant& value, const TimeCardNumberFormat& format);

// The row of a card's lap: its car, looked up by the trimmed "Car" text and never created, and,
// on a card of two or more cars (`teamCars`), its team-car rank.
GridRowStyle DescribeTimeCardRow(RaceModel& model, const GridStyleSettings& settings, const QVariant& car,
                                 bool teamCars);

// The style of one data cell. `recordNumber` counts from 1; `lap` is the row's "Lap" (nullopt when
// null or absent); `text` is the cell's text as shown (TimeCardFloatText for floats). The settings
// of `env` hold the card's: its colour as GridColour, ShadeRows with bands of one row, its own
// "Car Color Row" and the grid font's colour.
GridCellStyle StyleTimeCardCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber,
                                std::optional<int> lap, const QString& field, TimeCardFieldKind kind, bool null,
                                const QString& text);

// The stint report's cells. Floats: empty for null and 0, a clock text with "m:ss.nnn", else 7
// significant digits with the session's time digits.
QString StintReportFloatText(const QVariant& value, bool showMinutes, int timeDigits);

// The style of a stint report cell: bands by record number, the team cars, the class colour in
// "Car" and "Driver", "TimeInWindow" on red above `timeInWindowMax` seconds (0: no limit),
// one-letter colours in text cells. `dateTime` cells (times of day) and integers are centred,
// floats right-aligned.
GridCellStyle StyleStintReportCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber,
                                   const QString& field, TimeCardFieldKind kind, bool dateTime, const QVariant& value,
                                   const QString& text, double timeInWindowMax);
