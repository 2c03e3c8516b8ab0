/*
 * Exercises the loading and saving of layout templates with real INI files in a sandbox folder.
 * TemplateRig connects the loader's step callbacks and the stub windows to one log, so a test can
 * compare what was asked for and in which order. A typical test writes a template, checks the
 * matching program option as a radio item would, loads or saves, and then looks at the settings,
 * the model, the log and the announcements. One test drives the loader through the input loop
 * instead.
 */
#include "app/core/layouttemplates.h"

#include "app/core/settingskeys.h"
#include "settingstestsupport.h"
#include "shared/optionset.h"
#include "support/inputloopkit.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A window that records its Load/SaveSettings calls as "load <section or own> <file name>" and
// "save <section or own>"; its visibility is set by the test or by the toggle step.
class RecordingWindow : public AnalysisWindow
{
public:
    // The log is held by reference and shared with the rig's steps, which puts window calls and
    // step calls into one sequence. It must outlive the window.
    RecordingWindow(QString name, bool visible, QStringList& log) : name_(std::move(name)), log_(log), visible(visible)
    {
    }

    bool IsVisible() const override { return visible; }
    // An empty section means the window saves under its own name; group windows are handed a
    // section such as TimingWindow_0. If the first write fails, the second is not tried and the
    // result is false.
    bool SaveSettings(IniFile& ini, const QString& section, QString*) override
    {
        const QString target = section.isEmpty() ? name_ : section;
        log_.append(QStringLiteral("save ") + target);
        return ini.WriteString(target, QStringLiteral("Saved"), name_) &&
               ini.WriteBool(target, QStringLiteral("Visible"), visible);
    }
    // Only records the call. Visibility is not taken from the file, so a change a test sees after
    // a load comes from the toggle or show step.
    void LoadSettings(const IniFile& ini, const QString& section) override
    {
        log_.append(QStringLiteral("load ") + (section.isEmpty() ? name_ : section) + QLatin1Char(' ') +
                    QFileInfo(ini.FileName()).fileName());
    }

private:
    QString name_;
    QStringList& log_;

public:
    bool visible;
};

// A program in a temporary folder with the template loader, stub windows and window steps that
// record what they were asked.
struct TemplateRig
{
    // Members are built in declaration order, so the sandbox and the options must stand before the
    // templates member that is constructed from them.
    SettingsSandbox box;
    OptionSet options;
    LayoutTemplates templates{box.settings, box.model, options, box.windows};
    QStringList log; // window calls and steps, in order
    QStringList announcements;
    // Owns the stub windows, since the registry and the groups get raw pointers. Holding them by
    // unique_ptr keeps each address fixed when the vector grows.
    std::vector<std::unique_ptr<RecordingWindow>> owned;

    // Most steps capture this, so the rig has to stay where it was built.
    TemplateRig()
    {
        LayoutTemplateSteps& s = templates.steps;
        s.announce = [this](const QString& text) { announcements.append(text); };
        s.togglePopUps = [this](const QString& item) {
            log.append(QStringLiteral("toggle ") + item);
            // Finds the window through the loader's own wish table, so toggling mnuTrapSpeeds
            // flips F2. Entries with a null item are passed over before the comparison.
            for (const TemplateWindowWish& wish : TemplateWindowWishes())
                if (wish.item && item == QLatin1String(wish.item))
                    Flip(QString::fromLatin1(wish.windowName));
            // The linear map is handled apart from the table. If the table listed it too, the two
            // flips would cancel out.
            if (item == QLatin1String("mnuLinearMap"))
                Flip(QStringLiteral("frmLinearMap"));
        };
        // Sets the state outright instead of flipping it, so repeated calls leave the window
        // shown. The window must already be registered.
        s.showWindow = [this](const QString& name) {
            log.append(QStringLiteral("show ") + name);
            Window(name)->visible = true;
        };
        // Every window counts as docked, so a template with Docked=0 leads to an undock call that
        // the log can show.
        s.isDocked = [](const QString&) { return true; };
        s.undock = [this](const QString& name) { log.append(QStringLiteral("undock ") + name); };
        s.freeGroupWindows = [this] { log.append(QStringLiteral("free groups")); };
        // Names are built from the numeric group value and the index, for example group1_2 for
        // index 2 of group 1.
        s.createGroupWindow = [this](WindowGroup group, qsizetype index) {
            const QString name = QStringLiteral("group%1_%2").arg(int(group)).arg(index);
            log.append(QStringLiteral("create ") + name);
            AnalysisWindow* window = Add(name, true);
            // Add registered the window by name; undoing that leaves it reachable through its
            // group entry only.
            box.windows.Unregister(name);
            box.windows.SetGroupEntry(group, index, window);
            return window;
        };
    }

