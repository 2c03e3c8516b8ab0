#include "model/classes.h"
#include "model/lapsled.h"
#include "model/lapspeed.h"
#include "sessiondb/restorecontext.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

constexpr int kNameLength = 80;

int32_t Divisor(const RaceModel& model)
{
    return model.CurrentSession.TimeDivisor > 0 ? model.CurrentSession.TimeDivisor : 1;
}

double Seconds(const RaceModel& model, int64_t time)
{
    return double(time) / 1000.0 / Divisor(model);
}

// The class entry of a car after its class name was read: a stored class number names the entry
// (the table grows to it); without one the class is found or created by name.
void PlaceClass(RaceModel& model, TCompetitorInfo& car)
{
    if (car.ClassIndex < 0 || car.ClassIndex > kMaxTableIndex)
        car.ClassIndex = FindClass(model, car.ClassName, true);
    else if (model.ClassTable.size() < car.ClassIndex + 1)
        model.ClassTable.resize(car.ClassIndex + 1);
    if (car.ClassIndex >= 0)
        model.ClassTable[car.ClassIndex].ClassName = car.ClassName;
}

// "Ann Lee" gives "Ann" and "Lee"; a name without a blank is all last name.
void SplitFullName(const QString& fullName, TCompetitorInfo& car)
{
    const qsizetype blank = fullName.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        car.FirstName.clear();
        car.LastName = fullName.left(kNameLength).trimmed();
        return;
    }
    car.FirstName = fullName.left(blank);
    car.LastName = fullName.mid(blank, kNameLength).trimmed();
}

} // namespace

// The gap text of a result or lap row: "<laps> L" in a race when the car is laps behind, else the time
// in seconds; a time of 0 (the leader's, or none sent) has no text, as the feed's lap shows it.
void ReadGapText(const RaceModel& model, const SqlStatement& q, int lapsColumn, int timeColumn, QString& text)
{
    if (model.CurrentSession.RunType == QLatin1String("R") && HasValue(q, lapsColumn) && q.int64(lapsColumn) > 0) {
        text = QString::number(q.int64(lapsColumn)) + QStringLiteral(" L");
        return;
    }
    if (!HasValue(q, timeColumn))
        return;
    if (q.int64(timeColumn) == 0)
        text.clear();
    else
        text = FormatFixedPoint(Seconds(model, q.int64(timeColumn)), 7,
                                std::min(model.ResultsDigits, model.CurrentSession.TimeDigits));
}

void RestoreEntryRow(RestoreContext& c, int32_t competitor, const SqlStatement& q, const RowColumns& cols)
{
    RaceModel& model = c.Model;
    TCompetitorInfo& car = model.CompetitorList[competitor];
    ReadText(q, cols["FirstName"], car.FirstName);
    ReadText(q, cols["LastName"], car.LastName);
    if (car.FirstName.isEmpty() && car.LastName.isEmpty())
        ReadText(q, cols["ShortName"], car.LastName);
    // The rows the car's crossings write carry its transponder: the section-time message finds
    // the row of its section by it, instead of writing a second one.
    ReadInt(q, cols["TransponderID"], car.TransponderID);
    ReadInt64(q, cols["StartPosition"], car.StartPosition);
    car.BestPosition = ClampToInt32(car.StartPosition);
    car.WorstPosition = car.BestPosition;
    ReadInt(q, cols["ClassNr"], car.ClassIndex);
    if (ReadText(q, cols["Class"], car.ClassName)) {
        PlaceClass(model, car);
    }
    ReadText(q, cols["HomeTown"], car.HomeTown);
    ReadText(q, cols["Nation"], car.Nation);
    ReadText(q, cols["Sponsor"], car.Sponsor);
    ReadText(q, cols["Chassis"], car.Chassis);
    ReadText(q, cols["Engine"], car.Engine);
    car.Vehicle = (car.Engine + QLatin1Char(' ') + car.Chassis).trimmed();
    ReadText(q, cols["Tires"], car.TireSupplier);
    ReadInt(q, cols["Points"], car.Points);
    ReadInt64(q, cols["PrevBestTime"], car.PracticeTime);
    if (car.PracticeTime <= 0)
        car.OverallBestTime = car.FastTime;
    else if (car.FastTime <= 0)
        car.OverallBestTime = car.PracticeTime;
    else
        car.OverallBestTime = std::min(car.FastTime, car.PracticeTime);
    QString fullName;
    if (ReadText(q, cols["FullName"], fullName))
        SplitFullName(fullName, car);
    ReadText(q, cols["FirstName"], car.FirstName);
    ReadText(q, cols["LastName"], car.LastName);
    ReadText(q, cols["TeamName"], car.TeamName);
    ReadInt(q, cols["QualifyingPosition"], car.QRank);
}

