/*
 * Drives TimeCardDispatch with stub cards to check which cards refresh, when a card is opened and
 * which cars stay pending. A test places cards in the TimeCards group of a WindowRegistry, queues
 * cars with AddPendingCar and then calls DisplayTimeCard with the sender that stands for a display
 * tick or a menu command. The dispatcher works on the rig's own model, registry and pending list,
 * so results are read from those, from the counters in the stubs and from what the hooks recorded.
 */
#include <gtest/gtest.h>

#include "app/core/timecarddispatch.h"
#include "dispatchstubs.h"
#include "model/changeset.h"
#include "model/racemodel.h"

#include <stdexcept>

namespace {

// The dispatcher is built from model, windows and pending, so these must stay declared before it.
// The hooks capture this, so a copied rig would still record into the one it was copied from.
struct CardRig
{
    RaceModel model;
    WindowRegistry windows;
    QStringList pending;
    TimeCardDispatch dispatch{model, windows, pending};
    QStringList opened;
    QStringList announcements;
    int tableBuilds = 0;
    // What the input hook returns. It starts empty, which stands for a cancelled prompt, so a test
    // that never sets it cancels.
    std::optional<QString> answer;

    CardRig()
    {
        // The prompt must offer this number as its preset value, and a cancel must open this car.
        model.ReferenceCompetitor.Number = "7";
        dispatch.hooks.showTimeCard = [this](const QString& car) { opened.append(car); };
        dispatch.hooks.addAnnouncement = [this](const QString& text) { announcements.append(text); };
        dispatch.hooks.buildTimeCardTable = [this] { ++tableBuilds; };
        // The expectations inside run only when the dispatcher asks, so they prove nothing about a
        // test in which no prompt appears; such tests look at opened instead.
        dispatch.hooks.input = [this](const QString& caption, const QString& prompt, const QString& value) {
            EXPECT_EQ(caption, "Time Card");
            EXPECT_EQ(prompt, "Car Number to Display");
            EXPECT_EQ(value, "7");
            return answer;
        };
    }
};

} // namespace

TEST(TimeCardDispatch, EachCardTakesOnePendingCarPerTick)
{
    CardRig rig;
    StubTimeCard first({"1", "12"}), second({"2"});
    rig.windows.AddToGroup(WindowGroup::TimeCards, &first);
    rig.windows.AddToGroup(WindowGroup::TimeCards, &second);
    rig.dispatch.AddPendingCar("2");
    rig.dispatch.AddPendingCar("12");
    rig.dispatch.AddPendingCar("2");
    // One pass serves both cards: the first takes 12, the second takes 2. Car 2 was queued twice,
    // yet nothing may be left over, and the table is built once for the pass rather than once per
    // card.
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(first.carRefreshes, 1);
    EXPECT_EQ(second.carRefreshes, 1);
    EXPECT_TRUE(rig.pending.isEmpty());
    EXPECT_EQ(rig.tableBuilds, 1);
}

TEST(TimeCardDispatch, OneCardHandlesOneCarPerTick)
{
    CardRig rig;
    StubTimeCard card({"1", "12"});
    rig.windows.AddToGroup(WindowGroup::TimeCards, &card);
    rig.dispatch.AddPendingCar("12");
    rig.dispatch.AddPendingCar("1");
    // The card shows both cars but takes only 12, the one queued first; car 1 has to wait for the
    // next tick.
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(card.carRefreshes, 1);
    EXPECT_EQ(rig.pending, QStringList{"1"});
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(card.carRefreshes, 2);
    EXPECT_TRUE(rig.pending.isEmpty());
}

TEST(TimeCardDispatch, APendingCarIsMatchedByItsWholeNumber)
{
    CardRig rig;
    StubTimeCard card({"12"});
    rig.windows.AddToGroup(WindowGroup::TimeCards, &card);
    // "1" is the beginning of "12", so a plain text search would refresh this card by mistake.
    rig.dispatch.AddPendingCar("1");
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(card.carRefreshes, 0);
    EXPECT_EQ(rig.pending, QStringList{"1"});
}

TEST(TimeCardDispatch, CardsThatTakeNoPartAreLeftAlone)
{
    CardRig rig;
    // The first four cards show the pending car 1, and each is held back by a different single
    // flag. The last shows only 9, so its refresh can come only from showAll.
    StubTimeCard hidden({"1"}), busy({"1"}), empty({"1"}), paused({"1"}), all({"9"});
    hidden.visible = false;
    busy.refreshing = true;
    empty.hasResult = false;
    paused.liveUpdate = false;
    all.showAll = true;
    for (StubTimeCard* card : {&hidden, &busy, &empty, &paused, &all})
        rig.windows.AddToGroup(WindowGroup::TimeCards, card);
    rig.dispatch.AddPendingCar("1");
    rig.dispatch.AddPendingCar("3");
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    for (StubTimeCard* card : {&hidden, &busy, &empty, &paused})
        EXPECT_EQ(card->carRefreshes + card->fullRefreshes, 0);
    EXPECT_EQ(all.fullRefreshes, 1);
    // Car 3 is on none of the cards, yet it leaves the list too, because the all-cars card
    // accounts for every pending car.
    EXPECT_TRUE(rig.pending.isEmpty());

    // The command refreshes a card whose live update is off too.
    rig.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    EXPECT_EQ(paused.carRefreshes, 1);
    // A card took part, so the command had no reason to ask for a car or open another card.
    EXPECT_TRUE(rig.opened.isEmpty());
}

