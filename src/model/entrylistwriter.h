#pragma once

// Writes the entry list of the running session in the forms the entry-list import reads
// (entrylist.h): a "|"-separated text file, one line per car with a number and a closing
// "Entry List saved at" line, an ini file beside it with one section per car, and per class a text
// file and an ini file named after the class (DashedFileName) in the same folder.
//
// Text files are UTF-8 with CR LF line ends. An existing text file and an existing class ini file
// are first moved to "<name>_yyyy-mm-dd_hhnnss.bak"; the main ini file keeps the sections of cars
// that are no longer in the session. A car without a class is written into the main files only.

#include "model/racemodel.h"

#include <QDateTime>
#include <QString>

// One car's line without its line end: number, class, driver text, team, make, sponsor, the
// number of drivers and four fields per driver.
QString EntryListLine(const RaceModel& model, const TCompetitorInfo& car);

// The backup name of an entry-list file saved at `now`: "<name without extension>_2024-05-26_163005.bak".
QString EntryListBackupName(const QString& fileName, const QDateTime& now);

// Writes the files for `textFile`. False when a text file could not be written (`error` says
// which); the files written before it stay.
bool SaveEntryList(const RaceModel& model, const QString& textFile, const QDateTime& now, QString* error);
