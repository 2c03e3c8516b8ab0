#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/sessionseries.h"
#include "model/stints.h"
#include "sessiondb/competitorrows.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/texttokens.h"

#include <exception>
#include <utility>

namespace {

// Field numbers of the entry message.
constexpr int SessionCodeField = 3;
constexpr int NumberField = 4;
constexpr int TransponderField = 5;
constexpr int DriverField = 6;
constexpr int StartPositionField = 7;
constexpr int AdditionalCountField = 8;
constexpr int FirstAdditionalField = 9;

// Additional fields that describe the car, by their place in the list.
enum AdditionalField {
    ClassField = 0,
    SponsorField = 2,
    GroupField = 3,
    VehicleField = 4,
    TeamField = 5,
    EngineField = 6,
    NationField = 7
};

// A trimmed field as text.
QString Trimmed(const FeedFields& fields, int index)
{
    return FeedText(TrimFeedText(fields[index]));
}

// The driver field split as the feed writes it: given name, a blank, the rest.
struct EntryNames
{
    QString First;
    QString Short; // what follows the first word and its blank, as sent
};

EntryNames SplitEntryName(const QString& driver)
{
    const qsizetype blank = driver.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {driver, QString()};
    return {driver.left(blank), driver.mid(blank + 1)};
}

// Names the driver of the car. A field naming several co-drivers ("A/B") does not replace a
// driver already known. True when the car now has another driver than before.
bool SetDriver(TCompetitorInfo& car, const EntryNames& names)
{
    car.FirstName = names.First;
    car.LastName = TrimBlanks(names.Short).toString();
    if (!car.DriverName.isEmpty() && (car.FirstName + car.LastName).contains(QLatin1Char('/')))
        return false;
    const QString driver = TrimBlanks(QString(car.FirstName + QLatin1Char(' ') + car.LastName)).toString();
    const bool changed = car.DriverName != driver;
    car.DriverName = driver;
    return changed;
}

// The additional fields 0 .. last that the message carries; a count beyond the end of the
// message takes only the fields that are there.
QStringList ReadAdditionalFields(const FeedFields& fields, int32_t last)
{
    QStringList additional;
    const int64_t asked = int64_t(last) + 1;
    const int64_t present = fields.Count() - FirstAdditionalField;
    const int64_t taken = asked < present ? asked : present;
    for (int k = 0; k < taken; ++k)
        additional.append(Trimmed(fields, FirstAdditionalField + k));
    return additional;
}

// Additional field k; empty when the message stops before it.
QString Additional(const QStringList& additional, int k)
{
    return k < additional.size() ? additional[k] : QString();
}

// Applies the additional fields 0 .. last - 1 to the car (the last one is only kept in the list).
void ApplyAdditionalFields(RaceModel& model, TCompetitorInfo& car, const QStringList& additional, int32_t last)
{
    for (int k = 0; k < last && k <= NationField; ++k) {
        const QString text = Additional(additional, k);
        switch (k) {
        case ClassField:
            car.ClassName = text;
            car.ClassIndex = FindClass(model, car.ClassName, true);
            break;
        case SponsorField:
            car.Sponsor = text;
            break;
        case GroupField:
            car.Chassis = text;
            if (model.CurrentSession.Series == NoSeries && !text.isEmpty())
                model.CurrentSession.Series = text;
            break;
        case VehicleField:
            car.Vehicle = text;
            break;
        case TeamField:
            car.TeamName = text;
            break;
        case EngineField:
            car.Engine = text;
            break;
        case NationField:
            car.Nationality = text;
            car.Nation = text;
            break;
        default:
            break;
        }
    }
    if (!car.ClassName.isEmpty())
        car.ClassIndex = FindClass(model, car.ClassName, true);
}

// Writes the car's Competitors row from the entry: its session code and number (as sent), the
// transponder, the names, the start position and the columns of the additional fields the entry
// counts. False (with a note in the status line) when it cannot be posted.
bool WriteEntryRow(RaceModel& model, SqlTable& table, const TCompetitorInfo& car, CompetitorsRow row,
                   const QStringList& additional, int32_t last)
{
    row.StartPosition = car.StartPosition;
    row.FirstName = car.FirstName;
    row.LastName = car.LastName;
    row.FullName = car.DriverName;
    static constexpr std::pair<int, std::optional<QString> CompetitorsRow::*> Columns[] = {
        {ClassField, &CompetitorsRow::Class},     {GroupField, &CompetitorsRow::Group},
        {VehicleField, &CompetitorsRow::Chassis}, {TeamField, &CompetitorsRow::TeamName},
        {EngineField, &CompetitorsRow::Engine},   {NationField, &CompetitorsRow::Nation}};
    for (const auto& [k, column] : Columns) {
        if (k < last)
            row.*column = Additional(additional, k);
    }
    try {
        WriteCompetitorsRow(table, row);
        return true;
    } catch (const std::exception& failure) {
        model.StatusLine += QStringLiteral(" Competitors row not written: ") + QString::fromUtf8(failure.what());
        return false;
    }
}

} // namespace

