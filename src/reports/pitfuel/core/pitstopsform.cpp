/*
 * Runs the fuel and pit-stop form, moving values between the edited texts, the fuel economy file,
 * the program settings and the race model. Show fills Texts and Rows and then validates. A field
 * that is left goes through ValidateField, which updates the model, recalculates the dependent
 * texts and calls Save. Save reads all input first, then writes the file, then the settings,
 * session and cars. The model holds mpg, miles and US gallons; metric units exist only in the
 * texts, so each crossing converts. Import and class defaults change rows only, until a Save.
 */
#include "reports/pitfuel/core/pitstopsform.h"

#include "app/core/appsettings.h"
#include "app/core/optioncommands.h"
#include "app/setup/core/setupvalues.h"
#include "model/carcolours.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/fueleconomyfile.h"
#include "model/fuelmodel.h"
#include "model/fuelunits.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/pitfuel/core/fueleconomycsv.h"
#include "shared/csvreader.h"
#include "shared/csvwriter.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The tab's own defaults of the two economies (the file readers use 3.25 and 7).
const QString kFormGreenDefault = QStringLiteral("3.2");
// The numbers 3.2 and 8.0 also stand as fallbacks in ShowFields and FillGrid, for a file text that
// does not read; change them together.
const QString kFormYellowDefault = QStringLiteral("8.0");

bool IsWholeNumberField(FuelField field)
{
    // These fields must read as 32-bit integers; the others accept decimals.
    return field == FuelField::TotalLaps || field == FuelField::PaceLaps || field == FuelField::YellowLaps;
}

QString FuelFieldCaption(FuelField field)
{
    switch (field) {
    case FuelField::Green:
        return QStringLiteral("Green Fuel Economy");
    case FuelField::Yellow:
        return QStringLiteral("Yellow Fuel Economy");
    case FuelField::PerLapGreen:
    case FuelField::PerLapYellow:
        return QStringLiteral("Fuel per Lap");
    case FuelField::PerTankGreen:
    case FuelField::PerTankYellow:
        return QStringLiteral("Laps per Tank");
    case FuelField::Capacity:
        return QStringLiteral("Fuel Tank Capacity");
    case FuelField::TrackLength:
        return QStringLiteral("Track Length");
    case FuelField::TotalLaps:
        return QStringLiteral("Race Laps");
    case FuelField::PaceLaps:
        return QStringLiteral("Pace Laps");
    case FuelField::YellowLaps:
        return QStringLiteral("Yellow Laps");
    }
    return {};
}

// The first name that is not empty wins: last name, then driver name, then first name.
QString RowDriver(const TCompetitorInfo& car)
{
    if (!car.LastName.isEmpty())
        return car.LastName;
    if (!car.DriverName.isEmpty())
        return car.DriverName;
    return car.FirstName;
}

} // namespace

// Gives the text itself and not a copy, so a caller can also write through it. YellowLaps leaves
// the switch and is returned at the end, which gives every path a return value.
QString& PitStopsTexts::Field(FuelField field)
{
    switch (field) {
    case FuelField::Green:
        return Green;
    case FuelField::Yellow:
        return Yellow;
    case FuelField::PerLapGreen:
        return PerLapGreen;
    case FuelField::PerLapYellow:
        return PerLapYellow;
    case FuelField::PerTankGreen:
        return PerTankGreen;
    case FuelField::PerTankYellow:
        return PerTankYellow;
    case FuelField::Capacity:
        return Capacity;
    case FuelField::TrackLength:
        return TrackLength;
    case FuelField::TotalLaps:
        return TotalLaps;
    case FuelField::PaceLaps:
        return PaceLaps;
    case FuelField::YellowLaps:
        break;
    }
    return YellowLaps;
}

PitStopsForm::PitStopsForm(PitStopsContext context) : c_(std::move(context)) {}

bool PitStopsForm::Metric() const
{
    // Without a model the form counts as not metric, so the unit texts and titles can be asked for
    // at any time.
    return c_.Model && c_.Model->CurrentSession.Metric;
}

QString PitStopsForm::EconomyUnit() const
{
    return Metric() ? QStringLiteral("L/100Km") : QStringLiteral("MPG");
}

QString PitStopsForm::PerLapUnit() const
{
    return Metric() ? QStringLiteral("L/Lap") : QStringLiteral("g/Lap");
}

QString PitStopsForm::LengthUnit() const
{
    return Metric() ? QStringLiteral("Km") : QStringLiteral("Miles");
}

QString PitStopsForm::CapacityUnit() const
{
    return Metric() ? QStringLiteral("L") : QStringLiteral("Gallons");
}

