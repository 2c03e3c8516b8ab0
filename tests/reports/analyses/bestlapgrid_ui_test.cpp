/*
 * Runs Invalidate Fast Lap and Reset Invalidated Laps through the menu items of a real F4 window,
 * and checks the heat map colours of a painted best lap grid. For the menu tests a kit starts the
 * program, feeds it a generated race and refreshes the displays. A test then presses a cell to
 * make its row active, installs scripted dialog answers, triggers the item and compares the model,
 * the grid and the recorded dialog texts. The painter test needs no window: it sets section times
 * in a built model and reads the background of one cell.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/resultsmodel.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/bestlapgridkit.h"
#include "reports/analyses/paintedgrid.h"
#include "reports/analyses/reportgrid.h"
#include "ui/dialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>

namespace {

// The program with F4 open over a generated race of six cars.
struct InvalidationKit : ProgramKit
{
    // The windows are installed while the program starts, so F4 can be looked up only afterwards.
    // When the start fails the constructor returns early and f4 stays null, so a test must assert
    // started before it touches the window.
    InvalidationKit()
    {
        started = Start([](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *m.Windows_);
            InstallAnalysisWindows(m);
        });
        if (!started)
            return;
        f4 = dynamic_cast<TAnalysisWindow*>(windows->Find(QStringLiteral("F4")));
        f4->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
        f4->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
        f4->show();
        RaceFeedSettings settings;
        settings.cars = 6;
        settings.hours = 0.25;
        settings.sections = 4;
        settings.baseLapMs = 40000;
        FeedInChunks(GenerateRaceFeedText(settings), 200);
        main->triggerUpdateDisplays();
    }
    // This runs before the ProgramKit base is destroyed. The call names the class, not this kit's
    // windows.
    ~InvalidationKit() { WindowSet::ClearFactories(); }

    // The car of grid row 1 and its index.
    QString RowCar() const { return f4->Results().Grid().Cell(2, 1).trimmed(); }
    // Looks the car up anew through grid row 1 on each call. Once a refresh reorders the rows it
    // can return another car, so a test that changes the order must keep the number itself.
    TCompetitorInfo& Car() { return model.CompetitorList[FindCompetitor(model, RowCar(), false)]; }

    // The dialogs answered as the test says; what they showed is kept.
    DialogHandlers Answers(DialogButton choice)
    {
        // The handlers capture this kit, so they must not outlive it. Choice texts and input
        // prompts both go to questions, so an empty list means that neither kind of dialog was
        // opened.
        DialogHandlers handlers;
        handlers.message = [this](const QString& text, MessageIcon) { messages << text; };
        handlers.choice = [this, choice](const QString&, const QString& text, const QList<DialogButton>& buttons,
                                         DialogButton defaultButton) {
            questions << text;
            // Checked inside the handler, so every choice dialog a test opens must offer exactly
            // these buttons, with Abort as the default.
            EXPECT_EQ(buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::Abort}));
            EXPECT_EQ(defaultButton, DialogButton::Abort);
            return choice;
        };
        handlers.input = [this](const QString&, const QString& prompt, const QString& value) {
            questions << prompt;
            // Returns the proposed value unchanged, as a user does who accepts the prompt as it
            // stands.
            return value;
        };
        return handlers;
    }

    bool started = false;
    TAnalysisWindow* f4 = nullptr;
    QStringList messages;
    QStringList questions;
};

} // namespace

// Invalidate Fast Lap on the active row's car: asked with Yes/Abort, the fast lap moves to the
// next best valid lap, the message tells it and F4 shows the new best; the grid model stays sound.
// Reset Invalidated Laps gives the lap back.
TEST(BestLapInvalidation, InvalidatesTheFastLapOfTheActiveRowAndResetsIt)
{
    InvalidationKit kit;
    ASSERT_TRUE(kit.started);
    ASSERT_NE(kit.f4, nullptr);
    // Attached before the first change and alive to the end of the test, so it watches both the
    // invalidation and the reset. In Fatal mode an inconsistent model change ends the test
    // program.
    QAbstractItemModelTester tester(&kit.f4->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.f4->CellPressed(3, 1);
    // Kept as text because the slower best lap may move the car away from row 1.
    const QString number = kit.RowCar();
    ASSERT_FALSE(number.isEmpty());
    const int32_t fastLap = kit.Car().FastLap;
    const QString bestTime = kit.f4->Results().Grid().Cell(5, 1);
    ASSERT_GT(fastLap, 0);
    {
        ScopedDialogHandlers answers(kit.Answers(DialogButton::Yes));
        kit.f4->Item(QStringLiteral("mnuInvalidateFastLap"))->trigger();
        // The refresh stays inside the scope, so a message raised by the trigger or by the update
        // is recorded.
        kit.main->triggerUpdateDisplays();
    }
    // With fast lap 12 of car 5 the one question reads "Invalidate Lap #12 for Car #5?".
    EXPECT_EQ(kit.questions, (QStringList{QStringLiteral("Invalidate Lap #") + QString::number(fastLap) +
                                          QStringLiteral(" for Car #") + number + QStringLiteral("?")}));
    // Found by number, not by row. The reference is read again after the reset, so it relies on
    // the competitor list staying in place.
    TCompetitorInfo& car = kit.model.CompetitorList[FindCompetitor(kit.model, number, false)];
    // The lap keeps its place in LapTimes and only its status changes, so the old index still
    // finds it.
    EXPECT_EQ(car.LapTimes.at(fastLap).Status, "INVALIDATED");
    EXPECT_NE(car.FastLap, fastLap);
    ASSERT_EQ(kit.messages.size(), 1);
    EXPECT_EQ(kit.messages.first(), QStringLiteral("Refresh displays for updated Fast Lap for Car #") + number +
                                        QStringLiteral(". Changed from ") + QString::number(fastLap) +
                                        QStringLiteral(" to ") + QString::number(car.FastLap) + QStringLiteral("."));
    // F4 shows the car's new, slower best.
    const int row = [&] {
        // Row 0 holds the titles, so the search starts at 1; the -1 for a car not found fails the
        // assertion below.
        for (int r = 1; r < kit.f4->Results().Grid().RowCount(); ++r)
            if (kit.f4->Results().Grid().Cell(2, r).trimmed() == number)
                return r;
        return -1;
    }();
    ASSERT_GT(row, 0);
    EXPECT_NE(kit.f4->Results().Grid().Cell(5, row), bestTime);

    // The reset works on the active row, so the car is pressed again where it now stands.
    kit.f4->CellPressed(3, row);
    {
        ScopedDialogHandlers answers(kit.Answers(DialogButton::Yes));
        kit.f4->Item(QStringLiteral("mnuResetInvalidatedLaps"))->trigger();
        kit.main->triggerUpdateDisplays();
    }
    EXPECT_NE(car.LapTimes.at(fastLap).Status, "INVALIDATED");
    EXPECT_EQ(car.FastLap, fastLap);
}

// Abort, a click outside the data rows, or a replay in view: nothing changes; the replay says why.
TEST(BestLapInvalidation, AbortOutsideRowsAndReplayChangeNothing)
{
    InvalidationKit kit;
    ASSERT_TRUE(kit.started);
    kit.f4->CellPressed(3, 1);
    const int32_t fastLap = kit.Car().FastLap;
    const QString status = kit.Car().LapTimes.at(fastLap).Status;
    {
        ScopedDialogHandlers answers(kit.Answers(DialogButton::Abort));
        kit.f4->Item(QStringLiteral("mnuInvalidateFastLap"))->trigger();
    }
    EXPECT_EQ(kit.questions.size(), 1);
    EXPECT_TRUE(kit.messages.isEmpty());
    EXPECT_EQ(kit.Car().FastLap, fastLap);
    EXPECT_EQ(kit.Car().LapTimes.at(fastLap).Status, status);

    // Cleared because the next parts expect no question at all. The messages are not cleared, so
    // the final check of exactly two also proves that the title row click raised none.
    kit.questions.clear();
    // Row 0 is the title row. The answer is Yes here, so a question opened by mistake would also
    // change the lap.
    kit.f4->CellPressed(3, 0);
    {
        ScopedDialogHandlers answers(kit.Answers(DialogButton::Yes));
        kit.f4->Item(QStringLiteral("mnuInvalidateFastLap"))->trigger();
        kit.f4->Item(QStringLiteral("mnuResetInvalidatedLaps"))->trigger();
    }
    EXPECT_TRUE(kit.questions.isEmpty());
    EXPECT_EQ(kit.Car().FastLap, fastLap);

    // Back on a valid row, which leaves the replay as the only reason to refuse.
    kit.f4->CellPressed(3, 1);
    kit.model.ReplayState.Active = true;
    {
        ScopedDialogHandlers answers(kit.Answers(DialogButton::Yes));
        kit.f4->Item(QStringLiteral("mnuInvalidateFastLap"))->trigger();
        kit.f4->Item(QStringLiteral("mnuResetInvalidatedLaps"))->trigger();
    }
    kit.model.ReplayState.Active = false;
    EXPECT_TRUE(kit.questions.isEmpty());
    EXPECT_EQ(kit.messages, (QStringList{"Not available while replaying", "Not available while replaying"}));
    EXPECT_EQ(kit.Car().FastLap, fastLap);
    EXPECT_EQ(kit.Car().LapTimes.at(fastLap).Status, status);
}

// The heat map by pixel: a car's S1 cell against the leader's best-lap S1 time (with Exclude Other
// Classes of the main window its class leader's), in the band of the difference.
TEST(BestLapGridPainter, HeatMapColoursSectionTimesAgainstTheLeadersBestLap)
{
    struct Case
    {
        const char* name;
        // The factor multiplies the overall leader's 30000 in every case, also where the class
        // leader is the reference: 1.2 gives 36000 and 1.1 gives 33000.
        double ownFactor; // the car's best-lap S1 as a share of the reference's
        bool classLeader;
        int band;
    };
    const Case cases[] = {
        {"equal", 1.0, false, 6},
        {"20 % slower", 1.2, false, 0},
        {"equal to the class leader", 1.1, true, 6},
    };
    for (const Case& c : cases) {
        BestLapGridKit kit;
        ASSERT_TRUE(kit.opened);
        kit.Rebuild();
        ArrayOfCompetitors& cars = kit.model.ViewCompetitors();
        const int leader = kit.model.ViewOrder().at(1).CompetitorIndex;
        int other = -1;
        // Picks a car outside the leader's class that does not lead its own class, so the three
        // cars are distinct and no time set below overwrites another. The last match wins.
        for (int i = 0; i < int(cars.size()); ++i)
            if (cars[i].ClassIndex != cars[leader].ClassIndex &&
                ViewClassTable(kit.model).at(cars[i].ClassIndex).LeaderIndex != i)
                other = i;
        ASSERT_GE(other, 0);
        const int classLeader = ViewClassTable(kit.model).at(cars[other].ClassIndex).LeaderIndex;
        cars[leader].BestLap.Sections[0].SectionTime = 30000;
        cars[classLeader].BestLap.Sections[0].SectionTime = 33000;
        // Adding 0.5 before the cast rounds to the nearest whole value, so an inexact product such
        // as 30000 * 1.1 still gives 33000. That equals the class leader's time but is 10 % slower
        // than the overall leader's, so band 6 shows which reference was used.
        cars[other].BestLap.Sections[0].SectionTime = int32_t(30000 * c.ownFactor + 0.5);
        PaintedGrid painted(kit.grid.Titles());
        painted.settings.HeatMap = true;
        painted.settings.ExcludeOtherClasses = c.classLeader;
        const QImage image = painted.Paint(kit.model, AnalysisPaintLayout::BestLap(true), [&kit](ResultsGrid& grid) {
            FillBestLapGrid(kit.model, kit.table.Table(), kit.table.ReferenceLap(), kit.options, grid);
        });
        // The row is looked up in the painted grid by number; column 7 is S1 in this layout.
        const int row = painted.RowOf(cars[other].Number);
        ASSERT_GT(row, 0) << c.name;
        EXPECT_EQ(painted.Background(image, 7, row), HeatBandColour(kit.model, c.band)) << c.name;
    }
}
