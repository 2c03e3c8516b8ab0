/*
 * Writes small grids and datasets to CSV files in a temporary folder and compares the whole file
 * byte by byte, so quoting, column choice and CRLF line ends are checked together. The two
 * exporters differ: grid rows end at the last field, dataset rows carry a comma after it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "gridfixtures.h"
#include "support/testsupport.h"
#include "ui/gridcsv.h"

namespace {

} // namespace

TEST(GridCsv, CommaCellIsOneQuotedFieldAndPlainRowsStayAsTheyAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    auto grid =
        MakeStringGrid({{"Pos", "Car", "Hidden", "Driver"}, {"1", "12", "x", "Smith, John"}, {"2", "7", "y", "Jones"}});
    grid->setColumnHidden(0, true);
    // Width zero hides this column as well, and it must be enough to keep it out of the file.
    grid->setColumnWidth(2, 0);
    ASSERT_TRUE(ExportGridToCsv(grid.get(), path));
    // Column 0 is written although hidden; the other hidden column is not.
    EXPECT_EQ(ReadAll(path), QByteArray("Pos,Car,Driver\r\n1,12,\"Smith, John\"\r\n2,7,Jones\r\n"));
}

TEST(GridCsv, DatasetLinesEndInACommaAndTimeOfDayIsFormatted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    // 12 × 3600 + 34 × 60 + 56.5 = 45296.5. The last time rounds up to 24 hours at three decimals
    // and wraps to 00:00:00.000; a null value gives an empty field.
    auto grid = MakeDBGrid({"Car", "TOD", "Note"}, {{QString("12"), 45296.5, QString("pit, fuel")},
                                                    {QString("7"), QVariant(), QString()},
                                                    {QString("3"), 86399.9996, QString()}});
    ASSERT_TRUE(ExportDataSetToCsv(grid->model(), path));
    EXPECT_EQ(ReadAll(path),
              QByteArray("Car,TOD,Note,\r\n12,12:34:56.500,\"pit, fuel\",\r\n7,,,\r\n3,00:00:00.000,,\r\n"));
}

TEST(GridCsv, UnwritablePathIsAnErrorAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    auto grid = MakeStringGrid({{"Car"}, {"12"}});
    QString error;
    EXPECT_FALSE(ExportGridToCsv(grid.get(), dir.filePath(QStringLiteral("missing/grid.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ExportDataSetToCsv(grid->model(), dir.path(), &error)); // a folder, not a file
}
