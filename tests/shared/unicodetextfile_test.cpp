/*
 * Writes small files of raw bytes and compares the lines LoadUnicodeTextFile reads from them.
 * Utf16 encodes a text in the wanted byte order, WriteFile puts the bytes on disk, and the loader
 * fills a list given by reference. A file that does not exist is expected to raise TextFileError.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shared/unicodetextfile.h"

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    // The single name is reused by every case: Truncate drops the earlier bytes, and the file is
    // closed, and so flushed, when the function returns.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // É is 0x00C9, so it is stored as C9 00 in little-endian and 00 C9 in big-endian order.
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

struct FileCase
{
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

} // namespace

TEST(UnicodeTextFile, ReadsUtf16LinesInEitherByteOrder)
{
    const QString text = QStringLiteral("Équipe\r\nLine two\nthird\rlast");
    const QStringList lines = {QStringLiteral("Équipe"), QStringLiteral("Line two"), QStringLiteral("third"),
                               QStringLiteral("last")};
    // A break at the very end opens no further line, so "a\r\n\r\n" gives "a" and one empty line.
    // An odd last byte counts as the low half of a unit.
    const FileCase cases[] = {
        {"little-endian mark", QByteArray("\xFF\xFE", 2) + Utf16(text, false), lines},
        {"big-endian mark", QByteArray("\xFE\xFF", 2) + Utf16(text, true), lines},
        {"no mark", Utf16(text, false), lines},
        {"ends at a zero unit",
         Utf16(QStringLiteral("a\nb"), false) + QByteArray(2, '\0') + Utf16(QStringLiteral("c"), false),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"break at the end", Utf16(QStringLiteral("a\r\n\r\n"), false), {QStringLiteral("a"), QString()}},
        {"odd last byte", Utf16(QStringLiteral("ab"), false) + QByteArray("c", 1), {QStringLiteral("abc")}},
        {"empty", QByteArray(), {}},
        {"mark only", QByteArray("\xFF\xFE", 2), {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content shows that loading replaces the list, even for an empty file.
        QStringList result = {QStringLiteral("old")};
        LoadUnicodeTextFile(WriteFile(dir, c.bytes), result);
        EXPECT_EQ(result, c.lines);
    }
}

TEST(UnicodeTextFile, ReportsAMissingFileAndKeepsTheList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList lines = {QStringLiteral("kept")};
    EXPECT_THROW(LoadUnicodeTextFile(dir.filePath(QStringLiteral("missing.txt")), lines), TextFileError);
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
}
