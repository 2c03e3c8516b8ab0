// Reads an .xlsx workbook: the package's relationships lead to the workbook part, its sheets, the
// shared strings and the styles; each part is read into memory within a bound and parsed with
// QXmlStreamReader. Anything that does not fit the format ends the reading with an error naming
// the file; the file itself is only read.

#include "export/sheet/xlsxfile.h"

#include "export/sheet/xlsxtext.h"
#include "shared/colours.h"
#include "shared/spreadsheetcells.h"
#include "shared/zipreader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// Archives with more entries than this are not workbooks the program reads.
constexpr uint64_t XlsxMaxEntries = 10000;
// Bound for the relationship and custom property parts, 1,048,576 bytes; IsProgramXlsxFile uses it
// for its whole package.
constexpr uint64_t XlsxSmallPartBytes = 1 << 20;

const QString RelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// A reading failure; turned into a SheetError naming the file.
struct XlsxFault
{
    // Worded to follow "Cannot read FILE: ", so it starts in lower case and has no full stop.
    QString Reason;
};

// The opened archive, whose parts are read into memory by name. Failures come out as XlsxFault, so
// the parsing functions need no error returns. Optional parts are tested with Has() first, because
// Part() throws for a missing one.
class XlsxPackage
{
public:
    XlsxPackage(const QString& path, uint64_t maxEntryBytes) : maxEntryBytes_(maxEntryBytes)
    {
        if (!zip_.Open(path, XlsxMaxEntries))
            throw XlsxFault{QStringLiteral("it is not an .xlsx workbook (%1)").arg(zip_.Error())};
    }
    bool Has(const QString& name) const { return zip_.Find(name) != nullptr; }
    const QList<ZipReader::Entry>& Entries() const { return zip_.Entries(); }
    QByteArray Part(const QString& name, uint64_t limit = 0) const
    {
        const ZipReader::Entry* entry = zip_.Find(name);
        if (!entry)
            throw XlsxFault{QStringLiteral("it has no part %1").arg(name)};
        QByteArray bytes;
        // A limit of 0 leaves just the package's bound; another limit can lower that bound but not
        // raise it. With a limit of 16 MiB and a package bound of 1 MiB, 1 MiB applies.
        const QString error = zip_.Read(*entry, &bytes, limit ? std::min(limit, maxEntryBytes_) : maxEntryBytes_);
        if (!error.isEmpty())
            throw XlsxFault{QStringLiteral("its part %1 cannot be read: %2").arg(name, error)};
        return bytes;
    }

private:
    ZipReader zip_;
    uint64_t maxEntryBytes_;
};

// Belongs after a parsing loop: atEnd() turns true on an error as well as at the end, so without
// this check a part cut off half way would pass as a short but complete one.
void CheckXml(const QXmlStreamReader& xml, const QString& part)
{
    if (xml.hasError())
        throw XlsxFault{
            QStringLiteral("its part %1 is damaged (%2, line %3)").arg(part, xml.errorString()).arg(xml.lineNumber())};
}

// "xl/worksheets/sheet1.xml" from a target relative to the folder of `from` ("xl/workbook.xml"),
// or absolute ("/xl/...").
QString ResolvePart(const QString& from, const QString& target)
{
    // Names in the archive have no leading slash, so it is dropped. cleanPath also resolves "..":
    // "../media/a.png" from "xl/worksheets/sheet1.xml" gives "xl/media/a.png".
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const QString folder = QFileInfo(from).path();
    return QDir::cleanPath(folder == QLatin1String(".") ? target : folder + QLatin1Char('/') + target);
}

struct XlsxRelationship
{
    QString Type;
    QString Part;
};

