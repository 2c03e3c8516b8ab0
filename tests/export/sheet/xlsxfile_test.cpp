#include "export/sheet/sheetapp.h"
#include "export/sheet/xlsxfile.h"
#include "shared/colours.h"
#include "support/xlsxparts.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A part of a saved file, read with libzip alone, not through the layer's reader.
QByteArray RawPart(const QString& path, const char* name)
{
    QString error;
    const QByteArray bytes = ReadXlsxPart(path, name, &error);
    if (bytes.isEmpty() && error.startsWith(QLatin1String("libzip")))
        ADD_FAILURE() << error.toStdString();
    return bytes;
}

using RawCell = RawXlsxCell;

// The cells of a raw sheet part by reference; fails the test when the XML is not well formed.
std::map<QString, RawCell> RawCells(const QByteArray& xml)
{
    QString error;
    std::map<QString, RawCell> cells = ReadXlsxCells(xml, &error);
    EXPECT_EQ(error, "");
    return cells;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SaveAndWait(SheetApp& app, SheetWorkbook& book, const SheetOverwriteConfirm& confirm = {})
{
    const SheetSaveRequest request = book.Save(confirm);
    app.Flush();
    EXPECT_EQ(book.LastSaveError(), "");
    return request.Target;
}

// The workbook every round trip writes: two named sheets and one left as made.
void FillSample(SheetWorkbook& book)
{
    SheetWorksheet& laps = *book.Sheet(1);
    book.Rename(laps, "Laps");
    laps.SetText(1, 1, "Lap");
    laps.SetText(1, 2, "Driver");
    laps.SetText(1, 3, "Lap Time");
    laps.SetNumber(2, 1, 1);
    laps.SetText(2, 2, QString::fromUtf8("P\xC3\xA9rez"));
    laps.SetText(2, 3, "1:23.456");
    laps.SetNumber(2, 4, 83.456);
    laps.SetText(2, 5, "=1+1");
    laps.SetText(2, 6, "'007");
    laps.SetFormula(3, 4, "=D2*2", 166.912);
    laps.SetFormula(3, 5, "=E2&\"!\"", QString("=1+1!"));
    laps.SetColumnWidth(2, 20);
    laps.SetFill(SheetRange{4, 1, 4, 1}, 255);
    laps.SetFill(SheetRange{4, 2, 4, 2}, 65280);
    laps.SetFill(SheetRange{4, 3, 4, 3}, 65535);
    laps.SetFontColour(SheetRange{4, 2, 4, 2}, RgbColour(0, 0, 255));
    laps.SetBold(SheetRange{4, 3, 4, 3}, true);
    laps.FormatRows(1, 1, SheetWorksheet::HeaderStyle(RgbColour(0, 0, 128)));
    book.Rename(*book.Sheet(2), "Pit Stops");
    book.Sheet(2)->SetNumber(5, 3, -0.25);
}

TEST(XlsxFile, ASavedWorkbookReadsBackWithItsNamesValuesWidthsAndFormats)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("round.xlsx");
    {
        SheetApp app;
        SheetWorkbook& book = app.Open(path);
        FillSample(book);
        EXPECT_EQ(SaveAndWait(app, book), path);
        EXPECT_FALSE(book.IsDirty());
    }
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    EXPECT_TRUE(book.WrittenByProgram());
    EXPECT_FALSE(book.IsDirty());
    EXPECT_EQ(book.SheetNames(), QStringList({"Laps", "Pit Stops", "Sheet3"}));
    const SheetWorksheet& laps = *book.Sheet("laps");
    EXPECT_EQ(laps.Text(1, 3), "Lap Time");
    EXPECT_EQ(laps.Text(2, 1), "1");
    EXPECT_EQ(laps.Text(2, 2), QString::fromUtf8("P\xC3\xA9rez"));
    EXPECT_EQ(laps.Text(2, 3), "1:23.456");
    EXPECT_EQ(laps.Data().Find(2, 4)->Kind(), SheetCellKind::Number);
    EXPECT_EQ(laps.Text(2, 4), "83.456");
    EXPECT_EQ(laps.Text(2, 5), "=1+1");
    EXPECT_EQ(laps.Formula(2, 5), "");
    EXPECT_EQ(laps.Text(2, 6), "007");
    EXPECT_EQ(laps.Formula(3, 4), "=D2*2");
    EXPECT_EQ(laps.Text(3, 4), "166.912");
    EXPECT_EQ(laps.Formula(3, 5), "=E2&\"!\"");
    EXPECT_EQ(laps.Text(3, 5), "=1+1!");
    EXPECT_EQ(laps.ColumnWidth(2), 20);
    EXPECT_EQ(laps.Style(4, 1), (SheetStyle{255, SheetNoColour, false}));
    EXPECT_EQ(laps.Style(4, 2), (SheetStyle{65280, RgbColour(0, 0, 255), false}));
    EXPECT_EQ(laps.Style(4, 3), (SheetStyle{65535, SheetNoColour, true}));
    EXPECT_EQ(laps.Style(1, 1), (SheetStyle{RgbColour(0, 0, 128), ColourWhite, true}));
    EXPECT_EQ(book.Sheet(2)->Text(5, 3), "-0.25");
}