QString PitStopsForm::FlowUnit() const
{
    return Metric() ? QStringLiteral("L/s") : QStringLiteral("gal/s");
}

QStringList PitStopsForm::Titles() const
{
    // Both economy columns carry the same title; FuelExportTitles tells them apart by order. The
    // order here must match the cells Export writes and the columns Save names in its messages.
    const QString economy = Metric() ? QStringLiteral("(L/100Km)") : QStringLiteral("(mpg)");
    return {QStringLiteral("CLS"),     QStringLiteral("Car"), QStringLiteral("Driver"), economy, economy,
            QStringLiteral("Capacity")};
}

QString PitStopsForm::FuelFileName() const
{
    return c_.FileName.isEmpty() ? FuelEconomyFile::DefaultFileName() : c_.FileName;
}

std::unique_lock<std::mutex> PitStopsForm::Lock() const
{
    // Without a mutex the result is an empty lock that guards nothing, so callers need no test of
    // their own. The mutex is not recursive: a method that holds this lock must release it before
    // it calls another one that locks, such as Save or FillGrid.
    return c_.InputLock ? std::unique_lock<std::mutex>(*c_.InputLock) : std::unique_lock<std::mutex>();
}

std::optional<double> PitStopsForm::Number(const QString& text) const
{
    // The user's own format goes first and the decimal point second, so with a decimal comma both
    // "3,25" and "3.25" read as 3.25.
    std::optional<double> value = ParseDecimalText(text, c_.Format);
    if (!value)
        value = ParseDecimalText(text, NumberFormat::Point());
    return value;
}

QString PitStopsForm::Fixed(double value, int decimals) const
{
    return FormatFixedPoint(value, 15, decimals, c_.Format);
}

void PitStopsForm::Message(const QString& text) const
{
    ShowPromptMessage(c_.Prompts, text, PromptMessageKind::Warning);
}

// Returns false in every case, so that a caller can report the field and leave in one statement.
bool PitStopsForm::RefuseField(const QString& caption, const QString& text)
{
    Message(QStringLiteral("Value must be numeric: ") + caption + QStringLiteral(" \"") + text +
            QStringLiteral("\". Nothing was saved."));
    return false;
}

double PitStopsForm::ToMiles(double shown) const
{
    // Track lengths are kept in miles: 4 km shown become about 2.485 miles.
    return Metric() ? shown / KilometresPerMile : shown;
}

double PitStopsForm::ToGallons(double shown) const
{
    return Metric() ? shown / LitresPerUsGallon : shown;
}

double PitStopsForm::FromGallons(double gallons) const
{
    return Metric() ? gallons * LitresPerUsGallon : gallons;
}

QString PitStopsForm::FileText(const QString& fieldText) const
{
    QString text = fieldText.trimmed();
    // The separator is replaced only in a text that reads as a number in the user's format: "3,25"
    // becomes "3.25", while other text passes unchanged apart from its trimmed ends.
    if (c_.Format.decimalSeparator != QLatin1Char('.') && ParseDecimalText(text, c_.Format))
        text.replace(c_.Format.decimalSeparator, QLatin1Char('.'));
    return text;
}

QString PitStopsForm::CellText(const QString& fileText) const
{
    QString text = fileText.trimmed();
    // The reverse of FileText: a number with a point from the file gets the user's separator, and
    // its digits stay as written.
    if (c_.Format.decimalSeparator != QLatin1Char('.') && ParseDecimalText(text, NumberFormat::Point()))
        text.replace(QLatin1Char('.'), c_.Format.decimalSeparator);
    return text;
}

// --- Show ----------------------------------------------------------------------------------------

void PitStopsForm::Show()
{
    // The order matters: validation reads the texts that ShowFields fills. It also computes the
    // per-lap, per-tank and stop texts, and it ends in Save, so showing the form with valid fields
    // writes the file and the model too.
    ShowFields();
    ValidateAllFields();
}

