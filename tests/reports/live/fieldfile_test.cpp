/*
 * Checks how column titles get to disk and back, and which file a session code leads to, using
 * real files in a data folder made anew for each test or case. The FieldFile tests compare raw
 * bytes as well as titles, because a file read and written again has to keep its encoding and line
 * ends. The error tests look at what the object holds after a failed read, and not just at the
 * returned flag. The SessionFieldFile tests change the files on disk between calls, since the
 * answer depends on which files exist.
 */
#include <gtest/gtest.h>

#include "reports/live/core/fieldfile.h"
#include "shared/ansitext.h"
#include "support/scopeddatafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

// The text in UTF-16 with its byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    // The encoder writes the mark only when asked to, and only ahead of its first output, so each
    // call makes a new one.
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

FieldFile ReadOrFail(const ScopedDataFolder& folder, const QString& name, int maxTitles)
{
    FieldFile file;
    QString error;
    // A non-void function can't use ASSERT_TRUE. After a failed read the test is marked failed but
    // goes on with the file object as it stands.
    EXPECT_TRUE(file.Read(folder.Path(name), maxTitles, &error)) << error.toStdString();
    return file;
}

} // namespace

TEST(FieldFile, WritesOneCrLfLinePerTitleAndReadsABlankLineAsOneBlank)
{
    ScopedDataFolder folder;
    FieldFile written;
    written.Titles = {QStringLiteral("POS"), QStringLiteral("Nr"), QString(), QStringLiteral("Name"), QString()};
    ASSERT_TRUE(written.Write(folder.Path(QStringLiteral("a.fields"))));
    // Five titles give five line ends. On reading, the last CR LF closes the fifth line and
    // doesn't open a sixth.
    EXPECT_EQ(folder.Read(QStringLiteral("a.fields")), QByteArray("POS\r\nNr\r\n\r\nName\r\n\r\n"));

    const FieldFile read = ReadOrFail(folder, QStringLiteral("a.fields"), FieldFile::TimingWindowColumns);
    EXPECT_EQ(read.Titles, (QStringList{QStringLiteral("POS"), QStringLiteral("Nr"), QStringLiteral(" "),
                                        QStringLiteral("Name"), QStringLiteral(" ")}));
    EXPECT_EQ(read.FileEncoding, FieldFile::Encoding::Windows1252);
}

TEST(FieldFile, ReadsTheWindowsCodePageAndWritesItBack)
{
    ScopedDataFolder folder;
    // The literal is split after \xDF because the "e" that follows is a hex digit and would be
    // taken into the escape. In Windows-1252, 80 is the euro sign, F6 is ö and DF is ß.
    ASSERT_TRUE(folder.Write(QStringLiteral("a.fields"), QByteArray("Preis \x80\r\nGr\xF6\xDF"
                                                                    "e\r\n")));
    FieldFile file = ReadOrFail(folder, QStringLiteral("a.fields"), FieldFile::RunningOrderColumns);
    EXPECT_EQ(file.Titles, (QStringList{QStringLiteral("Preis €"), QStringLiteral("Größe")}));
    ASSERT_TRUE(file.Write(folder.Path(QStringLiteral("b.fields"))));
    EXPECT_EQ(folder.Read(QStringLiteral("b.fields")), folder.Read(QStringLiteral("a.fields")));
}

