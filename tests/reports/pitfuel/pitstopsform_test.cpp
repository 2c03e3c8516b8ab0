/*
 * Exercises the pit stop and fuel form without a window. Each test builds a FuelFormKit, whose
 * Form() gives the form pointers to the kit's model, settings and lock, and prompts that record
 * what was said. The usual path is Show() to fill Texts and Rows, then edits to those strings,
 * then a call such as ValidateField, Save, Import or Calculate, after which the test reads the
 * cars, the settings, FuelEconomy.ini or the messages. Import changes the rows alone, and Save
 * carries them to the cars and the file. Economies and capacities are stored in miles per gallon
 * and gallons whatever units the session shows.
 */
#include "app/core/appsettings.h"
#include "model/competitorregistry.h"
#include "model/fueleconomyfile.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstopsform.h"
#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A session with a few cars, the program settings, a data folder of its own and prompts whose
// messages are kept and whose inputs are answered from a list.
struct FuelFormKit
{
    // Declared first, so the data folder is in place before the other members are built and goes
    // away after them.
    ScopedDataFolder data;
    QTemporaryDir csvDir;
    RaceModel model;
    AppSettings settings;
    // A mutex cannot be copied, so neither can the kit, which keeps the this pointer held by the
    // prompt handlers valid.
    std::mutex lock;
    QStringList messages;
    QStringList asked;
    // Taken from the front, one for each question, so their order must match the order in which
    // the form asks.
    QStringList answers;

    explicit FuelFormKit(bool metric = false)
    {
        // With a divisor of 1 a stored time is in thousandths of a second, so a pit time of 20
        // becomes 20000.
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.CurrentSession.Metric = metric;
        model.CurrentSession.TrackLength = 2.5;
        model.CurrentSession.TotalLaps = 100;
        // Passing true adds the car when it is not found. The order matters: Rows[0] is car 7 and
        // Rows[1] is car 12 in the tests below.
        for (const char* number : {"7", "12"})
            FindCompetitor(model, QString::fromLatin1(number), true);
    }

    PitStopsForm Form(NumberFormat format = NumberFormat::Point())
    {
        // The context holds addresses inside the kit, so the kit must outlive the form made from
        // it.
        PitStopsContext context;
        context.Model = &model;
        context.Settings = &settings;
        context.InputLock = &lock;
        context.Format = format;
        context.Prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        context.Prompts.input = [this](const QString& caption, const QString&,
                                       const QString& value) -> std::optional<QString> {
            asked << caption;
            // With no answer left the offered value goes back unchanged, as if the user had simply
            // accepted the prompt.
            return answers.isEmpty() ? value : answers.takeFirst();
        };
        return PitStopsForm(context);
    }
    QString Csv(const QString& name) const { return csvDir.filePath(name); }
    bool WriteCsv(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Csv(name));
        // The write is tried only if the file opens, and a short write counts as a failure. The
        // file is closed when it goes out of scope, so it is complete by the time the form imports
        // it.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    const TCompetitorInfo& Car(const char* number)
    {
        // The car must exist: FindCompetitor gives a negative index for an unknown number, which
        // at() does not accept. The reference points into the list, so take it again after a step
        // that can add cars.
        return model.CompetitorList.at(FindCompetitor(model, QString::fromLatin1(number), false));
    }
    QByteArray FuelFile() const { return data.Read(QStringLiteral("FuelEconomy.ini")); }
};

// Returns a pointer into form.Rows, or null when no row has the number. A later Import or Save may
// change the rows, so the pointer should be fetched again after one.
const FuelEconomyRow* RowOf(const PitStopsForm& form, const char* number)
{
    for (const FuelEconomyRow& row : form.Rows)
        if (row.Number == QLatin1String(number))
            return &row;
    return nullptr;
}

