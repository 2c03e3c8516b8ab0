/*
 * Looks into a workbook at two levels: libzip hands out the raw bytes of a named part, and an XML
 * stream reader turns the bytes of a sheet part into a map of cells. The two steps share no state,
 * so a test passes the result of the first to the second and checks the error text of each. A
 * fixed set of archive entries serves as input that was not produced by the program's own writer.
 */
#include "support/xlsxparts.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

// Leaves `error` untouched on success, so a caller that reuses the string has to clear it or go by
// the returned bytes.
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
    // The stat comes first because its size sets the buffer length; `file` is opened only when the
    // part was found, and closed only inside this block.
    if (zip_stat(archive, name, 0, &stat) == 0 && (file = zip_fopen(archive, name, 0))) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        // A failed read gives -1 and a short one a smaller count; both drop the buffer so that no
        // half-filled part gets out.
        if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
        zip_fclose(file);
    }
    // A part that exists but holds no bytes also ends here and is reported as unreadable.
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("%1 has no readable part %2").arg(path, QString::fromLatin1(name));
    zip_discard(archive);
    return bytes;
}

// Keeps the last seen cell reference while walking the start tags, and files the texts that follow
// under it. For `<c r="B3"><f>A3*2</f><v>2401</v></c>` the entry "B3" gets Formula "A3*2" and
// Value "2401". Cells read before an XML error are still returned.
std::map<QString, RawXlsxCell> ReadXlsxCells(const QByteArray& xml, QString* error)
{
    std::map<QString, RawXlsxCell> cells;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("c")) {
            // A cell without an "r" attribute is filed under the empty key, as its position is not
            // worked out from its neighbours.
            current = reader.attributes().value("r").toString();
            cells[current].Type = reader.attributes().value("t").toString();
        } else if (reader.name() == QLatin1String("f")) {
            // readElementText also consumes the end tag, and a child element inside is an XML
            // error, which ends the loop.
            cells[current].Formula = reader.readElementText();
        } else if (reader.name() == QLatin1String("v")) {
            cells[current].Value = reader.readElementText();
        } else if (reader.name() == QLatin1String("t")) {
            cells[current].Text = reader.readElementText();
        }
    }
    // Written on success too, so an older message in the string does not survive.
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return cells;
}

// A small workbook as another program writes it: shared texts, a formula, a number, two sheets.
ZipEntries ForeignXlsxEntries()
{
    // The entries vary what a reader must cope with: one sheet target is relative and the other
    // starts at the archive root, row 2 is absent, the cell after C3 has no reference, and shared
    // text 1 is split into the runs "Ti" and "res".
    return {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Budget\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Notes\" sheetId=\"2\" "
         "r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"/xl/worksheets/notes.xml\"/>"
         "<Relationship Id=\"rId3\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><t>Item</t></si><si><r><t>Ti</t></r><r><rPr><b/></rPr><t>res</t></r></si>"
         "<si><t>P\xC3\xA9rez_x000D_</t></si></sst>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
         "<row r=\"3\"><c r=\"A3\"><v>1200.5</v></c><c r=\"B3\"><f>A3*2</f><v>2401</v></c>"
         "<c r=\"C3\" t=\"s\"><v>2</v></c><c t=\"inlineStr\"><is><t>next</t></is></c>"
         "<c r=\"E3\" t=\"b\"><v>1</v></c></row></sheetData></worksheet>"},
        {"xl/worksheets/notes.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData/></worksheet>"},
    };
}
