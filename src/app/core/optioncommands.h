#pragma once

// The value commands of the option menus: the team cars, the lap factor of the outing-laps
// column, the QRank lap that "Sort by QRank+" sorts by, the fuel economies, the team car's custom
// average lap, the rolling qualifying average and the pass recalculation. Each asks for its value
// through the user prompts, checks it, stores it in the race model or the settings, and gives the
// caption its menu item shows.
//
// A value that cannot be read (not a number, out of range) changes nothing and says so in a
// message. A cancelled input keeps the value.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class OptionSet;
class RaceModel;
class RefreshDispatchers;
struct AppSettings;
struct UserPrompts;

// Item names of the value commands.
namespace ValueCommand {
inline const QString SetTeamCar = QStringLiteral("mnuSetTeamCar");
inline const QString SetLapFactor = QStringLiteral("mnuSetLapFactor");
inline const QString SortByQRankPlus = QStringLiteral("mnuSortByQRankPlus");
inline const QString SetFuelEconomy = QStringLiteral("mnuSetFuelEconomy");
inline const QString OverRideAverageLaptime = QStringLiteral("mnuOverRideAverageLaptime");
inline const QString CalculateQRollingLapAverage = QStringLiteral("mnuCalculateQRollingLapAverage");
inline const QString RecalculatePasses = QStringLiteral("mnuRecalculatePasses");
} // namespace ValueCommand

// The largest lap factor taken (laps per marker character of the outing-laps column).
inline constexpr int MaxLapFactor = 1000;

// "Sort By QRank_<lap>" for a lap of 0 or more, else "Sort By QRank+".
QString QRankPlusCaption(int qRankLap);
// "OverRide Average Laptime" for no override, else with the time in seconds in brackets.
QString OverrideLaptimeCaption(int64_t override, const RaceModel& model);
// A custom average lap as typed: "m:ss.nnn" or seconds, in time units of the model's session;
// none when it cannot be read or is negative.
std::optional<int64_t> ReadCustomLaptime(const QString& text, const RaceModel& model);

class OptionCommands
{
public:
    struct Context
    {
        RaceModel& Model;
        OptionSet& Options;
        AppSettings& Settings;
        const UserPrompts& Prompts;
        RefreshDispatchers* Dispatchers = nullptr; // null: no dispatcher runs
    };

    struct Hooks
    {
        // A menu item's caption.
        std::function<void(const QString& itemName, const QString& caption)> setItemCaption;
        // The fastest-splits grid laid out again (a new team car).
        std::function<void()> layOutFastestSplits;
        // The settings dialog shown on its "Pit Stops" tab; unset: there is no settings dialog.
        std::function<void()> showPitStopSettings;
        // Progress of a long command in the main window's caption.
        std::function<void(const QString& caption)> progress;
        // The clock of the progress pace (unset: a steady clock); tests step it.
        std::function<int64_t()> clockMs;
    };

    explicit OptionCommands(const Context& context);

    Hooks hooks;

    // "Set Team Car(s)": asks for the list when `ask`, normalises it, shows it in the caption,
    // looks up the team car and refreshes the windows that follow it.
    void SetTeamCar(bool ask);
    // "Set Lap Factor": a whole number from 1 to MaxLapFactor.
    void SetLapFactor();
    // "Sort by QRank+": asks for the lap when `ask` (a whole number; below 0 turns it off), then
    // the item's check state and caption follow the lap.
    void SetSortByQRankPlus(bool ask);
    // "Set Fuel Economy": the settings dialog's "Pit Stops" tab.
    void SetFuelEconomy();
    bool FuelEconomyAvailable() const { return static_cast<bool>(hooks.showPitStopSettings); }
    // "OverRide Average Laptime": asks for the team car's custom average lap when `ask`, then
    // shows it in the caption and projects the team car's laps to go with it. Nothing without a
    // team car in the field.
    void OverRideAverageLaptime(bool ask);
    // "Calculate Q Rolling Lap Average" (acts only while its item is checked): asks before
    // overwriting the qualifying runs of a qualifying session, then recomputes every car's
    // rolling qualifying run and the rank.
    void CalculateQRollingLapAverage();
    // "Recalculate Passes": counts every pass again from the crossing log, shows the progress in
    // the caption at most ten times a second and ends with a message of the count and the time
    // taken. Returns the number of stretches counted; none when the database failed (said in a
    // message; the counts made until then stay).
    std::optional<int64_t> RecalculatePasses();
    // "DecryptText" (no menu item starts it): asks for a scrambled text and shows it decoded with
    // the program's own alphabet in the message "Decrypt Text - converted: "<text>" to "<result>"".
    // Returns the result; none when the input was cancelled.
    std::optional<QString> DecryptText();

private:
    void RefreshTeamWindows();
    void Caption(const QString& itemName, const QString& caption);
    int64_t NowMs() const;

    Context c_;
};
