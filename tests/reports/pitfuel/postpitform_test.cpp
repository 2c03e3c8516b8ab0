/*
 * Checks the post-pit form without a window: each test sets the form's texts, calls the step for
 * the field that was left and compares the other texts and the stored values. Pit times go to the
 * settings in time units, the second row to the shared marker, and the fuel figures to the
 * competitor. The fuel steps work on the car named in the form's text, which SelectCar reads in
 * and Apply writes back. The fixture records messages and callbacks, so a test can also see that
 * nothing happened.
 */
#include "reports/pitfuel/core/postpitform.h"

#include "app/core/appsettings.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "trackmap/postpit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The form is built by Context() during member initialisation. Context() may therefore take
// addresses and capture this, but must not read the car index, which is declared after the form
// and set in the constructor body.
struct PostPitFormFixture
{
    RaceModel model;
    AppSettings settings;
    PostPitCars cars;
    QStringList messages;
    int teamCarCalls = 0;
    int refreshes = 0;
    PostPitForm form{Context()};
    int car = -1;

    PostPitContext Context()
    {
        PostPitContext context;
        context.Model = &model;
        context.Settings = &settings;
        context.Cars = &cars;
        context.Prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        context.Format = NumberFormat::Point();
        context.setTeamCar = [this] { ++teamCarCalls; };
        context.refreshPitStops = [this] { ++refreshes; };
        return context;
    }

    PostPitFormFixture()
    {
        model.CurrentSession.TimeDivisor = 1;
        model.TrackModel.TrackLength = 2.5;
        car = FindCompetitor(model, QStringLiteral("7"), true);
        TCompetitorInfo& c = model.CompetitorList[car];
        c.FuelCapacity = 18.5;
        c.GreenEconomy = 5;
        c.YellowEconomy = 10;
        c.Laps = 2;
        // Lap times are indexed by lap number, so a car with 2 laps needs 3 entries, and its last
        // lap's fuel is at index 2.
        c.LapTimes.resize(3);
        c.LapTimes[2].FuelUsed = 4.5;
        form.Texts.Car = QStringLiteral("7");
    }

    // Looks the car up by index on each call; a reference kept by a test could dangle once the
    // list grows.
    TCompetitorInfo& Car() { return model.CompetitorList[car]; }
};

} // namespace

TEST(PostPitForm, PitTimeAndRangeGoToTheSettingsInTimeUnits)
{
    PostPitFormFixture f;
    f.model.CurrentSession.TimeDivisor = 10;
    f.settings.PitStopRange = 50000; // 5 s
    f.model.ReferenceCompetitor.Number = QStringLiteral("7");
    f.form.Show();
    EXPECT_EQ(f.form.Texts.TeamCar, QStringLiteral("7"));
    EXPECT_EQ(f.form.Texts.Range, QStringLiteral("5"));
    f.form.Texts.Start = QStringLiteral("25.5");
    // 25.5 s at divisor 10 are 25.5 * 1000 * 10 = 255000 units, and the end becomes 25.5 + 5 =
    // 30.5.
    f.form.StartLeft();
    EXPECT_EQ(f.settings.PitStopTime, 255000);
    EXPECT_EQ(f.form.Texts.End, QStringLiteral("30.5"));
    f.form.Texts.End = QStringLiteral("28");
    // A new end keeps the start and changes the range: 28 - 25.5 = 2.5. Only the text changes
    // until the range itself is left.
    f.form.EndLeft();
    EXPECT_EQ(f.form.Texts.Range, QStringLiteral("2.5"));
    EXPECT_EQ(f.settings.PitStopRange, 50000) << "the range follows when it is left";
    f.form.RangeLeft();
    EXPECT_EQ(f.settings.PitStopRange, 25000);
    f.form.Texts.Start = QStringLiteral("abc");
    f.form.StartLeft();
    EXPECT_EQ(f.settings.PitStopTime, 255000);
    EXPECT_EQ(f.form.Texts.End, QStringLiteral("28"));
}

