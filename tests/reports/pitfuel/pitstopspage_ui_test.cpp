/*
 * Drives the Pit Stops tab inside the started program, through its real settings dialog.
 * PitPageProgram starts the program offline with scripted colour and file pickers, and the tests
 * open the tab with ShowOnTab, then type, click or trigger menu actions by control name. The
 * results are read from where the program keeps them: the race model, the settings, the menu
 * captions, the grid model and the files. Answers for a picker must be queued before the action
 * that opens it.
 */
#include "app/core/appsettings.h"
#include "app/core/optioncommands.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/pitfuel/fueleconomymodel.h"
#include "reports/pitfuel/pitstopspage.h"
#include "shared/optionset.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scripted colour and file dialogs: each answer is used once; none left cancels.
struct PitPageDialogs
{
    QList<QColor> colours;
    QString file;
    QStringList fileTitles;

    // The handlers keep a pointer to this object, so it must stay in place for as long as they are
    // installed.
    PickDialogHandlers Handlers()
    {
        PickDialogHandlers handlers;
        handlers.colour = [this](const QColor&) -> std::optional<QColor> {
            if (colours.isEmpty())
                return std::nullopt;
            return colours.takeFirst();
        };
        handlers.file = [this](const FileDialogRequest& request) {
            fileTitles << request.title;
            // The path is not used up, unlike the colours, so an export and a following import get
            // the same file until a test changes it.
            return file;
        };
        return handlers;
    }
};

// The started program with every window part, the settings dialog among them.
struct PitPageProgram
{
    // A destructor's body runs before its members are destroyed, so the factories are cleared
    // while the kit still exists.
    ~PitPageProgram() { WindowSet::ClearFactories(); }
    PitPageDialogs picks;
    // Members are built in the order written: the answers, then the handlers that point to them,
    // then the program. The pickers are therefore scripted before anything starts, and are still
    // scripted while the kit is torn down.
    ScopedPickDialogHandlers scoped{picks.Handlers()};
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    // Starting is part of building the object and needs the kit above it. A test must assert this
    // flag first, as the accessors below dereference what the start creates.
    bool started = kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); });

    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    PitStopsPage& Page() { return *Dialog().PitStops(); }
    QLineEdit* Edit(const char* name) { return Page().Edit(QString::fromLatin1(name)); }
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Edit(name);
        edit->setText(text);
        // setText alone does not signal that the user has finished, so the Enter key's signal is
        // sent by hand to make the page take the value.
        emit edit->returnPressed();
    }
    QString Caption(const char* item) { return kit.main->Item(QString::fromLatin1(item))->text(); }
};

