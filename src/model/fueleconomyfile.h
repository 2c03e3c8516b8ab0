#pragma once

// The fuel-economy file, DataFolder + "FuelEconomy.ini": the program-wide economies, tank size and
// pace laps in the section "FuelEconomy", and a section "Car_" + number per car holding the keys
// in which that car differs. Economies in miles per US gallon, capacities in US gallons.

#include <QString>
#include <QStringList>

#include <memory>

class IniFile;
class RaceModel;

struct FuelEconomy
{
    double Green = 0;    // miles per gallon on a green lap
    double Yellow = 0;   // miles per gallon on a yellow, pace or partly yellow lap
    double Capacity = 0; // usable tank, gallons
};

class FuelEconomyFile
{
public:
    static constexpr double BuiltInGreen = 3.25;
    static constexpr double BuiltInYellow = 7.0;
    static constexpr int BuiltInPaceLaps = 2;

    // Reads the file now (a missing file reads as empty). `defaultCapacity` is the capacity when
    // the file gives none (the program's DefaultFuelCapacity).
    explicit FuelEconomyFile(double defaultCapacity, const QString& fileName = DefaultFileName());
    ~FuelEconomyFile();
    FuelEconomyFile(const FuelEconomyFile&) = delete;
    FuelEconomyFile& operator=(const FuelEconomyFile&) = delete;
    static QString DefaultFileName();

    // The "FuelEconomy" values over the built-in ones, and a car's section over those. An
    // economy or capacity of 0 or below, or no number at all, counts as absent; each such value
    // read is listed in Rejected().
    FuelEconomy Defaults() const;
    FuelEconomy OfCar(const QString& number) const;
    // A car's section over the values given.
    FuelEconomy OfCar(const QString& number, const FuelEconomy& fallback) const;
    // The text of "Green" or "Yellow" of "FuelEconomy" as stored; `fallback` when absent.
    QString DefaultEconomyText(bool green, const QString& fallback) const;
    // "PaceLaps" of "FuelEconomy", 2 when absent.
    int PaceLaps() const;
    // The values read that counted as absent, one text each: section, key and value.
    const QStringList& Rejected() const { return rejected_; }

    // Writes the keys (the car's section is named after the number exactly as held; a number
    // that cannot name a section is refused) and stores the file. False when nothing could be
    // written.
    bool WriteDefaults(double green, double yellow);
    bool WritePaceLaps(int laps);
    bool WriteCar(const QString& number, const FuelEconomy& economy);

    // The same keys kept in memory until Store(), so that a set of changes reaches the disk whole
    // or not at all. The default economies may be given as the texts typed (decimal point ".").
    bool SetDefaults(double green, double yellow);
    bool SetDefaultTexts(const QString& green, const QString& yellow);
    bool SetPaceLaps(int laps);
    bool SetCar(const QString& number, const FuelEconomy& economy);
    // Writes the file out; false (the file on disk unchanged) when it cannot be written.
    bool Store();
    // Why the last write failed.
    QString ErrorString() const;

    static QString CarSection(const QString& number);
    // A car number that may name a section: not blank, no brackets, "=" or control characters.
    static bool IsValidCarNumber(const QString& number);

private:
    double read(const QString& section, const QString& key, double fallback) const;

    std::unique_ptr<IniFile> ini_;
    double defaultCapacity_;
    mutable QStringList rejected_;
};

// Writes each value of the file's Rejected() list into the model's debug log, each once for the
// life of the program (the pit windows read the file at every refresh).
void ReportRejectedFuelValues(RaceModel& model, const FuelEconomyFile& file);
