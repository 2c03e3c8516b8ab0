#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/qualifyingrules.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrows.h"
#include "shared/texttokens.h"

#include <array>
#include <exception>

namespace {

constexpr int QualifyingFieldCount = 55;

using QualifyingFields = std::array<std::string_view, QualifyingFieldCount>;

// What the message says before any car is touched.
struct QualifyingIdentity
{
    int32_t Transponder = -1;
    int32_t QualifyingId = -1;
    int32_t QualifyingDay = 1;
    std::string_view DriverId; // empty unless the layout carries one
    bool TextStatus = false;   // the status field is a text, never a code
};

// The layouts differ in their last fields: the short layout ends at field 44 and carries the
// attempt, highlight, id and day in fields 41 to 44; the shifted layout has a driver id in field 49
// and the attempt fields two places later; the text-status layout has no attempt fields at all.
void ApplyLayout(QualifyingFields& f, QualifyingIdentity& identity)
{
    bool textStatus = false;
    if (f[45].empty()) {
        for (int k = 0; k < 4; ++k)
            f[49 + k] = f[41 + k];
    } else if (f[51].empty()) {
        textStatus = true;
    } else if (!f[53].empty()) {
        if (f[50].find('.') != std::string_view::npos) {
            identity.DriverId = f[49];
            for (int k = 0; k < 4; ++k)
                f[49 + k] = f[51 + k];
        } else {
            textStatus = true;
        }
    }
    if (textStatus) {
        identity.TextStatus = true;
        identity.DriverId = f[50];
        for (const int k : {42, 43, 44, 45, 47, 49, 50, 51})
            f[k] = {};
    }
}

// The transponder and the qualifying id go together: when either cannot be read, both are -1.
// A day above 4 with an id below 4 means the two came in each other's place.
void ReadIdentityNumbers(const QualifyingFields& f, QualifyingIdentity& identity)
{
    try {
        identity.Transponder = ParseFeedInt(f[4], true);
        identity.QualifyingId = f[51].empty() ? -1 : ParseFeedInt(f[51], true);
    } catch (const FeedConversionError&) {
        identity.Transponder = -1;
        identity.QualifyingId = -1;
    }
    try {
        identity.QualifyingDay = ParseFeedInt(f[52], true);
    } catch (const FeedConversionError&) {
        identity.QualifyingDay = 1;
    }
    if (identity.QualifyingDay > 4 && identity.QualifyingId < 4)
        std::swap(identity.QualifyingDay, identity.QualifyingId);
}

int32_t Hex(std::string_view field)
{
    return ParseFeedInt(field, true);
}

// Sets `target` from a hexadecimal field when the field can be read; otherwise leaves it.
void TryHex(std::string_view field, int32_t& target)
{
    try {
        target = Hex(field);
    } catch (const FeedConversionError&) {
    }
}

// The entry code names the makes by letter: seven letters give chassis, aero, engine and tyre
// (letters 1, 3, 5, 7); five or six give chassis, engine and tyre (letters 1, 3, 5), and only
// while the car has no engine yet.
void ApplyEntryCode(TCompetitorInfo& car, std::string_view code)
{
    if (code.size() >= 7) {
        car.TireSupplier = EntryCodeTyre(code[6]);
        if (const QString engine = EntryCodeEngine(code[4]); !engine.isEmpty())
            car.Engine = engine;
        car.Aero = EntryCodeMaker(code[2]);
        car.Chassis = EntryCodeMaker(code[0]);
    } else if (code.size() >= 5 && car.Engine.isEmpty()) {
        car.TireSupplier = EntryCodeTyre(code[4]);
        const QString engine = EntryCodeEngine(code[2]);
        car.Engine = engine.isEmpty() ? QString(QLatin1Char(code[2])) : engine;
        car.Chassis = EntryCodeMaker(code[0]);
    }
}

// The car's qualifying row of the Session table. A failure leaves the row unposted and a note in
// the status line; the message stays applied.
void WriteQualifyingRow(FeedContext& context, const TCompetitorInfo& car, std::string_view number, int32_t transponder,
                        int32_t statusCode)
{
    if (!context.Database || !context.Model.DatabaseLoggingEnabled)
        return;
    SqlTable* table = context.Database->SessionTable.get();
    if (!table || !table->isOpen())
        return;
    SessionQualifying q;
    q.QRank = car.QRank;
    for (int k = 0; k < QualifyingLapEntries; ++k)
        q.LapTimes[size_t(k)] = car.QualifyingLaps.at(k).LapTime;
    q.QTime = car.QualifyingTotal;
    q.QLaps = car.QualifyingLapCount;
    q.QStatus = statusCode;
    SessionRow row;
    row.SessionCode = context.Model.CurrentSession.SessionCode;
    row.Number = FeedText(number);
    row.TransponderID = transponder;
    row.Qualifying = q;
    row.TimeStamp = context.Now();
    try {
        WriteSessionRow(*table, row);
    } catch (const std::exception& failure) {
        context.Model.StatusLine += QStringLiteral(" Session row not written: ") + QString::fromUtf8(failure.what());
    }
}

} // namespace

