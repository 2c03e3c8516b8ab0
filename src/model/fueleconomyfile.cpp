#include "model/fueleconomyfile.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

const QString kFuelSection = QStringLiteral("FuelEconomy");
const QString kGreen = QStringLiteral("Green");
const QString kYellow = QStringLiteral("Yellow");
const QString kCapacity = QStringLiteral("Capacity");

} // namespace

FuelEconomyFile::FuelEconomyFile(double defaultCapacity, const QString& fileName)
    : ini_(std::make_unique<IniFile>(fileName)), defaultCapacity_(defaultCapacity)
{
}

FuelEconomyFile::~FuelEconomyFile() = default;

QString FuelEconomyFile::DefaultFileName()
{
    return DataFolder + QStringLiteral("FuelEconomy.ini");
}

QString FuelEconomyFile::CarSection(const QString& number)
{
    return QStringLiteral("Car_") + number;
}

double FuelEconomyFile::read(const QString& section, const QString& key, double fallback) const
{
    const double value = ini_->ReadFloat(section, key, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value) && !ini_->ValueExists(section, key))
        return fallback;
    if (std::isfinite(value) && value > 0)
        return value;
    // Not a positive number: it would divide the fuel of a lap by 0 or give a negative tank.
    const QString text = QStringLiteral("[%1] %2=%3").arg(section, key, ini_->ReadString(section, key, QString()));
    if (!rejected_.contains(text)) // one file serves many cars: each value listed once
        rejected_ << text;
    return fallback;
}

FuelEconomy FuelEconomyFile::Defaults() const
{
    return {read(kFuelSection, kGreen, BuiltInGreen), read(kFuelSection, kYellow, BuiltInYellow),
            read(kFuelSection, kCapacity, defaultCapacity_)};
}

FuelEconomy FuelEconomyFile::OfCar(const QString& number) const
{
    const FuelEconomy all = Defaults();
    const QString section = CarSection(number);
    return {read(section, kGreen, all.Green), read(section, kYellow, all.Yellow),
            read(section, kCapacity, all.Capacity)};
}

int FuelEconomyFile::PaceLaps() const
{
    return ini_->ReadInteger(kFuelSection, QStringLiteral("PaceLaps"), BuiltInPaceLaps);
}

bool FuelEconomyFile::WriteDefaults(double green, double yellow)
{
    return ini_->WriteFloat(kFuelSection, kGreen, green) && ini_->WriteFloat(kFuelSection, kYellow, yellow) &&
           ini_->UpdateFile();
}

bool FuelEconomyFile::WritePaceLaps(int laps)
{
    return ini_->WriteInteger(kFuelSection, QStringLiteral("PaceLaps"), laps) && ini_->UpdateFile();
}

bool FuelEconomyFile::WriteCar(const QString& number, const FuelEconomy& economy)
{
    const QString section = CarSection(number);
    return ini_->WriteFloat(section, kGreen, economy.Green) && ini_->WriteFloat(section, kYellow, economy.Yellow) &&
           ini_->WriteFloat(section, kCapacity, economy.Capacity) && ini_->UpdateFile();
}

void ReportRejectedFuelValues(RaceModel& model, const FuelEconomyFile& file)
{
    static std::mutex mutex;
    static QSet<QString> reported;
    for (const QString& value : file.Rejected()) {
        const QString line = QStringLiteral("FuelEconomy.ini: ") + value +
                             QStringLiteral(" is not a positive number; the default is used");
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (reported.contains(line))
                continue;
            reported.insert(line);
        }
        model.DebugLog.writeLine(line);
    }
}
