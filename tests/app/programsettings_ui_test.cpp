/*
 * Saves a window's form settings through the program settings store, then loads them back into the
 * same window after changing it, so both directions run on one real file.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowregistry.h"
#include "core/settingstestsupport.h"
#include "model/racemodel.h"
#include "ui/formsettings.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// The main window's own form settings go into the same image as the program settings, written
// through the form-settings functions, and come back with them.
TEST(ProgramSettingsSave, MainWindowFormSettingsGoIntoTheSettingsFile)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    QMenu* options = window.menuBar()->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    QAction* towFilter = options->addAction(QStringLiteral("Tow Filter"));
    towFilter->setObjectName(QStringLiteral("mnuTowFilter"));
    towFilter->setCheckable(true);
    towFilter->setChecked(true);
    window.resize(700, 500);

    AppSettings settings;
    RaceModel model;
    WindowRegistry windows;
    ProgramSettingsStore store(settings, model, windows);
    QString folderGiven;
    // The store passes in the ini image it is filling, so what is written here shares its file.
    // The column folder is kept because the load at the end must be given the same one.
    store.SaveMainFormSettings = [&](IniFile& ini, const QString& columnFolder, QString* error) {
        folderGiven = columnFolder;
        return SaveFormSettings(&window, ini, true, false, columnFolder, error);
    };
    QString error;
    ASSERT_TRUE(store.saveProgramSettings(&error)) << error.toStdString();
    // The hook gets the folder without a closing slash while DataFolder ends in one, hence the
    // added character.
    EXPECT_EQ(folderGiven + QLatin1Char('/'), DataFolder);

    const IniFile saved(ProgramSettingsFile());
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("frmMain"), QStringLiteral("Width"), 0), 700);
    EXPECT_TRUE(saved.ValueExists(QStringLiteral("Application"), QStringLiteral("Version")));

    // Unchecked first, so that only a value read from the file can check it again.
    towFilter->setChecked(false);
    LoadFormSettings(&window, IniFile(ProgramSettingsFileToRead()), false, false, folderGiven);
    EXPECT_TRUE(towFilter->isChecked());
}