void PitStopsForm::ShowFields()
{
    if (!c_.Model || !c_.Settings)
        return;
    RaceModel& model = *c_.Model;
    TSessionInfo& session = model.CurrentSession;
    {
        const FuelEconomyFile file(model.DefaultFuelCapacity, FuelFileName());
        // A file that cannot be read does not stop the form; the user is told and the built-in
        // values stand in.
        if (const QString error = file.ReadError(); !error.isEmpty())
            Message(error + QStringLiteral(" The built-in fuel economies are shown."));
        const QString green = file.DefaultEconomyText(true, kFormGreenDefault);
        const QString yellow = file.DefaultEconomyText(false, kFormYellowDefault);
        if (Metric()) {
            const double g = ParseDecimalText(green, NumberFormat::Point()).value_or(3.2);
            const double y = ParseDecimalText(yellow, NumberFormat::Point()).value_or(8.0);
            // The file's economies are in mpg, so they are converted for a metric session: 3.2 mpg
            // shows as about 73.50. The conversion divides by the value, so it is kept at 1.0 or
            // more.
            Texts.Green = Fixed(ConvertEconomy(std::max(g, 1.0)), 2);
            Texts.Yellow = Fixed(ConvertEconomy(std::max(y, 1.0)), 2);
            Texts.TrackLength = Fixed(session.TrackLength * KilometresPerMile, 3);
        } else {
            // Without a conversion the file's own text is shown, so its digits are not rounded.
            Texts.Green = CellText(green);
            Texts.Yellow = CellText(yellow);
            Texts.TrackLength = Fixed(session.TrackLength, 3);
        }
        Texts.Capacity = Fixed(FromGallons(model.DefaultFuelCapacity), 2);
        Texts.PerLapGreen.clear();
        Texts.PerLapYellow.clear();
        Texts.TotalLaps = QString::number(session.TotalLaps);
        // The setting is in time units, milliseconds times the session's divisor: 450000 with
        // divisor 10 is 45 seconds.
        Texts.PitTime = Fixed(c_.Settings->PitStopTime / 1000.0 / SessionTimeDivisor(session), session.TimeDigits);
        // A session with its own pace laps keeps them; 0 counts as not set and takes the file's
        // number. The lock ends with this block, before FillGrid takes it again.
        if (session.PaceLaps == 0) {
            const auto lock = Lock();
            session.PaceLaps = file.PaceLaps();
        }
        Texts.PaceLaps = QString::number(session.PaceLaps);
        Texts.Duration = FormatSeconds(session.SessionLength, true, 3, c_.Format);
    }
    FillGrid();
}

void PitStopsForm::FillGrid()
{
    if (!c_.Model)
        return;
    RaceModel& model = *c_.Model;
    const FuelEconomyFile file(model.DefaultFuelCapacity, FuelFileName());
    const double green =
        ParseDecimalText(file.DefaultEconomyText(true, kFormGreenDefault), NumberFormat::Point()).value_or(3.2);
    const double yellow =
        ParseDecimalText(file.DefaultEconomyText(false, kFormYellowDefault), NumberFormat::Point()).value_or(8.0);
    const bool metric = Metric();
    // The rows are built anew from the model and the file, so edits and imported rows that were
    // not saved are lost.
    Rows.clear();
    const auto lock = Lock();
    for (TCompetitorInfo& car : model.CompetitorList) {
        // An economy of 0 means none is set. The default is written into the car itself, not only
        // into the row, which is why the lock is held over the loop.
        if (car.GreenEconomy == 0)
            car.GreenEconomy = green;
        if (car.YellowEconomy == 0)
            car.YellowEconomy = yellow;
        // The car's own values are handed over as the fallback for what the file does not give, so
        // the order is file, car, default.
        const FuelEconomy economy =
            file.OfCar(car.Number, FuelEconomy{car.GreenEconomy, car.YellowEconomy, car.FuelCapacity});
        FuelEconomyRow row;
        row.ClassName = car.ClassName;
        row.Number = car.Number;
        row.Driver = RowDriver(car);
        row.Green = Fixed(metric ? ConvertEconomy(economy.Green) : economy.Green, 2);
        row.Yellow = Fixed(metric ? ConvertEconomy(economy.Yellow) : economy.Yellow, 2);
        row.Capacity = Fixed(FromGallons(economy.Capacity), 2);
        Rows << row;
    }
}

// --- Fields --------------------------------------------------------------------------------------

bool PitStopsForm::ValidateField(FuelField field)
{
    if (!c_.Model)
        return false;
    // This is a copy, so it keeps what was typed even when RecalculateFields rewrites the field.
    const QString text = Texts.Field(field).trimmed();
    const bool numeric = IsWholeNumberField(field) ? ParseInt32Text(text).has_value() : Number(text).has_value();
    if (!numeric) {
        Message(QStringLiteral("Value must be numeric"));
        return false;
    }
    // The other fields this one is computed with.
    for (const FuelField other : {FuelField::TrackLength, FuelField::Green, FuelField::Yellow, FuelField::Capacity})
        if (!Number(Texts.Field(other)))
            return RefuseField(FuelFieldCaption(other), Texts.Field(other));
    RaceModel& model = *c_.Model;
    {
        // RecalculateFields reads the track length and the capacity from the model and not from
        // the texts, so they are stored first. The block ends the lock before Save, which takes it
        // again.
        const auto lock = Lock();
        model.CurrentSession.TrackLength = ToMiles(*Number(Texts.TrackLength));
        if (field == FuelField::TotalLaps)
            model.CurrentSession.TotalLaps = *ParseInt32Text(text);
        if (field == FuelField::PaceLaps)
            model.CurrentSession.PaceLaps = *ParseInt32Text(text);
        model.DefaultFuelCapacity = ToGallons(*Number(Texts.Capacity));
    }
    RecalculateFields(field);
    // Cleared after the recalculation, which needs to know whether the field was edited, so that
    // the next call does not take a computed text for a typed one.
    Changed = false;
    return Save();
}