// The relationships of a part, by id.
QHash<QString, XlsxRelationship> ReadRelationships(const XlsxPackage& package, const QString& part)
{
    const QFileInfo info(part);
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels". A part without such an entry has
    // no relationships, which is no error.
    const QString relsPart = (info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/')) +
                             QStringLiteral("_rels/") + info.fileName() + QStringLiteral(".rels");
    QHash<QString, XlsxRelationship> relationships;
    if (!package.Has(relsPart))
        return relationships;
    QXmlStreamReader xml(package.Part(relsPart, XlsxSmallPartBytes));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // External targets lie outside the package and are left out; a sheet that points to one is
        // later reported as having no part.
        if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
            relationships.insert(a.value(QLatin1String("Id")).toString(),
                                 {a.value(QLatin1String("Type")).toString(),
                                  ResolvePart(part, a.value(QLatin1String("Target")).toString())});
    }
    CheckXml(xml, relsPart);
    return relationships;
}

// Compares just the end of the type, since the URI before it differs between the strict and the
// transitional form of the format. The hash has no order, so this suits types that occur once.
// Without a match the result is empty, which ReadSharedStrings and ReadStyles take as a missing
// part.
QString PartOfType(const QHash<QString, XlsxRelationship>& relationships, QLatin1String typeEnd)
{
    for (const XlsxRelationship& r : relationships)
        if (r.Type.endsWith(typeEnd))
            return r.Part;
    return QString();
}

// All texts of the current element's <t> children (rich text runs included, phonetic runs not).
QString ReadRichText(QXmlStreamReader& xml)
{
    QString text;
    // The reader stands on the start of the enclosing element and is left on its end. depth counts
    // the open elements, 1 for the enclosing one, and reaches 0 at its end tag.
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Phonetic runs hold a reading aid for the text beside them and would otherwise be
            // appended to the cell's text.
            if (xml.name() == QLatin1String("rPh"))
                phonetic = true;
            else if (xml.name() == QLatin1String("t") && !phonetic) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // the reading ended on the text's end
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic = false;
        }
    }
    return XlsxUnescapeText(text);
}

// Gives one entry for each si element, empty ones included, because cells refer to the strings by
// position.
std::vector<std::string> ReadSharedStrings(const XlsxPackage& package, const QString& part)
{
    std::vector<std::string> strings;
    if (part.isEmpty() || !package.Has(part))
        return strings;
    QXmlStreamReader xml(package.Part(part));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.push_back(ReadRichText(xml).toStdString());
    }
    CheckXml(xml, part);
    return strings;
}

// Takes the last six hex digits and ignores the alpha before them: "FF1F4E79" gives red 31, green
// 78, blue 121. Shorter text, or digits that are not hex, give no colour.
uint32_t ProgramColourOf(QStringView argb)
{
    bool ok = false;
    const uint32_t value = argb.right(6).toUInt(&ok, 16);
    if (!ok || argb.size() < 6)
        return SheetNoColour;
    return RgbColour(static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                     static_cast<int>(value & 0xFF));
}

