// A session recorded through the live path (crossings, the lap engine with its SectionLog,
// LineCrossingLog and stint rows, the stored track definition) and restored into a fresh model.

#include "crossinggen/crossingstream.h"
#include "model/bests.h"
#include "model/classes.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/tracklookups.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/trackdefinition.h"

#include "restoretestdb.h"

#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral("RT");

// The entry, result and lap rows that the completed-lap and entry decoders write, from the model.
void WriteResultRows(RaceModel& live, RestoreTestDatabase& store)
{
    for (const TCompetitorInfo& car : live.CompetitorList) {
        // Names are built from the number, which keeps each car's row distinct. StartPosition and
        // the times are widened to qint64, the integer type handed to the QVariant.
        RestoreTestDatabase::Insert(store.db.CompetitorsTable, {{"SessionCode", kCode},
                                                                {"Number", car.Number},
                                                                {"FirstName", "First " + car.Number},
                                                                {"LastName", "Last " + car.Number},
                                                                {"StartPosition", qint64(car.StartPosition)},
                                                                {"Class", car.ClassName},
                                                                {"ClassNr", car.ClassIndex}});
        RestoreTestDatabase::Insert(store.db.SessionTable, {{"SessionCode", kCode},
                                                            {"Number", car.Number},
                                                            {"Rank", car.Position},
                                                            {"Laps", car.Laps},
                                                            {"ElapsedTime", qint64(car.ElapsedTime)},
                                                            {"TOD", qint64(car.TimeOfDay)},
                                                            {"LapTime", qint64(car.LastLapTime)},
                                                            {"FastTime", qint64(car.FastTime)},
                                                            {"FastLap", car.FastLap},
                                                            {"Status", car.Status},
                                                            {"TrackStatus", car.TrackStatus}});
        // Lap 0 gets no row, since a completed lap counts from 1. The second condition keeps the
        // index inside LapTimes when the car's lap count runs ahead of its list.
        for (int lap = 1; lap <= car.Laps && lap < car.LapTimes.size(); ++lap) {
            const TLapTimes& l = car.LapTimes[lap];
            RestoreTestDatabase::Insert(store.db.SessionLogTable, {{"SessionCode", kCode},
                                                                   {"Number", car.Number},
                                                                   {"Laps", lap},
                                                                   {"Rank", l.Position},
                                                                   {"LapTime", qint64(l.LapTime)},
                                                                   {"ElapsedTime", qint64(l.ElapsedTime)},
                                                                   {"TOD", qint64(l.TimeOfDay)},
                                                                   {"LapStatus", l.Status},
                                                                   {"TrackStatus", l.TrackStatus}});
        }
    }
}

// Fills in the columns that the restore uses to find and name the session. The row must already
// exist, because it is located and edited, not inserted. A failed ASSERT leaves this helper only,
// and the calling test goes on.
void StampSession(RestoreTestDatabase& store, double startDateTime)
{
    SqlTable& info = *store.db.SessionInfoTable;
    ASSERT_TRUE(info.locate(QStringLiteral("SessionCode"), {kCode}));
    info.edit();
    info.setField(u"StartDateTime", startDateTime);
    info.setField(u"RunType", QStringLiteral("R"));
    info.setField(u"EventName", QStringLiteral("Round trip"));
    info.post();
}