TEST(XlsxFile, TheSavedPartsHoldTheCellsTypesFormulasWidthsAndColours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.xlsx");
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    FillSample(book);
    SaveAndWait(app, book);

    const QByteArray workbook = RawPart(path, "xl/workbook.xml");
    const qsizetype laps = workbook.indexOf("<sheet name=\"Laps\"");
    const qsizetype pits = workbook.indexOf("<sheet name=\"Pit Stops\"");
    const qsizetype third = workbook.indexOf("<sheet name=\"Sheet3\"");
    EXPECT_TRUE(laps >= 0 && laps < pits && pits < third) << workbook.toStdString();

    const QByteArray sheet = RawPart(path, "xl/worksheets/sheet1.xml");
    std::map<QString, RawCell> cells = RawCells(sheet);
    // Texts are written inline (the writer's constant-memory mode keeps no shared text table).
    EXPECT_EQ(cells["B2"].Type, "inlineStr");
    EXPECT_EQ(cells["B2"].Text, QString::fromUtf8("P\xC3\xA9rez"));
    EXPECT_TRUE(sheet.contains("P\xC3\xA9rez"));
    EXPECT_TRUE(cells["D2"].Type.isEmpty() || cells["D2"].Type == "n");
    EXPECT_EQ(cells["D2"].Value, "83.456");
    EXPECT_EQ(cells["E2"].Type, "inlineStr");
    EXPECT_EQ(cells["E2"].Text, "=1+1");
    EXPECT_EQ(cells["E2"].Formula, "");
    EXPECT_EQ(cells["F2"].Text, "007");
    EXPECT_EQ(cells["D3"].Formula, "D2*2");
    EXPECT_EQ(cells["D3"].Value, "166.912");
    EXPECT_EQ(cells["E3"].Type, "str");
    EXPECT_EQ(cells["E3"].Formula, "E2&\"!\"");
    EXPECT_EQ(cells["E3"].Value, "=1+1!");
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"2\" width=\"20.7109375\" customWidth=\"1\"/>"))
        << sheet.toStdString();

    const QByteArray styles = RawPart(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<fgColor rgb=\"FFFF0000\"/>")); // program colour 255: red
    EXPECT_TRUE(styles.contains("<fgColor rgb=\"FF00FF00\"/>")); // 65280: green
    EXPECT_TRUE(styles.contains("<fgColor rgb=\"FFFFFF00\"/>")); // 65535: yellow
    EXPECT_TRUE(styles.contains("<color rgb=\"FF0000FF\"/>"));   // a blue font
    EXPECT_TRUE(RawPart(path, "docProps/custom.xml").contains(SheetProgramProperty));
}

