// Results grid renderers: selection mark, positions, number, names, points, class and entry texts.

#include "grids/core/identitytexts.h"
#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

namespace {

// Plain decimal digits without grouping; zero comes out as "0", not as a blank.
QString Number(int64_t value)
{
    return QString::number(value);
}

} // namespace

// Fills the table with one renderer per column. The lambdas capture nothing and read all they need
// from the ResultCell they are handed, so no state is kept between cells. Each column is set once
// here, so the order of the calls does not matter.
void RegisterIdentityColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::CK, [](const ResultCell& cell) { cell.Write(CheckMarkText(cell.C)); });
    table.Set(C::P, [](const ResultCell& cell) { cell.Write(PositionText(cell.C, cell.S)); });
    table.Set(C::PR, [](const ResultCell& cell) { cell.Write(PreviousPositionText(cell.C, cell.S)); });
    table.Set(C::BP, [](const ResultCell& cell) { cell.Write(BestPositionText(cell.C)); });
    table.Set(C::Nr, [](const ResultCell& cell) { cell.Write(NumberText(cell.C, cell.S)); });
    // The one renderer here that depends on an option: FullName is read at each call, so a changed
    // setting needs no new registration.
    table.Set(C::Name, [](const ResultCell& cell) { cell.Write(DriverNameText(cell.C, cell.Options.FullName)); });
    // Writes the stored number as it is, so a class position of 0 shows as "0"; P, PR and BP go
    // through text helpers instead.
    table.Set(C::PIC, [](const ResultCell& cell) { cell.Write(Number(cell.C.ClassPosition)); });
    table.Set(C::CLASS, [](const ResultCell& cell) { cell.Write(ClassNameText(cell.Model, cell.C)); });
    table.Set(C::OR, [](const ResultCell& cell) { cell.Write(OverallRankText(cell.C)); });
    table.Set(C::St, [](const ResultCell& cell) { cell.Write(Number(cell.C.StartPosition)); });
    table.Set(C::Led, [](const ResultCell& cell) { cell.Write(Number(cell.C.LapsLed)); });
    // Passes the stored text on unchanged. An empty status is still written, unlike MNT, which
    // makes no Write call at all.
    table.Set(C::Status, [](const ResultCell& cell) { cell.Write(cell.C.Status); });
    table.Set(C::Tire, [](const ResultCell& cell) { cell.Write(cell.C.Tire); });
    table.Set(C::P2P, [](const ResultCell& cell) { cell.Write(PushToPassText(cell.C)); });
    // "MNT" writes nothing: the cell keeps the text it has.
    table.Set(C::MNT, [](const ResultCell&) {});
    table.Set(C::Chassis, [](const ResultCell& cell) { cell.Write(cell.C.Chassis); });
    table.Set(C::Aero, [](const ResultCell& cell) { cell.Write(cell.C.Aero); });
    table.Set(C::TireSupplier, [](const ResultCell& cell) { cell.Write(cell.C.TireSupplier); });
    // Worked out at each call from the model as well as the competitor, while the three points
    // columns below only print a stored field.
    table.Set(C::PTS, [](const ResultCell& cell) { cell.Write(Number(ChampionshipPoints(cell.Model, cell.C))); });
    table.Set(C::EntrantPTS, [](const ResultCell& cell) { cell.Write(Number(cell.C.EntrantPoints)); });
    table.Set(C::EnginePTS, [](const ResultCell& cell) { cell.Write(Number(cell.C.EnginePoints)); });
    table.Set(C::ChassisPTS, [](const ResultCell& cell) { cell.Write(Number(cell.C.ChassisPoints)); });
}