TEST(PitStopsForm, UsEconomyIsShownWithFourDecimalsAndSavedAsShown)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Show();
    form.Texts.Green = QStringLiteral("3.2");
    // Leaving a field both rewrites its text and saves the file, with no call to Save.
    ASSERT_TRUE(form.ValidateField(FuelField::Green));
    EXPECT_EQ(form.Texts.Green, QStringLiteral("3.2000"));
    EXPECT_TRUE(kit.FuelFile().contains("Green=3.2000"));
    // The derived fields: fuel per lap and laps per tank of the 18.5 gallon tank.
    EXPECT_EQ(form.Texts.PerLapGreen, QStringLiteral("0.781"));
    // On the 2.5-mile track 2.5 / 3.2 is 0.78125 gallons per lap, shown as 0.781, and 18.5 * 3.2 /
    // 2.5 is 23.68 laps per tank.
    EXPECT_EQ(form.Texts.PerTankGreen, QStringLiteral("23.68"));
    EXPECT_TRUE(kit.messages.isEmpty()) << kit.messages.join('\n').toStdString();
}

// A race that one tank lasts needs no stop: the stops the tab shows as a field is left never go
// below 0 (the Calc button's planner says the same), whatever the race laps.
TEST(PitStopsForm, StopsShownAsAFieldIsLeftAreNeverBelowNone)
{
    struct Case
    {
        int raceLaps;
        const char* stops;
    };
    // 2.5-mile laps at 3.25 mpg with the 18.5-gallon tank: 24.05 laps per tank, 2 pace laps.
    for (const Case& c : {Case{0, "0.0 stops"}, Case{10, "0.0 stops"}, Case{22, "0.0 stops"}, Case{100, "3.2 stops"}}) {
        SCOPED_TRACE(c.raceLaps);
        FuelFormKit kit;
        // The pace laps burn fuel too. For 22 laps, 24 / 24.05 - 1 falls just below zero, which
        // makes it the closest case to the limit of 0; for 100 laps, 102 / 24.05 - 1 is 3.24,
        // shown as 3.2.
        kit.model.CurrentSession.PaceLaps = 2;
        PitStopsForm form = kit.Form();
        form.Show();
        form.Texts.Capacity = QStringLiteral("18.5");
        form.Texts.Green = QStringLiteral("3.25");
        form.Texts.TotalLaps = QString::number(c.raceLaps);
        ASSERT_TRUE(form.ValidateField(FuelField::TotalLaps)) << kit.messages.join('\n').toStdString();
        EXPECT_EQ(form.Texts.StopsRequired, QString::fromLatin1(c.stops));
    }
}

TEST(PitStopsForm, MetricEconomyIsSavedInMilesPerGallon)
{
    FuelFormKit kit(true);
    PitStopsForm form = kit.Form();
    form.Show();
    form.Texts.Green = QStringLiteral("7.35");
    ASSERT_TRUE(form.ValidateField(FuelField::Green));
    const IniFile ini(kit.data.Path(QStringLiteral("FuelEconomy.ini")));
    // 7.35 litres per 100 km is 235.21458 / 7.35 = 32.00198 miles per gallon. The file holds that
    // figure while the field goes on showing the metric one.
    EXPECT_NEAR(ini.ReadFloat(QStringLiteral("FuelEconomy"), QStringLiteral("Green"), 0), 32.00198, 1e-5);
    EXPECT_EQ(form.Texts.Green, QStringLiteral("7.3500"));
}

TEST(PitStopsForm, SaveWithABadCellNamesItAndWritesNothing)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Show();
    // Show() comes before this copy, so that whatever it writes is already part of the state
    // compared after the failed save.
    const QByteArray before = kit.FuelFile();
    const double green = kit.Car("12").GreenEconomy;
    form.Rows[1].Green = QStringLiteral("abc");
    // A good value in the row before the bad one shows that the rows are checked before any car is
    // changed: car 7 must not receive 2.5 when row 1 fails.
    form.Rows[0].Green = QStringLiteral("2.5");
    EXPECT_FALSE(form.Save());
    ASSERT_EQ(kit.messages.size(), 1);
    EXPECT_TRUE(kit.messages.first().contains(QStringLiteral("abc")));
    EXPECT_EQ(kit.FuelFile(), before);
    EXPECT_EQ(kit.Car("12").GreenEconomy, green);
    EXPECT_NE(kit.Car("7").GreenEconomy, 2.5);
}