// Runs a Python script with openpyxl on the file; its output, or nullopt when openpyxl is missing.
std::optional<QString> OpenpyxlOutput(const QString& script, const QString& path)
{
    // The system's own Python, where the Debian package installs openpyxl.
    const QString python =
        QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        return std::nullopt;
    QProcess check;
    check.start(python, {"-c", "import openpyxl"});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        return std::nullopt;
    QProcess process;
    process.start(python, {"-c", script, path});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(XlsxFile, ASpreadsheetReaderOpensTheSavedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("openpyxl.xlsx");
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    FillSample(book);
    SaveAndWait(app, book);

    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(wb.sheetnames))\n"
        "ws = wb['Laps']\n"
        "for ref in ['B2', 'C2', 'D2', 'E2', 'F2', 'D3']:\n"
        "    c = ws[ref]\n"
        "    print(ref, c.data_type, c.value)\n"
        "print('width', ws.column_dimensions['B'].width)\n"
        "print('fill', ws['A4'].fill.fgColor.rgb, ws['B4'].fill.fgColor.rgb, ws['C4'].fill.fgColor.rgb)\n"
        "print('bold', ws['C4'].font.b, ws['A4'].font.b)\n");
    const std::optional<QString> output = OpenpyxlOutput(script, path);
    if (!output)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    const QStringList lines = output->split('\n');
    const QStringList expected = {"Laps|Pit Stops|Sheet3",
                                  QString::fromUtf8("B2 s P\xC3\xA9rez"),
                                  "C2 s 1:23.456",
                                  "D2 n 83.456",
                                  "E2 s =1+1",
                                  "F2 s 007",
                                  "D3 f =D2*2",
                                  "width 20.7109375",
                                  "fill FFFF0000 FF00FF00 FFFFFF00",
                                  "bold True False"};
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << output->toStdString();
}

