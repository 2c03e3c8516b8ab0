/*
 * Works the pit-stop and fuel edits on plain texts: an operation parses the texts it needs,
 * derives the dependent ones and writes them back, and some also store into the settings, the
 * model or the second ghost's row. Fuel and economy are converted to the stored units on the way
 * in and to the shown units on the way out. Show fills the pit edits and then runs SelectCar,
 * which fills capacity and economies before the rows derived from them. A car's fuel figures
 * change only in Apply, under the input lock when there is one.
 */
#include "reports/pitfuel/core/postpitform.h"

#include "app/core/appsettings.h"
#include "model/competitorregistry.h"
#include "model/fuelunits.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/gaptext.h"
#include "trackmap/postpit.h"

#include <cmath>

// An empty number adds no leading entry, so the list is only tidied: blanks dropped, spaces
// trimmed. The list "12, 7,,5" with number "7" gives "7,12,5".
QString TeamCarsWithFirst(const QString& teamCars, const QString& number)
{
    const QString first = number.trimmed();
    QStringList list;
    if (!first.isEmpty())
        list << first;
    for (const QString& entry : teamCars.split(QLatin1Char(','))) {
        const QString car = entry.trimmed();
        if (!car.isEmpty() && car != first)
            list << car;
    }
    return list.join(QLatin1Char(','));
}

std::optional<EconomyFigures> DeriveEconomy(EconomyEdit edit, double value, double capacity, double lapMiles,
                                            bool metric)
{
    // Shown fuel divided by this factor is gallons, and gallons multiplied by it are shown fuel
    // again; laps per tank has no unit to convert.
    const double unit = metric ? LitresPerUsGallon : 1.0;
    const double tank = capacity / unit; // gallons
    double economy = 0;                  // miles per gallon
    double perLap = 0;                   // gallons
    double perTank = 0;
    switch (edit) {
    case EconomyEdit::Economy:
        // The negated comparison turns away NaN as well as 0 and negative values.
        if (!(value > 0))
            return std::nullopt;
        economy = metric ? ConvertEconomy(value) : value;
        perLap = lapMiles / economy;
        perTank = tank / perLap;
        break;
    case EconomyEdit::PerLap:
        if (!(value > 0))
            return std::nullopt;
        perLap = value / unit;
        economy = lapMiles / perLap;
        perTank = tank / perLap;
        break;
    case EconomyEdit::PerTank:
        // Both are divisors below: the tank for the economy, the value for the fuel per lap.
        if (value == 0 || tank == 0)
            return std::nullopt;
        perTank = value;
        economy = lapMiles * value / tank;
        perLap = tank / value;
        break;
    }
    // Catches the divisions not checked above. A lap length of 0 makes the fuel per lap 0 and the
    // laps per tank infinite, so an economy edit then derives nothing.
    if (!std::isfinite(economy) || !std::isfinite(perLap) || !std::isfinite(perTank))
        return std::nullopt;
    return EconomyFigures{metric ? ConvertEconomy(economy) : economy, perLap * unit, perTank};
}

PostPitForm::PostPitForm(PostPitContext context) : c_(std::move(context)) {}

bool PostPitForm::Metric() const
{
    return c_.Model && c_.Model->CurrentSession.Metric;
}

QStringList PostPitForm::EconomyTitles() const
{
    if (Metric())
        return {QStringLiteral("L/100Km"), QStringLiteral("L/Lap"), QStringLiteral("Laps/Tank")};
    return {QStringLiteral("mpg"), QStringLiteral("gal/Lap"), QStringLiteral("Laps/Tank")};
}

std::optional<double> PostPitForm::Number(const QString& text) const
{
    std::optional<double> value = ParseDecimalText(text.trimmed(), c_.Format);
    // A number typed with a decimal point is still read when the program's format uses another
    // separator.
    if (!value)
        value = ParseDecimalText(text.trimmed(), NumberFormat::Point());
    return value;
}

// Writes in the format Number tries first, because later operations parse these texts again.
QString PostPitForm::Fixed(double value) const
{
    return FormatFixedPoint(value, 12, 3, c_.Format);
}

int32_t PostPitForm::Divisor() const
{
    // Without a model the divisor is 1, so Seconds can divide by it.
    return c_.Model ? SessionTimeDivisor(c_.Model->CurrentSession) : 1;
}

QString PostPitForm::Shortest(double value) const
{
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. QString::number
    // writes a point whatever the locale, hence the replacement.
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), c_.Format.decimalSeparator);
}

// Stored time is milliseconds times the session's divisor: with a divisor of 10, 305000 units show
// as 30.5.
QString PostPitForm::Seconds(int64_t units) const
{
    return Shortest(double(units) / 1000.0 / Divisor());
}

double PostPitForm::LapMiles() const
{
    return c_.Model ? c_.Model->TrackModel.TrackLength : 0;
}

void PostPitForm::Message(const QString& text) const
{
    ShowPromptMessage(c_.Prompts, text, PromptMessageKind::Information);
}

// --- The post-pit edits ----------------------------------------------------------------------------

