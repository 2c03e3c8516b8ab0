/*
 * Loads and saves title rows, and picks which file a session code uses. Reading takes the encoding
 * from the byte-order mark, decodes strictly and splits the text into titles; writing joins them
 * and encodes them by the same choice. The remembered encoding links the two when one object does
 * both. The free functions at the end build paths by plain concatenation, so their folder must end
 * with a separator.
 */
#include "reports/live/core/fieldfile.h"

#include "shared/ansitext.h"
#include "shared/filenames.h"
#include "shared/unicodetextfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

// A title row of a few dozen column codes is tiny; anything this large is not a field file.
constexpr qint64 kLargestFieldFile = 1 << 20;

// Used in both directions: matched at the start of a file that is read, and put before the encoded
// text on writing.
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LittleMark("\xFF\xFE", 2);
const QByteArray kUtf16BigMark("\xFE\xFF", 2);

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The text of a file in a Unicode encoding without its mark; nothing when the bytes are not
// valid in that encoding.
std::optional<QString> DecodeUnicode(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // Stateless makes a character cut off at the end an error; a decoder that keeps state would
    // hold the bytes back and wait for more.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether the text could be a title row: no control characters but the line breaks and tabs.
bool IsPlainText(QStringView text)
{
    // Binary data without a mark would still decode in the Windows code page, so this check is
    // what tells it from text. One NUL is enough to refuse a file.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// Works on local values and assigns the members only after the last check, which is why a failure
// leaves the object as it was.
bool FieldFile::Read(const QString& fileName, int maxTitles, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    // Checked before readAll, so a huge file is never loaded into memory.
    if (file.size() > kLargestFieldFile) {
        SetError(error, QStringLiteral("%1 is not a field file (too large)").arg(fileName));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(error, QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
        return false;
    }

    // Stands for a file without a mark. The text stays unset when a marked file does not decode,
    // and that is refused below together with control characters.
    Encoding encoding = Encoding::Windows1252;
    std::optional<QString> text;
    if (bytes.startsWith(kUtf8Mark)) {
        encoding = Encoding::Utf8;
        text = DecodeUnicode(QByteArrayView(bytes).sliced(kUtf8Mark.size()), QStringConverter::Utf8);
    } else if (bytes.startsWith(kUtf16LittleMark) || bytes.startsWith(kUtf16BigMark)) {
        const bool little = bytes.startsWith(kUtf16LittleMark);
        encoding = little ? Encoding::Utf16LittleEndian : Encoding::Utf16BigEndian;
        // An odd byte count is a file cut short inside a character.
        if (bytes.size() % 2 == 0)
            text = DecodeUnicode(QByteArrayView(bytes).sliced(2),
                                 little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    } else {
        text = FromWindows1252(bytes);
    }
    if (!text || !IsPlainText(*text)) {
        SetError(error, QStringLiteral("%1 is not a field file (damaged or not text)").arg(fileName));
        return false;
    }

    // The cut comes before blanks are filled in, and a negative limit counts as 0.
    QStringList lines = SplitTextLines(*text);
    if (lines.size() > maxTitles)
        lines.resize(std::max(0, maxTitles));
    for (QString& line : lines)
        if (line.isEmpty())
            line = QStringLiteral(" ");
    Titles = std::move(lines);
    FileEncoding = encoding;
    return true;
}

bool FieldFile::Write(const QString& fileName, QString* error) const
{
    QString text;
    for (const QString& title : Titles)
        text += title + QStringLiteral("\r\n");

    QByteArray bytes;
    Encoding encoding = FileEncoding;
    // Only the local copy changes, as the method is const. The next write decides again, so the
    // same object returns to the code page once its titles fit.
    if (encoding == Encoding::Windows1252 && !FitsWindows1252(text))
        encoding = Encoding::Utf8;
    switch (encoding) {
    case Encoding::Windows1252:
        bytes = ToWindows1252(text);
        break;
    case Encoding::Utf8:
        bytes = kUtf8Mark + text.toUtf8();
        break;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian: {
        const bool little = encoding == Encoding::Utf16LittleEndian;
        // The encoder writes no byte-order mark unless asked to, so the mark is added by hand.
        QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        bytes = (little ? kUtf16LittleMark : kUtf16BigMark) + QByteArray(encoder.encode(text));
        break;
    }
    }

    QSaveFile file(fileName);
    // The steps run in this order and stop at the first failure. QSaveFile fills a temporary file
    // and replaces the target only on commit, so an early exit leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        SetError(error, QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

QString SessionFieldFile(const QString& dataFolder, const QString& sessionCode)
{
    // Absolute and cleaned, so that paths can be compared as text.
    const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const auto inside = [&folder](const QString& path) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // The slash keeps a sibling such as "/data2" from passing for "/data", and the comparison
        // of the parent folder also refuses files in subfolders.
        return clean.startsWith(folder + QLatin1Char('/')) && QFileInfo(clean).absolutePath() == folder;
    };
    QString code = SafeFileName(sessionCode);
    // Shortens the code from the end: "R12" tries R12.fields, R1.fields, then R.fields. A
    // directory of such a name is passed over.
    while (!code.isEmpty()) {
        const QString candidate = dataFolder + code + QStringLiteral(".fields");
        if (inside(candidate) && QFileInfo(candidate).isFile())
            return candidate;
        code.chop(1);
    }
    // Returned without a check that it exists, so the caller must be ready for a missing file.
    return dataFolder + QStringLiteral(".fields");
}

TitleRowSource ReadTitleRowFile(const QString& dataFolder, const QString& stem, int maxTitles,
                                const QStringList& defaults, bool reset, QStringList& titles, const QDate& today)
{
    const QString file = dataFolder + stem + QStringLiteral(".fields");
    // A reset only sets the titles; the file on disk stays untouched until a row is written.
    if (reset || !QFileInfo::exists(file)) {
        titles = defaults;
        return TitleRowSource::Defaults;
    }
    FieldFile fields;
    fields.Titles = titles;
    if (fields.Read(file, maxTitles)) {
        titles = fields.Titles;
        return TitleRowSource::File;
    }
    // Moved aside under a name of its own, never over an earlier one.
    const QString dated = dataFolder + stem + QLatin1Char('_') + today.toString(QStringLiteral("yyyy-MM-dd"));
    // Numbering starts at 2 because the name without a number counts as the first. Once the file
    // has been moved, the next call finds none and gives the defaults.
    QString aside = dated + QStringLiteral(".fields");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = dated + QLatin1Char('_') + QString::number(n) + QStringLiteral(".fields");
    QFile::rename(file, aside);
    return TitleRowSource::Unreadable;
}

bool WriteTitleRowFile(const QString& dataFolder, const QString& stem, const QStringList& titles)
{
    FieldFile fields;
    fields.Titles = titles;
    // On false, an existing file still holds its earlier row.
    return fields.Write(dataFolder + stem + QStringLiteral(".fields"));
}
