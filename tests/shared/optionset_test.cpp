/*
 * Checks a set of on/off program options: their defaults, the announcement of changes, the group
 * of template options that exclude each other, and storage in an INI section. Changes are observed
 * through the changed signal, which RecordChanges gathers in order while an action runs. The
 * storage tests pass states through an IniFile, where each option has a key named after its menu
 * item.
 */
#include <gtest/gtest.h>

#include "shared/inifile.h"
#include "shared/optionset.h"

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

using Change = std::pair<ProgramOption, bool>;

// Returns the changes announced while action runs, in the order they arrive. The connection has no
// receiver object, so the lambda is called directly inside the emitting call and the list is
// complete when action returns. It must be cut before returning, because the lambda refers to the
// local list.
std::vector<Change> RecordChanges(OptionSet& options, const std::function<void()>& action)
{
    std::vector<Change> changes;
    const QMetaObject::Connection connection =
        QObject::connect(&options, &OptionSet::changed,
                         [&](ProgramOption option, bool checked) { changes.emplace_back(option, checked); });
    action();
    QObject::disconnect(connection);
    return changes;
}

TEST(OptionSet, StartsWithTheItemDefaults)
{
    const OptionSet options;
    EXPECT_TRUE(options.isChecked(ProgramOption::AutoTemplate));
    EXPECT_TRUE(options.isChecked(ProgramOption::ResetOnNewSession));
    EXPECT_FALSE(options.isChecked(ProgramOption::UseThread));
    EXPECT_FALSE(options.isChecked(ProgramOption::IgnoreNewSessionPrompt));
    for (const ProgramOption item : OptionSet::TemplateOptions())
        EXPECT_FALSE(options.isChecked(item));
    EXPECT_EQ(QLatin1String(OptionSet::Info(ProgramOption::UseThread).caption), "Use ProcessInputThread");
    // The upper-case spelling must find mnuResetOnNewSession, so the lookup ignores case. An
    // unknown name gives an empty optional, not a default option.
    EXPECT_EQ(OptionSet::FindByItemName(QStringLiteral("MNURESETONNEWSESSION")), ProgramOption::ResetOnNewSession);
    EXPECT_FALSE(OptionSet::FindByItemName(QStringLiteral("mnuNothing")).has_value());
    // The connection item is saved with the others and starts unchecked.
    EXPECT_FALSE(options.isChecked(ProgramOption::ConnectTimingScoring));
    EXPECT_EQ(OptionSet::FindByItemName(QStringLiteral("mnuConnecttoTimingScoring")),
              ProgramOption::ConnectTimingScoring);
    // In Qt menu texts a doubled ampersand shows as a single one, so the item reads "Connect T&S";
    // a single one would mark a shortcut key.
    EXPECT_EQ(QLatin1String(OptionSet::Info(ProgramOption::ConnectTimingScoring).caption), "Connect T&&S");
}

TEST(OptionSet, ChangesAreAnnouncedOnceAndOnlyWhenTheStateChanges)
{
    OptionSet options;
    // Three calls leave one record: the second repeats the state just set, and AutoTemplate is
    // already checked by default.
    const auto changes = RecordChanges(options, [&] {
        options.setChecked(ProgramOption::MonitorSteering, true);
        options.setChecked(ProgramOption::MonitorSteering, true);
        options.setChecked(ProgramOption::AutoTemplate, true);
    });
    EXPECT_EQ(changes, (std::vector<Change>{{ProgramOption::MonitorSteering, true}}));
}

TEST(OptionSet, TemplateItemsExcludeEachOther)
{
    OptionSet options;
    options.setChecked(ProgramOption::RaceOval, true);
    const auto changes = RecordChanges(options, [&] { options.setChecked(ProgramOption::PracticeRoad, true); });
    // The order is part of the check. The old template is announced as unchecked before the new
    // one as checked, so a listener that follows the signals does not count two templates at once.
    EXPECT_EQ(changes, (std::vector<Change>{{ProgramOption::RaceOval, false}, {ProgramOption::PracticeRoad, true}}));
    EXPECT_FALSE(options.isChecked(ProgramOption::RaceOval));
    // Unchecking leaves the group with none; options outside the group are untouched.
    options.setChecked(ProgramOption::PracticeRoad, false);
    for (const ProgramOption item : OptionSet::TemplateOptions())
        EXPECT_FALSE(options.isChecked(item));
    EXPECT_TRUE(options.isChecked(ProgramOption::AutoTemplate));
}

TEST(OptionSet, SavesAndLoadsTheItemStatesUnderTheItemNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file name outlives the inner block, which ends the first OptionSet and IniFile before
    // the states are read back into fresh objects.
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    {
        OptionSet options;
        options.setChecked(ProgramOption::UseThread, true);
        options.setChecked(ProgramOption::QualifyingOval, true);
        options.setChecked(ProgramOption::AutoTemplate, false);
        IniFile ini(file);
        ASSERT_TRUE(options.save(ini, QStringLiteral("frmMain")));
        // Writes the values to disk; the second IniFile reads the file and knows nothing of the
        // first object's memory.
        ASSERT_TRUE(ini.UpdateFile());
        // States are stored as "1" and "0". The unchecked AutoTemplate must be written too,
        // because it is on by default and a missing key would leave it on.
        EXPECT_EQ(ini.ReadString(QStringLiteral("frmMain"), QStringLiteral("mnuUseThread"), QString()), "1");
        EXPECT_EQ(ini.ReadString(QStringLiteral("frmMain"), QStringLiteral("mnuAutoTemplate"), QString()), "0");
    }
    OptionSet loaded;
    loaded.load(IniFile(file), QStringLiteral("frmMain"));
    EXPECT_TRUE(loaded.isChecked(ProgramOption::UseThread));
    EXPECT_TRUE(loaded.isChecked(ProgramOption::QualifyingOval));
    EXPECT_FALSE(loaded.isChecked(ProgramOption::AutoTemplate));
    // Was not touched before saving, so it must come back with its default.
    EXPECT_TRUE(loaded.isChecked(ProgramOption::ResetOnNewSession));
}

TEST(OptionSet, LoadingLeavesOptionsWithoutAKeyAsTheyAre)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    IniFile ini(folder.filePath(QStringLiteral("settings.ini")));
    // Only this key exists, and load reads it from the same IniFile object, so no UpdateFile is
    // needed here.
    ini.WriteBool(QStringLiteral("frmMain"), QStringLiteral("mnuMergePitLane"), true);
    OptionSet options;
    // Set before loading and absent from the section. If load reset missing keys to a fixed value,
    // the last check would fail.
    options.setChecked(ProgramOption::SortByQRank, true);
    options.load(ini, QStringLiteral("frmMain"));
    EXPECT_TRUE(options.isChecked(ProgramOption::MergePitLane));
    EXPECT_TRUE(options.isChecked(ProgramOption::SortByQRank));
}

} // namespace
