#pragma once

class IniFile;
class QTableView;

// The column titles and widths of a grid in the section named after the grid: "Col_<n>_Name" (the
// header text) and "Col_<n>_Width" (pixels) for n from 0. The caller writes the ini file out.
// False when a write fails.
bool SaveGridLayout(const QTableView* grid, IniFile& ini);

// Restores titles and widths for the grid's current columns. Columns in the file beyond the grid's
// are ignored; columns of the grid beyond the file's, and absent keys, keep what they have. Titles
// go through the model's setHeaderData, so a model that cannot change its titles keeps them.
void LoadGridLayout(QTableView* grid, const IniFile& ini);