TEST(PitStopsForm, SaveGivesACarWithoutLapsThePaceFuel)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Show();
    form.Rows[0].Yellow = QStringLiteral("5");
    form.Texts.PaceLaps = QStringLiteral("2");
    ASSERT_TRUE(form.Save());
    const TCompetitorInfo& car = kit.Car("7");
    ASSERT_FALSE(car.LapTimes.isEmpty());
    // Two pace laps of 2.5 miles at 5 miles per gallon burn 2.5 / 5 * 2 = 1 gallon, which Save
    // puts in entry 0 of a car that has no laps yet.
    EXPECT_DOUBLE_EQ(car.LapTimes.at(0).FuelUsed, 2.5 / 5 * 2);
    // The same Save plans the car's stops.
    EXPECT_FALSE(car.PlannedPitLaps.isEmpty());
}

TEST(PitStopsForm, ResetKeepsABackupAndShowsTheDefaultsUntilSave)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Show();
    form.Rows[0].Green = QStringLiteral("2.75");
    ASSERT_TRUE(form.Save());
    // Kept to prove that the backup is the saved file byte for byte.
    const QByteArray saved = kit.FuelFile();
    form.Reset();
    // Reset takes the file away instead of writing defaults to it; the defaults live in the rows
    // until the Save at the end creates the file again.
    EXPECT_TRUE(kit.FuelFile().isEmpty());
    EXPECT_FALSE(QFile::exists(kit.data.Path(QStringLiteral("FuelEconomy.ini"))));
    EXPECT_EQ(kit.data.Read(QStringLiteral("FuelEconomy.bak")), saved);
    for (const FuelEconomyRow& row : form.Rows) {
        // After a reset the rows carry the same strings as the form's general fields, not a text
        // formatted anew.
        EXPECT_EQ(row.Green, form.Texts.Green);
        EXPECT_EQ(row.Capacity, form.Texts.Capacity);
    }
    ASSERT_TRUE(form.Save());
    EXPECT_TRUE(QFile::exists(kit.data.Path(QStringLiteral("FuelEconomy.ini"))));
}

TEST(PitStopsForm, AUsExportReadsBackToTheGridsTwoDecimals)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Show();
    form.Rows[0].Green = QStringLiteral("2.87");
    form.Rows[0].Yellow = QStringLiteral("6.13");
    form.Rows[0].Capacity = QStringLiteral("21.40");
    ASSERT_TRUE(form.Export(kit.Csv(QStringLiteral("us.csv"))));
    // Overwrites the exported figures, so the values checked next can have come from the file
    // alone.
    form.Rows[0].Green = form.Rows[0].Yellow = form.Rows[0].Capacity = QStringLiteral("1");
    ASSERT_TRUE(form.Import(kit.Csv(QStringLiteral("us.csv"))));
    EXPECT_EQ(form.Rows[0].Green, QStringLiteral("2.87"));
    EXPECT_EQ(form.Rows[0].Yellow, QStringLiteral("6.13"));
    EXPECT_EQ(form.Rows[0].Capacity, QStringLiteral("21.40"));
    ASSERT_TRUE(form.Save());
    // The rows hold text; the numbers reach the car when Save parses them.
    EXPECT_DOUBLE_EQ(kit.Car("7").GreenEconomy, 2.87);
    EXPECT_DOUBLE_EQ(kit.Car("7").FuelCapacity, 21.4);
}

TEST(PitStopsForm, AMetricExportReadsBackInMilesPerGallonAndGallons)
{
    FuelFormKit metric(true);
    PitStopsForm form = metric.Form();
    form.Show();
    form.Rows[0].Green = QStringLiteral("80.00");
    form.Rows[0].Capacity = QStringLiteral("70.00");
    // The export runs before the Save, so it writes what the rows show and not what the cars hold.
    ASSERT_TRUE(form.Export(metric.Csv(QStringLiteral("metric.csv"))));
    ASSERT_TRUE(form.Save());
    // 80 litres per 100 km is about 2.94 miles per gallon, and 70 litres is about 18.49 gallons.
    // The US form below shows these two figures after reading the metric file.
    EXPECT_NEAR(metric.Car("7").GreenEconomy, 235.21458432752723 / 80, 1e-9);
    EXPECT_NEAR(metric.Car("7").FuelCapacity, 70 / 3.7854118, 1e-9);

    FuelFormKit us;
    // The file moves to a session with US units, so the conversion must come from the units in its
    // titles and not from the session.
    QFile::copy(metric.Csv(QStringLiteral("metric.csv")), us.Csv(QStringLiteral("metric.csv")));
    PitStopsForm read = us.Form();
    read.Show();
    ASSERT_TRUE(read.Import(us.Csv(QStringLiteral("metric.csv"))));
    EXPECT_EQ(RowOf(read, "7")->Green, QStringLiteral("2.94"));
    EXPECT_EQ(RowOf(read, "7")->Capacity, QStringLiteral("18.49"));
}