// Brings the dependent texts in line with one pair of economies in mpg. An edited per-lap or
// per-tank value first replaces the economy it belongs to; then all the texts are written from the
// economies, so they agree with each other. The length and capacity must already be in the model.
void PitStopsForm::RecalculateFields(FuelField sender)
{
    const RaceModel& model = *c_.Model;
    const double length = model.CurrentSession.TrackLength;
    const double capacity = model.DefaultFuelCapacity;
    const bool metric = Metric();
    const auto economy = [&](const QString& text) {
        const double value = Number(text).value_or(0);
        return metric ? ConvertEconomy(value) : value;
    };
    double green = economy(Texts.Green);
    double yellow = economy(Texts.Yellow);
    // Only a typed value may drive the economy. Taking it back from a shown per-lap text, which is
    // rounded to 3 decimals, would make the economy drift with each visit to the field.
    if (Changed) {
        const double typed = Number(Texts.Field(sender)).value_or(0);
        const bool perLap = sender == FuelField::PerLapGreen || sender == FuelField::PerLapYellow;
        const bool perTank = sender == FuelField::PerTankGreen || sender == FuelField::PerTankYellow;
        const bool isGreen = sender == FuelField::PerLapGreen || sender == FuelField::PerTankGreen;
        double* target = isGreen ? &green : &yellow;
        // Miles per lap divided by gallons per lap: 2.5 miles at 0.5 gallons give 5 mpg. The test
        // for 0 keeps the division possible.
        if (perLap && length > 0 && typed > 0)
            *target = length / ToGallons(typed);
        else if (perTank && capacity > 0)
            *target = typed * length / capacity;
    }
    // Four decimals are kept here, against two when the form is filled, because Save reads the
    // economy back from this text.
    Texts.Green = Fixed(metric ? ConvertEconomy(green) : green, 4);
    Texts.Yellow = Fixed(metric ? ConvertEconomy(yellow) : yellow, 4);
    if (length > 0) {
        // An economy of 0 has no fuel per lap, so "0" with one decimal stands in for the division.
        const auto perLapText = [&](double e) { return e > 0 ? Fixed(FromGallons(length / e), 3) : Fixed(0, 1); };
        Texts.PerLapGreen = perLapText(green);
        Texts.PerLapYellow = perLapText(yellow);
        Texts.PerTankGreen = Fixed(green * capacity / length, 2);
        Texts.PerTankYellow = Fixed(yellow * capacity / length, 2);
    } else {
        // Without a track length neither laps per tank nor fuel per lap can be computed, so the
        // four texts show zero.
        for (QString* text : {&Texts.PerLapGreen, &Texts.PerLapYellow, &Texts.PerTankGreen, &Texts.PerTankYellow})
            *text = Fixed(0, 1);
    }
    // Each of the three is a divisor in the formula below or makes one.
    if (length > 0 && green > 0 && capacity > 0) {
        const TSessionInfo& session = model.CurrentSession;
        // A race that one tank lasts needs no stop (as the planner counts them): never below 0.
        const double stops = std::max(0.0, (session.TotalLaps + session.PaceLaps) / (capacity / (length / green)) - 1);
        Texts.StopsRequired = Fixed(stops, 1) + QStringLiteral(" stops");
    }
}

// The loop only checks that the three texts are numeric; the storing, the recalculation and the
// save happen once, in the ValidateField call at the end.
bool PitStopsForm::ValidateAllFields()
{
    // Each of the three fields is checked and computed as when it is left; one save ends them.
    for (const FuelField field : {FuelField::Green, FuelField::Yellow, FuelField::Capacity}) {
        const QString text = Texts.Field(field).trimmed();
        if (!Number(text)) {
            Message(QStringLiteral("Value must be numeric"));
            return false;
        }
    }
    // Makes the economy texts the source of the recalculation, and not a per-lap or per-tank value
    // edited earlier.
    Changed = false;
    return ValidateField(FuelField::Capacity);
}

// --- Save ----------------------------------------------------------------------------------------