    // The returned pointer stays valid as long as the rig, which keeps the window in owned.
    RecordingWindow* Add(const QString& name, bool visible)
    {
        owned.push_back(std::make_unique<RecordingWindow>(name, visible, log));
        box.windows.Register(name, owned.back().get());
        return owned.back().get();
    }
    // The cast relies on every registered window being a RecordingWindow. An unknown name gives
    // null, which Flip tolerates, so toggling an item without a window is logged but changes
    // nothing.
    RecordingWindow* Window(const QString& name) { return static_cast<RecordingWindow*>(box.windows.Find(name)); }
    void Flip(const QString& name)
    {
        if (RecordingWindow* window = Window(name))
            window->visible = !window->visible;
    }

    // The suffix carries the separator and the extension: "_RaceRoad.ini" gives
    // corvalo_RaceRoad.ini in the data folder.
    QString File(const QString& suffix) const { return DataFolder + QStringLiteral("corvalo") + suffix; }
    // ASSERT_TRUE needs a function returning void. On failure it leaves only this helper; the
    // calling test is marked as failed but runs on.
    static void Write(const QString& path, const char* text) { ASSERT_TRUE(SettingsFolders::Write(path, text)); }
    // The prefix is a regular expression, so "create|load" picks both kinds of entry, still in log
    // order.
    QStringList Calls(const QString& prefix) const { return log.filter(QRegularExpression(QLatin1Char('^') + prefix)); }
};

// Title and width both carry the index, which lets a test tell where a column came from: entry 3
// of Columns(8, "Old") is Old3 with width 13.
ColumnLayout Columns(int count, const QString& prefix)
{
    ColumnLayout columns;
    for (int i = 0; i < count; ++i)
        columns.append({prefix + QString::number(i), 10 + i});
    return columns;
}

} // namespace

TEST(LayoutTemplates, ResultsColumnsArePackedAndKeepAtLeastFive)
{
    TemplateRig rig;
    rig.box.settings.ResultsColumns = Columns(8, QStringLiteral("Old"));
    // Column 1 has an empty title and is dropped, so the later ones move up: Nr goes from 2 to 1,
    // and LastTime goes from 3 to 2 and is renamed LapTime.
    rig.Write(rig.File("_RaceRoad.ini"), "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\nColumnTitle_1=\n"
                                         "ColumnWidth_1=31\nColumnTitle_2=Nr\nColumnWidth_2=32\n"
                                         "ColumnTitle_3=LastTime\nColumnWidth_3=33\n");
    rig.options.setChecked(ProgramOption::RaceRoad, true);
    ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuRaceRoad")));

    const ColumnLayout& got = rig.box.settings.ResultsColumns;
    // Three columns survive the packing. The rest up to five are kept from the previous layout at
    // the same index, so Old3 stays in place 3 while Old5 to Old7 are gone.
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[0], (ColumnSetting{QStringLiteral("Pos"), 30}));
    EXPECT_EQ(got[1], (ColumnSetting{QStringLiteral("Nr"), 32}));
    EXPECT_EQ(got[2], (ColumnSetting{QStringLiteral("LapTime"), 33}));
    EXPECT_EQ(got[3], (ColumnSetting{QStringLiteral("Old3"), 13}));
    // The number column is the packed index of Nr, not its index 2 in the file.
    EXPECT_EQ(rig.box.settings.NumberColumn, 1);
    EXPECT_EQ(rig.box.model.CurrentSession.RunType, "R");
}

TEST(LayoutTemplates, TemplateWithoutResultsColumnsSetsTheDefaults)
{
    TemplateRig rig;
    int defaults = 0;
    // Counts the calls and sets a layout that is easy to recognise, so the test sees both that the
    // step ran and that its columns were kept.
    rig.templates.steps.setDefaultResultsColumns = [&] {
        ++defaults;
        rig.box.settings.ResultsColumns = Columns(6, QStringLiteral("Default"));
    };
    // The file was never written and reads as empty, so no results column is found in it.
    rig.templates.ReadTemplate(IniFile(rig.File("_None.ini")), false);
    EXPECT_EQ(defaults, 1); // since none was named
    EXPECT_EQ(rig.box.settings.ResultsColumns, Columns(6, QStringLiteral("Default")));
}