TEST(XlsxFile, HostileTextsStayTheSameTextInAWellFormedFile)
{
    const QStringList texts = {
        QString::fromUtf8("ctrl\x01\x02\x1F end"),
        QStringLiteral("cr\rlf\ntab\t"),
        QString(QStringLiteral("nul")) + QChar(0) + QStringLiteral("after"),
        QStringLiteral("]]><![CDATA[x]]>"),
        QStringLiteral("<b>&amp;\"'</b>"),
        QStringLiteral("_x0041_ stays _x005F_ too"),
        QString(QChar(0xFFFE)) + QChar(0xFFFF),
        QStringLiteral("=SUM(A1:A9)"),
        QStringLiteral("+44 20"),
        QStringLiteral("-1"),
        QStringLiteral("@cmd"),
        QString::fromUtf8("\xF0\x9F\x8F\x81 flag"),
        QString(20000, QLatin1Char('w')),
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile.xlsx");
    {
        SheetApp app;
        SheetWorkbook& book = app.Open(path);
        for (int i = 0; i < texts.size(); ++i)
            book.Sheet(1)->SetText(i + 1, 1, texts[i]);
        book.Sheet(1)->SetFormula(1, 2, "=A1", texts[0]);
        SaveAndWait(app, book);
    }
    std::map<QString, RawCell> cells = RawCells(RawPart(path, "xl/worksheets/sheet1.xml"));
    for (int i = 0; i < texts.size(); ++i) {
        const RawCell& cell = cells[QStringLiteral("A%1").arg(i + 1)];
        EXPECT_EQ(cell.Type, "inlineStr") << i;
        EXPECT_EQ(cell.Formula, "") << i;
    }
    SheetApp app;
    const SheetWorksheet& sheet = *app.Open(path).Sheet(1);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(sheet.Text(i + 1, 1), texts[i]) << i;
    EXPECT_EQ(sheet.Text(1, 2), texts[0]);

    const std::optional<QString> output = OpenpyxlOutput(
        "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\nprint(ws['A8'].data_type, "
        "ws['A8'].value)\n",
        path);
    if (output) {
        EXPECT_EQ(output->trimmed(), "s =SUM(A1:A9)");
    }
}

TEST(XlsxFile, ALargeSheetIsWrittenWholeInRowOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.xlsx");
    constexpr int Rows = 12000;
    {
        SheetApp app;
        SheetWorkbook& book = app.Open(path);
        SheetWorksheet& sheet = *book.Sheet(1);
        // Written column by column, as the lap-times export does, the rows still come out in order.
        for (int c = 1; c <= 4; ++c)
            for (int r = 1; r <= Rows; ++r) {
                if (c % 2)
                    sheet.SetNumber(r, c, r * 0.5 + c);
                else
                    sheet.SetText(r, c, QStringLiteral("T%1").arg(r % 977));
            }
        sheet.SetText(SheetMaxRows, SheetMaxColumns, "corner");
        SaveAndWait(app, book);
    }
    SheetApp app;
    const SheetWorksheet& sheet = *app.Open(path).Sheet(1);
    EXPECT_EQ(sheet.Data().CellCount(), size_t{4 * Rows + 1});
    EXPECT_EQ(sheet.Text(Rows, 3), QString::number(Rows * 0.5 + 3));
    EXPECT_EQ(sheet.Text(Rows, 4), QStringLiteral("T%1").arg(Rows % 977));
    EXPECT_EQ(sheet.Text(SheetMaxRows, SheetMaxColumns), "corner");
    EXPECT_TRUE(RawPart(path, "xl/worksheets/sheet1.xml").contains("<c r=\"XFD1048576\" t=\"inlineStr\">"));
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(XlsxFile, ASaveThatRunsOutOfDiskLeavesTheOldFileAndIsMadeAgainNextTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.xlsx");
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    book.Sheet(1)->SetText(1, 1, "old");
    SaveAndWait(app, book);
    const QByteArray before = FileBytes(path);

    for (int r = 1; r <= 20000; ++r)
        book.Sheet(1)->SetText(r, 2, QStringLiteral("new text %1").arg(r));
    // A file size limit makes every write past it fail as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    book.Save();
    app.Flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(book.LastSaveError().isEmpty());
    EXPECT_TRUE(book.LastSaveError().contains("full.xlsx")) << book.LastSaveError().toStdString();
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"full.xlsx"}));
    EXPECT_TRUE(book.IsDirty());

    SaveAndWait(app, book);
    EXPECT_FALSE(book.IsDirty());
    SheetApp reader;
    EXPECT_EQ(reader.Open(path).Sheet(1)->Text(20000, 2), "new text 20000");
}

TEST(XlsxFile, ASaveIntoAFolderThatCannotTakeFilesFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SheetApp app;
    SheetWorkbook& book = app.Open(dir.filePath("notafolder/book.xlsx"));
    book.Save();
    app.Flush();
    EXPECT_TRUE(book.LastSaveError().contains("book.xlsx")) << book.LastSaveError().toStdString();
    EXPECT_TRUE(book.IsDirty());
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"notafolder"}));

    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the super-user";
    const QString path = dir.filePath("ro/book.xlsx");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    SheetWorkbook& kept = app.Open(path);
    kept.Sheet(1)->SetText(1, 1, "first");
    SaveAndWait(app, kept);
    const QByteArray before = FileBytes(path);
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    kept.Sheet(1)->SetText(1, 1, "second");
    kept.Save();
    app.Flush();
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(kept.LastSaveError().isEmpty());
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(kept.IsDirty());
}

