// An imported session written by SaveSessionToDatabase comes back through the session restore
// with the same cars, classes and results.

#include "model/classes.h"
#include "model/classrecords.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "sessiondb/importtables.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrestore.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ImportedCar
{
    const char* number;
    const char* first;
    const char* last;
    const char* className;
    int32_t position;
    int32_t laps;
    int64_t elapsed;
    int64_t fastTime;
    // Distance behind the leader; gap is the distance behind the car one place ahead. Both hold
    // either a lap text such as "1 L" or a time, and are empty for the leader.
    const char* diff;
    const char* gap;
};

// The texts agree with the laps and times. Car 23 is 120 - 119 = 1 lap down. Car 4 has the same
// 119 laps and trails 23 by 21640000 - 21610250 = 29750, written 29.750. Car 88 is 10 laps behind
// the leader and 9 behind car 4.
const ImportedCar kCars[] = {
    {"7", "Ann", "Lee", "LMP2", 1, 120, 21600500, 101000, "", ""},
    {"23", "Bo", "Kim", "GTO", 2, 119, 21610250, 104500, "1 L", "1 L"},
    {"4", "Cy", "Moss", "LMP2", 3, 119, 21640000, 102200, "1 L", "29.750"},
    {"88", "Di", "Ng", "GTO", 4, 110, 21700000, 105900, "10 L", "9 L"},
};

// Fills a fresh model with the session, the track and kCars without saving anything;
// SaveSessionToDatabase does the writing afterwards.
void Import(RaceModel& model)
{
    TSessionInfo& s = model.CurrentSession;
    s.SessionCode = QStringLiteral("R1");
    s.EventName = QStringLiteral("Harbour 6 Hours");
    s.RunName = QStringLiteral("Race");
    s.RunType = QStringLiteral("R");
    s.StartDateTime = 46172.5;
    s.StartTimeOfDay = 43200000;
    s.TrackStatus = QStringLiteral("K");
    s.TimeDivisor = 1;
    s.TimeDigits = 3;
    model.TrackModel.TrackName = QStringLiteral("Harbour Circuit");
    model.TrackModel.TrackLength = 2.5;
    ResetOrdering(model.MainOrder);
    for (const ImportedCar& c : kCars) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(c.number);
        car.ActiveNumber = car.Number;
        car.FirstName = QString::fromLatin1(c.first);
        car.LastName = QString::fromLatin1(c.last);
        car.TeamName = QStringLiteral("Team ") + car.Number;
        // No class is set up beforehand here, so this call has to yield an index whose name can be
        // looked up again after the restore.
        car.ClassIndex = FindClass(model, QString::fromLatin1(c.className), true);
        car.ClassName = QString::fromLatin1(c.className);
        car.Position = c.position;
        // Reverses the places, 1 to 4 and 4 to 1, so no car starts where it finished and swapped
        // columns would be noticed.
        car.StartPosition = 5 - c.position;
        car.Laps = c.laps;
        car.ElapsedTime = c.elapsed;
        car.FastTime = c.fastTime;
        car.FastLap = 40;
        car.Status = QStringLiteral("Active");
        car.DiffText = QString::fromLatin1(c.diff);
        car.GapText = QString::fromLatin1(c.gap);
        model.CompetitorList.append(car);
        // The entry holds the car's index in CompetitorList, which is size() - 1 once the car is
        // appended.
        SetOrderingEntry(model.MainOrder, c.position, int32_t(model.CompetitorList.size() - 1), c.laps);
    }
}

TEST(ImportTablesRoundTrip, RestoresTheSameCarsClassesAndResults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The first database and its model both end with this block, so the restore below works
        // from what was stored. The model is declared after the database it points to and is
        // destroyed before it.
        SessionDatabase db;
        ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("Import.abs")));
        RaceModel imported;
        imported.Database = &db;
        Import(imported);
        SaveSessionToDatabase(imported);
    }

    SessionDatabase db;
    ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("Import.abs")));
    RaceModel restored;
    restored.Database = &db;
    const RestoreResult result = LoadSessionFromDatabase(restored, nullptr, false, 0);
    ASSERT_TRUE(result.Restored);

    EXPECT_EQ(restored.CurrentSession.SessionCode, QStringLiteral("R1"));
    EXPECT_EQ(restored.CurrentSession.EventName, QStringLiteral("Harbour 6 Hours"));
    ASSERT_EQ(restored.CompetitorList.size(), std::size(kCars));
    for (const ImportedCar& c : kCars) {
        const QString number = QString::fromLatin1(c.number);
        const TCompetitorInfo* car = nullptr;
        // Looks the car up by number, so the order of the restored list doesn't matter. With the
        // size check above, finding each number also rules out extra or doubled cars.
        for (const TCompetitorInfo& candidate : restored.CompetitorList)
            if (candidate.Number == number)
                car = &candidate;
        ASSERT_NE(car, nullptr) << c.number;
        EXPECT_EQ(car->FirstName, QString::fromLatin1(c.first)) << c.number;
        EXPECT_EQ(car->LastName, QString::fromLatin1(c.last)) << c.number;
        EXPECT_EQ(car->TeamName, QStringLiteral("Team ") + number) << c.number;
        EXPECT_EQ(car->ClassName, QString::fromLatin1(c.className)) << c.number;
        EXPECT_EQ(GetClassNameByIndex(restored, car->ClassIndex), QString::fromLatin1(c.className)) << c.number;
        EXPECT_EQ(car->Position, c.position) << c.number;
        EXPECT_EQ(car->Laps, c.laps) << c.number;
        EXPECT_EQ(car->ElapsedTime, c.elapsed) << c.number;
        EXPECT_EQ(car->FastTime, c.fastTime) << c.number;
        EXPECT_EQ(car->StartPosition, 5 - c.position) << c.number;
        EXPECT_EQ(car->Status, QStringLiteral("Active")) << c.number;
        // Import gives the cars no track status, so the K here has come from the session.
        EXPECT_EQ(car->TrackStatus, QStringLiteral("K")) << c.number;
        // Lap differences come back as lap texts, time differences as times.
        if (QByteArray(c.diff).contains('L')) {
            EXPECT_EQ(car->DiffText, QString::fromLatin1(c.diff)) << c.number;
        }
        if (QByteArray(c.gap).contains('L')) {
            EXPECT_EQ(car->GapText, QString::fromLatin1(c.gap)) << c.number;
        }
    }
    // The running order holds the cars at their places.
    ASSERT_GE(restored.MainOrder.size(), qsizetype(std::size(kCars) + 1));
    // Places count from 1, hence the size check for one entry more than there are cars. The index
    // in each entry refers to the restored list, not the imported one.
    for (const ImportedCar& c : kCars)
        EXPECT_EQ(restored.CompetitorList[restored.MainOrder[c.position].CompetitorIndex].Number,
                  QString::fromLatin1(c.number));
}

} // namespace
