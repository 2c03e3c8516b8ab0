#include "grids/core/gridstyle.h"
#include "grids/gridcelldelegate.h"
#include "ui/uicolours.h"

#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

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

} // namespace