// The style of each cell format number.
std::vector<SheetStyle> ReadStyles(const XlsxPackage& package, const QString& part, QStringList& notCarried)
{
    const auto note = [&notCarried](const char* kind) {
        if (!notCarried.contains(QLatin1String(kind)))
            notCarried << QString::fromLatin1(kind);
    };
    // Cell formats refer to fonts and fills by position, so each font and fill in its list adds an
    // entry, even one with nothing the program keeps. One pass is enough because the format places
    // both lists before the cell formats.
    std::vector<SheetStyle> fonts, fills, formats;
    if (part.isEmpty() || !package.Has(part))
        return formats;
    QXmlStreamReader xml(package.Part(part, uint64_t{16} << 20));
    // The list the reader is in. Elements named font, fill and xf also occur elsewhere, as in dxfs
    // and cellStyleXfs, and counting those would shift the positions.
    enum class List { None, Fonts, Fills, CellFormats } list = List::None;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("fonts") || name == QLatin1String("fills") || name == QLatin1String("cellXfs"))
                list = List::None;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (name == QLatin1String("numFmt"))
            note("number formats");
        else if (list == List::Fonts && (name == QLatin1String("i") || name == QLatin1String("u")))
            note("italic or underlined text");
        // A b element without val means bold, so just "0" and "false" turn it off. Colours given
        // by theme or index have no rgb attribute and leave the default.
        if (name == QLatin1String("fonts"))
            list = List::Fonts;
        else if (name == QLatin1String("fills"))
            list = List::Fills;
        else if (name == QLatin1String("cellXfs"))
            list = List::CellFormats;
        else if (list == List::Fonts && name == QLatin1String("font"))
            fonts.emplace_back();
        else if (list == List::Fonts && name == QLatin1String("b") && !fonts.empty())
            fonts.back().Bold = a.value(QLatin1String("val")) != QLatin1String("0") &&
                                a.value(QLatin1String("val")) != QLatin1String("false");
        else if (list == List::Fonts && name == QLatin1String("color") && !fonts.empty() &&
                 a.hasAttribute(QLatin1String("rgb")))
            fonts.back().Font = ProgramColourOf(a.value(QLatin1String("rgb")));
        else if (list == List::Fills && name == QLatin1String("fill"))
            fills.emplace_back();
        else if (list == List::Fills && name == QLatin1String("fgColor") && !fills.empty() &&
                 a.hasAttribute(QLatin1String("rgb")))
            fills.back().Fill = ProgramColourOf(a.value(QLatin1String("rgb")));
        else if (list == List::CellFormats && name == QLatin1String("xf")) {
            SheetStyle style;
            // A missing id reads as 0, the first entry. An id beyond the list leaves the default
            // instead of reading past the end.
            const size_t font = a.value(QLatin1String("fontId")).toUInt();
            const size_t fill = a.value(QLatin1String("fillId")).toUInt();
            if (font < fonts.size()) {
                style.Font = fonts[font].Font;
                style.Bold = fonts[font].Bold;
            }
            if (fill < fills.size())
                style.Fill = fills[fill].Fill;
            formats.push_back(style);
        }
    }
    CheckXml(xml, part);
    return formats;
}

// Fills all three fields of the change, also where the format has no colour, unlike FillChange and
// FontChange, which set one field each.
SheetStyleChange WholeStyle(const SheetStyle& style)
{
    return SheetStyleChange{style.Fill, style.Font, style.Bold};
}

// Character width from the width a file states (which includes the cell padding the writer adds).
double ColumnWidthOf(double stated)
{
    if (stated <= 0)
        return 0;
    // Takes off 5 pixels of padding at 7 pixels a character: 10.71 is 75 pixels, less 5 is 70, so
    // 10 characters. Below one character the padding shrinks with the width, and the total is
    // divided by 12: 12 pixels give 1, 6 give 0.5.
    const double pixels = std::round(stated * 7) - 5;
    return pixels <= 7 ? std::round(stated * 7) / 12 : std::round(pixels / 7 * 100) / 100;
}

// Fills one sheet's data in a single pass over its XML. row_ and column_ hold the position
// reached, from which rows and cells without a reference are placed. The data, strings and styles
// are held by reference and must outlive the parser. A position outside the sheet ends the parsing
// with a SheetError, to which ReadPackage adds the sheet's name.
class XlsxSheetParser
{
public:
    XlsxSheetParser(SheetData& data, const std::vector<std::string>& strings, const std::vector<SheetStyle>& styles)
        : data_(data), strings_(strings), styles_(styles)
    {
    }

    void Parse(QXmlStreamReader& xml)
    {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Cell() reads on to the end of its element, so a cell's children do not arrive here;
            // Column() and Row() need the attributes alone.
            const QStringView name = xml.name();
            if (name == QLatin1String("col"))
                Column(xml.attributes());
            else if (name == QLatin1String("row"))
                Row(xml.attributes());
            else if (name == QLatin1String("c"))
                Cell(xml);
            else
                NoteNotCarried(name);
        }
    }

    // What of the sheet a save would not carry, by kind.
    QStringList NotCarried;

