/*
 * Finds, creates and clears the cars of a session and resets the session's own figures. Look-ups
 * by number go through the model's number index and can create a missing car, which is appended,
 * indexed and marked as changed before its settings are read. Cars are referred to by their
 * position in the competitor list, so clearing the list first remaps those positions to -1.
 */
#include "model/competitorregistry.h"

#include "model/carsettings.h"
#include "model/competitorremap.h"
#include "model/internedtext.h"
#include "model/lapscans.h"
#include "model/sessionseries.h"
#include "model/tracklookups.h"
#include "shared/texttokens.h"

namespace {

// A negative classIndex accepts any car, and a car without a class passes any test. With
// classIndex 2, cars of class 2 and -1 pass and a car of class 1 does not.
bool PassesClassTest(const TCompetitorInfo& car, int32_t classIndex)
{
    return classIndex < 0 || car.ClassIndex == -1 || car.ClassIndex == classIndex;
}

int AppendNewCompetitor(RaceModel& model, const QString& number, int32_t transponderId)
{
    TCompetitorInfo car;
    // The kept text of the number: the decoder hands out the same storage for it (FeedRecentText),
    // so that looking the car up compares places rather than characters.
    car.Number = InternedText(number).text();
    car.ActiveNumber = car.Number;
    car.TransponderID = transponderId;
    // Class index 0 and elapsed time 0 are real values, so -1 stands for none in these fields.
    car.ClassIndex = -1;
    car.Marker = -1;
    car.ElapsedTime = -1;
    car.StintStartElapsed = -1;
    car.Status = QStringLiteral("IN PIT");
    // A new car starts at the pit-lane entry.
    const int pitIn = FindTimeLine(model, model.PitInLineName, false);
    car.Telemetry.CurrentTimeLine = pitIn < 0 ? 0 : pitIn;
    car.Telemetry.CurrentSection = FindSection(model, model.PitSectionName);
    model.CompetitorList.append(car);
    // Must follow the append directly: the index takes the last entry of the list and expects the
    // list to be one longer than it noted.
    model.CompetitorNumbers.Appended(model.CompetitorList);
    const int index = static_cast<int>(model.CompetitorList.size() - 1);
    model.Changes.markCar(index, AllCarChanges); // a new row
    return index;
}

} // namespace

int FindCompetitor(RaceModel& model, const QString& number, bool create, int32_t transponderId)
{
    return FindCompetitor(model, number, -1, create, transponderId, false);
}

int FindCompetitor(RaceModel& model, const QString& number, int32_t classIndex, bool create, int32_t transponderId,
                   bool forceSettings)
{
    // Blanks are trimmed for this test only; the search below uses the number exactly as given.
    if (TrimBlanks(number).isEmpty())
        return -1;
    int result = -1;
    const QList<int32_t>& entries = model.CompetitorNumbers.Find(model.CompetitorList, number);
    // Searched from the back, so the car added last wins. If entries 4 and 15 are of class 1 and
    // entry 9 of class 2, class 1 gives 15 and class 2 gives 9. The reference is not used after
    // this loop, because adding a car changes the index behind it.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (PassesClassTest(model.CompetitorList.at(*it), classIndex)) {
            result = *it;
            break;
        }
    }
    bool created = false;
    // The limit stops only new cars; one already in the list is still found when the list is full.
    if (result < 0 && create && model.CompetitorList.size() >= MaxCompetitorCount) {
        model.StatusLine =
            QStringLiteral("Car %1 not added: a session holds at most %2 cars").arg(number).arg(MaxCompetitorCount);
        return -1;
    }
    if (result < 0 && create) {
        result = AppendNewCompetitor(model, number, transponderId);
        created = true;
    }
    if (result >= 0 && (created || forceSettings) && number != QLatin1String("PPS"))
        ReadCarSettings(model, model.CompetitorList[result]);
    return result;
}

// Scans the list and returns the first match. ZorvikEntryId starts at 0, so key 0 finds the first
// car that has no id yet.
int FindCompetitorByEntryId(const RaceModel& model, int32_t key)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    for (qsizetype i = 0; i < cars.size(); ++i) {
        if (cars.at(i).ZorvikEntryId == key)
            return static_cast<int>(i);
    }
    return -1;
}

