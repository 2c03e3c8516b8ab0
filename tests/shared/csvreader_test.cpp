/*
 * Checks the CSV reader against the CSV writer: fields and lines that the writer produced must
 * come back unchanged, and a file that does not exist must yield an error text.
 */
#include "shared/csvreader.h"
#include "shared/csvwriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CsvReader, SplitsTheFieldsThatCsvFieldWrites)
{
    const QStringList fields{QStringLiteral("P\u00e9rez, Jr."), QStringLiteral("say \"hi\""), QString(),
                             QStringLiteral("3.25")};
    // The comma in the first field and the quotes in the second force quoting, so the split has to
    // drop the outer quotes and halve the doubled ones.
    EXPECT_EQ(SplitCsvLine(CsvLine(fields)), fields);
    EXPECT_EQ(SplitCsvLine(u"a,,b"), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(CsvReader, AnImportFileGivesItsLinesWithoutLineEnds)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("in.csv"));
    CsvFileWriter writer(name);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.WriteLine({QStringLiteral("CAR"), QStringLiteral("GREEN")}));
    ASSERT_TRUE(writer.WriteLine({QStringLiteral("7"), QStringLiteral("3.2")}));
    ASSERT_TRUE(writer.Commit());
    const CsvImportText text = ReadCsvImportFile(name);
    EXPECT_TRUE(text.Error.isEmpty());
    // Lines come back whole, commas included; cutting them into fields is left to SplitCsvLine.
    EXPECT_EQ(text.Lines, (QStringList{QStringLiteral("CAR,GREEN"), QStringLiteral("7,3.2")}));
    EXPECT_FALSE(ReadCsvImportFile(dir.filePath(QStringLiteral("missing.csv"))).Error.isEmpty());
}

} // namespace