private:
    void NoteNotCarried(QStringView name)
    {
        static const std::pair<const char*, const char*> kinds[] = {
            {"mergeCell", "merged cells"},
            {"conditionalFormatting", "conditional formats"},
            {"dataValidation", "data validations"},
            {"hyperlink", "hyperlinks"},
            {"drawing", "charts or pictures"},
            {"legacyDrawing", "comments"},
            {"tableParts", "tables"},
            {"autoFilter", "filters"},
            {"sheetProtection", "sheet protection"},
            {"pane", "frozen panes"},
        };
        // A sheet with twenty merged ranges still adds "merged cells" once.
        for (const auto& [element, kind] : kinds)
            if (name == QLatin1String(element) && !NotCarried.contains(QLatin1String(kind)))
                NotCarried << QString::fromLatin1(kind);
    }

    void Column(const QXmlStreamAttributes& a)
    {
        const int first = a.value(QLatin1String("min")).toInt();
        const int last = a.value(QLatin1String("max")).toInt();
        bool ok = false;
        const double width = a.value(QLatin1String("width")).toDouble(&ok);
        if (!ok)
            return;
        // Checked before the loop, which therefore covers at most 16384 columns. A min of 2 and a
        // max of 4 with the width 10.71 set columns 2, 3 and 4 to 10; a missing min reads as 0 and
        // is refused.
        CheckSheetRange(SheetRange{1, first, 1, last});
        for (int c = first; c <= last; ++c)
            data_.SetColumnWidth(c, ColumnWidthOf(width));
    }

    void Row(const QXmlStreamAttributes& a)
    {
        const QStringView r = a.value(QLatin1String("r"));
        // A row without a number follows the one before, so 6 comes after 5. Text that is not a
        // number gives 0, which the check below refuses.
        row_ = r.isEmpty() ? row_ + 1 : r.toInt();
        column_ = 0;
        CheckSheetCell(row_, 1);
        if (a.value(QLatin1String("customFormat")) == QLatin1String("1")) {
            const size_t s = a.value(QLatin1String("s")).toUInt();
            // Comes before the row's cells are read: they take the row's format as they are
            // written, and their own formats are applied after that.
            if (s < styles_.size() && !(styles_[s] == SheetStyle()))
                data_.RestyleRows(row_, row_, WholeStyle(styles_[s]));
        }
    }

    void Cell(QXmlStreamReader& xml)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QString reference = a.value(QLatin1String("r")).toString();
        if (reference.isEmpty()) {
            // A cell without a reference follows the last one: after C5 it is in column 4.
            ++column_;
        } else {
            column_ = ColumnLettersToNumber(reference);
            const int row = CellReferenceRow(reference);
            // A 0 on either side is not compared. Before any row has been read, row_ takes the row
            // of the reference instead.
            if (row != row_ && row_ != 0 && row != 0)
                throw XlsxFault{QStringLiteral("the cell %1 is not in its row %2").arg(reference).arg(row_)};
            if (row_ == 0)
                row_ = row;
        }
        CheckSheetCell(row_, column_);
        const QString type = a.value(QLatin1String("t")).toString();
        const size_t styleNumber = a.value(QLatin1String("s")).toUInt();
        QString formula, value, inlineText;
        bool hasValue = false, hasInline = false;
        // The children are collected first, because how the value is understood depends on the
        // type and on whether there is a formula.
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("f")) {
                formula = xml.readElementText();
            } else if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = ReadRichText(xml);
                hasInline = true;
            }
        }
        // Nothing is stored from a cell whose XML is broken. The error stays in the reader, and
        // CheckXml in ReadPackage reports it.
        if (xml.hasError())
            return;
        Store(type, formula, value, hasValue, inlineText, hasInline, reference);
        if (styleNumber > 0 && styleNumber < styles_.size() && !(styles_[styleNumber] == SheetStyle()))
            data_.Restyle(row_, column_, row_, column_, WholeStyle(styles_[styleNumber]));
    }

    void Store(const QString& type, const QString& formula, const QString& value, bool hasValue,
               const QString& inlineText, bool hasInline, const QString& reference)
    {
        const auto text = [this](const QString& t) {
            const QByteArray utf8 = t.toUtf8();
            data_.SetText(row_, column_, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        };
        const auto number = [&]() {
            bool ok = false;
            const double n = value.trimmed().toDouble(&ok);
            if (!ok)
                throw XlsxFault{
                    QStringLiteral("the cell %1 holds \"%2\", which is not a number").arg(reference, value)};
            return n;
        };
        // A formula is looked at before the type, because the type then describes the stored
        // result. That result is kept beside the formula, so the cell has a value without any
        // calculation.
        if (!formula.isEmpty()) {
            SheetFormula f;
            f.Formula = formula.toStdString();
            if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b")) {
                f.TextResult = true;
                f.Text = XlsxUnescapeText(value).toStdString();
            } else if (hasValue) {
                f.Number = number();
            }
            data_.SetFormula(row_, column_, std::move(f));
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            // Positions count from 0, so "3" is the fourth string. The range check also catches a
            // workbook that has no shared strings at all but refers to them.
            const size_t index = value.toULongLong(&ok);
            if (!ok || index >= strings_.size())
                throw XlsxFault{
                    QStringLiteral("the cell %1 names shared text %2, which does not exist").arg(reference, value)};
            data_.SetText(row_, column_, strings_[index]);
        } else if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                text(inlineText);
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text(XlsxUnescapeText(value));
        } else if (type == QLatin1String("b")) {
            // The cell becomes text, not a number: "1" gives TRUE, other values FALSE.
            text(value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        } else if (hasValue) {
            data_.SetNumber(row_, column_, number());
        }
    }

    SheetData& data_;
    const std::vector<std::string>& strings_;
    const std::vector<SheetStyle>& styles_;
    int row_ = 0;
    int column_ = 0;
};

