#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// Gives the dialog the file types of a filter text of alternating names and masks
// ("CSV|*.csv|All Files|*.*"), the first one selected.
void FillFileTypes(QFileDialog* dialog, const QString& filter);

// A file dialog for one file: `save` asks for a file to write (a typed name gets `defaultSuffix`
// when it has none), otherwise for an existing one. The chosen file, or empty when cancelled.
struct FileDialogRequest
{
    QString title;
    QString folder;   // where it starts
    QString proposed; // a file name it offers (empty: none)
    QString filter;   // "Name|*.ext|All Files|*.*"
    QString defaultSuffix;
    bool save = false;
    // A file to write that exists already is confirmed first (a chooser that only names the file
    // to use turns it off).
    bool confirmOverwrite = true;
};
QString ChooseFileWithDialog(QWidget* parent, const FileDialogRequest& request);
