/*
 * Splits a "|" filter text into entries and writes a single entry as a Qt name filter.
 */
#include "shared/filetypes.h"

#include <QStringList>

#include "shared/texttokens.h"

void FillFileTypes(QList<FileType>& list, const QString& filter)
{
    list.clear();
    const QString delimiter = QStringLiteral("|");
    QString rest = filter;
    // The order of the two calls pairs each name with the mask after it.
    while (!rest.isEmpty()) {
        FileType type;
        type.name = NextToken(delimiter, rest);
        type.mask = NextToken(delimiter, rest);
        list.append(type);
    }
}

QString FileTypeNameFilter(const FileType& type)
{
    QStringList masks;
    // Empty parts are dropped: "*.csv; *.txt;" becomes "*.csv *.txt".
    for (const QString& mask : type.mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = mask.trimmed();
        masks.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return QStringLiteral("%1 (%2)").arg(type.name, masks.join(QLatin1Char(' ')));
}