bool PitStopsForm::Save()
{
    if (!c_.Model || !c_.Settings)
        return false;
    RaceModel& model = *c_.Model;
    TSessionInfo& session = model.CurrentSession;
    const bool metric = Metric();

    // 1. Every field and cell is read before anything is written.
    std::optional<int32_t> pitMs = ReadTimeTextMs(Texts.PitTime, c_.Format);
    if (!pitMs)
        pitMs = ReadTimeTextMs(Texts.PitTime, NumberFormat::Point());
    if (!pitMs)
        return RefuseField(QStringLiteral("Pit Time"), Texts.PitTime);
    const auto economyField = [&](const QString& caption, const QString& text) -> std::optional<double> {
        const std::optional<double> value = Number(text);
        // Written as "not above 0" so that a NaN is refused too, which a test for "0 or less"
        // would let through.
        if (!value || !(*value > 0)) {
            Message(caption + QStringLiteral(" must be a number above 0, not \"") + text +
                    QStringLiteral("\". Nothing was saved."));
            return std::nullopt;
        }
        return metric ? ConvertEconomy(*value) : *value;
    };
    const std::optional<double> green = economyField(QStringLiteral("Green Fuel Economy"), Texts.Green);
    if (!green)
        return false;
    const std::optional<double> yellow = economyField(QStringLiteral("Yellow Fuel Economy"), Texts.Yellow);
    if (!yellow)
        return false;
    const std::optional<double> capacityShown = Number(Texts.Capacity);
    if (!capacityShown || !(*capacityShown > 0)) {
        Message(QStringLiteral("Fuel Tank Capacity must be a number above 0, not \"") + Texts.Capacity +
                QStringLiteral("\". Nothing was saved."));
        return false;
    }
    const double capacity = ToGallons(*capacityShown);
    const std::optional<double> length = Number(Texts.TrackLength);
    // A length of 0 is accepted and means that no length is known; RecalculateFields then shows
    // zeros.
    if (!length || *length < 0)
        return RefuseField(QStringLiteral("Track Length"), Texts.TrackLength);
    const std::optional<int> totalLaps = ParseInt32Text(Texts.TotalLaps.trimmed());
    if (!totalLaps)
        return RefuseField(QStringLiteral("Race Laps"), Texts.TotalLaps);
    const std::optional<int> paceLaps = ParseInt32Text(Texts.PaceLaps.trimmed());
    if (!paceLaps)
        return RefuseField(QStringLiteral("Pace Laps"), Texts.PaceLaps);
    // An empty duration is valid and is stored as 0.
    std::optional<double> duration = 0.0;
    if (!Texts.Duration.trimmed().isEmpty()) {
        duration = ReadTimeText(Texts.Duration, c_.Format);
        if (!duration)
            duration = ReadTimeText(Texts.Duration, NumberFormat::Point());
        if (!duration)
            return RefuseField(QStringLiteral("Duration"), Texts.Duration);
    }

    // The values of one row, already in mpg and gallons, held back until the last row has been
    // read.
    struct CarValues
    {
        QString Number;
        FuelEconomy Economy;
        QString Driver, ClassName;
    };
    QList<CarValues> cars;
    const QStringList titles = Titles();
    for (const FuelEconomyRow& row : std::as_const(Rows)) {
        const QString number = row.Number.trimmed();
        if (!FuelEconomyFile::IsValidCarNumber(number)) {
            Message(QStringLiteral("The car number \"") + row.Number +
                    QStringLiteral("\" cannot be saved (brackets, \"=\" or control characters). Nothing was saved."));
            return false;
        }
        // Each car starts from the form's own values, so an empty cell, or one with 0 or less,
        // ends up with the field's value. The names are those an import brought, not the ones
        // shown in the row.
        CarValues values{number, {*green, *yellow, capacity}, row.ImportedDriver, row.ImportedClass};
        const std::pair<const QString*, double*> cells[] = {
            {&row.Green, &values.Economy.Green},
            {&row.Yellow, &values.Economy.Yellow},
            {&row.Capacity, &values.Economy.Capacity},
        };
        // Counts along with the cells, so the FuelColumn values of green, yellow and capacity must
        // follow each other in this order. It picks the title for the message and the kind of
        // conversion.
        int column = FuelColumn::Green;
        for (const auto& [text, target] : cells) {
            const QString cell = text->trimmed();
            if (!cell.isEmpty()) {
                const std::optional<double> value = Number(cell);
                // A cell that holds something other than a number refuses the whole save; it is
                // not treated like an empty one.
                if (!value) {
                    Message(QStringLiteral("Car ") + number + QStringLiteral(": the ") + titles.at(column) +
                            QStringLiteral(" value \"") + cell +
                            QStringLiteral("\" is not a number. Nothing was saved."));
                    return false;
                }
                if (*value > 0)
                    *target =
                        column == FuelColumn::Capacity ? ToGallons(*value) : (metric ? ConvertEconomy(*value) : *value);
            }
            ++column;
        }
        cars << values;
    }

    // 2. The file, written whole or not at all.
    std::optional<FuelEconomyFile> file;
    // Opened only now, after the last refusal of an input. It lives to the end of the method
    // because ApplyFuelEconomy takes it for each car.
    file.emplace(model.DefaultFuelCapacity, FuelFileName());
    // Metric economies go in as converted numbers. Otherwise the text itself is stored, with a
    // decimal point, so no digits are changed on the way.
    bool set = metric ? file->SetDefaults(*green, *yellow)
                      : file->SetDefaultTexts(FileText(Texts.Green), FileText(Texts.Yellow));
    // Once a step fails, the later ones are not run and Store is not called, so the error text is
    // still that of the failure.
    set = set && file->SetPaceLaps(*paceLaps);
    for (const CarValues& car : std::as_const(cars))
        set = set && file->SetCar(car.Number, car.Economy);
    if (!set || !file->Store()) {
        Message(QStringLiteral("FuelEconomy.ini could not be written: ") + file->ErrorString());
        return false;
    }

    // 3. The program settings, the session and the cars.
    const auto lock = Lock();
    // The product of two 32-bit numbers can pass the 32-bit range, so it is formed in 64 bits and
    // limited before it is stored. A pit time of 45.5 s with divisor 10 is 45500 ms and is stored
    // as 455000.
    c_.Settings->PitStopTime = static_cast<int>(
        std::clamp<int64_t>(int64_t(*pitMs) * SessionTimeDivisor(session), 0, std::numeric_limits<int32_t>::max()));
    session.TrackLength = ToMiles(*length);
    session.TotalLaps = *totalLaps;
    session.PaceLaps = *paceLaps;
    session.SessionLength = *duration;
    for (const CarValues& values : std::as_const(cars)) {
        // Looked up by number and not by row, since the rows need not follow the order of the car
        // list. The reference below is taken after the lookup and used for this car only.
        const int index = FindCompetitor(model, values.Number, true);
        if (index < 0)
            continue;
        TCompetitorInfo& car = model.CompetitorList[index];
        car.GreenEconomy = values.Economy.Green;
        car.YellowEconomy = values.Economy.Yellow;
        car.FuelCapacity = values.Economy.Capacity;
        // Imported names only fill gaps; a name the car already has is kept.
        if (car.DriverName.isEmpty() && !values.Driver.isEmpty())
            car.DriverName = values.Driver;
        if (car.ClassName.isEmpty() && !values.ClassName.isEmpty()) {
            car.ClassName = values.ClassName;
            // The index goes with the class name, so both are set together.
            car.ClassIndex = FindClass(model, values.ClassName, true);
        }
        // Planned stops and the running stint's fuel by the fuel model's rules.
        ApplyFuelEconomy(model, car, file);
    }
    return true;
}