// $Q: the qualifying state of one car. Numbers are hexadecimal, except the status code and the
// extra count, which follow the version rule. Fields: 4 transponder, 7 position, 8 qualifying
// rank, 9 start position, 10 fastest lap time, 11 its lap, 12 last lap time, 13 laps of the
// attempt, 14 elapsed time, 15 to 19 warm-up and timed laps, 20 total, 21 status, 22 difference,
// 23 gap, 25 pit stops, 26 last pit lap, 29 car number, 30 and 31 driver names, 32 class, 33 entry
// code, 34 rookie, 35 team, 36 and 37 points, 39 and 40 points, 41 off track, then the layout
// fields (see ApplyLayout): 46 extra count, 49 attempt, 50 highlight, 51 qualifying id, 52 day.
int32_t DecodeQualifying(FeedContext& context)
{
    RaceModel& model = context.Model;
    const TSessionInfo& session = model.CurrentSession;
    const bool qualifyingRun = session.RunType == QLatin1String("Q");
    if (!session.RunType.isEmpty() && !qualifyingRun)
        return FeedResult::None;

    QualifyingFields f;
    for (int k = 0; k < QualifyingFieldCount; ++k)
        f[k] = context.Message[k];
    if (f[41].empty())
        return FeedResult::NoMessage;

    QualifyingIdentity identity;
    ApplyLayout(f, identity);
    ReadIdentityNumbers(f, identity);

    const std::string_view number = CheckCarNumber(f[29]);
    const int i = FindCompetitor(model, FeedText(number), true, identity.Transponder);
    if (i < 0)
        return FeedResult::NoMessage;
    model.Changes.markCar(i, CarChangeStanding | CarChangeLaps);
    TCompetitorInfo& car = model.CompetitorList[i];
    const bool hex = context.Tallyrig.NumbersAreHex();

    if (!f[8].empty())
        TryHex(f[8], car.QRank);
    if (car.QRank == 0 && qualifyingRun && model.TrackModel.Oval)
        car.QRank = car.Position;
    if (!f[9].empty()) {
        car.StartPosition = Hex(f[9]);
        const int32_t start = static_cast<int32_t>(car.StartPosition);
        if (car.BestPosition == 0 || car.BestPosition > start)
            car.BestPosition = start;
        if (car.WorstPosition == 0 || car.WorstPosition < start)
            car.WorstPosition = start;
    }
    if (!f[13].empty())
        car.QualifyingLapCount = Hex(f[13]);
    if (car.QualifyingLaps.size() < QualifyingLapEntries)
        car.QualifyingLaps.resize(QualifyingLapEntries);
    for (int k = 0; k < QualifyingLapEntries; ++k) {
        if (!f[15 + k].empty())
            car.QualifyingLaps[k].LapTime = Hex(f[15 + k]);
    }
    if (!f[20].empty())
        car.QualifyingTotal = Hex(f[20]);

    // The status: a code of one to four characters by the version rule, otherwise a text.
    const int32_t statusCode = ApplyQualifyingStatusField(model, i, f[21], hex, identity.TextStatus);

    SetResultTexts(model, car, f[22], f[23]);

    car.Position = Hex(f[7]);
    car.FastTime = Hex(f[10]);
    car.FastLap = Hex(f[11]);
    car.LastLapTime = Hex(f[12]);
    if (const int32_t elapsed = Hex(f[14]); elapsed > car.ElapsedTime)
        car.ElapsedTime = elapsed;
    // "0" leaves the pit figures alone; any other text, empty text included, must be a number.
    if (f[25] != "0")
        car.PitStops = Hex(f[25]);
    if (f[26] != "0")
        car.LastPitLap = Hex(f[26]);

    car.ClassName = FeedText(f[32]);
    const std::string_view entryCode = TrimFeedText(f[33]);
    car.Vehicle = FeedText(entryCode);
    ApplyEntryCode(car, entryCode);
    car.Rookie = f[34] == "Rookie";
    car.TeamName = FeedText(f[35]);
    car.Points = Hex(f[37]);
    if ((car.FirstName + car.LastName).isEmpty()) {
        car.FirstName = FeedText(f[30]);
        car.LastName = FeedText(f[31]);
        car.DriverName = TrimBlanks(QString(car.FirstName + QLatin1Char(' ') + car.LastName)).toString();
    }
    if (!f[49].empty())
        car.QAttempt = Hex(f[49]);
    car.QualifyingHighlight = f[50] == "1";
    car.QDay = identity.QualifyingDay;
    car.QualID = identity.QualifyingId;
    if (!f[46].empty()) {
        try {
            car.ExtraCount = ParseFeedInt(f[46], hex);
        } catch (const FeedConversionError&) {
        }
    }
    if (!f[37].empty())
        TryHex(f[37], car.DriverPoints);
    if (!f[36].empty())
        TryHex(f[36], car.EntrantPoints);
    if (!f[39].empty())
        TryHex(f[39], car.ChassisPoints);
    if (!f[40].empty())
        TryHex(f[40], car.EnginePoints);
    if (!identity.DriverId.empty()) {
        try {
            car.DriverIndex = ParseFeedInt(identity.DriverId, false);
        } catch (const FeedConversionError&) {
        }
    }
    car.OffTrack = f[41] == "1";
    if (car.OffTrack && car.Status == QLatin1String("Active"))
        car.Status = QStringLiteral("Off-Track");

    PlaceQualifyingCar(model, i);
    WriteQualifyingRow(context, car, f[29], identity.Transponder, statusCode);
    return FeedResult::LapCompleted(i);
}