void PostPitForm::Show()
{
    if (!c_.Model || !c_.Settings)
        return;
    Texts.TeamCar = c_.Model->ReferenceCompetitor.Number;
    Texts.Start = Seconds(c_.Settings->PitStopTime);
    Texts.Range = Seconds(c_.Settings->PitStopRange);
    // End is not stored anywhere; it is the sum of the two texts just written, so it has to follow
    // them.
    if (const auto start = Number(Texts.Start), range = Number(Texts.Range); start && range)
        Texts.End = Shortest(*start + *range);
    // A car already chosen in the editor is kept when the window is shown again; only a blank or
    // the placeholder gives way to the team car.
    if (Texts.Car.trimmed().isEmpty() || Texts.Car == QLatin1String("Select Car"))
        Texts.Car = Texts.TeamCar;
    SelectCar();
}

void PostPitForm::StartLeft()
{
    PitSettingLeft(Texts.Start, &AppSettings::PitStopTime);
}

void PostPitForm::RangeLeft()
{
    PitSettingLeft(Texts.Range, &AppSettings::PitStopRange);
}

// Shared by Start and Range; the member pointer says which setting the text belongs to. The
// setting is written even when the other text is not a number, and End is then left alone.
void PostPitForm::PitSettingLeft(const QString& text, int AppSettings::*setting)
{
    const std::optional<double> value = Number(text);
    if (!value || !c_.Settings)
        return;
    c_.Settings->*setting = PostPitTimeUnits(*value, Divisor());
    const std::optional<double> start = Number(Texts.Start);
    const std::optional<double> range = Number(Texts.Range);
    if (start && range)
        Texts.End = Shortest(*start + *range);
}

// Moving End keeps Start and changes the length: Start 30 and End 45 give a Range of 15.
void PostPitForm::EndLeft()
{
    const std::optional<double> start = Number(Texts.Start);
    const std::optional<double> end = Number(Texts.End);
    if (start && end)
        Texts.Range = Shortest(*end - *start);
}

// Start is needed either way. With Start 40, an End of 55 gives a Range of 15, and a Range of 15
// gives an End of 55.
void PostPitForm::SecondLeft(bool end)
{
    const std::optional<double> start = Number(Texts.SecondStart);
    const std::optional<double> range = Number(Texts.SecondRange);
    const std::optional<double> last = Number(Texts.SecondEnd);
    if (!start)
        return;
    if (end) {
        if (!last)
            return;
        Texts.SecondRange = Shortest(*last - *start);
        if (c_.Cars) {
            // These are seconds as typed, unlike the pit settings, which hold time units.
            c_.Cars->SecondStart = *start;
            c_.Cars->SecondRange = *last - *start;
        }
        return;
    }
    if (!range)
        return;
    Texts.SecondEnd = Shortest(*start + *range);
    if (c_.Cars) {
        c_.Cars->SecondStart = *start;
        c_.Cars->SecondRange = *range;
    }
}

void PostPitForm::TeamCarLeft()
{
    const QString number = Texts.TeamCar.trimmed();
    if (number.isEmpty() || !c_.Model)
        return;
    {
        // Owns nothing until a mutex is given, so the same code serves a model that is not shared.
        // Reading the old list and storing the new one happen under one lock, so a change by
        // another holder cannot fall between them.
        std::unique_lock<std::mutex> lock;
        if (c_.InputLock)
            lock = std::unique_lock(*c_.InputLock);
        c_.Model->TeamCars = TeamCarsWithFirst(c_.Model->TeamCars, number);
    }
    // Called after the lock is released: the mutex is not recursive, and a callback that takes it
    // would otherwise deadlock.
    if (c_.setTeamCar)
        c_.setTeamCar();
}

void PostPitForm::SetSecondCar(const QString& text)
{
    Texts.SecondCar = text;
    if (c_.Cars)
        c_.Cars->SecondCar = text.trimmed();
}

void PostPitForm::SetSecondColour(int32_t colour)
{
    if (c_.Cars)
        c_.Cars->SecondColour = colour;
}

// --- The fuel editor -------------------------------------------------------------------------------

QStringList PostPitForm::CarNumbers() const
{
    QStringList numbers;
    if (c_.Model)
        for (const TCompetitorInfo& car : c_.Model->CompetitorList)
            numbers << car.Number;
    return numbers;
}

bool PostPitForm::SelectCar()
{
    if (!c_.Model)
        return false;
    const int index = FindCompetitor(*c_.Model, Texts.Car.trimmed(), false);
    if (!ValidIndex(index, c_.Model->CompetitorList.size()))
        return false;
    const TCompetitorInfo& car = c_.Model->CompetitorList.at(index);
    const bool metric = Metric();
    const double unit = metric ? LitresPerUsGallon : 1.0;
    Texts.Capacity = Fixed(car.FuelCapacity * unit);
    // Laps is used directly as the index of a lap entry, so it is checked first; Apply writes Used
    // to the same entry.
    if (ValidIndex(car.Laps, car.LapTimes.size()))
        Texts.Used = Fixed(car.LapTimes.at(car.Laps).FuelUsed * unit);
    Texts.Green = Fixed(metric ? ConvertEconomy(car.GreenEconomy) : car.GreenEconomy);
    Texts.Yellow = Fixed(metric ? ConvertEconomy(car.YellowEconomy) : car.YellowEconomy);
    // The derived texts come last, because these calls parse the Capacity, Used, Green and Yellow
    // texts filled above.
    CapacityOrUsedLeft();
    // Not announced, so that merely showing a metric car raises no conversion message.
    EconomyLeft(true, EconomyEdit::Economy, false);
    EconomyLeft(false, EconomyEdit::Economy, false);
    return true;
}

