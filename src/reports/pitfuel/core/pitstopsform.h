#pragma once

// The settings dialog's "Pit Stops" page without its widgets: the texts of its fields and of its
// per-car fuel-economy grid, and what each control does with the race model, the program
// settings and the fuel-economy file. The page copies its fields in before an operation and
// shows them again after it; a test sets the texts and calls the operations.
//
// Fuel is kept in US gallons, economies in miles per US gallon and lengths in miles; with the
// session's Metric flag the fields show and take litres, litres per 100 km and kilometres. An
// economy of 0 stays 0 in both unit systems. Every change of the race model is made under the
// input lock; an operation checks all it reads before it writes anything.

#include "shared/numberformat.h"
#include "shared/userprompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

class FuelEconomyFile;
class RaceModel;
struct AppSettings;

// The fields of the "Fuel Economy" group that validateField checks.
enum class FuelField {
    Green,
    Yellow,
    PerLapGreen,
    PerLapYellow,
    PerTankGreen,
    PerTankYellow,
    Capacity,
    TrackLength,
    TotalLaps,
    PaceLaps,
    YellowLaps,
};

struct PitStopsTexts
{
    QString Green, Yellow;               // economy: mpg, or L/100 km
    QString PerLapGreen, PerLapYellow;   // fuel per lap: gallons, or litres
    QString PerTankGreen, PerTankYellow; // laps per tank
    QString Capacity;                    // default tank: gallons, or litres
    QString TrackLength;                 // miles, or km
    QString TotalLaps, PaceLaps, YellowLaps;
    QString Duration, GreenLapTime, YellowLapTime; // time texts
    QString PitTime;                               // seconds
    // Results
    QString StopsRequired;
    QString EtaGreen, EtaYellow, LapsWithYellow;

    QString& Field(FuelField field);
};

// One row of the per-car grid, as shown. The imported driver and class reach a car without one at
// the next Save.
struct FuelEconomyRow
{
    QString ClassName, Number, Driver, Green, Yellow, Capacity;
    QString ImportedDriver, ImportedClass;
};

namespace FuelColumn {
inline constexpr int Class = 0;
inline constexpr int Car = 1;
inline constexpr int Driver = 2;
inline constexpr int Green = 3;
inline constexpr int Yellow = 4;
inline constexpr int Capacity = 5;
inline constexpr int Count = 6;
} // namespace FuelColumn

struct PitStopsContext
{
    RaceModel* Model = nullptr;
    AppSettings* Settings = nullptr;
    std::mutex* InputLock = nullptr; // null: the model is not shared
    UserPrompts Prompts;
    NumberFormat Format = ProgramNumberFormat(); // of the fields and cells
    QString FileName;                            // empty: FuelEconomyFile::DefaultFileName()
};

class PitStopsForm
{
public:
    explicit PitStopsForm(PitStopsContext context);

    PitStopsTexts Texts;
    QList<FuelEconomyRow> Rows;
    // Set when one of the six economy fields was edited; cleared by ValidateField.
    bool Changed = false;

    const PitStopsContext& Context() const { return c_; }
    bool Metric() const;
    QString EconomyUnit() const; // "MPG" or "L/100Km"
    QString PerLapUnit() const;  // "g/Lap" or "L/Lap"
    QString LengthUnit() const;  // "Miles" or "Km"
    QString CapacityUnit() const;
    QString FlowUnit() const;
    // The grid's column titles.
    QStringList Titles() const;
    QString FuelFileName() const;

    // --- The fuel-economy editor
    // The tab shown: units, fields from the file and the session, the grid, then
    // ValidateAllFields (which saves).
    void Show();
    // The same without the validation: units, fields and grid.
    void ShowFields();
    // The grid from CompetitorList and the file.
    void FillGrid();
    // A field left: checked ("Value must be numeric"), the linked fields computed, then Save.
    bool ValidateField(FuelField field);
    bool ValidateAllFields();
    // Pit time, the file's keys, the session values and every row into its car. Every field and
    // cell is checked first: the first bad one is named and nothing is written.
    bool Save();
    // FuelEconomy.bak kept, the file deleted, the default texts in every row (nothing reaches the
    // cars or the file until Save).
    void Reset();
    // Every row of the class of `row` takes the default texts.
    void ApplyClassDefaults(int row);
    // The car of a row's number (none: -1); a car's colours stored and saved.
    int CarOfRow(int row) const;
    bool SetCarColours(int row, int32_t carColour, int32_t penColour);
    // The CSV form of the grid; false (said in a message) when it could not be written.
    bool Export(const QString& fileName);
    // The CSV form read into the grid; false (said in a message, the grid unchanged) for a file
    // that cannot be imported.
    bool Import(const QString& fileName);

    // --- The other controls of the page
    // Pit Time, Range and Fuel Rate into the settings; false when a text is not a number (the
    // values read until then stand).
    bool SetPitTime(const QString& pitTime, const QString& range, const QString& fuelRate);
    // Minimum Pit Stop Time (seconds); false for a text that is not a number.
    bool SetMinimumPitStopTime(const QString& text);
    // A threshold (laps); a text that is not a whole number keeps the value, with a message.
    bool SetThreshold(bool alert, const QString& text);
    // The team car's average-lap override: the text (seconds or a clock time) when `checked`, else
    // none. False without a team car or for a text that cannot be read (said in a message).
    bool OverrideLapTime(bool checked, const QString& text);
    // The team car's override when set, else its green average, in seconds; empty without a team car.
    QString AverageLapText(bool rollingAverage) const;

    // --- The race fuel planner ("Calc")
    bool Calculate();

private:
    std::unique_lock<std::mutex> Lock() const;
    std::optional<double> Number(const QString& text) const;
    QString Fixed(double value, int decimals) const;
    bool RefuseField(const QString& caption, const QString& text);
    void Message(const QString& text) const;
    double ToMiles(double shown) const;
    double ToGallons(double shown) const;
    double FromGallons(double gallons) const;
    void RecalculateFields(FuelField sender);
    QString FileText(const QString& fieldText) const;
    QString CellText(const QString& fileText) const;

    PitStopsContext c_;
};