// The first property with the name settles it; its value is not looked at. XML that breaks before
// that point gives false, not an error.
bool CarriesProgramProperty(const XlsxPackage& package)
{
    const QString part = QStringLiteral("docProps/custom.xml");
    if (!package.Has(part))
        return false;
    QXmlStreamReader xml(package.Part(part, XlsxSmallPartBytes));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("property") &&
            xml.attributes().value(QLatin1String("name")) == QLatin1String(SheetProgramProperty))
            return true;
    return false;
}

// The order matters: the relationships lead to the strings and styles, and both must be complete
// before a sheet is parsed, because its cells refer to them by number. The workbook part is read
// to its end first for the names and parts of the sheets, whose own XML follows in the same order.
SheetWorkbookSnapshot ReadPackage(const XlsxPackage& package, bool* writtenByProgram)
{
    const QString workbookPart = [&package] {
        const QString part =
            PartOfType(ReadRelationships(package, QStringLiteral(".rels")), QLatin1String("/officeDocument"));
        return part.isEmpty() ? QStringLiteral("xl/workbook.xml") : part;
    }();
    const QHash<QString, XlsxRelationship> relationships = ReadRelationships(package, workbookPart);
    const std::vector<std::string> strings =
        ReadSharedStrings(package, PartOfType(relationships, QLatin1String("/sharedStrings")));
    QStringList notCarried;
    const std::vector<SheetStyle> styles =
        ReadStyles(package, PartOfType(relationships, QLatin1String("/styles")), notCarried);

    SheetWorkbookSnapshot book;
    book.NotCarried = notCarried;
    // Runs parallel to book.Sheets: entry i is the part of sheet i.
    std::vector<QString> sheetParts;
    QXmlStreamReader xml(package.Part(workbookPart, uint64_t{16} << 20));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Names the user gave to ranges: a save writes none.
        if (xml.name() == QLatin1String("definedName") && !book.NotCarried.contains(QLatin1String("defined names")))
            book.NotCarried << QStringLiteral("defined names");
        if (xml.name() != QLatin1String("sheet"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // The second lookup goes by the literal name r:id, for a file that binds the prefix to
        // another namespace.
        QString id = a.value(RelationshipsNamespace, QLatin1String("id")).toString();
        if (id.isEmpty())
            id = a.value(QLatin1String("r:id")).toString();
        const auto relationship = relationships.constFind(id);
        if (relationship == relationships.constEnd())
            throw XlsxFault{QStringLiteral("its sheet \"%1\" has no part").arg(a.value(QLatin1String("name")))};
        book.Sheets.push_back(
            {a.value(QLatin1String("name")).toString(), QSharedDataPointer<SheetData>(new SheetData)});
        sheetParts.push_back(relationship->Part);
    }
    CheckXml(xml, workbookPart);
    if (book.Sheets.empty())
        throw XlsxFault{QStringLiteral("it holds no worksheet")};

    for (size_t i = 0; i < book.Sheets.size(); ++i) {
        if (!package.Has(sheetParts[i]))
            throw XlsxFault{QStringLiteral("its sheet \"%1\" has no part").arg(book.Sheets[i].Name)};
        QXmlStreamReader sheetXml(package.Part(sheetParts[i]));
        try {
            // The data was made above and has a single owner, so dereferencing it copies nothing
            // and the parser fills the snapshot's own object.
            XlsxSheetParser parser(*book.Sheets[i].Data, strings, styles);
            parser.Parse(sheetXml);
            for (const QString& kind : parser.NotCarried)
                if (!book.NotCarried.contains(kind))
                    book.NotCarried << kind;
        } catch (const SheetError& e) {
            throw XlsxFault{QStringLiteral("sheet \"%1\": %2").arg(book.Sheets[i].Name, e.Message())};
        }
        CheckXml(sheetXml, sheetParts[i]);
    }
    // Parts of the package a save does not write again.
    static const std::pair<const char*, const char*> parts[] = {
        {"xl/charts/", "charts or pictures"},
        {"xl/drawings/", "charts or pictures"},
        {"xl/media/", "charts or pictures"},
        {"xl/chartsheets/", "chart sheets"},
        {"xl/comments", "comments"},
        {"xl/vbaProject", "macros"},
        {"xl/pivotTables/", "pivot tables"},
        {"xl/pivotCache/", "pivot tables"},
        {"xl/tables/", "tables"},
        {"xl/externalLinks/", "links to other workbooks"},
    };
    // Adds what shows up as a part of the package. Names are compared by their start, so
    // "xl/comments" also matches "xl/comments1.xml", and a kind the sheets already noted is not
    // repeated.
    for (const ZipReader::Entry& entry : package.Entries())
        for (const auto& [prefix, kind] : parts)
            if (entry.Name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive) &&
                !book.NotCarried.contains(QLatin1String(kind)))
                book.NotCarried << QString::fromLatin1(kind);
    if (writtenByProgram)
        *writtenByProgram = CarriesProgramProperty(package);
    return book;
}

} // namespace

// Both kinds of failure leave as a SheetError with the path in front, as in: Cannot read
// laps.xlsx: it holds no worksheet. The package is built inside the try because opening the file
// can already fail.
SheetWorkbookSnapshot ReadXlsxFile(const QString& path, uint64_t maxEntryBytes, bool* writtenByProgram)
{
    try {
        const XlsxPackage package(path, maxEntryBytes);
        return ReadPackage(package, writtenByProgram);
    } catch (const XlsxFault& fault) {
        throw SheetError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), fault.Reason));
    } catch (const SheetError& e) {
        throw SheetError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), e.Message()));
    }
}

// A file that cannot be opened or is no archive counts as not the program's, so SheetWorkbook asks
// or writes a copy instead of replacing it. Just the custom properties are parsed, not the sheets,
// which matters to SheetExportCopyPath, as it may test several candidates in a row.
bool IsProgramXlsxFile(const QString& path)
{
    try {
        const XlsxPackage package(path, XlsxSmallPartBytes);
        return CarriesProgramProperty(package);
    } catch (const XlsxFault&) {
        return false;
    }
}