TEST(LayoutTemplates, LiveSectionColumnsKeepTwelveAndLapsBecomesLap)
{
    TemplateRig rig;
    // Fourteen old columns are more than the twelve that are kept, so the test covers both filling
    // up and cutting off.
    rig.box.settings.LiveSectionColumns = Columns(14, QStringLiteral("Old"));
    QByteArray text = "[LiveSections]\n";
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("ColumnTitle_%1=%2\nColumnWidth_%1=%3\n")
                    .arg(i)
                    .arg(i == 0 ? QStringLiteral("Laps") : QStringLiteral("S%1").arg(i))
                    .arg(40 + i)
                    .toLatin1();
    rig.Write(rig.File("_Mine.ini"), text.constData());
    rig.templates.ReadTemplate(IniFile(rig.File("_Mine.ini")), false);

    const ColumnLayout& got = rig.box.settings.LiveSectionColumns;
    // Eight columns come from the file and four from the old layout at the same indexes, starting
    // with Old8 of width 18. Old12 and Old13 are dropped.
    ASSERT_EQ(got.size(), 12);
    EXPECT_EQ(got[0], (ColumnSetting{QStringLiteral("Lap"), 40}));
    EXPECT_EQ(got[7], (ColumnSetting{QStringLiteral("S7"), 47}));
    EXPECT_EQ(got[8], (ColumnSetting{QStringLiteral("Old8"), 18}));
}

TEST(LayoutTemplates, MissingItemTemplateLoadsTheSettingsFileChecksTheItemAndSetsTheRunType)
{
    // No template is written for the item, so the load falls back to the settings file. The run
    // type still follows the item, hence Q.
    TemplateRig rig;
    rig.Write(rig.box.folders.SettingsFile(), "[SessionResults]\nHoldTime=7000\n");
    rig.options.setChecked(ProgramOption::QualifyingRoad, true); // the radio item checks itself

    const std::optional<QString> file =
        rig.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuQualifyingRoad"));

    ASSERT_TRUE(file);
    EXPECT_EQ(*file, rig.box.folders.SettingsFile());
    EXPECT_TRUE(rig.options.isChecked(ProgramOption::QualifyingRoad));
    EXPECT_EQ(rig.box.model.CurrentSession.RunType, "Q");
    EXPECT_EQ(rig.box.settings.HoldTime, 7000);
    // Both announcements name the file that was really read, here the fallback, not the item's
    // absent template.
    EXPECT_EQ(rig.announcements, (QStringList{QStringLiteral("Loading Template ") + *file + QLatin1Char('.'),
                                              QStringLiteral("Template ") + *file + QStringLiteral(" loaded.")}));
}

TEST(LayoutTemplates, OnlyTheSettingsFileLoadAppliesFontsAndColours)
{
    struct Case
    {
        TemplateSender sender;
        bool applies;
    };
    for (const Case c : {Case{TemplateSender::TemplateItem, false}, Case{TemplateSender::MainWindow, true}}) {
        TemplateRig rig;
        // The same text goes into both files, so a difference in the outcome can only come from
        // the sender.
        const char* text = "[Application]\nFontName=Mono\nFontSize=14\nFontColor=255\n[Colors]\nTeamCar=77\n";
        rig.Write(rig.box.folders.SettingsFile(), text);
        rig.Write(rig.File("_RaceOval.ini"), text);
        rig.options.setChecked(ProgramOption::RaceOval, true);
        const FontSettings before = rig.box.settings.ResultsFont;
        bool appliedWithFonts = false;
        rig.templates.steps.applySettings = [&](bool fonts) { appliedWithFonts = fonts; };

        ASSERT_TRUE(rig.templates.LoadTemplate(c.sender, QStringLiteral("mnuRaceOval")));

        EXPECT_EQ(appliedWithFonts, c.applies);
        EXPECT_EQ(rig.box.settings.ResultsFont.Name, c.applies ? QStringLiteral("Mono") : before.Name);
        // The file has font keys under [Application] only, yet the live section font takes the
        // size too. The other case compares with the results font's size, which relies on both
        // fonts starting out equal.
        EXPECT_EQ(rig.box.settings.LiveSectionFont.Size, c.applies ? 14 : before.Size);
        EXPECT_EQ(rig.box.settings.Colours.TeamCar, c.applies ? 77 : ColourSettings().TeamCar);
    }
}