int FindCompetitorEntries(RaceModel& model, const QString& number, std::span<int32_t> indexes, int32_t classIndex)
{
    int count = 0;
    for (const int32_t i : model.CompetitorNumbers.Find(model.CompetitorList, number)) {
        if (!PassesClassTest(model.CompetitorList.at(i), classIndex))
            continue;
        // Counting goes on when the span is full, so the result can exceed its size: three matches
        // and room for two store two indexes and return 3.
        if (static_cast<size_t>(count) < indexes.size())
            indexes[count] = i;
        ++count;
    }
    return count;
}

int FindTeamDriver(const QString& fullName, TCompetitorInfo& competitor)
{
    QList<TTeamDriver>& drivers = competitor.Drivers;
    for (qsizetype i = 0; i < drivers.size(); ++i) {
        if (drivers.at(i).FullName == fullName)
            return static_cast<int>(i);
    }
    // An unknown name is added with only FullName set. It goes at the end, so the indexes of the
    // other drivers stay valid.
    TTeamDriver driver;
    driver.FullName = fullName;
    drivers.append(driver);
    return static_cast<int>(drivers.size() - 1);
}

void ClearCompetitors(RaceModel& model)
{
    for (TCompetitorInfo& car : model.CompetitorList)
        car.NumberPicture = {};
    // Every car goes: what pointed at one points at none.
    RemapCompetitorIndexes(model, QList<int32_t>(model.CompetitorList.size(), -1));
    model.CompetitorList.clear();
    ForgetLapScans(model);
    model.CompetitorNumbers.Rebuild(model.CompetitorList);
    for (TArrayOfScoreboard* order : model.Orderings())
        ResetOrdering(*order);
    model.ClassTable.clear();
}

void SetSessionStateOfFlag(TSessionInfo& session, QChar flag)
{
    switch (flag.unicode()) {
    case u'R':
    case u'G':
    case u'K':
    case u'W':
    case u'Y':
        session.SessionState = QStringLiteral("In Progress");
        break;
    case u'C':
        session.SessionState = QStringLiteral("FINISHED");
        break;
    // Any other flag, such as "U", leaves the session state as it was.
    default:
        break;
    }
}

void ResetSessionInfo(RaceModel& model)
{
    TSessionInfo& s = model.CurrentSession;
    s.SessionCode.clear();
    s.TimeRemainingText = QStringLiteral("0");
    s.TimeOfDayText = QStringLiteral("0:00:00");
    s.ElapsedText = QStringLiteral("0:00:00");
    // The series outlasts a reset; only an empty one is replaced.
    if (s.Series.isEmpty())
        s.Series = NoSeries;
    s.TrackStatus = QStringLiteral("U");
    s.LastFlag = QStringLiteral("U");
    s.SessionState = QStringLiteral("Waiting to Begin");
    s.LapsToGo = 0;
    s.CurrentLap = 0;
    s.TotalLaps = 0;
    s.NumYellows = 0;
    s.LeadChanges = 0;
    s.StartDate = 0;
    s.StartTimeOfDay = 0;
    s.StartDateTime = 0.0;
    s.TimeOfDay = 0.0;
    s.ElapsedSeconds = 0.0;
    s.RemainingSeconds = 0.0;
    s.SessionLength = 0.0;
    s.GreenTime = 0.0;
    s.YellowTime = 0.0;
    s.RedTime = 0.0;
    // The laps counted under each flag and the average speed the flag messages give belong to the
    // session as its flag times do: a new session would otherwise show the previous session's
    // yellow laps as its own and write its average speed into its own flag periods.
    s.GreenLaps = 0;
    s.YellowLaps = 0;
    s.AverageSpeed = 0.0;
    s.LastFlagChangeElapsed = 0.0;
    // Index 0 is a real car, so none is -1.
    s.FirstCarCheckerIndex = -1;
    s.SafetyCarIndex = -1;
    // Times are milliseconds multiplied by this divisor, so 0 would turn them all into 0. A
    // divisor already set is kept.
    if (s.TimeDivisor == 0)
        s.TimeDivisor = 1;
    model.MostLapsLed = 0;
    model.ClassTable.clear();
}
