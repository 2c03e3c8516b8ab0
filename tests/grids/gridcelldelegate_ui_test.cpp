#include "grids/core/gridstyle.h"
#include "grids/core/resultsgrid.h"
#include "grids/gridcelldelegate.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "ui/uicolours.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A results grid of ten rows and five columns whose cells carry the styles of the colouring
// rules: row 1 is the first team car, row 3 a lapped car's pace, row 5 a car in the pit.
TEST(GridCellDelegate, PaintsEachCellInItsStyledBackground)
{
    RaceModel model;
    model.setViewSource(ViewSource::Live);
    for (int i = 1; i <= 10; ++i) {
        TCompetitorInfo car;
        car.Number = QString::number(i);
        car.Position = i;
        car.ClassIndex = -1;
        model.CompetitorList.append(car);
    }
    GridStyleSettings settings;
    settings.TeamCars = QStringLiteral("1");
    settings.TeamCar = static_cast<int32_t>(RgbColour(255, 165, 0));
    settings.LappedCar = static_cast<int32_t>(RgbColour(100, 100, 100));

    const QStringList titles = {QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Laps"),
                                QStringLiteral("Pace"), QStringLiteral("Status")};
    QStandardItemModel cells(10, 5);
    cells.setHorizontalHeaderLabels(titles);
    for (int row = 0; row < 10; ++row) {
        const QStringList texts = {QString::number(row + 1), QString::number(row + 1), QStringLiteral("12"),
                                   row == 2 ? QStringLiteral("*1:31.2") : QStringLiteral("1:30.0"),
                                   row == 4 ? QStringLiteral("In Pit") : QStringLiteral("Active")};
        for (int column = 0; column < 5; ++column)
            cells.setItem(row, column, new QStandardItem(texts[column]));
    }
    GridStyler styler;
    styler.Rebuild(model, GridKind::Results, settings, titles, 11,
                   [&](int row, int column) { return cells.item(row - 1, column)->text(); });
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 5; ++column) {
            QStandardItem* item = cells.item(row, column);
            item->setData(QVariant::fromValue(styler.Style(row + 1, column, item->text())), CellStyleRole);
        }

    QTableView view;
    GridCellDelegate delegate(GridKind::Results);
    view.setItemDelegate(&delegate);
    view.setModel(&cells);
    view.horizontalHeader()->setDefaultSectionSize(120);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(700, 300);
    const QImage image = view.viewport()->grab().toImage();

    auto backgroundAt = [&](int row, int column) {
        const QPoint centre = view.visualRect(cells.index(row, column)).center();
        return QColorToColour(image.pixelColor(centre));
    };
    // "Laps" of the team car: text on the right, the centre shows the team colour.
    EXPECT_EQ(backgroundAt(0, 2), RgbColour(255, 165, 0));
    // "Pace" of the lapped car, and "Status" of the car in the pit.
    EXPECT_EQ(backgroundAt(2, 3), RgbColour(100, 100, 100));
    EXPECT_EQ(backgroundAt(4, 4), RgbColour(255, 0, 0));
}

