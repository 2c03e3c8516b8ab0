/*
 * Checks the container that holds the race state: its start values, the views that select live or
 * replayed data, the orderings, the writer thread, the debug log and the staging copy. PointViews
 * makes the competitor and order views refer to the chosen lists themselves, but copies the
 * session, so a changed ViewSession has to go through WriteBackViewSession. A change of
 * ReplayState.Active takes effect at the next PointViews. Bulk changes can be made on a
 * StagingCopy and returned with AdoptState.
 */
#include <gtest/gtest.h>

#include "model/racemodel.h"

#include <QFile>
#include <QTemporaryDir>

#include <thread>

TEST(RaceModel, StartsWithTheOptionsStartValues)
{
    RaceModel m;
    EXPECT_EQ(m.MaxLapTime, 1200000);
    EXPECT_EQ(m.MaxTrackTime, 1800000);
    EXPECT_EQ(m.TowThreshold, 70000);
    EXPECT_EQ(m.StraightLines, ",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
    EXPECT_EQ(m.LapsToAverage, 3);
    EXPECT_EQ(m.YellowLapsToAverage, 1);
    EXPECT_EQ(m.PitSectionName, "PIT");
    EXPECT_EQ(m.DefaultFuelCapacity, 18.5);
    EXPECT_EQ(m.SpeedTrapMaxLength, 70.0);
    EXPECT_TRUE(m.DatabaseLoggingEnabled);
    EXPECT_EQ(m.ResultsDigits, 3);
    // -1 marks an index as not set, since 0 is a valid list position.
    EXPECT_EQ(m.BiggestMover, -1);
    EXPECT_EQ(m.PitInLineIndex, -1);
    EXPECT_EQ(m.PitOutLineIndex, -1);
    EXPECT_EQ(m.PitSectionIndex, -1);
    EXPECT_FALSE(m.Changes.BestSectionsChanged || m.Changes.LapDataChanged || m.Changes.BestLapChanged);
    EXPECT_TRUE(m.CompetitorList.isEmpty());
    EXPECT_TRUE(m.MainOrder.isEmpty());
    EXPECT_TRUE(m.StatusLine.isEmpty());
    EXPECT_FALSE(m.ReplayState.Active);
}

TEST(RaceModel, ViewsAreEmptyUntilPointed)
{
    RaceModel m;
    // Filled lists show that the views are empty because they are not pointed, not for want of
    // cars.
    m.CompetitorList.resize(2);
    ResetOrdering(m.MainOrder);
    EXPECT_EQ(m.viewSource(), ViewSource::None);
    EXPECT_TRUE(m.ViewCompetitors().isEmpty());
    EXPECT_TRUE(m.ViewOrder().isEmpty());
}

TEST(RaceModel, ViewsShareTheLiveOrTheReplayedLists)
{
    RaceModel m;
    m.CompetitorList.resize(3);
    m.ReplayState.Competitors.resize(1);
    ResetOrdering(m.ReplayState.MainOrder);

    PointViews(m);
    // The addresses are compared because equal contents would also pass for a copy, and writes
    // through a copy would be lost.
    EXPECT_EQ(&m.ViewCompetitors(), &m.CompetitorList);
    EXPECT_EQ(&m.ViewOrder(), &m.MainOrder);
    m.ViewCompetitors()[0].LapsToGo = 7; // written through the view, seen in the live list
    EXPECT_EQ(m.CompetitorList[0].LapsToGo, 7);

    m.ReplayState.Active = true;
    EXPECT_EQ(&m.ViewCompetitors(), &m.CompetitorList); // unchanged until pointed again
    PointViews(m);
    EXPECT_EQ(&m.ViewCompetitors(), &m.ReplayState.Competitors);
    EXPECT_EQ(&m.ViewOrder(), &m.ReplayState.MainOrder);
    EXPECT_EQ(m.ViewCompetitors().size(), 1);
}

TEST(RaceModel, ViewSessionChangeIsLostUnlessWrittenBack)
{
    RaceModel m;
    m.CurrentSession.Title = "Live";
    m.ReplayState.Session.Title = "Replayed";

    PointViews(m);
    EXPECT_EQ(m.ViewSession.Title, "Live");
    m.ViewSession.ProjectedLaps = 12;
    EXPECT_EQ(m.CurrentSession.ProjectedLaps, 0);
    // Pointing again copies the session afresh and discards the 12 that was not written back.
    PointViews(m);
    EXPECT_EQ(m.ViewSession.ProjectedLaps, 0);

    m.ViewSession.ProjectedLaps = 12;
    WriteBackViewSession(m);
    EXPECT_EQ(m.CurrentSession.ProjectedLaps, 12);

    m.ReplayState.Active = true;
    PointViews(m);
    EXPECT_EQ(m.ViewSession.Title, "Replayed");
    m.ViewSession.ProjectedLaps = 30;
    // The write-back follows the source the views were pointed at, here the replay, so the live
    // session keeps its 12.
    WriteBackViewSession(m);
    EXPECT_EQ(m.ReplayState.Session.ProjectedLaps, 30);
    EXPECT_EQ(m.CurrentSession.ProjectedLaps, 12);
}

TEST(RaceModel, NewOrderingHoldsOnlyTheUnusedSlotZero)
{
    RaceModel m;
    for (TArrayOfScoreboard* order : m.Orderings()) {
        EXPECT_TRUE(order->isEmpty());
        // An empty ordering and one with just slot 0 both count as no places.
        EXPECT_EQ(PlacesInOrdering(*order), 0);
        // Two entries to start with, so that the reset has to discard as well as add.
        order->append({5, 0});
        order->append({6, 0});
        ResetOrdering(*order);
        ASSERT_EQ(order->size(), 1);
        EXPECT_EQ(PlacesInOrdering(*order), 0);
        EXPECT_EQ(order->at(0), TScoreboard{});
    }
}

TEST(RaceModel, WriterIsTheOwningThreadOrARegisteredWorker)
{
    RaceModel m;
    EXPECT_TRUE(m.isWriterThread());
    m.assertWriter();

    // Each flag starts at the opposite of what is expected, so a worker that did not set it fails
    // the test.
    bool plainWorker = true;
    bool registeredWorker = false;
    bool afterScope = true;
    std::thread worker([&] {
        plainWorker = m.isWriterThread();
        {
            // The registration lasts as long as this object, so the inner block ends it before
            // afterScope is read.
            RaceModelWriterScope scope(m);
            registeredWorker = m.isWriterThread();
            m.assertWriter();
        }
        afterScope = m.isWriterThread();
    });
    // The flags are plain variables: reading them before the join would be a data race.
    worker.join();
    EXPECT_FALSE(plainWorker);
    EXPECT_TRUE(registeredWorker);
    EXPECT_FALSE(afterScope);
    EXPECT_TRUE(m.isWriterThread());
}

TEST(RaceModel, ProcessWideModelIsOneInstance)
{
    EXPECT_EQ(&TheRaceModel(), &TheRaceModel());
    EXPECT_TRUE(TheRaceModel().isWriterThread()); // the tests run on the application's main thread
}

TEST(RaceModel, DebugLogDropsLinesWhileClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("debug.log");
    RaceModel m;
    EXPECT_FALSE(m.DebugLog.isOpen());
    m.DebugLog.writeLine("dropped");
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(m.DebugLog.open(path));
    m.DebugLog.writeLine("*** UpdatePasses took 12 ms");
    // Closed before the file is read, so that the line has reached the disk.
    m.DebugLog.close();
    m.DebugLog.writeLine("dropped too");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An exact match shows that neither dropped line was kept for later. The file is opened
    // without text translation, so the line end is compared byte for byte.
    EXPECT_EQ(file.readAll(), QByteArray("*** UpdatePasses took 12 ms\n"));
}

TEST(RaceModel, DebugLogThatCannotOpenStaysClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RaceModel m;
    // Opening does not create missing folders.
    EXPECT_FALSE(m.DebugLog.open(dir.filePath("missing/folder/debug.log")));
    EXPECT_FALSE(m.DebugLog.isOpen());
    m.DebugLog.writeLine("dropped");
}

TEST(RaceModel, StagingCopyIsWrittenApartAndHandedBackWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RaceModel m;
    m.CompetitorList.resize(2);
    m.CompetitorList[0].Number = QStringLiteral("7");
    m.TowThreshold = 12345;
    ASSERT_TRUE(m.DebugLog.open(dir.filePath("debug.log")));

    // The copy belongs to the calling thread, and its log starts closed, so two models do not
    // write to one file.
    std::unique_ptr<RaceModel> staged = m.StagingCopy();
    EXPECT_TRUE(staged->isWriterThread());
    EXPECT_FALSE(staged->DebugLog.isOpen()); // the copy has a log of its own
    EXPECT_EQ(staged->TowThreshold, 12345);
    // A change to an existing entry and an added one: neither may reach the original, even if the
    // lists share storage until written.
    staged->CompetitorList[0].Number = QStringLiteral("8");
    staged->CompetitorList.append(TCompetitorInfo{});
    ASSERT_EQ(m.CompetitorList.size(), 2); // the original is not written through the copy
    EXPECT_EQ(m.CompetitorList.at(0).Number, QStringLiteral("7"));

    // The state is moved out, so staged must not be read after this. The log and the writer thread
    // stay those of the receiving model.
    m.AdoptState(std::move(*staged));
    ASSERT_EQ(m.CompetitorList.size(), 3);
    EXPECT_EQ(m.CompetitorList.at(0).Number, QStringLiteral("8"));
    EXPECT_TRUE(m.DebugLog.isOpen()); // the model keeps its own log
    EXPECT_TRUE(m.isWriterThread());
}