// $E: who drives a car and what the car is. Fields: 3 session code (as sent), 4 car number,
// 5 transponder (hexadecimal; -1 when empty or unreadable), 6 driver "given family", 7 start
// position (hexadecimal), 8 n (hexadecimal), then n + 1 additional fields: class, (not used),
// sponsor, group, vehicle, team, engine, nationality. Additional field k describes the car only
// when k < n; the last one is only kept. The car is created when it is new. Result 1 when the
// Competitors row was written, else -1.
int32_t DecodeEntry(FeedContext& context)
{
    RaceModel& model = context.Model;
    const FeedFields& fields = context.Message;

    const QString number = FeedText(CheckCarNumber(fields[NumberField]));
    int32_t transponder = -1;
    try {
        transponder = ParseFeedInt(TrimFeedText(fields[TransponderField]), true);
    } catch (const FeedConversionError&) {
        transponder = -1;
    }

    const int index = FindCompetitor(model, number, true, transponder);
    if (index < 0)
        return FeedResult::NoMessage;
    model.Changes.markCar(index, CarChangeEntry);
    TCompetitorInfo& car = model.CompetitorList[index];

    const EntryNames names = SplitEntryName(Trimmed(fields, DriverField));
    const bool driverChanged = SetDriver(car, names);
    FindTeamDriver(car.DriverName, car);

    car.TransponderID = transponder;
    if (const std::string_view start = TrimFeedText(fields[StartPositionField]); !start.empty()) {
        try {
            car.StartPosition = ParseFeedInt(start, true);
        } catch (const FeedConversionError&) {
            // an unreadable start position leaves the one the car has
        }
    }

    int32_t last = 0;
    try {
        last = ParseFeedInt(TrimFeedText(fields[AdditionalCountField]), true);
    } catch (const FeedConversionError&) {
        return FeedResult::NoMessage; // what was read so far stays applied
    }
    const QStringList additional = ReadAdditionalFields(fields, last);
    car.AdditionalFields = additional;
    ApplyAdditionalFields(model, car, additional, last);

    SqlTable* table = context.Database ? context.Database->CompetitorsTable.get() : nullptr;
    if (!model.DatabaseLoggingEnabled || !table || !table->isOpen())
        return FeedResult::NoMessage;

    CompetitorsRow row;
    row.SessionCode = FeedText(fields[SessionCodeField]);
    row.Number = number;
    row.TransponderID = transponder;
    row.ShortName = names.Short;
    const bool written = WriteEntryRow(model, *table, car, std::move(row), additional, last);
    if (driverChanged)
        ChangeDriver(model, car);
    return written ? FeedResult::EntryChanged : FeedResult::NoMessage;
}
