#pragma once

// The class table: classes found or created by name, their colours, drive-time limits and
// lap-speed thresholds.
//
// A class is named by its ClassName; names match without regard to case after trimming blanks,
// and an empty or blank name is no class. Colours come from "ClassColors.ini" in DataFolder, else
// from a built-in table; thresholds from "ClassMenus.ini" in DataFolder.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// The largest class index or ordering slot that a table is lengthened for; a larger one comes
// from damaged data and is skipped.
constexpr int32_t kMaxTableIndex = 65535;

// The index of the class in ClassTable; with `create` a missing class is appended with its
// colour, drive-time limits and threshold read from the files. -1 for an empty name, and for a
// missing class without `create`.
int FindClass(RaceModel& model, const QString& name, bool create);

// The same search in any class table (the live or the replayed one); creates nothing.
int FindClassIn(const ArrayOfLeaders& classes, const QString& name);

// The class name at the index; empty when the index is outside ClassTable.
QString GetClassNameByIndex(const RaceModel& model, int32_t classIndex);

// The colour of the class, creating the class when needed: $FFFFFF for a blank name. While the
// class's Colour is 0 it is read from [ClassColors] of the class-colour file, else the built-in
// colour of the name; the class's drive-time limits are read with it.
int32_t ClassColour(RaceModel& model, const QString& name);

// The built-in colour of a class name, compared exactly (case and blanks count); $FFFFFF for
// names it does not list.
int32_t BuiltInClassColour(const QString& name);

// Sets the class's colour (creating the class) and writes it to [ClassColors] of the class-colour
// file. False when the name cannot be written as an ini key (a line break or "]") or the file
// cannot be written; the colour in memory is set all the same.
bool SetClassColour(RaceModel& model, const QString& name, int32_t colour);

// [LSP Threshold] of "ClassMenus.ini": the lap-speed threshold of the class; 0 when absent.
int32_t ReadLSPThreshold(const QString& name);