TEST(PitStopsPage, ItsGridFollowsAGeneratedRaceUnderTheModelChecker)
{
    PitPageProgram program;
    ASSERT_TRUE(program.started);
    RaceModel& model = program.kit.model;
    program.Dialog().ShowOnTab(QStringLiteral("tabPitStops"));
    PitStopsPage& page = program.Page();
    // Watches the grid model for the whole feed and ends the run if its rows and signals ever
    // disagree.
    QAbstractItemModelTester tester(&page.GridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.1;
    settings.baseLapMs = 40000;
    program.kit.FeedInChunks(GenerateRaceFeedText(settings), 150, [&] {
        // The feed may leave the track length at 0, and it is filled in after a chunk so that the
        // fuel figures have a distance to work with.
        if (model.CurrentSession.TrackLength == 0)
            model.CurrentSession.TrackLength = 2.5;
        // Showing the tab again after a chunk makes the grid grow while the checker is attached,
        // instead of being filled once at the end.
        page.ShowTab();
    });
    page.ShowTab();
    EXPECT_EQ(page.GridModel().rowCount(), model.CompetitorList.size());
    EXPECT_GE(page.GridModel().rowCount(), 6);
    EXPECT_EQ(page.GridModel().headerData(FuelColumn::Green, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("(mpg)"));
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty()) << program.kit.dialogs.messages.join('\n').toStdString();
    // Every car holds the economies and planned stops the save gave it.
    for (const TCompetitorInfo& car : model.CompetitorList)
        EXPECT_GT(car.GreenEconomy, 0) << car.Number.toStdString();
}

TEST(PitStopsPage, MirrorsTheMainWindowsOptionAndTheAverageLapOverride)
{
    PitPageProgram program;
    ASSERT_TRUE(program.started);
    RaceModel& model = program.kit.model;
    model.CurrentSession.TimeDivisor = 1;
    // The car exists and is named as the team car before the tab opens, since the lap time
    // override is checked on it.
    FindCompetitor(model, QStringLiteral("7"), true);
    model.TeamCars = QStringLiteral("7");
    program.kit.main->ValueCommands().SetTeamCar(false);
    program.Dialog().ShowOnTab(QStringLiteral("tabPitStops"));

    QCheckBox* maxLaps = program.Page().Box(QStringLiteral("ckUseIndividualMaxLaps"));
    const bool was = program.kit.options.isChecked(ProgramOption::UseIndividualMaxLaps);
    EXPECT_EQ(maxLaps->isChecked(), was);
    maxLaps->click();
    // One click on the box must reach both the model and the program's own option, which the main
    // window shows.
    EXPECT_EQ(model.UseIndividualMaxLaps, !was);
    EXPECT_EQ(program.kit.options.isChecked(ProgramOption::UseIndividualMaxLaps), !was);

    // Returns a copy of the car as it is now, so calling it again after a click reads the new
    // value.
    const auto car = [&model] { return model.CompetitorList.at(FindCompetitor(model, QStringLiteral("7"), false)); };
    // The time is typed before the box is ticked, as the click is what applies it: 95.5 s is
    // stored as 95500.
    program.Edit("edtAverageLapTime")->setText(QStringLiteral("95.5"));
    program.Page().Box(QStringLiteral("ckOverrideLapTime"))->click();
    EXPECT_EQ(car().AverageLapOverride, 95500);
    EXPECT_TRUE(program.Caption("mnuOverRideAverageLaptime").contains(QLatin1Char('[')));
    program.Page().Box(QStringLiteral("ckOverrideLapTime"))->click();
    // Clearing the box sets the override back to 0 and takes the bracketed value out of the menu
    // caption.
    EXPECT_EQ(car().AverageLapOverride, 0);
    EXPECT_EQ(program.Caption("mnuOverRideAverageLaptime"), QStringLiteral("OverRide Average Laptime"));
}

TEST(PitStopsPage, ThresholdsAndTheirColours)
{
    PitPageProgram program;
    ASSERT_TRUE(program.started);
    RaceModel& model = program.kit.model;
    AppSettings& settings = program.kit.main->Settings();
    program.Dialog().ShowOnTab(QStringLiteral("tabPitStops"));
    const int warn = model.CurrentSession.WarnThreshold;
    program.Type("edtWarnThreshold", QStringLiteral("abc"));
    EXPECT_EQ(model.CurrentSession.WarnThreshold, warn);
    ASSERT_EQ(program.kit.dialogs.messages.size(), 1);
    EXPECT_EQ(program.kit.dialogs.messages.first(),
              QStringLiteral("Error setting Threshold :abc not a valid lap count."));
    program.Type("edtAlertThreshold", QStringLiteral("40"));
    EXPECT_EQ(model.CurrentSession.AlertThreshold, 40);

    // Queued before the double click, which opens the colour picker at once. The chosen blue must
    // show up both in the settings and as the label's background.
    program.picks.colours = {QColor(0, 0, 255)};
    QLabel* alert = program.Page().Label(QStringLiteral("labAlertThreshold"));
    QTest::mouseDClick(alert, Qt::LeftButton);
    EXPECT_EQ(settings.Colours.Alert, int32_t(QColorToColour(QColor(0, 0, 255))));
    EXPECT_EQ(alert->palette().color(QPalette::Window), QColor(0, 0, 255));

    // Pit Time with a divisor of 10, and a refused text turns the field red.
    model.CurrentSession.TimeDivisor = 10;
    program.Type("edtPitTime", QStringLiteral("22.5"));
    EXPECT_EQ(settings.PitStopTime, 225000);
    program.Type("edtPitTime", QStringLiteral("x"));
    EXPECT_EQ(program.Edit("edtPitTime")->palette().color(QPalette::Base), QColor(255, 0, 0));
    // The refused text leaves the last good time, 22.5 * 1000 * 10, in place.
    EXPECT_EQ(settings.PitStopTime, 225000);
}

TEST(PitStopsPage, ExportImportAndCarColoursGoThroughTheirDialogs)
{
    PitPageProgram program;
    ASSERT_TRUE(program.started);
    RaceModel& model = program.kit.model;
    model.CurrentSession.TrackLength = 2.5;
    for (const char* number : {"3", "8"})
        FindCompetitor(model, QString::fromLatin1(number), true);
    program.Dialog().ShowOnTab(QStringLiteral("tabPitStops"));
    PitStopsPage& page = program.Page();
    QTemporaryDir dir;
    program.picks.file = dir.filePath(QStringLiteral("fuel.csv"));
    page.GridMenu().findChild<QAction*>(QStringLiteral("mnuExportFuelEconomy"))->trigger();
    EXPECT_TRUE(QFile::exists(program.picks.file));
    QFile file(program.picks.file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Replaces the exported list with one line for car 8, so the 2.6 seen after the import cannot
    // come from the export.
    file.write("NR,GREEN,YELLOW,CAPACITY\r\n8,2.6,6.5,22\r\n");
    // Closing writes out the buffered bytes before the import opens the same path.
    file.close();
    page.GridMenu().findChild<QAction*>(QStringLiteral("mnuImportFuelEconomy"))->trigger();
    EXPECT_EQ(program.picks.fileTitles,
              (QStringList{QStringLiteral("Export Fuel Economy List"), QStringLiteral("Import Fuel Economy List")}));
    // Row 1 is car 8, the second of the two cars added above.
    const QModelIndex green = page.GridModel().index(1, FuelColumn::Green);
    EXPECT_EQ(green.data().toString(), QStringLiteral("2.60"));
    // The import has changed just the grid; the button is what carries 2.6 to the car.
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("btnSaveFuelEconomy")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model.CompetitorList.at(FindCompetitor(model, QStringLiteral("8"), false)).GreenEconomy, 2.6);

    // Two answers are queued for one double click on the car's cell, and the first of them, red,
    // must become the car's colour.
    program.picks.colours = {QColor(255, 0, 0), QColor(255, 255, 255)};
    emit page.Grid().doubleClicked(page.GridModel().index(0, FuelColumn::Car));
    const TCompetitorInfo& car = model.CompetitorList.at(FindCompetitor(model, QStringLiteral("3"), false));
    EXPECT_EQ(car.CarColor, int32_t(QColorToColour(QColor(255, 0, 0))));
    EXPECT_EQ(page.GridModel().index(0, FuelColumn::Car).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    // The colour is also written to disk at once, under a section named after the car's number.
    QFile colours(program.kit.DataFolderPath() + QStringLiteral("CarColors.ini"));
    ASSERT_TRUE(colours.open(QIODevice::ReadOnly));
    EXPECT_TRUE(colours.readAll().contains("[3]"));
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty()) << program.kit.dialogs.messages.join('\n').toStdString();
}

} // namespace