void PostPitForm::CapacityOrUsedLeft()
{
    const std::optional<double> capacity = Number(Texts.Capacity);
    const std::optional<double> used = Number(Texts.Used);
    if (capacity && used)
        Texts.Available = Fixed(*capacity - *used);
}

void PostPitForm::AvailableLeft()
{
    const std::optional<double> capacity = Number(Texts.Capacity);
    const std::optional<double> available = Number(Texts.Available);
    // When both texts are bad, the message names Capacity.
    if (!capacity || !available) {
        Message(QStringLiteral("'%1' is not a valid floating point value").arg(!capacity ? Texts.Capacity
                                                                                          : Texts.Available));
        return;
    }
    Texts.Used = Fixed(*capacity - *available);
}

void PostPitForm::EconomyLeft(bool green, EconomyEdit edit, bool announce)
{
    const std::optional<double> capacity = Number(Texts.Capacity);
    if (!capacity) {
        Message(QStringLiteral("Enter Fuel Capacity."));
        return;
    }
    const QString& text = edit == EconomyEdit::Economy ? (green ? Texts.Green : Texts.Yellow)
                          : edit == EconomyEdit::PerLap ? (green ? Texts.GreenPerLap : Texts.YellowPerLap)
                                                        : (green ? Texts.GreenPerTank : Texts.YellowPerTank);
    const std::optional<double> value = Number(text);
    if (!value)
        return;
    // Said before ShowEconomy, which rewrites the very text this reference points to; the user
    // sees the figure as typed. The check for a positive value leaves out an economy that has no
    // counterpart.
    if (announce && green && edit == EconomyEdit::Economy && Metric() && *value > 0)
        Message(text + QStringLiteral("L/100Km=") + Fixed(ConvertEconomy(*value)) + QStringLiteral("mpg"));
    if (const std::optional<EconomyFigures> figures = DeriveEconomy(edit, *value, *capacity, LapMiles(), Metric()))
        ShowEconomy(green, *figures);
}

// The edited text is rewritten too, so the whole row ends up in one number format.
void PostPitForm::ShowEconomy(bool green, const EconomyFigures& figures)
{
    (green ? Texts.Green : Texts.Yellow) = Fixed(figures.Economy);
    (green ? Texts.GreenPerLap : Texts.YellowPerLap) = Fixed(figures.PerLap);
    (green ? Texts.GreenPerTank : Texts.YellowPerTank) = Fixed(figures.PerTank);
}

bool PostPitForm::Apply()
{
    // A blank counts as 0 instead of stopping the operation as a bad number. The texts are filled
    // in even if no car is found afterwards.
    for (QString* text : {&Texts.Capacity, &Texts.Used, &Texts.Green, &Texts.Yellow})
        if (text->trimmed().isEmpty())
            *text = QStringLiteral("0.00");
    if (!c_.Model)
        return false;
    const int index = FindCompetitor(*c_.Model, Texts.Car.trimmed(), false);
    if (!ValidIndex(index, c_.Model->CompetitorList.size()))
        return false;
    // All four are parsed before the lock is taken, so a bad text leaves the car untouched and no
    // message is shown while the lock is held.
    double values[4] = {};
    const QString* texts[4] = {&Texts.Capacity, &Texts.Used, &Texts.Green, &Texts.Yellow};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> value = Number(*texts[i]);
        if (!value) {
            Message(QStringLiteral("'%1' is not a valid floating point value").arg(*texts[i]));
            return false;
        }
        values[i] = *value;
    }
    const bool metric = Metric();
    const double unit = metric ? LitresPerUsGallon : 1.0;
    {
        std::unique_lock<std::mutex> lock;
        if (c_.InputLock)
            lock = std::unique_lock(*c_.InputLock);
        TCompetitorInfo& car = c_.Model->CompetitorList[index];
        // Reverses the conversion of SelectCar: the shown figures go back to gallons and miles per
        // gallon.
        car.FuelCapacity = values[0] / unit;
        if (ValidIndex(car.Laps, car.LapTimes.size()))
            car.LapTimes[car.Laps].FuelUsed = values[1] / unit;
        car.GreenEconomy = metric ? ConvertEconomy(values[2]) : values[2];
        car.YellowEconomy = metric ? ConvertEconomy(values[3]) : values[3];
    }
    // Runs outside the lock for the same reason as the callback in TeamCarLeft.
    if (c_.refreshPitStops)
        c_.refreshPitStops();
    return true;
}
