#pragma once

// The "Post Pit Car" window without its widgets: the post-pit edits (the program's pit-stop time
// and range for the team car's ghost, the second ghost's row) and the one-car fuel editor. The
// window copies its edit texts in before an operation and shows them again after it; a test sets
// the texts and calls the operations.
//
// Fuel is kept in US gallons and economies in miles per US gallon; in a metric session the editor
// shows litres, litres per lap and litres per 100 km, and derives its figures in the stored units.
// An economy of 0 stays 0 in both unit systems.

#include "shared/numberformat.h"
#include "shared/userprompts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

class PostPitCars;
class RaceModel;
struct AppSettings;

// The team-car list with `number` first and every number once; the rest keep their order.
QString TeamCarsWithFirst(const QString& teamCars, const QString& number);

// One economy row of the editor as shown: economy, fuel per lap, laps per tank.
struct EconomyFigures
{
    double Economy = 0;
    double PerLap = 0;
    double PerTank = 0;
};

enum class EconomyEdit { Economy, PerLap, PerTank };

// The row derived from the edit left with `value` (as shown), for a tank of `capacity` (as shown)
// and a lap of `lapMiles`; none when the value gives nothing (an economy or per-lap figure of 0 or
// less, a division by zero).
std::optional<EconomyFigures> DeriveEconomy(EconomyEdit edit, double value, double capacity, double lapMiles,
                                            bool metric);

struct PostPitTexts
{
    QString TeamCar, Start, Range, End;                 // seconds
    QString SecondCar, SecondStart, SecondRange, SecondEnd;
    QString Car; // the fuel editor's car
    QString Capacity, Used, Available;
    QString Green, GreenPerLap, GreenPerTank;
    QString Yellow, YellowPerLap, YellowPerTank;
};

struct PostPitContext
{
    RaceModel* Model = nullptr;
    AppSettings* Settings = nullptr;
    PostPitCars* Cars = nullptr;
    std::mutex* InputLock = nullptr; // null: the model is not shared
    UserPrompts Prompts;
    NumberFormat Format = ProgramNumberFormat();
    // The team car's list changed: normalise it, find the team car, refresh its windows.
    std::function<void()> setTeamCar;
    // The settings dialog's Pit Stops tab shows the values again.
    std::function<void()> refreshPitStops;
};

class PostPitForm
{
public:
    explicit PostPitForm(PostPitContext context);

    PostPitTexts Texts;

    bool Metric() const;
    // The column titles of the economy block: economy, per lap, per tank.
    QStringList EconomyTitles() const;

    // The window shown: the team car, the program's pit time and range, the car of the editor.
    void Show();
    // The post-pit edits left; a text that is not a number changes nothing.
    void StartLeft();
    void RangeLeft();
    void EndLeft();
    void SecondLeft(bool end); // its time or range (false), its End (true)
    void TeamCarLeft();
    // The second row's car (car number, "P1" or "CP1") and colour for the maps.
    void SetSecondCar(const QString& text);
    void SetSecondColour(int32_t colour);

    // The editor's car list: every car's number in list order.
    QStringList CarNumbers() const;
    // The car of Texts.Car shown; false when there is none.
    bool SelectCar();
    void CapacityOrUsedLeft();
    void AvailableLeft();
    // An economy edit left: the other two of its row derived ("Enter Fuel Capacity." without one);
    // with `announce` a metric Green economy is also said in miles per gallon.
    void EconomyLeft(bool green, EconomyEdit edit, bool announce = true);
    // Capacity, Used, Green and Yellow into the car; all four are checked first (the first bad one is
    // named) and nothing is written unless each is a number.
    bool Apply();

private:
    std::optional<double> Number(const QString& text) const;
    QString Fixed(double value) const;
    QString Shortest(double value) const;
    QString Seconds(int64_t units) const;
    int32_t Divisor() const;
    double LapMiles() const;
    void Message(const QString& text) const;
    void PitSettingLeft(const QString& text, int AppSettings::*setting);
    void ShowEconomy(bool green, const EconomyFigures& figures);

    PostPitContext c_;
};
