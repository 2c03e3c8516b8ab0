/*
 * Starts a program with layout templates installed and checks what loading and saving a template
 * file does to it: grid columns, window visibility, the number of timing windows, settings and the
 * announcement list. Each test builds a TemplateKit, whose constructor sets the window factory,
 * starts the program and installs window management before the template commands. A test asserts
 * `started` before it touches `commands`, then writes a template or replaces the file dialog
 * steps, and only after that triggers a menu item or the loop's signal. The results are read back
 * immediately, so loading and saving must finish within the trigger.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/layouttemplatewiring.h"
#include "app/windowmanagement.h"
#include "feed/inputloop.h"
#include "programkit.h"

#include <QAction>
#include <QListWidget>

namespace {

// The program started with its window management and layout templates; timing windows are
// placeholders that record the section they read.
class RecordingTimingWindow : public PlaceholderWindow
{
public:
    using PlaceholderWindow::PlaceholderWindow;
    // Keeps the section name and takes nothing from the file; a later call overwrites the name
    // kept before.
    void LoadSettings(const IniFile&, const QString& section) override { loadedSection = section; }
    QString loadedSection;
};

struct TemplateKit : ProgramKit
{
    TemplateKit()
    {
        // Set before Start, so a TF7 window made during the start or later by a template is
        // already the recording kind.
        WindowSet::SetFactory(QStringLiteral("TF7"), [](const StartupWindowEntry& entry, QWidget* parent) {
            auto* window = new RecordingTimingWindow(entry, parent);
            return MadeWindow{window, window};
        });
        // ASSERT macros cannot be used in a constructor, so the outcome is kept in `started` for
        // the test to assert. If the start fails before this callback runs, `commands` stays null.
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            commands = &InstallLayoutTemplates(m);
        });
    }
    // The factories are static and would reach the next test. This body runs before the ProgramKit
    // base is destroyed, so they are cleared while the program still exists.
    ~TemplateKit() { WindowSet::ClearFactories(); }

    QWidget* Window(const QString& name) const { return qobject_cast<QWidget*>(windows->Find(name)); }
    // The suffix carries its own underscore and extension: "_RaceRoad.ini" gives
    // corvalo_RaceRoad.ini in the data folder.
    QString TemplateFile(const char* suffix) const { return DataFolderPath() + QStringLiteral("corvalo") + suffix; }
    // A failed ASSERT here returns from Write only, and the calling test goes on. The text is on
    // disk once the QFile is destroyed at the end.
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Row 0 is where the newest announcement is expected; an empty list gives an empty string
    // instead of reading a null item.
    QString TopAnnouncement() const
    {
        return main->lstAnnouncements->count() ? main->lstAnnouncements->item(0)->text() : QString();
    }
    // Null entries in the group are skipped, so this counts windows and not slots.
    int TimingWindows() const
    {
        int count = 0;
        for (AnalysisWindow* window : registry.Group(WindowGroup::TimingWindows))
            count += window != nullptr;
        return count;
    }

    bool started = false;
    LayoutTemplateCommands* commands = nullptr;
};

} // namespace

TEST(LayoutTemplatesWindow, TemplateItemLoadsItsColumnsAndWindows)
{
    TemplateKit kit;
    ASSERT_TRUE(kit.started);
    const QString file = kit.TemplateFile("_RaceRoad.ini");
    kit.Write(file, "[F1]\nVisible=1\n[Application]\nTimingWindows=2\n"
                    "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\nColumnTitle_1=Nr\nColumnWidth_1=25\n");
    QWidget* f1 = kit.Window(QStringLiteral("F1"));
    ASSERT_TRUE(f1);
    // Hidden beforehand, so its being visible later can only come from Visible=1 in the template.
    ASSERT_FALSE(f1->isVisible());

    kit.main->Item(QStringLiteral("mnuRaceRoad"))->trigger();

    EXPECT_TRUE(kit.main->Item(QStringLiteral("mnuRaceRoad"))->isChecked());
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::RaceRoad));
    EXPECT_EQ(kit.model.CurrentSession.RunType, "R");
    EXPECT_TRUE(f1->isVisible());
    EXPECT_EQ(kit.TimingWindows(), 2);
    const ColumnLayout& columns = kit.main->Settings().ResultsColumns;
    // The file names two columns only, yet at least five must be there after the load.
    ASSERT_GE(columns.size(), 5);
    EXPECT_EQ(columns[0].Title, "Pos");
    // Columns count from 0, and "Nr" is ColumnTitle_1.
    EXPECT_EQ(kit.main->Settings().NumberColumn, 1);
    EXPECT_EQ(kit.TopAnnouncement(), QStringLiteral("Template ") + file + QStringLiteral(" loaded."));

    // A second load makes the timing windows anew instead of adding to them.
    kit.main->Item(QStringLiteral("mnuRaceRoad"))->trigger();
    EXPECT_EQ(kit.TimingWindows(), 2);
}

TEST(LayoutTemplatesWindow, LoadAndSaveDialogsCancelledChangeNothing)
{
    TemplateKit kit;
    ASSERT_TRUE(kit.started);
    LayoutTemplateSteps& steps = kit.commands->Templates().steps;
    QStringList proposed;
    // Both steps note the file they are offered and return an empty name, which stands for a
    // cancelled dialog.
    steps.chooseTemplateToLoad = [&](const QString& file) {
        proposed.append(file);
        return QString();
    };
    steps.chooseTemplateToSave = [&](const QString& file) {
        proposed.append(file);
        return QString();
    };
    const AppSettings before = kit.main->Settings();
    const int announcements = kit.main->lstAnnouncements->count();

    kit.main->Item(QStringLiteral("mnuLoadTemplate"))->trigger();
    kit.main->Item(QStringLiteral("mnuSaveTemplate"))->trigger();

    // Loading proposes a template file in the data folder, while saving proposes the settings file
    // itself.
    EXPECT_EQ(proposed, (QStringList{kit.TemplateFile("_LoadTemplate.ini"), kit.SettingsFile()}));
    EXPECT_EQ(kit.main->Settings(), before);
    EXPECT_EQ(kit.main->lstAnnouncements->count(), announcements);
    EXPECT_TRUE(kit.dialogs.messages.isEmpty());
}

TEST(LayoutTemplatesWindow, SavedTemplateLoadsBackByTheDialog)
{
    TemplateKit kit;
    ASSERT_TRUE(kit.started);
    const QString file = kit.TemplateFile("_Mine.ini");
    LayoutTemplateSteps& steps = kit.commands->Templates().steps;
    steps.chooseTemplateToSave = [&](const QString&) { return file; };
    steps.chooseTemplateToLoad = [&](const QString&) { return file; };
    kit.main->Settings().ResultsColumns = {{"Pos", 30},     {"Nr", 25},  {"Name", 90},
                                           {"LapTime", 60}, {"Gap", 50}, {"Laps", 40}};

    kit.main->Item(QStringLiteral("mnuSaveTemplate"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(kit.TopAnnouncement(), QStringLiteral("Template ") + file + QStringLiteral(" saved."));
    // The font name is left out of a saved template.
    EXPECT_FALSE(IniFile(file).ValueExists(QStringLiteral("Application"), QStringLiteral("FontName")));

    // Emptied so that the six columns found afterwards must come from the file.
    kit.main->Settings().ResultsColumns.clear();
    kit.main->Item(QStringLiteral("mnuLoadTemplate"))->trigger();

    EXPECT_EQ(kit.main->Settings().ResultsColumns.size(), 6);
    EXPECT_EQ(kit.main->Settings().ResultsColumns.value(2).Title, "Name");
    EXPECT_EQ(kit.TopAnnouncement(), QStringLiteral("Template ") + file + QStringLiteral(" loaded."));
}

TEST(LayoutTemplatesWindow, AutoRequestLoadsTheTemplateOfTheItem)
{
    TemplateKit kit;
    ASSERT_TRUE(kit.started);
    const QString file = kit.TemplateFile("_QualifyingOval.ini");
    kit.Write(file, "[SessionResults]\nHoldTime=4321\n");

    // Stands in for the input loop asking for a template by itself, without a click on the item;
    // the item must still end up checked.
    emit kit.main->Loop().layoutTemplateRequested(ProgramOption::QualifyingOval);

    EXPECT_TRUE(kit.main->Item(QStringLiteral("mnuQualifyingOval"))->isChecked());
    EXPECT_EQ(kit.main->Settings().HoldTime, 4321);
    EXPECT_EQ(kit.TopAnnouncement(), QStringLiteral("Template ") + file + QStringLiteral(" loaded."));
}
