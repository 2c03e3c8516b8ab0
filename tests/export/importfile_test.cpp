/*
 * Checks that ReadImportFile turns a file's bytes into text by its byte order mark, and that a
 * file it cannot take comes back with Ok false and an error naming the file. Each case writes its
 * own file into a temporary folder and reads it back.
 */
#include "export/importfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file is closed when the function returns, so its bytes are on disk before the caller reads
// them.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(ImportFile, TextByItsByteOrderMark)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The length is given because the zero bytes would end the text early. The literals are split
    // because "C" would be read as part of the hex escape before it, and "7" as part of the octal
    // one.
    const QByteArray le("\xFF\xFE" "C\0a\0r\0,\0\xE9\0\r\0\n\0" "7\0", 18);
    const QByteArray be("\xFE\xFF\0C\0a\0r\0,\0\xE9\0\r\0\n\0" "7", 18);
    // Line ends come out as "\n", and the mark itself is not part of the text. A byte that is not
    // UTF-8 becomes U+FFFD without failing the read.
    const std::vector<Case> cases = {
        {"le.csv", le, QStringLiteral("Car,\u00E9\n7")},
        {"be.csv", be, QStringLiteral("Car,\u00E9\n7")},
        {"bom.csv", QByteArray("\xEF\xBB\xBF" "Car,\xC3\xA9\n7"), QStringLiteral("Car,\u00E9\n7")},
        {"plain.csv", QByteArray("Car\n7"), QStringLiteral("Car\n7")},
        {"bad.csv", QByteArray("Car\xFF\n7"), QStringLiteral("Car\uFFFD\n7")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const ImportFileText read = ReadImportFile(WriteFile(dir, c.name, c.bytes));
        EXPECT_TRUE(read.Ok) << c.name;
        EXPECT_EQ(read.Text, c.text) << c.name;
    }
}

TEST(ImportFile, UnreadableOrTooLargeFileIsNamedWithItsReason)
{
    QTemporaryDir dir;
    const ImportFileText missing = ReadImportFile(dir.filePath(QStringLiteral("missing.csv")));
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(missing.Error.contains(QStringLiteral("missing.csv"))) << missing.Error.toStdString();

    const QString path = dir.filePath(QStringLiteral("large.csv"));
    QFile large(path);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused.
    ASSERT_TRUE(large.resize(kLargestImportFile + 1)); // sparse: nothing is written
    large.close();
    const ImportFileText tooLarge = ReadImportFile(path);
    EXPECT_FALSE(tooLarge.Ok);
    EXPECT_TRUE(tooLarge.Error.contains(QStringLiteral("large.csv")));
    EXPECT_TRUE(tooLarge.Error.contains(QStringLiteral("64 MiB")));
}

} // namespace
