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
    return OfCar(number, Defaults());
}

FuelEconomy FuelEconomyFile::OfCar(const QString& number, const FuelEconomy& fallback) const
{
    const QString section = CarSection(number);
    return {read(section, kGreen, fallback.Green), read(section, kYellow, fallback.Yellow),
            read(section, kCapacity, fallback.Capacity)};
}

QString FuelEconomyFile::DefaultEconomyText(bool green, const QString& fallback) const
{
    return ini_->ReadString(kFuelSection, green ? kGreen : kYellow, fallback);
}

int FuelEconomyFile::PaceLaps() const
{
    return ini_->ReadInteger(kFuelSection, QStringLiteral("PaceLaps"), BuiltInPaceLaps);
}

bool FuelEconomyFile::WriteDefaults(double green, double yellow)
{
    return SetDefaults(green, yellow) && Store();
}

bool FuelEconomyFile::WritePaceLaps(int laps)
{
    return SetPaceLaps(laps) && Store();
}

bool FuelEconomyFile::WriteCar(const QString& number, const FuelEconomy& economy)
{
    return SetCar(number, economy) && Store();
}

bool FuelEconomyFile::SetDefaults(double green, double yellow)
{
    return ini_->WriteFloat(kFuelSection, kGreen, green) && ini_->WriteFloat(kFuelSection, kYellow, yellow);
}

bool FuelEconomyFile::SetDefaultTexts(const QString& green, const QString& yellow)
{
    return ini_->WriteString(kFuelSection, kGreen, green) && ini_->WriteString(kFuelSection, kYellow, yellow);
}

bool FuelEconomyFile::SetPaceLaps(int laps)
{
    return ini_->WriteInteger(kFuelSection, QStringLiteral("PaceLaps"), laps);
}

bool FuelEconomyFile::SetCar(const QString& number, const FuelEconomy& economy)
{
    const QString section = CarSection(number);
    return ini_->WriteFloat(section, kGreen, economy.Green) && ini_->WriteFloat(section, kYellow, economy.Yellow) &&
           ini_->WriteFloat(section, kCapacity, economy.Capacity);
}

bool FuelEconomyFile::Store()
{
    return ini_->UpdateFile();
}

QString FuelEconomyFile::ErrorString() const
{
    return ini_->ErrorString();
}

bool FuelEconomyFile::IsValidCarNumber(const QString& number)
{
    if (number.trimmed().isEmpty())
        return false;
    for (const QChar c : number) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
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