// The title row shows each title as a cell of its title style (its colour, the line along its
// right edge), the frozen columns' titles too; a title beside a picture (a sort arrow) has no
// title style, so the header paints itself as usual.
TEST(GridCellDelegate, PaintsEachTitleAsACellOfItsStyle)
{
    ResultsGrid grid;
    grid.SetTitles({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    grid.SetRowCount(3);
    ResultsModel model(grid);
    const auto titleColour = [](int column) { return RgbColour(uint8_t(60 * column), 128, 200); };
    model.SetCellStyler([&titleColour](const ResultsGrid& cells, int column, int row) {
        GridCellStyle style;
        style.Text = cells.Cell(column, row);
        if (row == 0) {
            style.Background = int32_t(titleColour(column));
            style.Placement = CellPlacement::Centre;
            style.RightBorder = true;
        }
        return style;
    });
    LiveSectionsView view(nullptr, GridKind::AnalysisReport);
    view.setModel(&model);
    view.SetFrozenColumns(1);
    for (int column = 0; column < 3; ++column)
        view.SetWidth(column, 60);
    view.resize(300, 120);
    const QImage image = view.grab().toImage();
    const QHeaderView& header = *view.horizontalHeader();
    for (int column = 0; column < 3; ++column) {
        const QPoint corner = header.geometry().topLeft() + QPoint(header.sectionViewportPosition(column), 0);
        EXPECT_EQ(QColorToColour(image.pixelColor(corner + QPoint(2, 2))), titleColour(column)) << column;
        EXPECT_EQ(QColorToColour(image.pixelColor(corner + QPoint(59, 2))), GridBorderColour) << column;
    }

    model.SetTitleDecoration(
        [](int column) { return column == 2 ? QVariant(QImage(8, 8, QImage::Format_RGB32)) : QVariant(); });
    // A title with a decoration (the sort arrow) keeps its style: the cell painter draws the arrow.
    EXPECT_NE(model.TitleStyleAt(1), nullptr);
    EXPECT_NE(model.TitleStyleAt(2), nullptr);
}

TEST(GridCellDelegate, ReportsTheCellWhoseRuleFailed)
{
    QStandardItemModel cells(2, 1);
    GridCellStyle failed;
    failed.Failed = true;
    cells.setItem(1, 0, new QStandardItem(QStringLiteral("x")));
    cells.item(1, 0)->setData(QVariant::fromValue(failed), CellStyleRole);
    QTableView view;
    GridCellDelegate delegate(GridKind::Results);
    QStringList captions;
    delegate.setFailureCaption([&](const QString& caption) { captions << caption; });
    view.setItemDelegate(&delegate);
    view.setModel(&cells);
    view.resize(300, 200);
    view.viewport()->grab();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.first().startsWith(QStringLiteral("DrawCell error: sgdSessionResults [0,2 RECT(")))
        << captions.first().toStdString();
}

TEST(GridCellDelegate, PaintsTheFreshnessBarAlongTheBottomEdge)
{
    QStandardItemModel cells(2, 1);
    GridCellStyle fresh;
    fresh.Background = static_cast<int32_t>(RgbColour(255, 255, 255));
    fresh.Text = QStringLiteral("30.500");
    GridCellStyle plain = fresh;
    fresh.BottomBar = true;
    for (int row = 0; row < 2; ++row) {
        cells.setItem(row, 0, new QStandardItem(fresh.Text));
        cells.item(row, 0)->setData(QVariant::fromValue(row == 0 ? fresh : plain), CellStyleRole);
    }
    QTableView view;
    GridCellDelegate delegate(GridKind::LiveSections);
    view.setItemDelegate(&delegate);
    view.setModel(&cells);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(300, 200);
    const QImage image = view.viewport()->grab().toImage();
    auto bottomLeft = [&](int row) {
        const QRect cell = view.visualRect(cells.index(row, 0));
        return QColorToColour(image.pixelColor(cell.left() + 1, cell.bottom()));
    };
    EXPECT_EQ(bottomLeft(0), RgbColour(0, 0, 255));
    EXPECT_EQ(bottomLeft(1), RgbColour(255, 255, 255));
}

// Where each text is drawn: left 5 pixels in, centred, right 5 pixels in; a text too long for its
// cell (a right-placed one allowed to run over the left edge, a left-placed one over the right
// edge) is cut at the cell's edges and never drawn over its neighbours; the same texts follow a
// change of the grid's font.
TEST(GridCellDelegate, DrawsEachTextAtItsPlaceAndOnlyInsideItsCell)
{
    struct Case
    {
        const char* name;
        CellPlacement placement;
        bool keepInside;
        const char* text;
    };
    const Case cases[] = {
        {"left", CellPlacement::Left, true, "1:23.4"},
        {"centre", CellPlacement::Centre, true, "1:23.4"},
        {"right", CellPlacement::Right, true, "1:23.4"},
        {"long, right over the left edge", CellPlacement::Right, false, "1:23.456789 1:23.456789 1:23.456789"},
        {"long, left", CellPlacement::Left, true, "1:23.456789 1:23.456789 1:23.456789"},
        {"long, right kept inside", CellPlacement::Right, true, "1:23.456789 1:23.456789 1:23.456789"},
    };
    const uint32_t white = RgbColour(255, 255, 255);
    for (const Case& c : cases) {
        // The case's cell between two empty white neighbours.
        QStandardItemModel cells(1, 3);
        for (int column = 0; column < 3; ++column) {
            GridCellStyle style;
            style.Background = static_cast<int32_t>(white);
            style.TextColour = static_cast<int32_t>(RgbColour(0, 0, 0));
            if (column == 1) {
                style.Text = QString::fromLatin1(c.text);
                style.Placement = c.placement;
                style.KeepInside = c.keepInside;
            }
            cells.setItem(0, column, new QStandardItem(style.Text));
            cells.item(0, column)->setData(QVariant::fromValue(style), CellStyleRole);
        }
        QTableView view;
        GridCellDelegate delegate(GridKind::LiveSections);
        view.setItemDelegate(&delegate);
        view.setModel(&cells);
        view.setShowGrid(false);
        view.horizontalHeader()->setDefaultSectionSize(90);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(400, 100);
        // The columns where the text left ink, and its height in rows.
        const auto ink = [&](int& first, int& last, int& height) {
            const QImage image = view.viewport()->grab().toImage();
            const QRect row = view.visualRect(cells.index(0, 0)).united(view.visualRect(cells.index(0, 2)));
            first = -1;
            last = -1;
            int top = -1;
            int bottom = -1;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x)
                    if (QColorToColour(image.pixelColor(x, y)) != white) {
                        first = first < 0 ? x : std::min(first, x);
                        last = std::max(last, x);
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
            height = bottom - top + 1;
        };
        const QRect cell = view.visualRect(cells.index(0, 1));
        int first = 0, last = 0, height = 0;
        ink(first, last, height);
        ASSERT_GE(first, 0) << c.name;
        EXPECT_GE(first, cell.left()) << c.name;
        EXPECT_LE(last, cell.right()) << c.name;
        const bool fits = QString::fromLatin1(c.text).size() < 10;
        if (fits && c.placement == CellPlacement::Left) {
            EXPECT_NEAR(first, cell.left() + 5, 2) << c.name;
        }
        if (fits && c.placement == CellPlacement::Right) {
            EXPECT_NEAR(last, cell.right() - 5, 2) << c.name;
        }
        if (fits && c.placement == CellPlacement::Centre) {
            EXPECT_NEAR((first + last) / 2, cell.center().x(), 2) << c.name;
        }
        if (!fits && c.placement == CellPlacement::Right && !c.keepInside) {
            EXPECT_LE(first, cell.left() + 3) << c.name; // cut at the left edge
        }
        if (!fits && c.placement == CellPlacement::Left) {
            EXPECT_GE(last, cell.right() - 3) << c.name; // cut at the right edge
        }

        // A larger grid font: the same text drawn anew in it.
        QFont larger = view.font();
        larger.setPointSize(larger.pointSize() * 2);
        view.setFont(larger);
        int largerFirst = 0, largerLast = 0, largerHeight = 0;
        ink(largerFirst, largerLast, largerHeight);
        EXPECT_GT(largerHeight, height) << c.name;
        EXPECT_GE(largerFirst, cell.left()) << c.name;
        EXPECT_LE(largerLast, cell.right()) << c.name;
    }
}

// The grid paints its cells in one pass (its frozen columns' overlay too) and leaves exactly the
// pixels of Qt's table view painting each cell through the delegate: every kind of cell (colours,
// bold, larger and italic fonts, each placement, texts cut at the cell's edges, the right-edge
// line, the freshness bar, a frame, a failed cell, an empty one), a hidden and a moved column, a
// scrolled grid and a repaint of two separate areas.
TEST(GridCellDelegate, PaintsAGridInOnePassAsTheTableViewPaintsItCellByCell)
{
    const int rows = 40;
    const int columns = 10;
    ResultsGrid grid;
    QStringList titles;
    for (int column = 0; column < columns; ++column)
        titles << QStringLiteral("C%1").arg(column);
    grid.SetTitles(titles);
    grid.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row)
        for (int column = 0; column < columns; ++column)
            grid.SetCell(column, row, QStringLiteral("%1:%2.%3").arg(row).arg(column).arg(row * 7 % 1000));
    const auto styleOf = [](const ResultsGrid& cells, int column, int row) {
        GridCellStyle style;
        style.Text = cells.Cell(column, row);
        if (row == 0)
            return style;
        const int32_t shade = int32_t(RgbColour(uint8_t(40 * column), uint8_t(255 - 5 * row), uint8_t(9 * row)));
        switch (column) {
        case 0: // the grid's own colours, left
            break;
        case 1:
            style.Background = shade;
            style.TextColour = int32_t(RgbColour(255, 255, 255));
            style.Placement = CellPlacement::Centre;
            style.Bold = row % 2 == 0;
            break;
        case 2:
            style.Placement = CellPlacement::Right;
            style.FontGrow = row % 3;
            style.Italic = row % 2 == 1;
            break;
        case 3:
            style.Text = QStringLiteral("1:23.456789 1:23.456789 ") + style.Text;
            style.Placement = CellPlacement::Right;
            style.KeepInside = row % 2 == 0;
            break;
        case 4:
            style.Text = QStringLiteral("1:23.456789 1:23.456789 ") + style.Text;
            style.Background = shade;
            break;
        case 5:
            style.RightBorder = true;
            style.BottomBar = row % 4 == 0;
            break;
        case 6:
            style.Frame = row % 2 == 0 ? int32_t(RgbColour(0, 0, 128)) : -1;
            style.Placement = CellPlacement::Centre;
            break;
        case 7:
            style.Text.clear();
            style.Background = shade;
            break;
        case 8:
            style.Failed = row == 3;
            break;
        default:
            style.TextColour = shade;
            style.Placement = CellPlacement::Right;
            break;
        }
        return style;
    };
    ResultsModel model(grid);
    model.SetCellStyler(styleOf);

    // The grid under test, and Qt's table view painting the same model cell by cell.
    LiveSectionsView view(nullptr, GridKind::LiveSections);
    view.setModel(&model);
    view.SetFrozenColumns(2);
    QTableView table;
    GridCellDelegate delegate(GridKind::LiveSections);
    table.setItemDelegate(&delegate);
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::NoSelection);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.verticalHeader()->setVisible(false);
    table.verticalHeader()->setMinimumSectionSize(0);
    table.horizontalHeader()->setMinimumSectionSize(0);
    table.horizontalHeader()->setHighlightSections(false);
    view.SetRowHeight(17);
    table.verticalHeader()->setDefaultSectionSize(17);
    for (QTableView* v : {static_cast<QTableView*>(&view), &table}) {
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->resize(700, 400);
    }
    for (int column = 0; column < columns; ++column) {
        const int width = column == 9 ? 0 : 55 + 5 * column;
        view.SetWidth(column, width);
        table.setColumnHidden(column, width == 0);
        if (width > 0)
            table.setColumnWidth(column, width);
    }
    // Column 6 shown before column 2.
    view.horizontalHeader()->moveSection(6, 2);
    table.horizontalHeader()->moveSection(6, 2);

    // The first pixel of `where` that differs, as "x,y"; empty when none does.
    const auto firstDifference = [](const QImage& a, const QImage& b, const QRegion& where) -> std::string {
        if (a.size() != b.size())
            return "sizes differ";
        for (const QRect& rect : where)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y))
                        return std::to_string(x) + "," + std::to_string(y);
        return {};
    };
    // The cells (the title rows differ where the overlay's own title row ends).
    const QRegion whole(view.viewport()->geometry());
    ASSERT_EQ(view.viewport()->geometry(), table.viewport()->geometry());
    EXPECT_EQ(firstDifference(view.grab().toImage(), table.grab().toImage(), whole), "");

    // Scrolled down by seven rows.
    view.verticalScrollBar()->setValue(7 * 17);
    table.verticalScrollBar()->setValue(7 * 17);
    const QImage reference = table.grab().toImage();
    EXPECT_EQ(firstDifference(view.grab().toImage(), reference, whole), "");

    // Two separate areas repainted: exactly those pixels, as the table view paints them.
    const QRegion areas = QRegion(30, 40, 150, 60) + QRegion(400, 200, 120, 90);
    QImage partial(view.size(), QImage::Format_ARGB32_Premultiplied);
    partial.fill(QColor(255, 0, 255));
    {
        QPainter painter(&partial);
        view.render(&painter, areas.boundingRect().topLeft(), areas);
    }
    EXPECT_EQ(firstDifference(partial, reference, areas), "");
    QImage untouched(view.size(), QImage::Format_ARGB32_Premultiplied);
    untouched.fill(QColor(255, 0, 255));
    EXPECT_EQ(firstDifference(partial, untouched, whole - areas), "");
}

} // namespace