TEST(LayoutTemplates, PointsStopAtTheFirstAbsentPosition)
{
    struct Case
    {
        const char* text; // null: no Points.txt
        std::vector<int32_t> positions;
        int32_t lapLed, mostLed;
    };
    // P4 is absent in the first text, so reading stops after P3 and the 30 points of P5 are not
    // taken: the result is 50, 40, 35.
    const Case cases[] = {
        {"[Points]\nP1=50\nP2=40\nP3=35\nP5=30\nLapLed=1\nMostLed=2\n", {50, 40, 35}, 1, 2},
        {nullptr, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TemplateRig rig;
        // Old values of 9 show that a load replaces the points instead of adding to them, and that
        // a missing file clears them.
        rig.box.model.PointsByPosition = {9, 9};
        rig.box.model.LapLedPoints = 9;
        if (c.text)
            rig.Write(PointsFile(), c.text);
        // No settings file is written in either case, and the load still has to succeed.
        ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::MainWindow));
        const QList<int32_t>& points = rig.box.model.PointsByPosition;
        EXPECT_EQ(std::vector<int32_t>(points.begin(), points.end()), c.positions);
        EXPECT_EQ(rig.box.model.LapLedPoints, c.lapLed);
        EXPECT_EQ(rig.box.model.MostLedPoints, c.mostLed);
    }
}

TEST(LayoutTemplates, AutoLoadsTheTemplateOfANewRunTypeOnce)
{
    SettingsFolders folders; // before the kit: the template files live in its data folder
    InputLoopKit kit;
    AppSettings settings;
    WindowRegistry windows;
    LayoutTemplates templates(settings, kit.Model, kit.Options, windows);
    QStringList loaded;
    // Takes the main window's part: the option is checked first, then the template of its menu
    // item is loaded. The result is dereferenced at once, so a load without a file may not happen
    // here.
    QObject::connect(&kit.Loop, &InputLoop::layoutTemplateRequested, [&](ProgramOption option) {
        kit.Options.setChecked(option, true);
        const QString item = QString::fromLatin1(OptionSet::Info(option).itemName);
        loaded.append(QFileInfo(*templates.LoadTemplate(TemplateSender::TemplateItem, item)).fileName());
    });
    // The sections are empty because only the files' existence matters: without them the loader
    // would fall back to the settings file and the recorded names would not tell the run types
    // apart.
    ASSERT_TRUE(SettingsFolders::Write(DataFolder + QStringLiteral("corvalo_QualifyingOval.ini"), "[Layout]\n"));
    ASSERT_TRUE(SettingsFolders::Write(DataFolder + QStringLiteral("corvalo_PracticeOval.ini"), "[Layout]\n"));
    QString runType = QStringLiteral("P");
    // The decoder reads runType by reference, so the test changes the session of later messages by
    // assigning the variable. Together with Oval, P leads to PracticeOval and Q to QualifyingOval.
    const FakeDecoder fake(kit, 'M', [&](FeedContext& c) {
        c.Model.CurrentSession.RunType = runType;
        c.Model.TrackModel.Oval = true;
        return 0;
    });

    kit.Drain({"$M|0|G|session"});
    // Drops the load caused by the first practice session, so that only the change to qualifying
    // is counted.
    loaded.clear();
    runType = QStringLiteral("Q");
    kit.Drain({"$M|0|G|session"});
    // Two more messages with the same run type must not ask for the template again: three Q
    // messages, one load.
    kit.Drain({"$M|0|G|session", "$M|0|G|session"});

    EXPECT_EQ(loaded, QStringList{QStringLiteral("corvalo_QualifyingOval.ini")});
    EXPECT_TRUE(kit.Options.isChecked(ProgramOption::QualifyingOval));
}

