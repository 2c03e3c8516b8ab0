/*
 * Drives the post-pit car window by filling its edits and leaving them, then checks what reaches
 * the settings, the shared markers and the competitor. A fixture owns the data and hands the
 * window pointers and callbacks to it, so each test reads the results from the fixture's own
 * members. Messages and colour picks go to handlers, so no dialog waits for a user.
 */
#include "reports/pitfuel/postpitcarwindow.h"

#include "app/core/appsettings.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window is declared last and so destroyed first, while the model, settings and cars that its
// services point to still exist.
struct PostPitWindowFixture
{
    RaceModel model;
    AppSettings settings;
    PostPitCars cars;
    int32_t mapColour = 0x00A5FF;
    int mapSize = 5;
    int teamCarCalls = 0;
    QStringList messages;
    ScopedDialogHandlers dialogs{Handlers()};
    std::unique_ptr<TfrmPostPitCar> window;

    DialogHandlers Handlers()
    {
        DialogHandlers handlers;
        handlers.message = [this](const QString& text, MessageIcon) { messages << text; };
        return handlers;
    }

    PostPitWindowFixture()
    {
        model.CurrentSession.TimeDivisor = 10;
        model.TrackModel.TrackLength = 2.5;
        const int car = FindCompetitor(model, QStringLiteral("7"), true);
        model.CompetitorList[car].FuelCapacity = 18.5;
        model.CompetitorList[car].GreenEconomy = 5;
        model.ReferenceCompetitor.Number = QStringLiteral("7");
        PostPitWindowServices services;
        services.Form.Model = &model;
        services.Form.Settings = &settings;
        services.Form.Cars = &cars;
        services.Form.Prompts = DialogUserPrompts();
        services.Form.Format = NumberFormat::Point();
        services.Form.setTeamCar = [this] { ++teamCarCalls; };
        services.mapColour = [this] { return mapColour; };
        services.mapSize = [this] { return mapSize; };
        // The colour and size setters store a fixed new value instead of asking for one, so a test
        // can tell that the callback ran.
        services.setMapColour = [this] { mapColour = 0x00FF00; };
        services.setMapSize = [this] { mapSize = 8; };
        window = std::make_unique<TfrmPostPitCar>(std::move(services), nullptr);
        window->show();
    }

    QLineEdit* Edit(const char* name) const { return window->Edit(QLatin1String(name)); }
    void Type(const char* name, const char* text)
    {
        // QLineEdit::setText does not signal that editing has finished, so the leave step is
        // called by hand.
        Edit(name)->setText(QLatin1String(text));
        window->EditLeft(QLatin1String(name));
    }
};

} // namespace

TEST(PostPitCarWindow, ShowsTheProgramsPitTimeAndWritesItBack)
{
    PostPitWindowFixture f;
    EXPECT_EQ(f.window->objectName(), QStringLiteral("frmPostPitCar"));
    EXPECT_EQ(f.Edit("edtPostPitCar")->text(), QStringLiteral("7"));
    EXPECT_EQ(f.Edit("edtPostPitStart")->text(), QStringLiteral("1.5")); // 15000 units at divisor 10
    EXPECT_EQ(f.Edit("edtCustomGreenPerTank")->text(), QStringLiteral("37.000"));
    // The marker is twice as wide as the map size: 5 gives 10 here, and 8 gives 16 after
    // SetPPSWidth.
    EXPECT_EQ(f.window->shpPPS->width(), 10);
    f.Type("edtPostPitStart", "25.5");
    EXPECT_EQ(f.settings.PitStopTime, 255000);
    EXPECT_EQ(f.Edit("edtPostPitEnd")->text(), QStringLiteral("25.5"));
    // Text that is no number leaves the stored time as it was.
    f.Type("edtPostPitStart", "x");
    EXPECT_EQ(f.settings.PitStopTime, 255000);

    f.Edit("edtPostPitCar")->clearFocus();
    f.window->ShowTeamCar(QStringLiteral("12"));
    EXPECT_EQ(f.Edit("edtPostPitCar")->text(), QStringLiteral("12"));
}

TEST(PostPitCarWindow, SecondRowAndSamplesReachTheSharedMarkers)
{
    PostPitWindowFixture f;
    // This edit is filled but not left; its text has still reached the marker by the time the
    // start and range are left.
    f.Edit("edtPostPit2Car")->setText(QStringLiteral("CP1"));
    f.Type("edtPostPit2Start", "30");
    f.Type("edtPostPit2Range", "5");
    EXPECT_EQ(f.Edit("edtPostPit2End")->text(), QStringLiteral("35"));
    EXPECT_EQ(f.cars.SecondCar, QStringLiteral("CP1"));
    EXPECT_DOUBLE_EQ(f.cars.SecondRange, 5);

    PickDialogHandlers picks;
    picks.colour = [](const QColor&) { return std::optional<QColor>(QColor(0, 0, 255)); };
    const ScopedPickDialogHandlers scoped(std::move(picks));
    f.window->ActiveShape = f.window->shpPPS2;
    // The second marker takes the picker's blue, stored as 0xFF0000 because blue sits in the high
    // byte.
    f.window->SetColor();
    EXPECT_EQ(f.cars.SecondColour, int32_t(0xFF0000));
    f.window->ActiveShape = f.window->shpPPS;
    // The first marker goes through setMapColour instead; an answer from the picker would show up
    // as blue, not 0x00FF00.
    f.window->SetColor();
    EXPECT_EQ(QColorToColour(f.window->shpPPS->BrushColor()), 0x00FF00u);
    f.window->SetPPSWidth();
    EXPECT_EQ(f.window->shpPPS2->width(), 16);
}

TEST(PostPitCarWindow, ApplyWithABadFieldWritesNothing)
{
    PostPitWindowFixture f;
    f.Edit("edtCustomFuelCapacity")->setText(QStringLiteral("20"));
    f.Edit("edtCustomYellowEconomy")->setText(QStringLiteral("abc"));
    // The bad yellow economy also holds back the good capacity of 20, and one message is given.
    f.window->Apply();
    EXPECT_DOUBLE_EQ(f.model.CompetitorList[0].FuelCapacity, 18.5);
    EXPECT_EQ(f.messages.size(), 1);
    f.Edit("edtCustomYellowEconomy")->setText(QStringLiteral("9"));
    f.window->Apply();
    EXPECT_DOUBLE_EQ(f.model.CompetitorList[0].FuelCapacity, 20);
    EXPECT_DOUBLE_EQ(f.model.CompetitorList[0].YellowEconomy, 9);
}
