/*
 * Fills a car's settings from the shared files by running four independent readers in turn. The
 * car's number, driver names and ClassIndex are the lookup keys, so they must be set before
 * ReadCarSettings is called, and ClassTable must already hold the car's class for its class points
 * to be found. Besides the car, the fuel reader can also set the session's PaceLaps.
 */
#include "model/carsettings.h"

#include "model/carcolours.h"
#include "model/fueleconomyfile.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/texttokens.h"

namespace {

const QString kAllCarsPoints = QStringLiteral("CurrentPoints");

void ReadFuelEconomy(RaceModel& model, TCompetitorInfo& car)
{
    const FuelEconomyFile file(model.DefaultFuelCapacity);
    // 0 stands for not set, so a value already in the session is never overwritten by reading
    // another car.
    if (model.CurrentSession.PaceLaps == 0)
        model.CurrentSession.PaceLaps = file.PaceLaps();
    const FuelEconomy economy = file.OfCar(car.Number);
    ReportRejectedFuelValues(model, file);
    car.GreenEconomy = economy.Green;
    car.YellowEconomy = economy.Yellow;
    car.FuelCapacity = economy.Capacity;
}

void ReadPracticeTime(TCompetitorInfo& car)
{
    const IniFile file(DataFolder + QStringLiteral("PracticeTimes.ini"));
    car.PracticeTime = file.ReadInteger(car.Number, QStringLiteral("PracticeTime"), 0);
}

// Looks the car up in one section of the points file: by driver name, then by full name, then by
// number. True when one of the keys was found (and Points set).
bool ReadPointsFrom(const IniFile& file, const QString& section, TCompetitorInfo& car)
{
    // The key's existence is tested rather than its value, so a driver listed with 0 points ends
    // the search here instead of falling through to the next key.
    if (!car.DriverName.isEmpty() && file.ValueExists(section, car.DriverName)) {
        car.Points = file.ReadInteger(section, car.DriverName, 0);
        return true;
    }
    // Trimming removes the joining space when one of the names is empty, and leaves an empty text
    // when both are.
    const QString fullName = TrimBlanks(QString(car.FirstName + QLatin1Char(' ') + car.LastName)).toString();
    if (!fullName.isEmpty() && file.ValueExists(section, fullName)) {
        car.Points = file.ReadInteger(section, fullName, 0);
        return true;
    }
    if (file.ValueExists(section, car.Number)) {
        car.Points = file.ReadInteger(section, car.Number, 0);
        return true;
    }
    return false;
}

void ReadPoints(const RaceModel& model, TCompetitorInfo& car)
{
    const IniFile file(DataFolder + QStringLiteral("CurrentPoints.Txt"));
    const ArrayOfLeaders& classes = model.ClassTable;
    // The class section is used only when there are at least two classes; with a single class the
    // search goes straight to the common section.
    const bool classUsable = car.ClassIndex >= 0 && classes.size() >= 2 && car.ClassIndex < classes.size() &&
                             file.SectionExists(classes.at(car.ClassIndex).ClassName);
    if (classUsable && ReadPointsFrom(file, classes.at(car.ClassIndex).ClassName, car))
        return;
    // Also reached when the class section exists but lists none of the car's keys. If nothing is
    // found here either, Points keeps its value.
    if (file.SectionExists(kAllCarsPoints))
        ReadPointsFrom(file, kAllCarsPoints, car);
}

} // namespace

void ReadCarSettings(RaceModel& model, TCompetitorInfo& car)
{
    ReadCarColours(model, car);
    ReadFuelEconomy(model, car);
    ReadPracticeTime(car);
    ReadPoints(model, car);
}
