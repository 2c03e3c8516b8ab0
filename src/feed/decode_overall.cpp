#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/qualifyingrules.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "shared/rounding.h"
#include "shared/texttokens.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

constexpr int OverallFieldCount = 51;
constexpr double TwoMinutes = 2.0 / 24.0 / 60; // of a day

using OverallFields = std::array<std::string_view, OverallFieldCount>;

// What the layout rules make of the last fields besides moving them.
struct OverallLayout
{
    std::optional<std::string_view> Passes;     // passes of the car
    std::optional<std::string_view> ExtraCount; // a further count
    bool TextStatus = false;                    // the status field is a text, never a code
};

bool IsLayoutLetter(std::string_view field)
{
    if (field.size() != 1)
        return false;
    const char c = field[0];
    return (c >= '0' && c <= '9') || c == 'A' || c == 'P' || c == 'U' || c == 'W';
}

// The layouts differ from field 42 on. Without field 48, fields 45 to 47 carry the passes, the
// push-to-pass count and the tyre code. With a layout letter in field 48 and a "." in field 50,
// fields 45 to 50 carry passes, a count, push-to-pass, tyre code, driver id and a text that is
// not applied. Without field 50 but with field 49, fields 41 to 49 sit one place early.
OverallLayout ApplyLayout(OverallFields& f)
{
    OverallLayout layout;
    if (f[48].empty()) {
        layout.Passes = f[45];
        f[42] = f[46];
        f[44] = f[47];
        f[45] = {};
        f[46] = {};
    } else if (IsLayoutLetter(f[48]) && f[50].find('.') != std::string_view::npos) {
        const OverallFields given = f;
        layout.Passes = given[45];
        layout.ExtraCount = given[46];
        f[42] = given[47];
        f[44] = given[48];
        f[43] = "0";
        f[47] = given[50];
        f[50] = given[49];
        f[49] = {};
        f[46] = {};
        f[45] = {};
    } else if (f[50].empty() && !f[49].empty()) {
        for (int k = 50; k >= 42; --k)
            f[k] = f[k - 1];
        f[41] = {};
        layout.TextStatus = true;
    }
    return layout;
}

// The tyre compound of a tyre code: the digits 0 to 3 stand for "Po", "Ao", "Wo" and "Uo".
QString TyreOfCode(std::string_view code)
{
    switch (code.front()) {
    case '0':
        return QStringLiteral("Po");
    case '1':
        return QStringLiteral("Ao");
    case '2':
        return QStringLiteral("Wo");
    case '3':
        return QStringLiteral("Uo");
    default:
        return FeedText(code);
    }
}

// One $O message being applied to one car.
class OverallMessage
{
public:
    OverallMessage(FeedContext& context, OverallFields& f, const OverallLayout& layout, int32_t index)
        : model_(context.Model), session_(context.Model.CurrentSession), f_(f), layout_(layout), index_(index),
          car_(context.Model.CompetitorList[index]), hex_(context.Tallyrig.NumbersAreHex()),
          now_(context.Now())
    {
    }

    // Everything but the session's pass total; a field that cannot be read ends it there.
    void Apply();

private:
    int32_t Number(int field) const { return ParseFeedInt(f_[field], hex_); }
    void TryNumber(std::string_view field, int32_t& target) const;

    void ApplyLapProgress();
    void ApplyQualifyingFigures();
    void ApplyRunningFigures();
    void ApplyIdentity();
    void ApplyOlderExtras();
    void ApplyNewerExtras();
    double LapSpeed(int field, int64_t lapTime, double held) const;

    // Telemetry younger than two minutes wins over the push-to-pass count and tyre of this message.
    bool TelemetryIsOld() const { return car_.Telemetry.SampleTime < now_ - TwoMinutes; }
    bool PushToPassFromTelemetry() const { return !TelemetryIsOld() && car_.Telemetry.PushToPassCount >= 0; }
    void TakeTyre();
    void LogPushToPass(const char* source, int32_t value);

    RaceModel& model_;
    const TSessionInfo& session_;
    OverallFields& f_;
    const OverallLayout& layout_;
    const int32_t index_;
    TCompetitorInfo& car_;
    const bool hex_;
    const double now_;
};

void OverallMessage::TryNumber(std::string_view field, int32_t& target) const
{
    try {
        target = ParseFeedInt(field, hex_);
    } catch (const FeedConversionError&) {
    }
}

