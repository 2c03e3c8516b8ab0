/*
 * Prints string grids and dataset grids and checks where the cells land, what they show and how
 * pages break. A PaperJob paints at 600 dpi into an image while its canvas records each cell with
 * page, rectangle, text and fill; the assertions read that record, mostly by index in drawing
 * order. The fixture sets the global print margins to half an inch and collects message boxes as
 * texts, so an error report can be told from an exception. Two tests print real PDF files instead,
 * one to extract its text and one to check the room left for a footer.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

#include "gridfixtures.h"
#include "shared/printmargins.h"
#include "shared/timetext.h"
#include "ui/dialogs.h"
#include "ui/gridcells.h"
#include "ui/gridprint.h"
#include "ui/headedprint.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"
#include "ui/tableprinter.h"

namespace {

// The pixel numbers below follow from this: half an inch of margin is 300 pixels, and paper of 4
// by 3 inches is 2400 by 1800.
constexpr int kDpi = 600;

// Paper of the given size in inches at 600 dpi, painted white.
QImage Paper(double widthInches, double heightInches)
{
    QImage paper(qRound(widthInches * kDpi), qRound(heightInches * kDpi), QImage::Format_RGB32);
    // Qt takes the resolution of an image from its dots per metre, so point sizes are scaled to
    // 600 dpi: 600 / 0.0254 rounds to 23622. Without this, fonts would be measured at the image's
    // default resolution.
    paper.setDotsPerMeterX(qRound(kDpi / 0.0254));
    paper.setDotsPerMeterY(qRound(kDpi / 0.0254));
    paper.fill(Qt::white);
    return paper;
}

// A print job on image paper that records the cells it draws.
struct PaperJob
{
    PaperJob(double widthInches, double heightInches) : paper(Paper(widthInches, heightInches)), painter(&paper)
    {
        // Cells() is what the tests look at, so recording has to be on before anything is printed.
        canvas.SetRecording(true);
    }

    // The order of these members matters: the painter opens on the paper and the canvas is built
    // on the painter. They are destroyed in reverse, so the painter is gone before its image.
    QImage paper;
    QPainter painter;
    PrintCanvas canvas{painter};
};

// PrintMargins is a global shared with the printing code, so it is set before a test and put back
// after it. Otherwise one test's margins would leak into the next.
class GridPrintTest : public ::testing::Test
{
protected:
    void SetUp() override { PrintMargins = {0.5, 0.5, 0.5, 0.5}; }
    void TearDown() override { PrintMargins = saved; }

    // Cells of one page, in drawing order.
    static QList<PrintCanvas::Cell> OnPage(const PrintCanvas& canvas, int page)
    {
        // Pages count from 0. Drawing order is kept, so the first cells of the result are the
        // column titles at the top of that page.
        QList<PrintCanvas::Cell> cells;
        for (const PrintCanvas::Cell& cell : canvas.Cells())
            if (cell.page == page)
                cells.append(cell);
        return cells;
    }

    // Copied while the fixture is constructed, which is before SetUp overwrites the global.
    const TPrintMargins saved = PrintMargins;
    QStringList messages;
    // Declared after messages because the handler writes into it: the handlers are then removed
    // before the list is destroyed.
    ScopedDialogHandlers answers{{[this](const QString& text, MessageIcon) { messages.append(text); }, {}, {}}};
};

// Paper pixels per screen pixel of the grid's font on the test paper.
double PaperPerScreen(const QTableView& grid)
{
    // Text widths are whole pixels, so a long run of digits is measured to make the rounding small
    // against the total.
    const QString reference(80, QLatin1Char('8'));
    const QImage paper = Paper(1, 1);
    // The same font is measured once for the paper's resolution and once for the screen's. A 96
    // dpi screen gives about 600 / 96 = 6.25.
    return double(QFontMetrics(grid.font(), &paper).horizontalAdvance(reference)) /
           QFontMetrics(grid.font()).horizontalAdvance(reference);
}

// The texts are chosen for their edge cases: a comma inside a name, a time in seconds above one
// minute, and -1 for no time.
std::unique_ptr<QTableWidget> PrintedResultsGrid()
{
    return MakeStringGrid(
        {{"Pos", "Car", "Driver", "Best"}, {"1", "12", "Smith, John", "83.456"}, {"2", "7", "Jones", "-1"}});
}

// A model whose records after the first cannot be read.
class FailingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Row 0 can be read and the titles come from headerData, so printing gets under way before the
    // first failure. Other roles still go to the base class.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.row() >= 1 && (role == Qt::DisplayRole || role == Qt::EditRole))
            throw std::runtime_error("record cannot be read");
        return QStandardItemModel::data(index, role);
    }
};

} // namespace

TEST_F(GridPrintTest, HalfInchMarginPutsTheTableAtPixel300)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = PrintedResultsGrid();
    // The start position 0 lies above the margin, so the first cell shows that printing was moved
    // down to it: 0.5 × 600 = 300, plus one line for the title.
    PrintStringGrid(canvas, grid.get(), QStringLiteral("Results"), 0, 0, false, 3, false);
    ASSERT_FALSE(canvas.Cells().isEmpty());
    EXPECT_EQ(canvas.Cells().first().rect.left(), 300);
    EXPECT_EQ(canvas.Cells().first().rect.top(), 300 + canvas.TextHeight(QStringLiteral("Results")));
    job.painter.end();
    const QImage& paper = job.paper;
    // The title is printed from the margin on.
    bool inkAbove = false;
    // Looks through the 300 rows of the top margin and stops at the first pixel that is not white.
    // This catches the title, which is not among the recorded cells.
    for (int y = 0; y < 300 && !inkAbove; ++y)
        for (int x = 0; x < paper.width() && !inkAbove; ++x)
            inkAbove = paper.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_FALSE(inkAbove);
}

TEST_F(GridPrintTest, StringGridCellsShowTheirTextsAndColours)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = PrintedResultsGrid();
    grid->item(0, 3)->setBackground(Qt::black);
    grid->item(1, 3)->setBackground(QColor(255, 0, 0));
    grid->setColumnHidden(1, true);
    PrintStringGrid(canvas, grid.get(), QStringLiteral("Results"), 0, 0, true, 3, true);

    // Cells are recorded row by row and the hidden column takes no place, so the index is row × 3
    // + visible column, with the titles as row 0. "Best" of the first data row is 1 × 3 + 2 = 5.
    const QList<PrintCanvas::Cell> cells = canvas.Cells();
    ASSERT_EQ(cells.size(), 9); // three visible columns, titles and two rows
    EXPECT_EQ(cells[0].text, QStringLiteral("Pos"));
    EXPECT_EQ(cells[3].text, QStringLiteral("1"));
    EXPECT_EQ(cells[4].text, QStringLiteral("Smith, John"));
    // 83.456 seconds are 60 + 23.456, so the minutes are split off as 1:23.456.
    EXPECT_EQ(cells[5].text, FormatSeconds(83.456, true, 3));
    EXPECT_EQ(cells[5].fill, QColor(Qt::white)); // black on screen prints white
    EXPECT_EQ(cells[8].text, QString());         // -1 is blank
    EXPECT_EQ(cells[8].fill, QColor(255, 0, 0));
    // The first column is centred, the driver left-aligned, numbers right-aligned.
    EXPECT_EQ(cells[4].textLeft, cells[4].rect.left());
    EXPECT_LT(cells[5].textLeft + canvas.TextWidth(cells[5].text), cells[5].rect.right());
}

TEST_F(GridPrintTest, CellsPrintTheTextTheGridShowsWhereTheGridPlacesIt)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = MakeStringGrid({{"P", "Nr", "Name", "Best"}, {"*3", "K12", "Smith", "83.456"}});
    // The stored text stays "*3" while this role holds what the user sees. The print has to take
    // the role's text, or the marker would appear on paper.
    grid->item(0, 0)->setData(ShownTextRole, QStringLiteral("3"));
    grid->item(0, 1)->setData(ShownTextRole, QStringLiteral("12"));
    grid->item(0, 1)->setTextAlignment(Qt::AlignCenter);
    grid->item(0, 2)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->item(0, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PrintStringGrid(canvas, grid.get(), QStringLiteral("Results"), 0, 0, false, 3, false);

    const QList<PrintCanvas::Cell> cells = canvas.Cells();
    ASSERT_EQ(cells.size(), 8);
    EXPECT_EQ(cells[4].text, QStringLiteral("3"));
    EXPECT_EQ(cells[5].text, QStringLiteral("12"));
    EXPECT_EQ(cells[6].text, QStringLiteral("Smith"));
    // Halving the width drops a fraction, and so does the rectangle's centre, hence the tolerance
    // of 2 pixels below.
    const auto middle = [&](const PrintCanvas::Cell& cell) { return cell.textLeft + canvas.TextWidth(cell.text) / 2; };
    EXPECT_NEAR(middle(cells[5]), cells[5].rect.center().x(), 2);                   // centred as on screen
    EXPECT_LT(cells[6].textLeft - cells[6].rect.left(), cells[6].rect.width() / 4); // at the left edge
    EXPECT_GT(cells[7].textLeft - cells[7].rect.left(), cells[7].rect.width() / 4); // at the right edge
}

TEST_F(GridPrintTest, WideGridShrinksToTheWidthInsideTheMargins)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = MakeStringGrid({{"A", "B", "C", "D", "E", "F"}, {"1", "2", "3", "4", "5", "6"}});
    QFont font = grid->font();
    font.setPointSize(12);
    grid->setFont(font);
    // A quarter wider than the paper allows: it shrinks to about 10 points, legible, on one page.
    const int inner = 2400 - 600;
    // inner / ratio is the width in screen pixels that just fits, dividing by 0.8 makes it a
    // quarter wider, and a sixth of that goes to each column, less one pixel for its grid line.
    // With a ratio of 6.25: 1800 / 6.25 = 288, 288 / 0.8 = 360, 360 / 6 - 1 = 59.
    const int columnWidth = qRound(inner / PaperPerScreen(*grid) / 0.8 / 6) - 1;
    for (int column = 0; column < 6; ++column)
        grid->setColumnWidth(column, columnWidth);
    PrintStringGrid(canvas, grid.get(), QStringLiteral("Wide"), 0, 0, false, 3, false);

    // Paper pixels per screen pixel after shrinking, with the grid line counted for each column.
    // For a width of 59 it is 1800 / 360 = 5, which is 0.8 of the unshrunk 6.25.
    const double scale = inner / (6.0 * (columnWidth + 1));
    int printedWidth = 0;
    for (int i = 0; i < 6; ++i)
        printedWidth += canvas.Cells()[i].rect.width();
    // The recorded rectangles leave out the grid lines, so six of them are added back before
    // comparing with the full width. Six roundings allow six pixels.
    EXPECT_NEAR(printedWidth + 6 * scale, inner, 6); // each cell width is rounded
    EXPECT_LT(canvas.Font().pointSize(), 12);
    EXPECT_GE(canvas.Font().pointSize(), 9);
    EXPECT_EQ(canvas.PageIndex(), 0);
}

// A grid far wider than the paper (the lap times of a big field) does not shrink into a print no
// one can read: its columns go on across pages, each page starting with the row titles.
TEST_F(GridPrintTest, GridTooWideToShrinkLegiblyGoesAcrossPagesWithItsRowTitles)
{
    constexpr int kColumns = 40;
    const int right = 2400 - 300;
    // Every data column once, in order, after the repeated row titles on every page.
    const auto expectBands = [&](const PrintCanvas& canvas, const QStringList& rowTitles, const QString& firstRow) {
        ASSERT_GT(canvas.PageIndex(), 0);
        QStringList dataTitles;
        for (int page = 0; page <= canvas.PageIndex(); ++page) {
            const QList<PrintCanvas::Cell> cells = OnPage(canvas, page);
            ASSERT_GT(cells.size(), rowTitles.size()) << "page " << page;
            int titleCells = 0;
            // Title cells share one top edge, so the first cell with another top starts the data
            // rows. This gives the number of columns on the page without knowing where the printer
            // split them.
            while (titleCells < cells.size() && cells[titleCells].rect.top() == cells[0].rect.top())
                ++titleCells;
            for (qsizetype i = 0; i < rowTitles.size(); ++i)
                EXPECT_EQ(cells[i].text, rowTitles[i]) << "page " << page;
            EXPECT_EQ(cells[0].rect.left(), 300) << "page " << page;
            for (int i = int(rowTitles.size()); i < titleCells; ++i)
                dataTitles.append(cells[i].text);
            // The first row under the titles starts with its row title again.
            ASSERT_GT(cells.size(), titleCells) << "page " << page;
            EXPECT_EQ(cells[titleCells].text, firstRow) << "page " << page;
            for (const PrintCanvas::Cell& cell : cells)
                EXPECT_LE(cell.rect.left() + cell.rect.width(), right) << cell.text.toStdString();
        }
        // With two row titles the data columns are C2 to C39, with one they are C1 to C39.
        QStringList expected;
        for (int column = int(rowTitles.size()); column < kColumns; ++column)
            expected.append(QStringLiteral("C%1").arg(column));
        EXPECT_EQ(dataTitles, expected);
    };

    QStringList titles{QStringLiteral("Lap"), QStringLiteral("Laps")};
    for (int column = 2; column < kColumns; ++column)
        titles.append(QStringLiteral("C%1").arg(column));
    {
        // A string grid names its frozen columns: both repeat.
        auto grid = MakeStringGrid({titles, QStringList{QStringLiteral("1"), QStringLiteral("12")}});
        QFont font = grid->font();
        font.setPointSize(10);
        grid->setFont(font);
        // Without this setting the printer could not know that the second column belongs to the
        // row titles too.
        SetGridFrozenColumns(*grid, 2);
        // 40 columns of 60 make 2400 screen pixels against 1800 paper pixels inside the margins.
        // Fitting them on one page would take less than one paper pixel per screen pixel.
        for (int column = 0; column < kColumns; ++column)
            grid->setColumnWidth(column, 60);
        PaperJob job(4, 3);
        PrintStringGrid(job.canvas, grid.get(), QStringLiteral("Laps"), 0, 0, false, 3, false);
        // Shrinking stops at the smallest size allowed, and what is still too wide goes to further
        // pages.
        EXPECT_EQ(job.canvas.Font().pointSize(), kSmallestPrintedPointSize);
        expectBands(job.canvas, {QStringLiteral("Lap"), QStringLiteral("Laps")}, QStringLiteral("1"));
    }
    {
        // A dataset grid repeats its first column.
        QStringList fields{QStringLiteral("Car")};
        QVariantList values{QStringLiteral("12")};
        for (int column = 1; column < kColumns; ++column) {
            fields.append(QStringLiteral("C%1").arg(column));
            // The column number is the value, so a cell can be traced back to its column.
            values.append(column);
        }
        auto grid = MakeDBGrid(fields, {values});
        QFont font = grid->font();
        font.setPointSize(10);
        grid->setFont(font);
        for (int column = 0; column < kColumns; ++column)
            grid->setColumnWidth(column, 60);
        PaperJob job(4, 3);
        PrintDBGrid(job.canvas, grid.get(), QStringLiteral("Cars"), 0, 0, false, 3, false);
        EXPECT_EQ(job.canvas.Font().pointSize(), kSmallestPrintedPointSize);
        expectBands(job.canvas, {QStringLiteral("Car")}, QStringLiteral("12"));
        // A dataset error would be caught and reported as a message, so an empty list shows that
        // the printing ran through.
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(GridPrintTest, TableThatFitsAFreshPageStartsOne)
{
    auto grid = PrintedResultsGrid();
    {
        PaperJob job(4, 3);
        PrintCanvas& canvas = job.canvas;
        // The printable area ends at 1800 - 300 = 1500, so starting at 1400 leaves 100 pixels.
        // That is too little for the title and three rows, but a fresh page has room for them all.
        const int end = PrintStringGrid(canvas, grid.get(), QStringLiteral("Results"), 1400, 0, false, 3, false);
        ASSERT_FALSE(canvas.Cells().isEmpty());
        EXPECT_EQ(canvas.Cells().first().page, 1);
        EXPECT_EQ(canvas.Cells().first().rect.top(), 300 + canvas.TextHeight(QStringLiteral("Results")));
        // The result is the first free pixel row under the table. QRect::bottom() is the last row
        // inside the rectangle, hence the + 1.
        EXPECT_EQ(end, canvas.Cells().last().rect.bottom() + 1);
    }
    {
        // Too long for any page: it starts where it was asked to and breaks pages as it goes.
        auto longGrid = MakeStringGrid({{"Lap", "Time"}});
        longGrid->setRowCount(60);
        // The "Time" column gets no items at all, so the printer also has to cope with cells that
        // are null.
        for (int row = 0; row < 60; ++row)
            longGrid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        PaperJob job(4, 3);
        PrintCanvas& canvas = job.canvas;
        PrintStringGrid(canvas, longGrid.get(), QStringLiteral("Laps"), 1400, 0, false, 3, false);
        ASSERT_FALSE(canvas.Cells().isEmpty());
        EXPECT_EQ(canvas.Cells().first().page, 0);
        EXPECT_EQ(canvas.Cells().first().rect.top(), 1400 + canvas.TextHeight(QStringLiteral("Laps")));
        ASSERT_GT(canvas.PageIndex(), 1);
        // Page 0 is left out because its table starts at 1400. Later pages start at the top
        // margin, with room for the title and with the column titles repeated.
        for (int page = 1; page <= canvas.PageIndex(); ++page) {
            const QList<PrintCanvas::Cell> cells = OnPage(canvas, page);
            ASSERT_GE(cells.size(), 2);
            EXPECT_EQ(cells[0].text, QStringLiteral("Lap")) << "page " << page;
            EXPECT_EQ(cells[0].rect.top(), 300 + canvas.TextHeight(QStringLiteral("Laps")));
            for (const PrintCanvas::Cell& cell : cells)
                EXPECT_LE(cell.rect.bottom(), 1500) << "page " << page;
        }
    }
}

TEST_F(GridPrintTest, DatasetGridPrintsYellowTitlesAndFormattedValues)
{
    PaperJob job(8, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = MakeDBGrid({"Car", "Hidden", "BestLap", "TopSpeed", "Gap", "Laps"},
                           {{QString("12"), QString("x"), 83.456, 180.25, 0.0, 40}});
    // Five of the six columns remain, so cells 0 to 4 are titles and 5 to 9 are values, and
    // "BestLap" moves up to index 6.
    grid->setColumnHidden(1, true);
    PrintDBGrid(canvas, grid.get(), QStringLiteral("Best laps"), 0, 0, true, 3, false);

    const QList<PrintCanvas::Cell> cells = canvas.Cells();
    ASSERT_EQ(cells.size(), 10);
    EXPECT_EQ(grid->DisplayWidth(1), 0);
    EXPECT_EQ(cells[0].rect.left(), 300);
    EXPECT_EQ(cells[0].fill, QColor(255, 255, 0));
    EXPECT_EQ(cells[0].penWidth, 5);
    EXPECT_EQ(cells[5].fill, QColor(Qt::white));
    EXPECT_EQ(cells[5].text, QStringLiteral("12"));
    EXPECT_EQ(cells[6].text, FormatSeconds(83.456, true, 3));
    // A copy is taken because remove() changes the string. Dropping both possible separators turns
    // 180.250 or 180,250 into 180250, whatever the locale.
    QString speed = cells[7].text; // fixed notation, 3 decimals, the locale's separator
    EXPECT_EQ(speed.remove(QLatin1Char(',')).remove(QLatin1Char('.')), QStringLiteral("180250"));
    EXPECT_EQ(cells[8].text, QString()); // 0 prints nothing
    EXPECT_EQ(cells[9].text, QStringLiteral("40"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridPrintTest, WideDatasetGridShrinksToTheWidthInsideTheMargins)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = MakeDBGrid({"A", "B", "C", "D", "E", "F", "G", "H"}, {{1, 2, 3, 4, 5, 6, 7, 8}});
    QFont font = grid->font();
    font.setPointSize(10);
    grid->setFont(font);
    // Four characters a column: 8 × 5 units of 60 pixels, a third wider than the 1800 inside the
    // margins, so it shrinks to 7 points.
    const int charWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('X'));
    for (int column = 0; column < 8; ++column)
        grid->setColumnWidth(column, 4 * charWidth + 1);
    PrintDBGrid(canvas, grid.get(), QStringLiteral("Wide"), 0, 0, false, 3, false);
    // The right edge is left + width, one past the last pixel, so it may equal the margin at 2100.
    int right = 0;
    for (const PrintCanvas::Cell& cell : canvas.Cells())
        right = std::max(right, cell.rect.left() + cell.rect.width());
    EXPECT_LE(right, 2400 - 300);
    EXPECT_GT(right, 1200); // shrunk to fit, not to nothing
    // 10 points × 1800 / 2400 is 7.5, and the size is cut to whole points because 8 would be too
    // wide.
    EXPECT_EQ(canvas.Font().pointSize(), 7);
    EXPECT_EQ(canvas.PageIndex(), 0);
}

TEST_F(GridPrintTest, DatasetErrorAfterTheTitlesIsReportedAndPrintingEnds)
{
    PaperJob job(4, 3);
    PrintCanvas& canvas = job.canvas;
    auto grid = std::make_unique<DBGrid>();
    auto* model = new FailingModel(0, 2, grid.get());
    model->setHorizontalHeaderLabels({QStringLiteral("Car"), QStringLiteral("Driver")});
    // The first record prints, the second throws when it is read, and the third is there to show
    // that the failure is not reported twice.
    for (int row = 0; row < 3; ++row)
        model->appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(QStringLiteral("A"))});
    grid->setModel(model);
    // Unlike a missing print job, a record that fails once printing is under way must not reach
    // the caller as an exception.
    EXPECT_NO_THROW(PrintDBGrid(canvas, grid.get(), QStringLiteral("Cars"), 0, 0, false, 3, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error Printing!")});
}

TEST_F(GridPrintTest, PrintingWithoutAJobReachesTheCaller)
{
    QPainter painter; // never begun
    PrintCanvas canvas(painter);
    auto grid = MakeDBGrid({"Car", "Laps"}, {{QString("12"), 3}});
    // There is nothing to print on, so the caller gets the exception and no message box appears.
    // The caller can then decide how to report it.
    EXPECT_THROW(PrintDBGrid(canvas, grid.get(), QStringLiteral("Cars"), 0, 0, false, 3, false), std::runtime_error);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridPrintTest, PrintedPdfIsSmallAndHoldsTheCellTexts)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.pdf"));
    {
        // The inner block ends the painter and then the writer, which completes the PDF. Reading
        // the file before that would find it unfinished.
        QPdfWriter writer(path);
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The writer's own margins are zero so that they do not add to those in PrintMargins.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PrintCanvas canvas(painter);
        auto grid = PrintedResultsGrid();
        const int y = PrintStringGrid(canvas, grid.get(), QStringLiteral("Session Results"), 0, 0, false, 3, false);
        auto cars = MakeDBGrid({"Car", "BestLap"}, {{QString("12"), 83.456}});
        // Starts 100 pixels below the end of the first table, whose return value gives the
        // position on the page printed last.
        PrintDBGrid(canvas, cars.get(), QStringLiteral("Best Laps"), y + 100, 0, true, 3, false);
    }
    QProcess process;
    // The "-" sends the text to standard output, where it is read back after the process has
    // ended.
    process.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // The same time is expected in two forms: 83.456 from the string grid, printed as it stands,
    // and 1:23.456 from the dataset grid, printed with time formatting on.
    for (const char* expected :
         {"Session Results", "Driver", "Smith, John", "Jones", "83.456", "Best Laps", "1:23.456"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << " not in:\n" << text.toStdString();
    EXPECT_LT(QFileInfo(path).size(), 200 * 1024);
}

// A printed job keeps its footer line, and the line above it, clear of the table: with no bottom
// margin the rows that would reach the footer go to the next page, on every page.
TEST_F(GridPrintTest, HeadedJobKeepsTheFooterClearOfTheTableRows)
{
    // The zero removes the bottom margin, so nothing but the footer's own reserve can keep rows
    // away from it.
    PrintMargins = {0.5, 0.5, 0, 0.5};
    auto grid = MakeStringGrid({{"Lap", "Time"}});
    grid->setRowCount(200);
    for (int row = 1; row < 200; ++row)
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("laps.pdf")));
    const QString header = QStringLiteral("Corvalo");
    const QString above = QStringLiteral("76 cars");
    int footerTop = 0;
    QList<PrintCanvas::Cell> cells;
    int pages = 0;
    ASSERT_TRUE(PrintHeadedPages(
        printer, QStringLiteral("Laps"), header,
        [&](PrintCanvas& canvas, int top) {
            // This canvas belongs to the print job and not to a PaperJob, so recording is switched
            // on here, before the grid is drawn.
            canvas.SetRecording(true);
            // Where the footer job draws the line above the footer (in the header's font, set now).
            footerTop =
                canvas.PageHeight() - PrinterOffsetY(printer) - canvas.TextHeight(header) - canvas.TextHeight(above);
            PrintStringGrid(canvas, grid.get(), QStringLiteral("Laps"), top, 0, false, 3, false);
            // Copied out because the checks run after the job has ended, when the callback's
            // canvas can no longer be used.
            cells = canvas.Cells();
            pages = canvas.PageIndex() + 1;
        },
        above));
    ASSERT_GT(pages, 1);
    // The last row must have been printed: rows moved away from the footer have to appear on a
    // later page, not vanish.
    ASSERT_TRUE(std::any_of(cells.begin(), cells.end(),
                            [](const PrintCanvas::Cell& cell) { return cell.text == QStringLiteral("199"); }));
    for (const PrintCanvas::Cell& cell : cells)
        EXPECT_LT(cell.rect.bottom(), footerTop) << cell.text.toStdString() << " on page " << cell.page;
}
