/*
 * Pins down CSV output at three levels: CsvField quotes one value, CsvLine joins values with
 * commas, and CsvFileWriter puts lines on disk through Open, WriteLine and Commit, in that order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shared/csvwriter.h"

TEST(CsvWriter, QuotesOnlyFieldsThatNeedIt)
{
    struct Case
    {
        QString field;
        QString written;
    };
    // A comma, a double quote, a line feed or a carriage return makes a field quoted, and inner
    // quotes are doubled. Blanks at the ends do not, and an empty field stays empty instead of
    // becoming a pair of quotes.
    const Case cases[] = {
        {QStringLiteral("1:23.456"), QStringLiteral("1:23.456")},
        {QStringLiteral("Smith, John"), QStringLiteral("\"Smith, John\"")},
        {QStringLiteral("the \"Flyer\""), QStringLiteral("\"the \"\"Flyer\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\r"), QStringLiteral("\"cr\r\"")},
        {QString(), QString()},
        {QStringLiteral(" blanks kept "), QStringLiteral(" blanks kept ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(c.field), c.written) << c.field.toStdString();
}

TEST(CsvWriter, CommaInACellStaysOneField)
{
    EXPECT_EQ(CsvLine({QStringLiteral("7"), QStringLiteral("Smith, John"), QStringLiteral("GTP")}),
              QStringLiteral("7,\"Smith, John\",GTP"));
    // With true as the second argument the line also ends in a comma.
    EXPECT_EQ(CsvLine({QStringLiteral("Car"), QStringLiteral("Lap")}, true), QStringLiteral("Car,Lap,"));
}

TEST(CsvWriter, WritesUtf8LinesEndedByCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    CsvFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.WriteLine({QStringLiteral("Car"), QStringLiteral("Driver")}));
    ASSERT_TRUE(writer.WriteLine({QStringLiteral("12"), QStringLiteral("Jürgen")}));
    ASSERT_TRUE(writer.Commit());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opened without text mode, so the CR LF pairs are compared as stored. No byte order mark
    // comes first.
    EXPECT_EQ(file.readAll(), QByteArray("Car,Driver\r\n12,J\xc3\xbcrgen\r\n"));
}

TEST(CsvWriter, UnwritablePathIsReported)
{
    QTemporaryDir dir;
    CsvFileWriter writer(dir.filePath(QStringLiteral("missing/out.csv")));
    // The failure may surface at Open or only at Commit; either one passes.
    EXPECT_FALSE(writer.Open() && writer.Commit());
    EXPECT_TRUE(writer.ErrorString().contains(QStringLiteral("missing/out.csv")));
}
