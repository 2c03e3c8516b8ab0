#include "ui/filedialogtypes.h"

#include <QFileDialog>

#include "shared/filetypes.h"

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