// --- Reset, class defaults, colours ----------------------------------------------------------------

void PitStopsForm::Reset()
{
    const QString name = FuelFileName();
    if (QFile::exists(name)) {
        const QFileInfo info(name);
        const QString backup =
            info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an older backup must go first. FuelEconomy.ini is
        // kept as FuelEconomy.bak in the same folder.
        QFile::remove(backup);
        QFile::copy(name, backup);
        QFile::remove(name);
    }
    // The rows take the texts of the form as they stand. The cars in the model keep their values
    // until the next Save.
    for (FuelEconomyRow& row : Rows) {
        row.Green = Texts.Green;
        row.Yellow = Texts.Yellow;
        row.Capacity = Texts.Capacity;
    }
}

// Gives the rows of one class the form's green, yellow and capacity texts, the given row included.
// A row without a class reaches the other rows without one. A row outside the list changes
// nothing.
void PitStopsForm::ApplyClassDefaults(int row)
{
    if (row < 0 || row >= Rows.size())
        return;
    const QString className = Rows.at(row).ClassName.trimmed();
    for (FuelEconomyRow& each : Rows) {
        if (each.ClassName.trimmed() != className)
            continue;
        each.Green = Texts.Green;
        each.Yellow = Texts.Yellow;
        each.Capacity = Texts.Capacity;
    }
}

// Rows and cars are matched by number, since their orders can differ. The result is -1 for a row
// outside the list or a number with no car, as with an imported row not yet saved.
int PitStopsForm::CarOfRow(int row) const
{
    if (!c_.Model || row < 0 || row >= Rows.size())
        return -1;
    return FindCompetitor(*c_.Model, Rows.at(row).Number.trimmed(), false);
}