// One model is driven by generated crossings while it writes to the database; a second, empty
// model is then restored from that database. Each value compared below must therefore have
// travelled through the stored rows, as the two models share no other state than the team car
// setting.
TEST(SessionRestoreRoundTrip, RestoresWhatTheLivePathStored)
{
    RestoreTestDatabase store;
    ASSERT_TRUE(store.Open(QStringLiteral("Round_Trip.abs")));
    RaceModel live;
    live.Database = &store.db;
    live.TeamCars = QStringLiteral("3");
    CrossingStreamParams params;
    // Six cars on eight laps, with a stop and a yellow period, give the restore pit-lane rows and
    // changes of track status to rebuild. The minimum counts at the end of the test rest on these
    // numbers.
    params.cars = 6;
    params.laps = 8;
    params.pitStops = 1;
    params.yellowPeriods = 1;
    params.sessionCode = kCode;
    CrossingStream stream(params);
    stream.Prepare(live);
    // Odd numbers go to GT and even ones to LMP, set before the first crossing is fed. Two classes
    // are needed for a class position to differ from the overall one.
    for (TCompetitorInfo& car : live.CompetitorList) {
        car.ClassName = car.Number.toInt() % 2 ? QStringLiteral("GT") : QStringLiteral("LMP");
        car.ClassIndex = FindClass(live, car.ClassName, true);
    }
    CrossingEvent e;
    while (stream.Next(e))
        FeedCrossing(live, stream, e);
    // StampSession edits the SessionInfo row, so the track definition, which stores such a row, is
    // written first. The results come after the last crossing so that they hold the final
    // standing.
    StoreTrackDefinition(live);
    StampSession(store, live.CurrentSession.StartDateTime);
    WriteResultRows(live, store);
    // A section row's elapsed time counts from the session's start time of day, which can stand
    // apart from the race clock of the crossings: the restored sections end at their crossings.
    store.db.Session.exec("UPDATE " + store.db.SectionLogTable->tableName().toUtf8() +
                          " SET ElapsedTime = ElapsedTime + 590 WHERE ElapsedTime > 0");
    // The live model's orders and bests are brought up to date after the rows were written.
    // WriteResultRows therefore cannot have stored them, and the restore has to work them out for
    // itself.
    PointViews(live);
    UpdateLapChartOrders(live, false);
    RecalculateBests(live);

    RaceModel back;
    back.Database = &store.db;
    back.TeamCars = QStringLiteral("3");
    // A start of 0 names no session, so the latest one is taken, here the only one.
    const RestoreResult result = LoadSessionFromDatabase(back, nullptr, false, 0);
    ASSERT_TRUE(result.Restored);
    EXPECT_TRUE(result.Warnings.isEmpty()) << result.Warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(back.CurrentSession.SessionCode, kCode);
    // The cars are looked up one by one below, so a different count would make the comparison
    // pointless.
    ASSERT_EQ(back.CompetitorList.size(), live.CompetitorList.size());

    // These count what was really compared. The loops skip empty sections and unknown lines, and
    // without the totals a restore that was given nothing to compare would pass.
    int sectionsCompared = 0;
    int crossingsCompared = 0;
    int pitStops = 0;
    for (const TCompetitorInfo& car : live.CompetitorList) {
        // Cars are matched by number and not by index, as the restored list need not have the same
        // order.
        const int j = FindCompetitor(back, car.Number, false);
        ASSERT_GE(j, 0);
        const TCompetitorInfo& got = back.CompetitorList[j];
        SCOPED_TRACE(car.Number.toStdString());
        EXPECT_EQ(got.Laps, car.Laps);
        EXPECT_EQ(got.ClassName, car.ClassName);
        // Laps count from 1 and slot 0 is kept, so eight completed laps need at least nine
        // entries.
        ASSERT_GT(got.LapTimes.size(), car.Laps);
        for (int lap = 1; lap <= car.Laps; ++lap) {
            const TLapTimes& want = car.LapTimes[lap];
            const TLapTimes& have = got.LapTimes.at(lap);
            EXPECT_EQ(have.LapTime, want.LapTime) << lap;
            EXPECT_EQ(have.ElapsedTime, want.ElapsedTime) << lap;
            EXPECT_EQ(have.TimeOfDay, want.TimeOfDay) << lap;
            EXPECT_EQ(have.Status, want.Status) << lap;
            EXPECT_EQ(have.TrackStatus, want.TrackStatus) << lap;
            EXPECT_EQ(have.ClassPosition, want.ClassPosition) << lap;
        }
        // This pass starts at lap 0, unlike the one above: sections and crossings may lie there
        // although it has no lap row.
        for (int lap = 0; lap <= car.Laps && lap < car.LapTimes.size(); ++lap) {
            const TLapTimes& want = car.LapTimes[lap];
            const TLapTimes& have = got.LapTimes.at(lap);
            for (int k = 0; k < want.Sections.size(); ++k) {
                // A time of zero or less means that the section was not completed on this lap.
                if (want.Sections[k].SectionTime <= 0)
                    continue;
                // Section indexes may differ between the two models, so the name carries the
                // match.
                const int kb = FindSection(back, live.TrackModel.Sections.at(k).Name);
                ASSERT_GE(kb, 0);
                // value() gives a default entry for an index beyond the list, so a missing section
                // shows up as a wrong time and not as an access out of range.
                EXPECT_EQ(have.Sections.value(kb).SectionTime, want.Sections[k].SectionTime) << lap << " " << k;
                EXPECT_EQ(have.Sections.value(kb).ElapsedTime, want.Sections[k].ElapsedTime) << lap << " " << k;
                ++sectionsCompared;
            }
            for (const TCrossingInfo& x : want.Crossings) {
                // A slot whose line has no name holds no crossing.
                if (x.TimeLine.isEmpty())
                    continue;
                // The stored track knows the lines that start or end a section; crossings of
                // other lines are not restored.
                const int t = FindTimeLine(back, x.TimeLine, false);
                if (t < 0)
                    continue;
                EXPECT_EQ(have.Crossings.value(t).ElapsedTime, x.ElapsedTime) << lap;
                EXPECT_EQ(have.Crossings.value(t).TimeOfDay, x.TimeOfDay) << lap;
                ++crossingsCompared;
            }
        }
        QList<int32_t> wantStops, haveStops;
        for (const TSectionTimes& s : car.PitLaneTimes)
            wantStops << s.Lap;
        for (const TSectionTimes& s : got.PitLaneTimes)
            haveStops << s.Lap;
        // Compares the laps of the stops in order, so a lost, added or shifted stop fails even
        // when the number of stops agrees.
        EXPECT_EQ(haveStops, wantStops);
        pitStops += int(wantStops.size());
        for (int k = 0; k < car.BestSections.Sections.size(); ++k) {
            const int kb = FindSection(back, live.TrackModel.Sections.at(k).Name);
            EXPECT_EQ(got.BestSections.Sections.value(kb).SectionTime, car.BestSections.Sections[k].SectionTime) << k;
        }
        EXPECT_EQ(got.BestSections.LapTime, car.BestSections.LapTime);
        EXPECT_EQ(got.Stints.size(), car.Stints.size());
        // A differing count has already been reported above without ending the test. The smaller
        // size keeps the index inside both lists.
        for (int s = 0; s < std::min(got.Stints.size(), car.Stints.size()); ++s)
            EXPECT_EQ(got.Stints[s].StartLap, car.Stints[s].StartLap) << s;
    }
    for (int k = 0; k < live.SessionBestSections.Sections.size(); ++k) {
        const int kb = FindSection(back, live.TrackModel.Sections.at(k).Name);
        EXPECT_EQ(back.SessionBestSections.Sections.value(kb).SectionTime,
                  live.SessionBestSections.Sections[k].SectionTime)
            << k;
    }
    // 6 cars on 8 laps are 48 laps: the total must exceed 144 sections, more than three a lap on
    // average, and 192 crossings, more than four a lap.
    EXPECT_GT(sectionsCompared, 6 * 8 * 3);
    EXPECT_GT(crossingsCompared, 6 * 8 * 4);
    EXPECT_GT(pitStops, 0);

    const int team = FindCompetitor(back, QStringLiteral("3"), false);
    EXPECT_EQ(back.TeamCarIndex, team);
    EXPECT_EQ(back.ReferenceCompetitor.Number, QStringLiteral("3"));
    // The reference is an entry of its own, so it must have received the team car's laps as well
    // as its number.
    EXPECT_EQ(back.ReferenceCompetitor.LapTimes.size(), back.CompetitorList[team].LapTimes.size());
}

} // namespace
