// Results grid renderers: lap numbers, lap times, lap speeds and tow measures.

#include "grids/core/laptexts.h"
#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"

// Registers one renderer per lap column in the table; each reads the row's competitor and session
// from the cell and writes one text back. Columns with a rule about missing or invalid values go
// through the functions of laptexts, while the others format a stored field directly.
void RegisterLapTimeColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    // Written without a test, so a value of 0 appears as "0".
    table.Set(C::FL, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.FastLap)); });
    table.Set(C::Laps, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.Laps)); });
    table.Set(C::FastTime, [](const ResultCell& cell) { cell.Write(FastTimeText(cell.Model, cell.C, cell.S)); });
    // No one-hour test is made here, unlike for FastTime above; the formatter alone decides how an
    // unusual time looks.
    table.Set(C::LapTime,
              [](const ResultCell& cell) { cell.Write(ResultsTimeText(cell.Model, cell.C.LastLapTime, cell.S)); });
    table.Set(C::FLTDiff, [](const ResultCell& cell) { cell.Write(LastMinusFastText(cell.Model, cell.C, cell.S)); });
    table.Set(C::BestTime,
              [](const ResultCell& cell) { cell.Write(ResultsTimeText(cell.Model, cell.C.OverallBestTime, cell.S)); });
    table.Set(C::PTime,
              [](const ResultCell& cell) { cell.Write(ResultsTimeText(cell.Model, cell.C.PracticeTime, cell.S)); });
    // The difference is signed: 60200 against a practice time of 60000 gives 200, a quicker last
    // lap a negative value.
    table.Set(C::PTDiff, [](const ResultCell& cell) {
        cell.Write(ResultsTimeText(cell.Model, cell.C.LastLapTime - cell.C.PracticeTime, cell.S));
    });
    table.Set(C::Optimal, [](const ResultCell& cell) { cell.Write(OptimalLapText(cell.Model, cell.C, cell.S)); });
    table.Set(C::BRollLap, [](const ResultCell& cell) {
        cell.Write(BestRollingLapText(cell.Model, cell.C, cell.S, cell.Options.ShowAsSpeed));
    });
    // The speed columns take speeds stored in the record and do not derive them from the lap
    // times.
    table.Set(C::BestSpeed,
              [](const ResultCell& cell) { cell.Write(ResultsSpeedText(cell.Model, cell.C.FastLapSpeed, cell.S)); });
    table.Set(C::LastSpeed,
              [](const ResultCell& cell) { cell.Write(ResultsSpeedText(cell.Model, cell.C.LastLapSpeed, cell.S)); });
    table.Set(C::TOD, [](const ResultCell& cell) { cell.Write(CrossingTimeOfDayText(cell.Model, cell.C, cell.S)); });
    table.Set(C::ElapsedTime,
              [](const ResultCell& cell) { cell.Write(CrossingElapsedText(cell.Model, cell.C, cell.S)); });
    // The tow option of the cell decides whether the other car's number is added, here and for
    // TowLL.
    table.Set(C::TowFL, [](const ResultCell& cell) {
        cell.Write(FastLapTowText(cell.Model, cell.C, cell.S, cell.Options.IncludeTowCar));
    });
    table.Set(C::TowLL, [](const ResultCell& cell) {
        cell.Write(LastLapTowText(cell.Model, cell.C, cell.S, cell.Options.IncludeTowCar));
    });
}