TEST(TimeCardDispatch, TheCommandAsksForACarAndACancelOpensTheTeamCar)
{
    CardRig rig;
    rig.answer = std::nullopt;
    rig.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    rig.answer = QStringLiteral("44");
    rig.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    // The cancel opened 7, the reference competitor's car, and the typed answer opened 44.
    EXPECT_EQ(rig.opened, (QStringList{"7", "44"}));

    // With only cards that take no part it asks as well.
    StubTimeCard hidden({"1"});
    hidden.visible = false;
    rig.windows.AddToGroup(WindowGroup::TimeCards, &hidden);
    rig.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    // The answer is still "44" from above, so the third entry shows that a hidden card does not
    // count as one to refresh.
    EXPECT_EQ(rig.opened.size(), 3);
}

TEST(TimeCardDispatch, ACardThatCannotOpenIsAnnounced)
{
    CardRig rig;
    // With no answer set, the command goes on to open car 7 and meets this exception. It must be
    // caught inside the dispatcher, since one that escaped would fail the test before the
    // announcement is checked.
    rig.dispatch.hooks.showTimeCard = [](const QString&) { throw std::runtime_error("no card"); };
    rig.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    EXPECT_EQ(rig.announcements, QStringList{"Error Adding TimeCard. Please try again"});
}

TEST(TimeCardDispatch, CompareTwoLapsRunsOnTheLastCardWithoutLiveUpdate)
{
    CardRig rig;
    StubTimeCard card({"7"});
    rig.windows.AddToGroup(WindowGroup::TimeCards, &card);
    rig.dispatch.DisplayTimeCard(TimeCardSender::Compare2LapsCommand);
    EXPECT_TRUE(rig.opened.isEmpty());
    // The command leaves live update switched off on the card it compares on.
    EXPECT_FALSE(card.liveUpdate);
    EXPECT_EQ(card.comparisons, 1);

    // Without a card with results one is opened for "X" first.
    CardRig other;
    // This stub joins the group only when the hook runs, so the dispatcher has to look at the
    // group again after opening a card; a list taken beforehand would miss it.
    StubTimeCard opened({"X"});
    other.dispatch.hooks.showTimeCard = [&](const QString& car) {
        other.opened.append(car);
        other.windows.AddToGroup(WindowGroup::TimeCards, &opened);
    };
    other.dispatch.DisplayTimeCard(TimeCardSender::Compare2LapsCommand);
    EXPECT_EQ(other.opened, QStringList{"X"});
    EXPECT_EQ(opened.comparisons, 1);
}

TEST(TimeCardDispatch, EveryLiveCardShowingACarRefreshesOnItsLap)
{
    CardRig rig;
    StubTimeCard first({"12"}), second({"34", "12"}), other({"5"}), all({"9"});
    all.showAll = true;
    for (StubTimeCard* card : {&first, &second, &other, &all})
        rig.windows.AddToGroup(WindowGroup::TimeCards, card);
    rig.dispatch.AddPendingCar("12");
    rig.dispatch.AddPendingCar("77");
    rig.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(first.carRefreshes, 1);
    // Car 12 is not used up by the first card: both cards that show it refresh in the same pass.
    EXPECT_EQ(second.carRefreshes, 1);
    EXPECT_EQ(other.carRefreshes, 0);
    EXPECT_EQ(all.fullRefreshes, 1);
    // The all-cars card took every car, after the pass.
    EXPECT_TRUE(rig.pending.isEmpty());

    // Without an all-cars card a car that no card shows stays pending.
    CardRig plain;
    StubTimeCard card({"12"}), paused({"34"});
    paused.liveUpdate = false;
    plain.windows.AddToGroup(WindowGroup::TimeCards, &card);
    plain.windows.AddToGroup(WindowGroup::TimeCards, &paused);
    plain.dispatch.AddPendingCar("34");
    plain.dispatch.AddPendingCar("12");
    plain.dispatch.AddPendingCar("77");
    plain.dispatch.DisplayTimeCard(TimeCardSender::DisplayLoop);
    EXPECT_EQ(card.carRefreshes, 1);
    EXPECT_EQ(paused.carRefreshes, 0);
    // Car 34 is queued ahead of 12 but shown only on the paused card, so it stays without blocking
    // 12. Car 77 is on neither card.
    EXPECT_EQ(plain.pending, (QStringList{"34", "77"}));
    // The command refreshes the card whose live update is off.
    plain.dispatch.DisplayTimeCard(TimeCardSender::TimeCardCommand);
    EXPECT_EQ(paused.carRefreshes, 1);
    EXPECT_EQ(plain.pending, QStringList{"77"});
}

TEST(TimeCardDispatch, CarsWhoseLapsTheChangeSetNamesBecomePending)
{
    CardRig rig;
    for (const char* number : {"3", "12", "40"}) {
        TCompetitorInfo car;
        // Both number fields get the same value, so this test does not tell which of them ends up
        // in the pending list.
        car.Number = car.ActiveNumber = QString::fromLatin1(number);
        rig.model.CompetitorList.append(car);
    }
    ModelChangeSet changes;
    // Cars are marked by their position in CompetitorList: 1 is car "12", 0 is car "3". Only the
    // laps flag makes a car pending, so "3" stays out for now, and position 7 lies past the three
    // cars and must be ignored.
    changes.markCar(1, CarChangeLaps | CarChangeStanding);
    changes.markCar(0, CarChangeStanding);
    changes.markCar(7, CarChangeLaps); // no such car
    rig.dispatch.AddPendingCar("40");
    rig.dispatch.AddCarsWithChangedLaps(changes);
    EXPECT_EQ(rig.pending, (QStringList{"40", "12"}));

    ModelChangeSet everyCar;
    everyCar.markAllCars(CarChangeLaps);
    rig.dispatch.AddCarsWithChangedLaps(everyCar);
    // Marking every car adds only "3" at the end; "40" and "12" are already pending and keep their
    // places.
    EXPECT_EQ(rig.pending, (QStringList{"40", "12", "3"}));
}
