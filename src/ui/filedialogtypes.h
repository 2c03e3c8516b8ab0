#pragma once

#include <QString>

class QFileDialog;

// Gives the dialog the file types of a filter text of alternating names and masks
// ("CSV|*.csv|All Files|*.*"), the first one selected.
void FillFileTypes(QFileDialog* dialog, const QString& filter);