TEST(PitStopsForm, AnExportUnderACommaFormatHoldsPointsAndUtf8)
{
    FuelFormKit kit;
    // The name is set before Show() so that the row built there carries it. The accented letter
    // takes two bytes in UTF-8, which the check on the exported bytes looks for.
    kit.model.CompetitorList[0].LastName = QStringLiteral("P\u00e9rez");
    PitStopsForm form = kit.Form(NumberFormat::Comma());
    form.Show();
    EXPECT_EQ(form.Texts.Green, QStringLiteral("3,2000"));
    // Typed with a decimal comma, yet expected as 2.50 in the export, where a comma separates the
    // fields.
    form.Rows[0].Green = QStringLiteral("2,50");
    ASSERT_TRUE(form.Export(kit.Csv(QStringLiteral("comma.csv"))));
    QFile file(kit.Csv(QStringLiteral("comma.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\n"));
    EXPECT_TRUE(bytes.contains(",7,P\xC3\xA9rez,2.50,")) << bytes.toStdString();
    // The file keeps "." too.
    EXPECT_TRUE(kit.FuelFile().contains("Green=3.2000"));
}

// One file to import and the figures expected for car 7, given in miles per gallon and gallons
// whatever units the file uses.
struct ImportCase
{
    const char* what;
    QByteArray file;
    double green, yellow, capacity;
};

// The titles are matched without regard to case, and NR or CAR names the number column. A litres
// title also makes the capacity litres: 75.708236 / 3.7854118 is 20 gallons. In the last case the
// later MPG title switches the units back, so 20 stays 20, and an economy of 0 is kept as 0
// instead of being divided into. The byte order mark at the start of the metric file must not
// spoil the first title.
TEST(PitStopsForm, ImportTitlesSetTheUnits)
{
    const ImportCase cases[] = {
        {"plain titles are US units", "NR,GREEN,YELLOW,CAPACITY\r\n7,3.5,7.25,20\r\n", 3.5, 7.25, 20},
        {"metric titles convert all three",
         "\xEF\xBB\xBF"
         "CAR,GREEN(L/100KM),YELLOW(L/100KM),CAPACITY\n7,80,40,75.708236\n",
         235.21458432752723 / 80, 235.21458432752723 / 40, 20},
        {"an economy of 0 stays 0; the yellow title clears the unit flag",
         "Car,Green(L/100KM),Yellow(MPG),Capacity\n7,0,7,20\n", 0, 7, 20},
    };
    for (const ImportCase& c : cases) {
        // A fresh kit for each case keeps the rows of one file from standing in for those of the
        // next.
        FuelFormKit kit;
        ASSERT_TRUE(kit.WriteCsv(QStringLiteral("in.csv"), c.file));
        PitStopsForm form = kit.Form();
        form.Show();
        ASSERT_TRUE(form.Import(kit.Csv(QStringLiteral("in.csv")))) << c.what;
        const FuelEconomyRow* row = RowOf(form, "7");
        ASSERT_NE(row, nullptr) << c.what;
        // The grid holds two decimals, so the exact quotient is rounded the same way before
        // comparing: 235.21458 / 40 is shown as 5.88.
        EXPECT_EQ(row->Green, QString::number(c.green, 'f', 2)) << c.what;
        EXPECT_EQ(row->Yellow, QString::number(c.yellow, 'f', 2)) << c.what;
        EXPECT_EQ(row->Capacity, QString::number(c.capacity, 'f', 2)) << c.what;
    }
}

TEST(PitStopsForm, ImportAddsUnknownCarsAtSaveAndSkipsBadNumbers)
{
    FuelFormKit kit;
    ASSERT_TRUE(kit.WriteCsv(QStringLiteral("in.csv"), "Car,Driver,Green,Cls\n"
                                                       "44,Ito,3.1,GTD\n"
                                                       "1]x,Bad,3,GTD\n"
                                                       ",Nobody,3,GTD\n"
                                                       "9,Num,three,GTD\n"));
    PitStopsForm form = kit.Form();
    form.Show();
    // Bad lines do not fail the import. The number with a bracket, the blank number and the
    // economy that is no number are skipped and counted in one message, while car 44 is taken in.
    ASSERT_TRUE(form.Import(kit.Csv(QStringLiteral("in.csv"))));
    ASSERT_EQ(kit.messages.size(), 1);
    EXPECT_TRUE(kit.messages.first().contains(QStringLiteral("3 line(s) skipped")));
    ASSERT_NE(RowOf(form, "44"), nullptr);
    EXPECT_EQ(RowOf(form, "1]x"), nullptr);
    // Nothing reaches the cars or the file before Save.
    EXPECT_LT(FindCompetitor(kit.model, QStringLiteral("44"), false), 0);
    EXPECT_FALSE(kit.FuelFile().contains("Car_44"));
    ASSERT_TRUE(form.Save());
    // Save creates the car and fills in its driver and class from the imported line, whose columns
    // stand in another order than in an export.
    const TCompetitorInfo& added = kit.Car("44");
    EXPECT_DOUBLE_EQ(added.GreenEconomy, 3.1);
    EXPECT_EQ(added.DriverName, QStringLiteral("Ito"));
    EXPECT_EQ(added.ClassName, QStringLiteral("GTD"));
    EXPECT_TRUE(kit.FuelFile().contains("[Car_44]"));
}

TEST(PitStopsForm, AFileThatCannotBeImportedChangesNothing)
{
    FuelFormKit kit;
    ASSERT_TRUE(kit.WriteCsv(QStringLiteral("empty.csv"), ""));
    // The one data line has a car number that is refused, so no usable line remains and the import
    // fails as a whole.
    ASSERT_TRUE(kit.WriteCsv(QStringLiteral("novalid.csv"), "Car,Green\n=1,3\n"));
    ASSERT_TRUE(kit.WriteCsv(QStringLiteral("nocar.csv"), "Driver,Green\nIto,3\n"));
    // A list larger than FuelEconomy.ini may be, which would leave the fuel file unread.
    QByteArray longList = "CLS,CAR,DRIVER,GREEN(MPG),YELLOW(MPG),CAPACITY\r\n";
    // Grows the list until it is just over the limit, so the test follows FuelEconomyFileMaxBytes
    // if that changes.
    for (int car = 1; longList.size() <= FuelEconomyFileMaxBytes; ++car)
        longList += "GTD," + QByteArray::number(car) + ",Driver,3.25,7.0,18.5\r\n";
    ASSERT_TRUE(kit.WriteCsv(QStringLiteral("long.csv"), longList));
    PitStopsForm form = kit.Form();
    form.Show();
    const QList<FuelEconomyRow> rows = form.Rows;
    for (const char* name : {"missing.csv", "empty.csv", "novalid.csv", "nocar.csv", "long.csv"}) {
        // Cleared for each file so that the count of 1 belongs to that file alone.
        kit.messages.clear();
        EXPECT_FALSE(form.Import(kit.Csv(QString::fromLatin1(name)))) << name;
        ASSERT_EQ(kit.messages.size(), 1) << name;
        EXPECT_TRUE(kit.messages.first().endsWith(QStringLiteral("Nothing was imported."))) << name;
        EXPECT_EQ(form.Rows.size(), rows.size()) << name;
    }
    // The messages still hold those of the last file in the loop, so long.csv must stay at the end
    // of the list.
    EXPECT_TRUE(kit.messages.first().contains(QStringLiteral("long.csv is larger than 256 KiB")))
        << kit.messages.first().toStdString();
}

// --- The other controls ---------------------------------------------------------------------------

TEST(PitStopsForm, PitTimeRangeAndFuelRateTakeTheSessionsUnits)
{
    FuelFormKit kit(true);
    kit.model.CurrentSession.TimeDivisor = 10;
    PitStopsForm form = kit.Form();
    EXPECT_TRUE(form.SetPitTime(QStringLiteral("22.5"), QStringLiteral("5"), QStringLiteral("3.785")));
    // 22.5 s * 1000 * the divisor of 10 is 225000, and the range of 5 s becomes 50000 the same
    // way. The rate of 3.785 litres is taken as about 1 gallon.
    EXPECT_EQ(kit.settings.PitStopTime, 225000);
    EXPECT_EQ(kit.settings.PitStopRange, 50000);
    EXPECT_NEAR(kit.settings.FuelFlowRate, 1.0, 1e-3);
    // The three texts are not accepted or refused as one: the good pit time is stored as 200000,
    // the bad range keeps its 50000, and the call still returns false.
    EXPECT_FALSE(form.SetPitTime(QStringLiteral("20"), QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_EQ(kit.settings.PitStopTime, 200000);
    EXPECT_EQ(kit.settings.PitStopRange, 50000);
}

TEST(PitStopsForm, AThresholdThatIsNoLapCountKeepsItsValue)
{
    FuelFormKit kit;
    kit.model.CurrentSession.WarnThreshold = 32;
    PitStopsForm form = kit.Form();
    // The first argument picks the threshold: false is the warning, true is the alert.
    EXPECT_FALSE(form.SetThreshold(false, QStringLiteral("abc")));
    EXPECT_EQ(kit.model.CurrentSession.WarnThreshold, 32);
    ASSERT_EQ(kit.messages.size(), 1);
    EXPECT_EQ(kit.messages.first(), QStringLiteral("Error setting Threshold :abc not a valid lap count."));
    EXPECT_TRUE(form.SetThreshold(true, QStringLiteral("30")));
    EXPECT_EQ(kit.model.CurrentSession.AlertThreshold, 30);
}

// --- The race fuel planner ------------------------------------------------------------------------

TEST(RaceFuelPlanner, ALapRaceCountsItsStopsAndKeepsTheSessionsLaps)
{
    FuelFormKit kit;
    kit.model.CurrentSession.PaceLaps = 2;
    // Differs from the 100 laps typed below, so the test can tell whether the plan overwrites the
    // session's length. For a race given in laps it does not.
    kit.model.CurrentSession.TotalLaps = 80;
    PitStopsForm form = kit.Form();
    form.Texts.TotalLaps = QStringLiteral("100");
    form.Texts.Capacity = QStringLiteral("18.5");
    form.Texts.Green = QStringLiteral("3.25");
    form.Texts.Yellow = QStringLiteral("7");
    form.Texts.PitTime = QStringLiteral("20");
    ASSERT_TRUE(form.Calculate()) << kit.messages.join('\n').toStdString();
    EXPECT_EQ(form.Texts.StopsRequired, QStringLiteral("3.2 stops"));
    EXPECT_EQ(kit.model.CurrentSession.TotalLaps, 80);
    // Calculating also stores the pit time in the settings, 20 s as 20000.
    EXPECT_EQ(kit.settings.PitStopTime, 20000);
}

TEST(RaceFuelPlanner, ATimedRaceSetsTheSessionsLaps)
{
    FuelFormKit kit;
    kit.model.CurrentSession.PaceLaps = 2;
    PitStopsForm form = kit.Form();
    // A length of 0 makes the planner work from the duration and the lap times instead.
    form.Texts.TotalLaps = QStringLiteral("0");
    form.Texts.Capacity = QStringLiteral("18.5");
    form.Texts.Green = QStringLiteral("3.25");
    form.Texts.Yellow = QStringLiteral("7");
    form.Texts.Duration = QStringLiteral("2:00:00");
    form.Texts.GreenLapTime = QStringLiteral("1:30.000");
    form.Texts.YellowLapTime = QStringLiteral("2:30.000");
    form.Texts.YellowLaps = QStringLiteral("10");
    form.Texts.PitTime = QStringLiteral("30");
    ASSERT_TRUE(form.Calculate()) << kit.messages.join('\n').toStdString();
    const int laps = form.Texts.TotalLaps.toInt();
    // Two hours of 90 s green laps would be 80 laps, the upper bound. Ten yellow laps of 150 s
    // take 1500 s and leave 5700 s, about 63 green laps, so roughly 73 in all.
    EXPECT_GT(laps, 70);
    EXPECT_LE(laps, 80);
    // Unlike a race given in laps, a timed race writes the count it found to the session as well
    // as to the form.
    EXPECT_EQ(kit.model.CurrentSession.TotalLaps, laps);
    EXPECT_TRUE(form.Texts.LapsWithYellow.endsWith(QStringLiteral(" PS)")));
    EXPECT_FALSE(form.Texts.EtaGreen.isEmpty());
}

TEST(RaceFuelPlanner, MetricEconomiesAreUsedInMilesPerGallon)
{
    FuelFormKit metric(true);
    FuelFormKit us;
    for (FuelFormKit* kit : {&metric, &us})
        kit->model.CurrentSession.PaceLaps = 2;
    PitStopsForm m = metric.Form();
    m.Texts = {};
    m.Texts.TotalLaps = QStringLiteral("100");
    // Nine decimals keep the rounding of the converted text far below the one decimal shown for
    // the stops, so both forms must agree.
    m.Texts.Capacity = QString::number(18.5 * 3.7854118, 'f', 9);
    m.Texts.Green = QStringLiteral("7.5");
    m.Texts.Yellow = QStringLiteral("7.5");
    PitStopsForm u = us.Form();
    // Copies the whole set first, so that the two plans differ in nothing but the capacity and the
    // economies replaced below.
    u.Texts = m.Texts;
    u.Texts.Capacity = QStringLiteral("18.5");
    u.Texts.Green = u.Texts.Yellow = QString::number(235.21458432752723 / 7.5, 'f', 9);
    EXPECT_NEAR(235.21458432752723 / 7.5, 31.36, 0.01);
    ASSERT_TRUE(m.Calculate());
    ASSERT_TRUE(u.Calculate());
    EXPECT_EQ(m.Texts.StopsRequired, u.Texts.StopsRequired);
}

TEST(RaceFuelPlanner, AnEmptyFormAsksForEachFigureThenStops)
{
    FuelFormKit kit;
    // Without a track length the planner has to ask for it, before the fuel figures.
    kit.model.CurrentSession.TrackLength = 0;
    PitStopsForm form = kit.Form();
    form.Texts = {};
    form.Texts.StopsRequired = QStringLiteral("old");
    // In the order of the questions: length, tank, green, yellow, then an empty duration and a
    // race length of 0. The last two leave the race without an end, so the plan stops with a
    // message.
    kit.answers = {
        QStringLiteral("2.5"), QStringLiteral("18.5"), QStringLiteral("3.25"), QStringLiteral("7"), QString(),
        QStringLiteral("0")};
    EXPECT_FALSE(form.Calculate());
    EXPECT_EQ(kit.asked, (QStringList{QStringLiteral("Track Length"), QStringLiteral("Fuel Tank Capacity"),
                                      QStringLiteral("Green Fuel Economy"), QStringLiteral("Yellow Fuel Economy"),
                                      QStringLiteral("Race Duration"), QStringLiteral("Race Length")}));
    EXPECT_EQ(kit.messages, QStringList{QStringLiteral("Race Distance or Duration must be entered")});
    // The result of an earlier plan is cleared when the new one fails, so an old figure is not
    // taken for the answer.
    EXPECT_TRUE(form.Texts.StopsRequired.isEmpty());
    // Nothing was written: the length asked for waits for a plan.
    EXPECT_EQ(kit.model.CurrentSession.TrackLength, 0);
}

TEST(RaceFuelPlanner, ABadFieldIsNamedAndClearsTheResults)
{
    FuelFormKit kit;
    PitStopsForm form = kit.Form();
    form.Texts.StopsRequired = QStringLiteral("3.2 stops");
    form.Texts.EtaGreen = QStringLiteral("1:00:00");
    form.Texts.Capacity = QStringLiteral("18.5");
    form.Texts.Green = QStringLiteral("3.25");
    form.Texts.Yellow = QStringLiteral("7");
    form.Texts.YellowLaps = QStringLiteral("many");
    // Sets the model's default to 20 and keeps the same number for the check. The 18.5 typed above
    // must not reach the model when another field is bad.
    const double capacity = kit.model.DefaultFuelCapacity = 20;
    EXPECT_FALSE(form.Calculate());
    EXPECT_EQ(kit.messages, QStringList{QStringLiteral("Invalid Yellow Laps many")});
    EXPECT_TRUE(form.Texts.StopsRequired.isEmpty());
    EXPECT_TRUE(form.Texts.EtaGreen.isEmpty());
    EXPECT_EQ(kit.model.DefaultFuelCapacity, capacity);
}

} // namespace