bool PitStopsForm::SetCarColours(int row, int32_t carColour, int32_t penColour)
{
    const int index = CarOfRow(row);
    if (index < 0)
        return false;
    const auto lock = Lock();
    TCompetitorInfo& car = c_.Model->CompetitorList[index];
    car.CarColor = carColour;
    car.PenColor = penColour;
    // The result is that of the colour save; the car has its new colours in the model by then.
    return SaveCarColours(*c_.Model, car);
}

// --- CSV exchange ----------------------------------------------------------------------------------

bool PitStopsForm::Export(const QString& fileName)
{
    CsvFileWriter writer(fileName);
    // Open and the title line must both succeed before a row is written; after a failure the loop
    // stops at its next round.
    bool written = writer.Open() && writer.WriteLine(FuelExportTitles(Titles()));
    for (const FuelEconomyRow& row : std::as_const(Rows)) {
        if (!written)
            break;
        // The numbers go out with a decimal point, whatever the user's format, because the import
        // reads them that way. The values stay in the units shown, and the titles name those
        // units.
        written = writer.WriteLine(
            {row.ClassName, row.Number, row.Driver, FileText(row.Green), FileText(row.Yellow), FileText(row.Capacity)});
    }
    // Commit is reached only if every line was written.
    if (written && writer.Commit())
        return true;
    Message(QStringLiteral("The fuel economy list could not be exported: ") + writer.ErrorString());
    return false;
}

// Merges a list into the rows and leaves the model and the file alone until a Save. Known cars are
// updated, unknown ones appended. If no line is usable the rows stay untouched; if just some are
// bad, the rest is taken and the user is told how many were skipped.
bool PitStopsForm::Import(const QString& fileName)
{
    // The list goes into FuelEconomy.ini: a file larger than that file may be is refused whole.
    const CsvImportText text = ReadCsvImportFile(fileName, FuelEconomyFileMaxBytes);
    if (!text.Error.isEmpty()) {
        Message(text.Error + QStringLiteral(" Nothing was imported."));
        return false;
    }
    const FuelImport import = ParseFuelEconomyCsv(text.Lines);
    const QString skipped =
        QStringLiteral("%1 line(s) skipped: no valid car number, or a number that does not read.").arg(import.Skipped);
    if (!import.Error.isEmpty() || import.Rows.isEmpty()) {
        const QString why = !import.Error.isEmpty() ? import.Error : QStringLiteral("The file holds no valid line.");
        Message(QFileInfo(fileName).fileName() + QStringLiteral(": ") + why +
                (import.Skipped > 0 ? QLatin1Char(' ') + skipped : QString()) +
                QStringLiteral(" Nothing was imported."));
        return false;
    }
    const bool metric = Metric();
    // The first row of each car number, looked up by key: a long list imports in time linear in it.
    QHash<QString, qsizetype> rowOfNumber;
    rowOfNumber.reserve(Rows.size() + import.Rows.size());
    // An insert replaces an earlier entry, so going backwards leaves the first row of a number:
    // with car 7 in rows 2 and 5, row 5 goes in first and is replaced by row 2.
    for (qsizetype i = Rows.size() - 1; i >= 0; --i)
        rowOfNumber.insert(Rows.at(i).Number, i);
    for (const FuelImportRow& imported : import.Rows) {
        qsizetype at = rowOfNumber.value(imported.Number, -1);
        if (at < 0) {
            FuelEconomyRow row;
            row.Number = imported.Number;
            // A new car starts with the form's values, so fields its line leaves empty still have
            // something to show.
            row.Green = Texts.Green;
            row.Yellow = Texts.Yellow;
            row.Capacity = Texts.Capacity;
            Rows << row;
            at = Rows.size() - 1;
            // A number that comes twice in the list then finds this row, and the values of the
            // later line win.
            rowOfNumber.insert(imported.Number, at);
        }
        // Taken only after a possible append, which may move the rows in memory and would break an
        // earlier reference.
        FuelEconomyRow& row = Rows[at];
        // A name already in the row is kept. The imported copy marks names that came from the
        // list; Save hands on these and not the shown ones.
        if (row.Driver.isEmpty() && !imported.Driver.isEmpty())
            row.Driver = row.ImportedDriver = imported.Driver;
        if (row.ClassName.isEmpty() && !imported.ClassName.isEmpty())
            row.ClassName = row.ImportedClass = imported.ClassName;
        // The import is in mpg and gallons, so a metric form converts back for display. A field
        // without a value leaves the cell as it was.
        if (imported.Green)
            row.Green = Fixed(metric ? ConvertEconomy(*imported.Green) : *imported.Green, 2);
        if (imported.Yellow)
            row.Yellow = Fixed(metric ? ConvertEconomy(*imported.Yellow) : *imported.Yellow, 2);
        if (imported.Capacity)
            row.Capacity = Fixed(FromGallons(*imported.Capacity), 2);
    }
    if (import.Skipped > 0)
        Message(QFileInfo(fileName).fileName() + QStringLiteral(": ") + skipped);
    return true;
}

