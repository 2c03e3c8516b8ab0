#pragma once

// The session-database and telemetry commands in the main window (feed/databasecommands.h): File >
// New > "Database", "Copy Database" and "Restore Session" in the File menu, "Load Telemetry" and
// "Save Telemetry" in the Telemetry menu (Load Telemetry also in the File menu, since the Telemetry
// menu is hidden), with the file dialogs, the alert window as the restore's progress display, the
// input thread, the replay and the team car.

class DatabaseCommands;
class TfrmMain;

// Makes the commands (owned by `main`) over the main window's input loop and puts them in the menus.
DatabaseCommands& InstallDatabaseCommands(TfrmMain& main);