TEST(PostPitForm, SecondRowSetsTheSharedMarker)
{
    PostPitFormFixture f;
    f.form.SetSecondCar(QStringLiteral(" P1 "));
    f.form.Texts.SecondStart = QStringLiteral("20");
    f.form.Texts.SecondRange = QStringLiteral("4");
    // The flag tells which field gives way: false derives the end, 20 + 4 = 24; true derives the
    // range, 30 - 20 = 10. Unlike the first row, the marker keeps plain seconds and takes the
    // derived range at once.
    f.form.SecondLeft(false);
    EXPECT_EQ(f.form.Texts.SecondEnd, QStringLiteral("24"));
    f.form.Texts.SecondEnd = QStringLiteral("30");
    f.form.SecondLeft(true);
    EXPECT_EQ(f.form.Texts.SecondRange, QStringLiteral("10"));
    f.form.SetSecondColour(0x00FF00);
    EXPECT_EQ(f.cars.SecondCar, QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(f.cars.SecondStart, 20);
    EXPECT_DOUBLE_EQ(f.cars.SecondRange, 10);
    EXPECT_EQ(f.cars.SecondColour, 0x00FF00);
    f.form.Texts.SecondStart = QStringLiteral("x");
    f.form.SecondLeft(false);
    EXPECT_DOUBLE_EQ(f.cars.SecondStart, 20);
}

TEST(PostPitForm, TeamCarMovesToTheFrontOnce)
{
    // Entries are compared whole and without surrounding blanks: "7" leaves 17 and 71 in place,
    // and " 9 " goes in front as "9". A car already in the list is moved, not repeated.
    const struct
    {
        const char* list;
        const char* number;
        const char* expected;
    } cases[] = {
        {"12,5,7,3", "7", "7,12,5,3"},
        {"7,12,5", "7", "7,12,5"},
        {"12, 5", " 9 ", "9,12,5"},
        {"", "9", "9"},
        {"17,71,7", "7", "7,17,71"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TeamCarsWithFirst(QLatin1String(c.list), QLatin1String(c.number)), QLatin1String(c.expected))
            << c.list;

    PostPitFormFixture f;
    f.model.TeamCars = QStringLiteral("12,5,7");
    f.form.Texts.TeamCar = QStringLiteral("7");
    // Leaving the field rewrites the model's list and reports the change through setTeamCar.
    f.form.TeamCarLeft();
    EXPECT_EQ(f.model.TeamCars, QStringLiteral("7,12,5"));
    EXPECT_EQ(f.teamCarCalls, 1);
}

TEST(PostPitForm, EconomiesDeriveEachOther)
{
    struct Case
    {
        const char* name;
        EconomyEdit edit;
        double value;
        bool metric;
        // Empty when the typed figure gives no usable economy, as with 0, which would have to be
        // divided by.
        std::optional<EconomyFigures> expected;
    };
    // Litres in a US gallon. With 5 miles per gallon and a 2.5 mile lap, a lap takes 0.5 gallons
    // and a tank of 18.5 lasts 37 laps. The metric rows describe the same car, so laps per tank
    // stay 37; the track length is passed in miles there too.
    const double litres = 3.7854118;
    const std::vector<Case> cases = {
        {"economy", EconomyEdit::Economy, 5, false, EconomyFigures{5, 0.5, 37}},
        {"per lap", EconomyEdit::PerLap, 0.5, false, EconomyFigures{5, 0.5, 37}},
        {"per tank", EconomyEdit::PerTank, 37, false, EconomyFigures{5, 0.5, 37}},
        {"per tank 0", EconomyEdit::PerTank, 0, false, std::nullopt},
        {"economy 0", EconomyEdit::Economy, 0, false, std::nullopt},
        {"metric economy", EconomyEdit::Economy, 235.21458432752723 / 5, true,
         EconomyFigures{235.21458432752723 / 5, 0.5 * litres, 37}},
        {"metric per lap", EconomyEdit::PerLap, 0.5 * litres, true,
         EconomyFigures{235.21458432752723 / 5, 0.5 * litres, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double capacity = c.metric ? 18.5 * litres : 18.5;
        const std::optional<EconomyFigures> got = DeriveEconomy(c.edit, c.value, capacity, 2.5, c.metric);
        // This has to stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_NEAR(got->Economy, c.expected->Economy, 1e-9);
            EXPECT_NEAR(got->PerLap, c.expected->PerLap, 1e-9);
            EXPECT_NEAR(got->PerTank, c.expected->PerTank, 1e-9);
        }
    }
}

TEST(PostPitForm, SelectingACarShowsItsFuel)
{
    PostPitFormFixture f;
    ASSERT_TRUE(f.form.SelectCar());
    EXPECT_EQ(f.form.Texts.Capacity, QStringLiteral("18.500"));
    EXPECT_EQ(f.form.Texts.Used, QStringLiteral("4.500"));
    // Capacity less the last lap's fuel used: 18.5 - 4.5 = 14.
    EXPECT_EQ(f.form.Texts.Available, QStringLiteral("14.000"));
    EXPECT_EQ(f.form.Texts.GreenPerLap, QStringLiteral("0.500"));
    EXPECT_EQ(f.form.Texts.GreenPerTank, QStringLiteral("37.000"));
    EXPECT_EQ(f.form.Texts.YellowPerLap, QStringLiteral("0.250"));

    f.form.Texts.GreenPerTank = QStringLiteral("0");
    f.form.EconomyLeft(true, EconomyEdit::PerTank);
    EXPECT_EQ(f.form.Texts.Green, QStringLiteral("5.000")) << "laps per tank 0 changes nothing";
    f.form.Texts.Capacity = QStringLiteral("?");
    f.form.EconomyLeft(true, EconomyEdit::Economy);
    // Comparing the whole list also shows that the 0 laps per tank above gave no message.
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Enter Fuel Capacity.")});

    // A metric session: litres, and a car without a known economy keeps 0.
    f.Car().GreenEconomy = 0;
    f.model.CurrentSession.Metric = true;
    // Selecting the car again converts for display: 18.5 * 3.7854118 = 70.030 litres, and 10 miles
    // per gallon become 235.2146 / 10 = 23.521 litres per 100 km.
    ASSERT_TRUE(f.form.SelectCar());
    EXPECT_EQ(f.form.Texts.Capacity, QStringLiteral("70.030"));
    EXPECT_EQ(f.form.Texts.Green, QStringLiteral("0.000"));
    EXPECT_EQ(f.form.Texts.Yellow, QStringLiteral("23.521"));
    EXPECT_EQ(f.form.EconomyTitles(),
              (QStringList{QStringLiteral("L/100Km"), QStringLiteral("L/Lap"), QStringLiteral("Laps/Tank")}));
}

TEST(PostPitForm, ApplyWritesAllFourOrNothing)
{
    PostPitFormFixture f;
    f.form.SelectCar();
    f.form.Texts.Capacity = QStringLiteral("20");
    f.form.Texts.Used = QStringLiteral("3");
    f.form.Texts.Green = QStringLiteral("6");
    // Three fields are good and one is bad, so the checks below fail if any value is written
    // before all four have been read.
    f.form.Texts.Yellow = QStringLiteral("abc");
    EXPECT_FALSE(f.form.Apply());
    EXPECT_DOUBLE_EQ(f.Car().FuelCapacity, 18.5);
    EXPECT_DOUBLE_EQ(f.Car().LapTimes[2].FuelUsed, 4.5);
    EXPECT_DOUBLE_EQ(f.Car().GreenEconomy, 5);
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.refreshes, 0);

    f.form.Texts.Yellow.clear(); // an empty text is 0
    EXPECT_TRUE(f.form.Apply());
    EXPECT_DOUBLE_EQ(f.Car().FuelCapacity, 20);
    EXPECT_DOUBLE_EQ(f.Car().LapTimes[2].FuelUsed, 3);
    EXPECT_DOUBLE_EQ(f.Car().GreenEconomy, 6);
    EXPECT_DOUBLE_EQ(f.Car().YellowEconomy, 0);
    EXPECT_EQ(f.refreshes, 1);

    // The car's last lap is not in its list: no lap's fuel is written.
    f.Car().Laps = 9;
    // Lap 9 lies outside the 3 entries. Apply still succeeds, and the 3 written before stays at
    // index 2.
    f.form.Texts.Used = QStringLiteral("1");
    EXPECT_TRUE(f.form.Apply());
    EXPECT_DOUBLE_EQ(f.Car().LapTimes[2].FuelUsed, 3);
}