// --- The other controls ------------------------------------------------------------------------------

bool PitStopsForm::SetPitTime(const QString& pitTime, const QString& range, const QString& fuelRate)
{
    if (!c_.Model || !c_.Settings)
        return false;
    const int32_t divisor = c_.Model->CurrentSession.TimeDivisor;
    const std::optional<int32_t> pit = ReadSecondsAsTimeUnits(pitTime, divisor);
    if (!pit)
        return false;
    c_.Settings->PitStopTime = *pit;
    const std::optional<int32_t> window = ReadSecondsAsTimeUnits(range, divisor);
    if (!window)
        return false;
    c_.Settings->PitStopRange = *window;
    // Read by the session's units, litres or gallons per second, as FlowUnit names them.
    const std::optional<double> rate = ReadFuelFlow(fuelRate, Metric());
    if (!rate)
        return false;
    c_.Settings->FuelFlowRate = *rate;
    return true;
}

// The text is in seconds and is stored in the session's time units. Text that does not read
// returns false without a message and leaves the old limit.
bool PitStopsForm::SetMinimumPitStopTime(const QString& text)
{
    if (!c_.Model)
        return false;
    const std::optional<int32_t> units = ReadSecondsAsTimeUnits(text, c_.Model->CurrentSession.TimeDivisor);
    if (!units)
        return false;
    const auto lock = Lock();
    c_.Model->MinimumPitStopTime = *units;
    return true;
}

// One method serves both limits; the flag picks the alert or the warning one. Text that is no
// whole number is reported and leaves the limit as it was.
bool PitStopsForm::SetThreshold(bool alert, const QString& text)
{
    if (!c_.Model)
        return false;
    const std::optional<int> laps = ParseInt32Text(text.trimmed());
    if (!laps) {
        ShowPromptMessage(
            c_.Prompts, QStringLiteral("Error setting Threshold :") + text + QStringLiteral(" not a valid lap count."),
            PromptMessageKind::Error);
        return false;
    }
    const auto lock = Lock();
    (alert ? c_.Model->CurrentSession.AlertThreshold : c_.Model->CurrentSession.WarnThreshold) = *laps;
    return true;
}

// Applies to the reference car only and returns false if that car is not in the list. Unchecked,
// the text is not read at all and 0 is stored, which AverageLapText takes as no override.
bool PitStopsForm::OverrideLapTime(bool checked, const QString& text)
{
    if (!c_.Model)
        return false;
    RaceModel& model = *c_.Model;
    const int index = FindCompetitor(model, model.ReferenceCompetitor.Number, false);
    if (index < 0)
        return false;
    int64_t override = 0;
    if (checked) {
        const std::optional<int64_t> laptime = ReadCustomLaptime(text, model);
        if (!laptime) {
            Message(QStringLiteral("Invalid Laptime ") + text.trimmed() +
                    QStringLiteral(" (m:ss.nnn or seconds). Laptime not changed."));
            return false;
        }
        // Reached only with a time that reads; a bad text has left the method above with the old
        // override still in place.
        override = *laptime;
    }
    const auto lock = Lock();
    model.CompetitorList[index].AverageLapOverride = static_cast<int32_t>(override);
    return true;
}

QString PitStopsForm::AverageLapText(bool rollingAverage) const
{
    if (!c_.Model)
        return {};
    const RaceModel& model = *c_.Model;
    const int index = FindCompetitor(*c_.Model, model.ReferenceCompetitor.Number, false);
    if (index < 0)
        return {};
    const TCompetitorInfo& car = model.CompetitorList.at(index);
    // The override counts from 1 on and gives way when the rolling average is asked for; then, or
    // without one, the car's own green average is shown.
    const int64_t units = !rollingAverage && car.AverageLapOverride >= 1 ? car.AverageLapOverride : car.AverageGreenLap;
    const TSessionInfo& session = model.CurrentSession;
    // From time units to seconds: 925000 with divisor 10 is 92.5 seconds, shown with the session's
    // number of decimals.
    return Fixed(units / 1000.0 / SessionTimeDivisor(session), session.TimeDigits);
}