void OverallMessage::Apply()
{
    const bool lapProgress = session_.RunType == QLatin1String("Q") && model_.TrackModel.Venue == QLatin1String("I");
    if (lapProgress)
        ApplyLapProgress();
    else
        ApplyQualifyingFigures();

    // A race keeps its own difference and gap texts; a lap count is kept as received.
    if (session_.RunType != QLatin1String("R")) {
        const bool lapCount = FeedText(f_[22]).toUpper().contains(QLatin1String("LAP"));
        SetResultTexts(model_, car_, f_[22], f_[23], !lapCount);
    }
    ApplyRunningFigures();
    ApplyIdentity();
    if (f_[49].empty() && f_[50].empty())
        ApplyOlderExtras();
    if (!f_[50].empty()) {
        try {
            car_.DriverIndex = ParseFeedInt(f_[50], false);
        } catch (const FeedConversionError&) {
        }
    }
    if (layout_.Passes)
        TryNumber(*layout_.Passes, car_.Passes);
    if (layout_.ExtraCount)
        TryNumber(*layout_.ExtraCount, car_.ExtraCount);
    if (!f_[50].empty())
        ApplyNewerExtras();
    PlaceQualifyingCar(model_, index_);
}

void OverallMessage::ApplyLapProgress()
{
    const int32_t laps = Number(13);
    if (laps <= car_.Laps)
        return;
    car_.Laps = laps;
    car_.Status = FeedText(f_[21]);
    car_.LastLapTime = Number(12);
    car_.FastTime = Number(10);
    car_.FastLap = Number(11);
}

void OverallMessage::ApplyQualifyingFigures()
{
    car_.QRank = Number(8);
    car_.StartPosition = Number(9);
    car_.QualifyingLapCount = Number(13);
    if (car_.QualifyingLaps.size() < QualifyingLapEntries)
        car_.QualifyingLaps.resize(QualifyingLapEntries);
    for (int k = 0; k < QualifyingLapEntries; ++k)
        car_.QualifyingLaps[k].LapTime = Number(15 + k);
    car_.QualifyingTotal = Number(20);

    ApplyQualifyingStatusField(model_, index_, f_[21], hex_, layout_.TextStatus);
}

void OverallMessage::ApplyRunningFigures()
{
    // The position counts only where the feed's order is the running order: on ovals, and before
    // the session clock runs.
    if (model_.TrackModel.Oval || session_.TimeOfDayText == QLatin1String("0:00:00"))
        car_.Position = Number(7);
    if (const int32_t elapsed = Number(14); elapsed >= car_.ElapsedTime)
        car_.ElapsedTime = elapsed;
    // Pit figures only grow; "0" leaves them alone, any other text must be a number.
    if (f_[25] != "0") {
        if (const int32_t stops = Number(25); stops > car_.PitStops)
            car_.PitStops = stops;
    }
    if (f_[26] != "0") {
        if (const int32_t lap = Number(26); lap > car_.LastPitLap)
            car_.LastPitLap = lap;
    }
}

void OverallMessage::ApplyIdentity()
{
    car_.ClassName = FeedText(f_[32]);
    car_.Vehicle = FeedText(f_[33]);
    if (const std::string_view marker = TrimFeedText(f_[6]); !marker.empty()) {
        try {
            car_.Marker = ParseFeedInt(marker, false);
        } catch (const FeedConversionError&) {
        }
    }
    if (f_[33].size() > 4 && car_.Engine.isEmpty())
        car_.Engine = EntryCodeEngine(f_[33][2]);
    car_.Rookie = f_[34] == "Rookie";
    car_.TeamName = FeedText(f_[35]);
    car_.Points = Number(37);
    if ((car_.FirstName + car_.LastName).isEmpty()) {
        car_.FirstName = FeedText(f_[30]);
        car_.LastName = FeedText(f_[31]);
        car_.DriverName = TrimBlanks(QString(car_.FirstName + QLatin1Char(' ') + car_.LastName)).toString();
    }
    TryNumber(f_[37], car_.DriverPoints);
    TryNumber(f_[36], car_.EntrantPoints);
    TryNumber(f_[39], car_.ChassisPoints);
    TryNumber(f_[40], car_.EnginePoints);
    car_.OffTrack = f_[41] == "1";
    if (car_.OffTrack && car_.Status == QLatin1String("Active"))
        car_.Status = QStringLiteral("Off-Track");
}

