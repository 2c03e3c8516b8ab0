/*
 * Sets up a QFileDialog from a request, runs it and gives back one path, with the filter text
 * split into name filters by the shared file type helper.
 */
#include "ui/filedialogtypes.h"

#include <QFileDialog>

#include "shared/filetypes.h"
#include "ui/windowplacement.h"

void FillFileTypes(QFileDialog* dialog, const QString& filter)
{
    if (!dialog)
        return;
    QList<FileType> types;
    FillFileTypes(types, filter);
    QStringList nameFilters;
    for (const FileType& type : types)
        nameFilters.append(FileTypeNameFilter(type));
    dialog->setNameFilters(nameFilters);
}

QString ChooseFileWithDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, which saving needs; opening insists on an
    // existing file.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    FillFileTypes(&dialog, request.filter);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.proposed.isEmpty())
        dialog.selectFile(request.proposed);
    RaiseAsQuestion(dialog);
    // The empty list is tested as well because first() needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
