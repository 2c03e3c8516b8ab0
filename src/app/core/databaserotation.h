#pragma once

// The session database of a new start. The program keeps the current session in DatabaseFolder +
// the program file's name + ".abs" and the previous run's in "lastdatabase.abs" beside it: start-up
// moves the file it finds to "lastdatabase.abs" (replacing the older one) and begins an empty file
// under the usual name. A file that holds no row but the run information (the previous run's
// session had a file of its own) is not moved: the older "lastdatabase.abs" stays.
//
// The previous session is never emptied: when the file cannot be moved (another running instance
// has it open, it is damaged, or the move fails) it stays as it is, and the start opens a fresh
// file of its own, with an announcement that says so.

#include <QString>

struct DatabaseRotation
{
    QString FileName;     // the file to open, emptied: the usual name, or a fresh one of its own
    bool Rotated = false; // the previous file is now "lastdatabase.abs"
    QString Announcement; // set when the previous file was left in place
};

// The name of the previous run's database.
QString LastDatabaseName();

// Moves `folder` + `programName` + ".abs" to "lastdatabase.abs" as described above and names the
// file to open. `folder` ends with "/".
DatabaseRotation RotateSessionDatabase(const QString& folder, const QString& programName);