void OverallMessage::LogPushToPass(const char* source, int32_t value)
{
    model_.DebugLog.writeLine(QLatin1String(source) + car_.Number + QStringLiteral(" Push2Pass:") +
                              QString::number(car_.PushToPass) + QStringLiteral(" new P2P:") + QString::number(value));
}

void OverallMessage::TakeTyre()
{
    if (!f_[44].empty() && TelemetryIsOld())
        car_.Tire = TyreOfCode(f_[44]);
}

void OverallMessage::ApplyOlderExtras()
{
    if (!f_[42].empty() && !PushToPassFromTelemetry()) {
        const int32_t pushToPass = Number(42);
        LogPushToPass("using $O P2P for Car #", pushToPass);
        car_.PushToPass = pushToPass;
    }
    TakeTyre();
}

void OverallMessage::ApplyNewerExtras()
{
    if (!f_[42].empty() && !PushToPassFromTelemetry()) {
        const int32_t pushToPass = Number(42);
        if (pushToPass != car_.PushToPass)
            LogPushToPass("using eRP $O P2P for Car #", pushToPass);
        car_.PushToPass = pushToPass;
    }
    if (!f_[43].empty())
        car_.PushToPassActive = f_[43] == "1";
    TakeTyre();
    car_.LastLapSpeed = LapSpeed(46, car_.LastLapTime, car_.LastLapSpeed);
    car_.FastLapSpeed = LapSpeed(45, car_.FastTime, car_.FastLapSpeed);
}

// A lap speed as the message gives it, or else from the track length and the lap time; the speed
// held so far when neither is known.
double OverallMessage::LapSpeed(int field, int64_t lapTime, double held) const
{
    if (!f_[field].empty()) {
        const std::optional<double> speed = ParseFeedFraction(f_[field]);
        if (!speed)
            throw FeedConversionError("'" + std::string(f_[field].substr(0, 40)) + "' is not a speed");
        return *speed;
    }
    if (session_.TrackLength > 0 && lapTime > 0)
        return LapSpeedMph(session_, lapTime);
    return held;
}

// The session's passes: the sum over the cars.
void SumPasses(RaceModel& model)
{
    int64_t total = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        total += car.Passes;
    model.CurrentSession.TotalPasses = ClampToInt32(total);
}

} // namespace

// $O: the overall state of one car. Numbers follow the version rule. Fields: 4 transponder,
// 6 marker, 7 position, 8 qualifying rank, 9 start position, 10 fastest lap time, 11 its lap,
// 12 last lap time, 13 laps, 14 elapsed time, 15 to 19 warm-up and timed laps, 20 total, 21
// status, 22 difference, 23 gap, 25 pit stops, 26 last pit lap, 29 car number, 30 and 31 driver
// names, 32 class, 33 entry code, 34 rookie, 35 team, 36, 37, 39 and 40 points, 41 off track, 42
// push-to-pass count, 43 push-to-pass active, 44 tyre code, 45 fastest and 46 last lap speed, 50
// driver id; the layouts move the last fields (see ApplyLayout).
int32_t DecodeOverall(FeedContext& context)
{
    RaceModel& model = context.Model;
    const TSessionInfo& session = model.CurrentSession;
    if (session.RunName == QLatin1String("Indy Qualifying") ||
        (session.Series == QLatin1String("INDY") && session.RunType == QLatin1String("Q") &&
         model.TrackModel.Venue == QLatin1String("I")))
        return FeedResult::NoMessage;

    OverallFields f;
    for (int k = 0; k < OverallFieldCount; ++k)
        f[k] = context.Message[k];
    const OverallLayout layout = ApplyLayout(f);

    int32_t transponder = -1;
    try {
        transponder = ParseFeedInt(f[4], context.Tallyrig.NumbersAreHex());
    } catch (const FeedConversionError&) {
    }
    const std::string_view number = CheckCarNumber(f[29]);
    const int i = FindCompetitor(model, FeedText(number), true, transponder);
    if (i < 0)
        return FeedResult::NoMessage;
    model.Changes.markCar(i, CarChangeStanding | CarChangeLaps);

    // The session's pass total follows every message, also one that stopped part-way.
    try {
        OverallMessage(context, f, layout, i).Apply();
    } catch (...) {
        SumPasses(model);
        throw;
    }
    SumPasses(model);
    return FeedResult::LapCompleted(i);
}
