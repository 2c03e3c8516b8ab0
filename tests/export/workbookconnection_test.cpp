#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "export/workbookconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A saved workbook of the program at `path` with the sheets "Laps" and "Summary".
void WriteWorkbook(const QString& path)
{
    SheetApp writer;
    SheetWorkbook& book = writer.Open(path);
    book.Rename(*book.Sheet(1), QStringLiteral("Laps"));
    book.Rename(*book.Sheet(2), QStringLiteral("Summary"));
    book.Sheet(1)->SetText(1, 1, QStringLiteral("kept"));
    book.Save();
    writer.Flush();
}

} // namespace

TEST(WorkbookConnection, AttachesTheWorkbookOfTheFileItNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString live = dir.filePath(QStringLiteral("live.xlsx"));
    const QString report = dir.filePath(QStringLiteral("report.xlsx"));
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    WriteWorkbook(live);
    WriteWorkbook(report);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    file.close();

    SheetApp app;
    // A file that is not there: the window asks for one; nothing is opened.
    const WorkbookConnection missing = ConnectWorkbook(app, dir.filePath(QStringLiteral("none.xlsx")));
    EXPECT_TRUE(missing.NeedsChooser);
    EXPECT_EQ(missing.Book, nullptr);
    EXPECT_TRUE(app.Workbooks().isEmpty());
    EXPECT_TRUE(ConnectWorkbook(app, QStringLiteral("Double Click to Select Workbook")).NeedsChooser);

    // A closed file is opened, read and attached.
    const WorkbookConnection opened = ConnectWorkbook(app, live);
    ASSERT_NE(opened.Book, nullptr);
    EXPECT_FALSE(opened.NeedsChooser);
    EXPECT_EQ(opened.Book->SheetNames(), QStringList({"Laps", "Summary", "Sheet3"}));
    EXPECT_EQ(opened.Book->Sheet(1)->Text(1, 1), "kept");
    EXPECT_EQ(opened.Captions,
              QStringList({"Try connecting to Excel Application.", "live.xlsx not opened. Opening workbook.",
                           "Connected to Excel Application, live.xlsx."}));
    EXPECT_TRUE(app.Visible());

    // The report workbook is opened after it and is the active one now; connecting the live
    // workbook again attaches the live one, as it was found by name, with its unsaved cells.
    const WorkbookConnection other = ConnectWorkbook(app, report);
    ASSERT_NE(other.Book, nullptr);
    opened.Book->Sheet(2)->SetNumber(2, 2, 7);
    const WorkbookConnection again = ConnectWorkbook(app, live);
    EXPECT_EQ(again.Book, opened.Book);
    EXPECT_NE(again.Book, other.Book);
    EXPECT_EQ(again.Captions.at(1), "live.xlsx already opened. Connecting to Excel Application.");
    EXPECT_EQ(again.Book->Sheet(2)->Text(2, 2), "7");

    // A file that cannot be read attaches nothing, not the active workbook, and says why.
    const WorkbookConnection failed = ConnectWorkbook(app, broken);
    EXPECT_EQ(failed.Book, nullptr);
    EXPECT_FALSE(failed.NeedsChooser);
    EXPECT_FALSE(failed.Error.isEmpty());
    EXPECT_EQ(failed.Captions.last(), failed.Error);
    EXPECT_TRUE(failed.Error.contains(QStringLiteral("broken.xlsx"))) << failed.Error.toStdString();

    // A name the user just chose that does not exist yet gives a new workbook to be written there.
    const QString fresh = dir.filePath(QStringLiteral("fresh.xlsx"));
    EXPECT_TRUE(ConnectWorkbook(app, fresh).NeedsChooser);
    const WorkbookConnection created = ConnectWorkbook(app, fresh, true);
    ASSERT_NE(created.Book, nullptr);
    EXPECT_EQ(created.Book->Count(), 3);
    EXPECT_EQ(created.Book->Path(), QFileInfo(fresh).absoluteFilePath());
}

TEST(WorkbookConnection, AWorkbookOfTheSameNameFromAnotherFolderIsNotWrittenInstead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString first = dir.filePath(QStringLiteral("a/laps.xlsx"));
    const QString second = dir.filePath(QStringLiteral("b/laps.xlsx"));
    WriteWorkbook(first);
    WriteWorkbook(second);
    SheetApp app;
    ASSERT_NE(ConnectWorkbook(app, first).Book, nullptr);
    const WorkbookConnection clash = ConnectWorkbook(app, second);
    EXPECT_EQ(clash.Book, nullptr);
    EXPECT_EQ(clash.Captions.at(1), "laps.xlsx not opened. Opening workbook.");
    EXPECT_TRUE(clash.Captions.last().contains(QStringLiteral("already open"))) << clash.Captions.last().toStdString();
}

// A new name typed in the chooser makes the workbook file at once: its sheets are there to choose
// from, and the next connection (a sheet list opened, the next export) finds the file instead of
// asking for one again.
TEST(WorkbookConnection, ANewNameChosenMakesItsWorkbookFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("reports.xlsx"));
    SheetApp app;
    const WorkbookConnection made = ConnectWorkbook(app, path, true);
    ASSERT_NE(made.Book, nullptr);
    EXPECT_FALSE(made.NeedsChooser);
    EXPECT_EQ(made.Book->SheetNames().size(), 3);
    app.Flush();
    EXPECT_TRUE(QFileInfo(path).isFile());
    const WorkbookConnection again = ConnectWorkbook(app, path);
    EXPECT_FALSE(again.NeedsChooser);
    EXPECT_EQ(again.Book, made.Book);
    // Read by another program start, it holds the same sheets.
    SheetApp reader;
    EXPECT_EQ(reader.Open(path).SheetNames(), made.Book->SheetNames());
}
