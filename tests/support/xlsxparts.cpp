#include "support/xlsxparts.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

QByteArray ReadXlsxPart(const QString& path, const char* name, QString* error)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        if (error)
            *error = QStringLiteral("libzip refuses %1 (%2)").arg(path).arg(code);
        return {};
    }
    QByteArray bytes;
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    if (zip_stat(archive, name, 0, &stat) == 0 && (file = zip_fopen(archive, name, 0))) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
        zip_fclose(file);
    }
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("%1 has no readable part %2").arg(path, QString::fromLatin1(name));
    zip_discard(archive);
    return bytes;
}

std::map<QString, RawXlsxCell> ReadXlsxCells(const QByteArray& xml, QString* error)
{
    std::map<QString, RawXlsxCell> cells;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("c")) {
            current = reader.attributes().value("r").toString();
            cells[current].Type = reader.attributes().value("t").toString();
        } else if (reader.name() == QLatin1String("f")) {
            cells[current].Formula = reader.readElementText();
        } else if (reader.name() == QLatin1String("v")) {
            cells[current].Value = reader.readElementText();
        } else if (reader.name() == QLatin1String("t")) {
            cells[current].Text = reader.readElementText();
        }
    }
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return cells;
}