TEST(LayoutTemplates, AutoReadsNoFileTwiceInARow)
{
    // Start-up read the settings file as the template; the race arrives with no race template of
    // its own, so "Auto" would read the settings file again: the item is only checked.
    TemplateRig rig;
    rig.Write(rig.box.folders.SettingsFile(), "[SessionResults]\nHoldTime=7000\n");
    ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::MainWindow));
    rig.box.settings.HoldTime = 1234; // a change since, which a second read would undo
    rig.announcements.clear();

    // The path comes back even though nothing is read, so the return value alone does not tell a
    // skipped load from a real one. The empty announcements and the kept HoldTime do.
    EXPECT_EQ(rig.templates.LoadAutomaticTemplate(QStringLiteral("mnuRaceRoad")), rig.box.folders.SettingsFile());
    EXPECT_TRUE(rig.announcements.isEmpty());
    EXPECT_EQ(rig.box.settings.HoldTime, 1234);
    EXPECT_TRUE(rig.options.isChecked(ProgramOption::RaceRoad));
    EXPECT_EQ(rig.box.model.CurrentSession.RunType, "R");

    // A template file of its own is read.
    rig.Write(rig.File(QStringLiteral("_QualifyingRoad.ini")), "[SessionResults]\nHoldTime=9000\n");
    EXPECT_EQ(rig.templates.LoadAutomaticTemplate(QStringLiteral("mnuQualifyingRoad")),
              rig.File(QStringLiteral("_QualifyingRoad.ini")));
    EXPECT_EQ(rig.box.settings.HoldTime, 9000);
    // This path differs from the last one read, so the file is loaded in full, with one
    // announcement before and one after.
    EXPECT_EQ(rig.announcements.size(), 2);
}

TEST(LayoutTemplates, OnlyTheShutdownSaveWritesTheFontKeys)
{
    struct Case
    {
        TemplateSender sender;
        bool fonts;
    };
    for (const Case c : {Case{TemplateSender::SaveCommand, false}, Case{TemplateSender::Shutdown, true}}) {
        TemplateRig rig;
        const QString file = rig.File("_Saved.ini");
        // Only the save command gets its path from this dialog step. The shutdown save writes to
        // the file of the checked option, which is why the expected target differs by sender.
        rig.templates.steps.chooseTemplateToSave = [&](const QString&) { return file; };
        rig.options.setChecked(ProgramOption::PracticeRoad, true);
        const QString target = c.sender == TemplateSender::Shutdown ? rig.File("_PracticeRoad.ini") : file;
        QString error;
        ASSERT_TRUE(rig.templates.SaveTemplate(c.sender, &error)) << error.toStdString();

        const IniFile ini(target);
        EXPECT_EQ(ini.ValueExists(QStringLiteral("Application"), QStringLiteral("FontName")), c.fonts);
        EXPECT_EQ(ini.ValueExists(QStringLiteral("LiveSections"), QStringLiteral("FontSize")), c.fonts);
        // Colours are written by both saves; only the font keys depend on the sender.
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("Colors"), QStringLiteral("TeamCar")));
        // value(0) yields an empty string when nothing was announced, so the test fails with a
        // message instead of stopping on a bad index.
        EXPECT_EQ(rig.announcements.value(0), QStringLiteral("Template ") + target + QStringLiteral(" saved."));
    }
}

TEST(LayoutTemplates, SavedTemplateLoadsBackItsColumnsAndWindows)
{
    TemplateRig rig;
    rig.box.settings.ResultsColumns = Columns(6, QStringLiteral("R"));
    rig.box.settings.LiveSectionColumns = Columns(13, QStringLiteral("L"));
    rig.box.model.LiveSectionDigits = 2;
    RecordingWindow* f1 = rig.Add(QStringLiteral("F1"), true);
    // This window is put in the group but not registered by name. Its save section therefore comes
    // from its group position, TimingWindow_0, and not from its name F7_0.
    RecordingWindow* timing = rig.owned.emplace_back(std::make_unique<RecordingWindow>("F7_0", true, rig.log)).get();
    rig.box.windows.AddToGroup(WindowGroup::TimingWindows, timing);
    // An empty group entry must be neither saved nor counted, so the later load opens one timing
    // window, not two.
    rig.box.windows.AddToGroup(WindowGroup::TimingWindows, nullptr);
    rig.options.setChecked(ProgramOption::RaceOval, true);
    ASSERT_TRUE(rig.templates.SaveTemplate(TemplateSender::Other));
    EXPECT_EQ(rig.Calls("save"), (QStringList{"save F1", "save TimingWindow_0"}));

    // Wipes what was saved, so the values compared after the load must have been read from the
    // file.
    rig.box.settings.ResultsColumns.clear();
    rig.box.settings.LiveSectionColumns.clear();
    rig.box.model.LiveSectionDigits = 0;
    f1->visible = false; // the template shows it again
    int opened = 0;
    // The counter is raised before the comparison, so the step reports success each time.
    rig.templates.steps.openTimingWindow = [&] { return ++opened > 0; };
    ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuRaceOval")));

    EXPECT_EQ(rig.box.settings.ResultsColumns, Columns(6, QStringLiteral("R")));
    EXPECT_EQ(rig.box.settings.LiveSectionColumns, Columns(13, QStringLiteral("L")));
    EXPECT_EQ(rig.box.model.LiveSectionDigits, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f1->visible);
}