TEST(XlsxFile, AWorkbookOfAnotherProgramIsReadAndOnlyOverwrittenWhenConfirmed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.xlsx");
    ASSERT_TRUE(WriteZip(path, ForeignXlsxEntries()));
    const QByteArray original = FileBytes(path);

    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    EXPECT_FALSE(book.WrittenByProgram());
    EXPECT_EQ(book.SheetNames(), QStringList({"Budget", "Notes"}));
    const SheetWorksheet& budget = *book.Sheet(1);
    EXPECT_EQ(budget.Text(1, 1), "Item");
    EXPECT_EQ(budget.Text(1, 2), "Tires");
    EXPECT_EQ(budget.Text(3, 1), "1200.5");
    EXPECT_EQ(budget.Formula(3, 2), "=A3*2");
    EXPECT_EQ(budget.Text(3, 2), "2401");
    EXPECT_EQ(budget.Text(3, 3), QString::fromUtf8("P\xC3\xA9rez\r"));
    EXPECT_EQ(budget.Text(3, 4), "next");
    EXPECT_EQ(budget.Text(3, 5), "TRUE");

    // Without a confirmation the copy beside it is written, and later saves keep to the copy.
    const SheetSaveRequest first = book.Save();
    app.Flush();
    EXPECT_TRUE(first.ExportCopy);
    EXPECT_EQ(first.Target, dir.filePath("theirs-export.xlsx"));
    EXPECT_EQ(FileBytes(path), original);
    book.Sheet(1)->SetText(5, 1, "added");
    int asked = 0;
    EXPECT_EQ(book.Save([&asked](const QString&) { return ++asked, true; }).Target, first.Target);
    app.Flush();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(FileBytes(path), original);
    SheetApp reader;
    EXPECT_EQ(reader.Open(first.Target).Sheet(1)->Text(5, 1), "added");
    EXPECT_TRUE(reader.Open(first.Target).WrittenByProgram());
}

TEST(XlsxFile, AWorkbookOfAnotherProgramNamesWhatASaveWouldNotCarryAndKeepsTheChosenTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.xlsx");
    ZipEntries entries = ForeignXlsxEntries();
    for (auto& [name, bytes] : entries)
        if (name == "xl/worksheets/sheet1.xml")
            bytes.replace(bytes.find("</sheetData>"), 12,
                          "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>");
        else if (name == "xl/workbook.xml")
            bytes.replace(bytes.find("</sheets>"), 9,
                          "</sheets><definedNames><definedName name=\"MyRange\">Budget!$A$1:$B$3</definedName>"
                          "</definedNames>");
    entries.push_back({"xl/charts/chart1.xml", "<c:chartSpace/>"});
    ASSERT_TRUE(WriteZip(path, entries));
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    EXPECT_EQ(book.NotCarried(), (QStringList{"defined names", "merged cells", "charts or pictures"}));
    EXPECT_FALSE(book.SaveTargetChosen());
    EXPECT_EQ(QFileInfo(book.SaveTargetPath()).fileName(), "theirs-export.xlsx");
    book.ChooseSaveTarget(true);
    EXPECT_TRUE(book.SaveTargetChosen());
    EXPECT_EQ(book.SaveTargetPath(), path);
    book.Sheet(1)->SetText(9, 1, "ours");
    // Chosen: no confirmation is asked, the file itself is written.
    EXPECT_EQ(book.Save([](const QString&) {
                      ADD_FAILURE() << "asked";
                      return false;
                  })
                  .Target,
              path);
    app.Flush();
    EXPECT_TRUE(IsProgramXlsxFile(path));
    // A workbook the program made has nothing to choose.
    SheetWorkbook& ours = app.Open(dir.filePath("ours.xlsx"));
    EXPECT_TRUE(ours.SaveTargetChosen());
    EXPECT_TRUE(ours.NotCarried().isEmpty());
}

TEST(XlsxFile, AConfirmedOverwriteReplacesTheOtherProgramsWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.xlsx");
    ASSERT_TRUE(WriteZip(path, ForeignXlsxEntries()));
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    book.Sheet(2)->SetText(1, 1, "ours now");
    QString askedFor;
    const SheetSaveRequest request = book.Save([&askedFor](const QString& file) {
        askedFor = file;
        return true;
    });
    app.Flush();
    EXPECT_EQ(askedFor, path);
    EXPECT_FALSE(request.ExportCopy);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("theirs-export.xlsx")));
    EXPECT_TRUE(IsProgramXlsxFile(path));
}

