#pragma once

#include <QString>

// Where the program and its data live. Fixed once at start-up (RegisterProgramVersion and the
// shell) and read everywhere afterwards; tests set them to folders of their own.

// The folder of all shared settings and text files, ending with "/". Empty until start-up.
extern QString DataFolder;
// The program file's name placed in DataFolder; settings files take its name with another
// extension (see SettingsFile).
extern QString SettingsPath;
// The folder of the session databases, ending with "/"; filled by the shell.
extern QString DatabaseFolder;
// The folder of the raw feed logs, ending with "/"; filled by the shell.
extern QString LogFolder;

// The application title "Corvalo T&S Analysis (Zandor Zorvik)". It names the version records, the
// instance semaphore and the window-raise request channel.
extern QString ApplicationTitle;
QString DefaultApplicationTitle();

// The full path of the running program file. Tests may set another one; an empty text (the
// default) stands for the real program file.
void SetProgramFilePath(const QString& path);
QString ProgramFilePath();
// The folder of the program file, ending with "/".
QString ProgramFolder();

// The folder with a closing "/" (an empty text stays empty).
QString WithSeparator(const QString& folder);

// The path with its extension (from the last "." of the file name) replaced by `extension`
// ("" removes it): "/a/corvalo" with ".ini" gives "/a/corvalo.ini".
QString ChangeFileExt(const QString& path, const QString& extension);
// SettingsPath with the given extension: SettingsFile(".ini") is the program settings file.
QString SettingsFile(const QString& extension);
// The settings file to read: `programSettings`, or `programNamedIni` when only that one exists
// (an empty `programNamedIni` stands for none).
QString SettingsFileToRead(const QString& programSettings, const QString& programNamedIni);
// The program settings file to read: SettingsFile(".ini"), or the program file's own ".ini" when
// only that one exists.
QString ProgramSettingsToRead();
// Where a user sets by hand a key the program has no built-in value for, as the notices of the
// commands that need it say: "[section] key in file" ("[section] key" when `file` is empty).
QString IniKeyPlace(const QString& section, const QString& key, const QString& file);