TEST(LayoutTemplates, WishTableShowsAndHidesAndNeverHidesLegendOrPostPit)
{
    struct Case
    {
        const char* window;
        bool visible;
        const char* section; // the template's keys for the window
        QStringList calls;   // what the load asks of the window side and of the window
    };
    // A toggle is asked for only when wish and state differ: F3 is visible and wanted, so nothing
    // happens, while F4 is visible with Visible=0 and gets toggled. Docked=1 counts as a wish to
    // show, even beside Visible=0, as F2 shows. A missing Visible counts as hidden, so frmLapChart
    // is undocked first and then toggled away. The stint report takes its settings from
    // corvalo.ini, not from the template.
    const Case cases[] = {
        {"F2", false, "Visible=0\nDocked=1", {"toggle mnuTrapSpeeds", "load F2 corvalo_RaceRoad.ini"}},
        {"F3", true, "Visible=1", {}},
        {"F4", true, "Visible=0", {"toggle mnuFastestLaps", "load F4 corvalo_RaceRoad.ini"}},
        {"frmLapChart", true, "Docked=0", {"undock frmLapChart", "toggle mnuLapChart"}},
        {"frmPitLaneMonitor",
         false,
         "Visible=1",
         {"toggle mnuPitLaneMonitor", "load frmPitLaneMonitor corvalo_RaceRoad.ini"}},
        {"frmStintReport", false, "Visible=1", {"toggle mnuStintReport", "load frmStintReport corvalo.ini"}},
        {"frmLegend", true, "Visible=0", {}},
        {"frmPostPitCar", true, "Visible=0", {}},
        {"frmPostPitCar", false, "Docked=1", {"show frmPostPitCar"}},
        {"frmLinearMap", false, "Visible=1", {"toggle mnuLinearMap", "load frmLinearMap corvalo_RaceRoad.ini"}},
    };
    for (const Case& c : cases) {
        TemplateRig rig;
        RecordingWindow* window = rig.Add(QString::fromLatin1(c.window), c.visible);
        rig.Write(rig.File("_RaceRoad.ini"),
                  (QStringLiteral("[%1]\n%2\n").arg(QLatin1String(c.window), QLatin1String(c.section))).toLatin1());
        rig.options.setChecked(ProgramOption::RaceRoad, true);
        ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuRaceRoad")));
        // Every one of these loads frees the group windows, whatever the case, so that entry is
        // taken out before the comparison.
        rig.log.removeAll(QStringLiteral("free groups"));
        // Comparing the whole log checks the order too, and makes an unexpected extra call fail
        // the case.
        EXPECT_EQ(rig.log, c.calls) << c.window << " " << c.section;
        if (c.visible && (QLatin1String(c.window) == QLatin1String("frmLegend") ||
                          QLatin1String(c.window) == QLatin1String("frmPostPitCar"))) {
            EXPECT_TRUE(window->visible) << c.window;
        }
    }
}