TEST(XlsxFile, DamagedOrForeignFilesAreRefusedNamingTheFileAndLeftUntouched)
{
    ZipEntries badXml = ForeignXlsxEntries();
    badXml[4].second = "<sst><si><t>broken</si>";
    ZipEntries badReference = ForeignXlsxEntries();
    badReference[5].second =
        "<worksheet><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>";
    ZipEntries badShared = ForeignXlsxEntries();
    badShared[5].second =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row></sheetData></worksheet>";
    ZipEntries badNumber = ForeignXlsxEntries();
    badNumber[5].second = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>abc</v></c></row></sheetData></worksheet>";
    ZipEntries noWorkbook = {{"hello.txt", "hello"}};
    ZipEntries huge = ForeignXlsxEntries();
    huge[5].second = "<worksheet>" + std::string(3u << 20, ' ') + "</worksheet>";
    const struct
    {
        const char* Name;
        std::optional<ZipEntries> Entries; // none: the bytes below as the file
        const char* Bytes;
    } cases[] = {
        {"text.xlsx", std::nullopt, "this is no zip archive"},
        {"empty.xlsx", std::nullopt, ""},
        {"noworkbook.xlsx", noWorkbook, ""},
        {"badxml.xlsx", badXml, ""},
        {"badreference.xlsx", badReference, ""},
        {"badshared.xlsx", badShared, ""},
        {"badnumber.xlsx", badNumber, ""},
        {"huge.xlsx", huge, ""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.Name);
        if (c.Entries) {
            ASSERT_TRUE(WriteZip(path, *c.Entries));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Bytes);
        }
        const QByteArray before = FileBytes(path);
        SheetApp app;
        app.SetReadLimit(1u << 20);
        try {
            app.Open(path);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.Message().contains(c.Name)) << e.Message().toStdString();
        }
        EXPECT_EQ(app.Workbooks().size(), 0) << c.Name;
        EXPECT_EQ(FileBytes(path), before) << c.Name;
    }
}

TEST(XlsxFile, SavesRequestedInTurnLeaveTheLatestState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("turns.xlsx");
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    for (int lap = 1; lap <= 30; ++lap) {
        book.Sheet(1)->SetNumber(lap + 1, 1, lap);
        book.Save();
    }
    app.Flush();
    EXPECT_FALSE(book.IsDirty());
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"turns.xlsx"}));
    SheetApp reader;
    EXPECT_EQ(reader.Open(path).Sheet(1)->Text(31, 1), "30");
}

TEST(XlsxFile, ASheetNamedWithALoneSurrogateSavesAndSavesAgain)
{
    // Bytes read as UTF-16 (little-endian): one high surrogate without its pair.
    const QByteArray bytes("Ab\x00\xD8"
                           "cd\xFFrow",
                           10);
    const QString name(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    ASSERT_TRUE(name.contains(QChar(0xD800)));

    QTemporaryDir dir;
    const QString path = dir.filePath("surrogate.xlsx");
    SheetApp app;
    SheetWorkbook& book = app.Open(path);
    SheetWorksheet& sheet = book.Add(name);
    EXPECT_FALSE(sheet.Name().contains(QChar(0xD800)));
    EXPECT_EQ(book.Sheet(name), &sheet); // found again by the name it was given
    sheet.SetText(1, 1, "first");
    SaveAndWait(app, book);
    sheet.SetText(2, 1, "second");
    SaveAndWait(app, book);
    SheetApp reader;
    SheetWorkbook& read = reader.Open(path);
    ASSERT_NE(read.Sheet(sheet.Name()), nullptr);
    EXPECT_EQ(read.Sheet(sheet.Name())->Text(2, 1), "second");
}

} // namespace
