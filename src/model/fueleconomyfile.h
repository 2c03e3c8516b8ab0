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

// The largest fuel-economy file read: some four thousand cars' sections (a field has at most some
// hundred), read in a few milliseconds and some ten MiB.
inline constexpr qint64 FuelEconomyFileMaxBytes = qint64(256) << 10;

// Reading is shared: the file is read once and kept, for every object of the same file name, until
// its size or modification time changes (a new car of the feed and every pit-window refresh read
// it without reading the disk). A file above FuelEconomyFileMaxBytes reads as empty, ReadError()
// says so, and nothing is written into it.
class FuelEconomyFile
{
public:
    static constexpr double BuiltInGreen = 3.25;
    static constexpr double BuiltInYellow = 7.0;
    static constexpr int BuiltInPaceLaps = 2;

    // Takes the file as last read, reading it when it is new or has changed (a missing file reads
    // as empty). `defaultCapacity` is the capacity when the file gives none (the program's
    // DefaultFuelCapacity).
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
    // Why the file was not read (it is larger than FuelEconomyFileMaxBytes); empty when it was.
    QString ReadError() const;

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
    // What the reads see: the changes made through this object once there are any.
    const IniFile& reader() const;
    // The file read afresh for the changes of this object, on the first one.
    IniFile& writer();

    QString fileName_;
    std::shared_ptr<const IniFile> read_;
    std::unique_ptr<IniFile> write_;
    double defaultCapacity_;
    mutable QStringList rejected_;
};

// Writes each value of the file's Rejected() list into the model's debug log, each once for the
// life of the program (the pit windows read the file at every refresh).
void ReportRejectedFuelValues(RaceModel& model, const FuelEconomyFile& file);