TEST(LayoutTemplates, LoadRemakesTheNumberedWindowsAndSkipsAFailedTimingWindow)
{
    TemplateRig rig;
    // The counts ask for three timing windows, one graph and three clocks, but there is no section
    // Clock_1. That index is skipped, and Clock_2 keeps its number instead of moving up.
    rig.Write(rig.File("_PracticeOval.ini"), "[Application]\nTimingWindows=3\nGraphs=1\n"
                                             "[Clock]\nNumber=3\n[Clock_0]\nA=1\n[Clock_2]\nA=1\n");
    rig.options.setChecked(ProgramOption::PracticeOval, true);
    int attempts = 0;
    // The second opening throws. The load has to catch this and go on, which gives three attempts
    // and a successful result.
    rig.templates.steps.openTimingWindow = [&] {
        if (++attempts == 2)
            throw std::runtime_error("cannot open");
        return true;
    };
    ASSERT_TRUE(rig.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuPracticeOval")));

    EXPECT_EQ(attempts, 3);
    // The old groups must be freed before new windows are made, or the new ones would be freed
    // with them.
    EXPECT_EQ(rig.log.value(0), "free groups");
    // The clocks load from their numbered sections. The graph window gets an empty section and so
    // loads under its own name, group3_0.
    EXPECT_EQ(rig.Calls("create|load"), (QStringList{"create group1_0", "load Clock_0 corvalo_PracticeOval.ini",
                                                     "create group1_2", "load Clock_2 corvalo_PracticeOval.ini",
                                                     "create group3_0", "load group3_0 corvalo_PracticeOval.ini"}));
    // Entries are set by index, so the group reaches size 3 although only 0 and 2 were created.
    EXPECT_EQ(rig.box.windows.Group(WindowGroup::CustomWindows).size(), 3);
}

TEST(LayoutTemplates, CancelledDialogsChangeNothing)
{
    TemplateRig rig;
    rig.box.settings.ResultsColumns = Columns(6, QStringLiteral("R"));
    const AppSettings before = rig.box.settings;
    // An empty path is how the dialog steps report a cancel.
    rig.templates.steps.chooseTemplateToLoad = [](const QString&) { return QString(); };
    rig.templates.steps.chooseTemplateToSave = [](const QString&) { return QString(); };

    // Cancelling differs by direction: a load returns no file, while a save counts as successful
    // because nothing went wrong.
    EXPECT_FALSE(rig.templates.LoadTemplate(TemplateSender::LoadCommand));
    EXPECT_TRUE(rig.templates.SaveTemplate(TemplateSender::SaveCommand));

    EXPECT_EQ(rig.box.settings, before);
    // Not even the freeing of group windows may have run, so the cancel has to be noticed before
    // the load touches anything.
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.announcements.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(rig.box.folders.SettingsFile()));
}

TEST(LayoutTemplates, LiveSectionLayoutCreatesAMissingFileAndSetsTheTrackKind)
{
    TemplateRig rig;
    rig.box.settings.LiveSectionColumns = Columns(12, QStringLiteral("L"));
    // With no option checked, the venue decides the track kind: "O" makes it an oval.
    rig.box.model.TrackModel.Venue = QStringLiteral("O");
    rig.box.model.LiveSectionDigits = 3;

    EXPECT_EQ(rig.templates.LoadLiveSectionLayout(), rig.box.folders.SettingsFile());
    EXPECT_TRUE(QFileInfo::exists(rig.box.folders.SettingsFile()));
    EXPECT_TRUE(rig.box.model.TrackModel.Oval);
    EXPECT_EQ(rig.box.model.LiveSectionDigits, 3);

    // The checked road option now outweighs the venue, which is still "O", so Oval turns false,
    // and the option's own file is read instead of the settings file.
    rig.options.setChecked(ProgramOption::QualifyingRoad, true);
    // Column 2 is replaced in place, with Laps becoming Lap. Index 20 lies beyond the twelve
    // columns and is ignored, so it does not lengthen the list.
    rig.Write(rig.File("_QualifyingRoad.ini"), "[LiveSections]\nDigits=1\nColumnTitle_2=Laps\nColumnWidth_2=5\n"
                                               "ColumnWidth_20=9\n");
    EXPECT_EQ(rig.templates.LoadLiveSectionLayout(), rig.File("_QualifyingRoad.ini"));
    EXPECT_FALSE(rig.box.model.TrackModel.Oval);
    EXPECT_EQ(rig.box.model.LiveSectionDigits, 1);
    ASSERT_EQ(rig.box.settings.LiveSectionColumns.size(), 12); // the count does not change
    EXPECT_EQ(rig.box.settings.LiveSectionColumns[2], (ColumnSetting{QStringLiteral("Lap"), 5}));
}