TEST(FieldFile, KeepsTheUnicodeEncodingOfAFileWithAByteOrderMark)
{
    // U+0160 also exists in Windows-1252 (8A), so the text alone doesn't call for Unicode: the
    // encoding written back has to come from the one that was read.
    const QString text = QStringLiteral("Nr\r\nFahrer \u0160\r\n\r\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        FieldFile::Encoding encoding;
    };
    const Case cases[] = {
        {"utf-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), FieldFile::Encoding::Utf8},
        {"utf-16 little-endian", Utf16(text, false), FieldFile::Encoding::Utf16LittleEndian},
        {"utf-16 big-endian", Utf16(text, true), FieldFile::Encoding::Utf16BigEndian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataFolder folder;
        ASSERT_TRUE(folder.Write(QStringLiteral("a.fields"), c.bytes));
        FieldFile file = ReadOrFail(folder, QStringLiteral("a.fields"), FieldFile::PitLaneMonitorColumns);
        EXPECT_EQ(file.Titles,
                  (QStringList{QStringLiteral("Nr"), QStringLiteral("Fahrer \u0160"), QStringLiteral(" ")}));
        EXPECT_EQ(file.FileEncoding, c.encoding);
        // The blank line was read as one blank. Emptying the title again makes the third line a
        // bare CR LF, as in the source bytes.
        file.Titles[2] = QString();
        ASSERT_TRUE(file.Write(folder.Path(QStringLiteral("b.fields"))));
        EXPECT_EQ(folder.Read(QStringLiteral("b.fields")), c.bytes);
    }
}

TEST(FieldFile, DropsTheLinesBeyondTheWindowsColumnCount)
{
    ScopedDataFolder folder;
    QByteArray bytes;
    for (int i = 1; i <= 60; ++i)
        bytes += "C" + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(folder.Write(QStringLiteral("a.fields"), bytes));
    // Surplus lines are not an error: the read succeeds with C1 to C50, and C51 to C60 are left
    // out.
    const FieldFile file = ReadOrFail(folder, QStringLiteral("a.fields"), FieldFile::TimingWindowColumns);
    ASSERT_EQ(file.Titles.size(), 50);
    EXPECT_EQ(file.Titles.last(), QStringLiteral("C50"));
}

TEST(FieldFile, ATitleOutsideTheCodePageMakesAUtf8FileSoNothingIsLost)
{
    ScopedDataFolder folder;
    FieldFile file;
    // U+03C4 has no place in Windows-1252, the encoding a new FieldFile starts with, so Write has
    // to move to UTF-8 by itself.
    file.Titles = {QStringLiteral("Nr"), QStringLiteral("Zeit \u03C4")};
    ASSERT_TRUE(file.Write(folder.Path(QStringLiteral("a.fields"))));
    const FieldFile read = ReadOrFail(folder, QStringLiteral("a.fields"), FieldFile::TimingWindowColumns);
    EXPECT_EQ(read.Titles, file.Titles);
    EXPECT_EQ(read.FileEncoding, FieldFile::Encoding::Utf8);
}

TEST(FieldFile, AnUnreadableOrForeignFileIsAnErrorAndChangesNothing)
{
    struct Case
    {
        const char* name;
        QByteArray bytes; // empty name: no file at all
    };
    // The explicit lengths 8 and 3 keep the zeros, where a plain literal would end at the first
    // one. C3 opens a two-byte sequence that "(" can't continue. The UTF-16 text is 10 bytes with
    // its mark, and chopping one leaves half a unit.
    const Case cases[] = {
        {"binary bytes", QByteArray("PK\x03\x04\x00\x00\x14\x00", 8)},
        {"utf-8 mark with a broken sequence", QByteArray("\xEF\xBB\xBFNr\r\n\xC3(\r\n")},
        {"utf-16 cut inside a character", Utf16(QStringLiteral("Nr\r\n"), false).chopped(1)},
        {"utf-16 with a zero unit", Utf16(QStringView(u"N\0r", 3).toString(), false)},
        {"missing file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataFolder folder;
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(folder.Write(QStringLiteral("a.fields"), c.bytes));
        }
        FieldFile file;
        // A title set beforehand shows whether a failing read has already cleared or partly filled
        // the list.
        file.Titles = {QStringLiteral("Kept")};
        QString error;
        EXPECT_FALSE(file.Read(folder.Path(QStringLiteral("a.fields")), FieldFile::TimingWindowColumns, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("a.fields"))) << error.toStdString();
        EXPECT_EQ(file.Titles, QStringList{QStringLiteral("Kept")});
        // Three of the cases start with a Unicode mark, so the encoding may be stored only once
        // the whole text has been accepted.
        EXPECT_EQ(file.FileEncoding, FieldFile::Encoding::Windows1252);
    }
}

TEST(FieldFile, AFileThatCannotBeWrittenIsAnError)
{
    ScopedDataFolder folder;
    FieldFile file;
    file.Titles = {QStringLiteral("Nr")};
    QString error;
    // The folder "missing" is never created, so the file can't be opened for writing.
    EXPECT_FALSE(file.Write(folder.Path(QStringLiteral("missing/a.fields")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SessionFieldFile, TakesTheLongestSessionCodePrefixWithAFile)
{
    ScopedDataFolder folder;
    const QString data = folder.Folder();
    // With no matching file the answer is still a path, the one for the empty prefix, whether or
    // not that file exists.
    EXPECT_EQ(SessionFieldFile(data, QStringLiteral("IQ01")), data + QStringLiteral(".fields"));
    ASSERT_TRUE(folder.Write(QStringLiteral("IQ.fields"), "Nr\r\n"));
    EXPECT_EQ(SessionFieldFile(data, QStringLiteral("IQ01")), data + QStringLiteral("IQ.fields"));
    EXPECT_EQ(SessionFieldFile(data, QStringLiteral("IQ02")), data + QStringLiteral("IQ.fields"));
    // Now both IQ.fields and IQ01.fields fit the code IQ01, and the longer prefix wins.
    ASSERT_TRUE(folder.Write(QStringLiteral("IQ01.fields"), "Nr\r\n"));
    EXPECT_EQ(SessionFieldFile(data, QStringLiteral("IQ01")), data + QStringLiteral("IQ01.fields"));
    EXPECT_EQ(SessionFieldFile(data, QStringLiteral("R1")), data + QStringLiteral(".fields"));
    EXPECT_EQ(SessionFieldFile(data, QString()), data + QStringLiteral(".fields"));
}

TEST(SessionFieldFile, ASessionCodeWithSeparatorsStaysInsideTheDataFolder)
{
    ScopedDataFolder folder;
    const QString data = folder.Path(QStringLiteral("data/"));
    // This file lies one level above the data folder, so "../x" joined on unchecked would find an
    // existing file there.
    ASSERT_TRUE(folder.Write(QStringLiteral("x.fields"), "Nr\r\n"));
    ASSERT_TRUE(folder.Write(QStringLiteral("data/.fields"), "Nr\r\n"));
    for (const QString& code : {QStringLiteral("../x"), QStringLiteral("..\\x"), QStringLiteral("/x"),
                                QStringLiteral(".."), QStringLiteral("../../x")}) {
        SCOPED_TRACE(code.toStdString());
        const QString file = SessionFieldFile(data, code);
        // Only the folder is compared, as the file name may differ by code. Both calls give the
        // path without a trailing separator.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(data).absolutePath());
    }
}