void RestoreResultRow(RestoreContext& c, int32_t competitor, const QString& sessionTable)
{
    RaceModel& model = c.Model;
    TSessionInfo& session = model.CurrentSession;
    // The first row of the car in rank order, as a look-up on the table's rank index finds it.
    SqlStatement& q = c.Db.cached("SELECT * FROM " + TableName(sessionTable) +
                                  " WHERE SessionCode = ? AND Number = ? ORDER BY Rank, IDX LIMIT 1");
    q.bindText(1, session.SessionCode);
    q.bindText(2, model.CompetitorList[competitor].Number);
    const RowColumns cols(q);
    if (!q.step() || !HasValue(q, cols["Rank"])) {
        q.reset();
        return;
    }
    TCompetitorInfo* car = &model.CompetitorList[competitor];
    ReadInt(q, cols["Rank"], car->Position);
    const int32_t rank = car->Position;
    const bool placed = rank >= 1 && rank <= kMaxTableIndex; // entry 0 of an ordering holds no car
    if (placed) {
        if (model.MainOrder.size() < rank + 1)
            model.MainOrder.resize(rank + 1);
        model.MainOrder[rank].CompetitorIndex = competitor;
    }
    if (ReadInt(q, cols["Laps"], car->Laps) && placed)
        model.MainOrder[rank].Value = car->Laps;
    ReadInt64(q, cols["ElapsedTime"], car->ElapsedTime);
    ReadText(q, cols["TrackStatus"], car->TrackStatus);
    // The status of its last lap, which the section rows of its lap in progress carry.
    ReadText(q, cols["LapStatus"], car->LapStatus);
    ReadInt64(q, cols["TOD"], car->TimeOfDay);
    if (ReadInt64(q, cols["LapTime"], car->LastLapTime))
        car->LastLapSpeed = LapSpeedMph(model.CurrentSession, car->LastLapTime);
    if (ReadInt64(q, cols["FastTime"], car->FastTime))
        car->FastLapSpeed = LapSpeedMph(model.CurrentSession, car->FastTime);
    ReadInt(q, cols["FastLap"], car->FastLap);
    if (car->FastLap > 0) {
        // The fast lap's sections come through statements of their own; this row stays current.
        RestoreLapSections(c, competitor, car->FastLap);
        car = &model.CompetitorList[competitor];
        if (car->LapTimes.size() > car->FastLap)
            car->BestLap = car->LapTimes[car->FastLap];
    }
    ReadInt(q, cols["OverallRank"], car->OverallRank);
    ReadInt64(q, cols["OverallBestTime"], car->OverallBestTime);
    ReadText(q, cols["Status"], car->Status);
    // The stops as the feed counted them; the pit-section rows of phase 3 do not replace them.
    StoredPitStops stops;
    if (ReadInt64(q, cols["PitStops"], car->PitStops))
        stops.PitStops = car->PitStops;
    if (ReadInt64(q, cols["LastPitLap"], car->LastPitLap))
        stops.LastPitLap = car->LastPitLap;
    if (stops.PitStops || stops.LastPitLap)
        c.PitStopsOfResultRows.insert(competitor, stops);
    ReadInt64(q, cols["StartPosition"], car->StartPosition);
    const int64_t lapsLedBefore = car->LapsLed;
    ReadInt64(q, cols["LapsLed"], car->LapsLed);
    NoteLapsLedChange(model, *car, lapsLedBefore);
    ReadGapText(model, q, cols["LapsBLeader"], cols["TimeBLeader"], car->DiffText);
    ReadGapText(model, q, cols["LapsBPrec"], cols["TimeBPrec"], car->GapText);
    const double elapsed = Seconds(model, car->ElapsedTime);
    if (car->Laps >= 2 && elapsed > session.ElapsedSeconds) {
        session.ElapsedSeconds = elapsed;
        session.TrackStatus = car->TrackStatus;
    }
    q.reset();
}

void RestoreStints(RestoreContext& c, int32_t competitor, const QString& stintsTable)
{
    TCompetitorInfo& car = c.Model.CompetitorList[competitor];
    // Only this session's stints of the car: another session may have used the same number.
    SqlStatement& q = c.Db.cached("SELECT * FROM " + TableName(stintsTable) +
                                  " WHERE SessionCode = ? AND Number = ? ORDER BY Number, StartTime, EndTime, IDX");
    q.bindText(1, c.Model.CurrentSession.SessionCode);
    q.bindText(2, car.ActiveNumber);
    const RowColumns cols(q);
    qsizetype n = 0;
    while (q.step()) {
        if (car.Stints.size() < n + 1)
            car.Stints.resize(n + 1);
        TStint& s = car.Stints[n++];
        ReadText(q, cols["SessionCode"], s.SessionCode);
        ReadText(q, cols["Number"], s.Number);
        ReadInt(q, cols["TransponderID"], s.TransponderID);
        ReadText(q, cols["DriverName"], s.DriverName);
        ReadInt(q, cols["StartLap"], s.StartLap);
        ReadInt(q, cols["EndLap"], s.EndLap);
        ReadInt(q, cols["StartTime"], s.StartTime);
        ReadInt(q, cols["EndTime"], s.EndTime);
        ReadDouble(q, cols["StartTOD"], s.StartTOD);
        ReadDouble(q, cols["EndTOD"], s.EndTOD);
        ReadInt(q, cols["StartRank"], s.StartRank);
        ReadInt(q, cols["EndRank"], s.EndRank);
        s.StintDuration = s.EndTime > s.StartTime ? s.EndTime - s.StartTime : 0;
    }
    q.reset();
    // The driver in the car is the one of its last stint.
    if (n > 0 && car.DriverName.isEmpty())
        car.DriverName = car.Stints[n - 1].DriverName;
}
