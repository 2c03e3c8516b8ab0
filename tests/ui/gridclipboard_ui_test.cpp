/*
 * Checks what grids and windows put on the clipboard: text with a delimiter between cells and CR
 * LF between rows, or an image. The text tests build small grids with the fixture helpers and
 * compare the text, returned directly or read back from the clipboard. The image test copies from
 * a widget and from a popup menu's action, and collects messages in a list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>

#include <tuple>

#include "gridfixtures.h"
#include "ui/dialogs.h"
#include "ui/gridcells.h"
#include "ui/gridclipboard.h"

TEST(GridClipboard, CopiesTheTextEachCellShowsWithRowsEndedByCrLf)
{
    auto grid = MakeStringGrid(
        {{"Nr", "Lap", "Name", "Best"}, {"K12", "1:23.456Y", "1:23.456Y", "*1:22.001"}, {"7", "12T", "P", "P"}});
    // A grid that draws its markers as colours says what each cell shows; the others show their text.
    for (auto [row, column, shown] : {std::tuple{0, 0, "12"}, {0, 1, "1:23.456"}, {0, 3, "1:22.001"}})
        grid->item(row, column)->setData(ShownTextRole, QString::fromLatin1(shown));
    // Columns 1 and 2 hold the same 1:23.456Y, but only the first has a shown text, so only there
    // does the Y vanish. No CR LF follows the last row.
    EXPECT_EQ(GridText(*grid),
              QStringLiteral("Nr\tLap\tName\tBest\r\n12\t1:23.456\t1:23.456Y\t1:22.001\r\n7\t12T\tP\tP"));
    EXPECT_EQ(GridText(*grid, QStringLiteral(",")),
              QStringLiteral("Nr,Lap,Name,Best\r\n12,1:23.456,1:23.456Y,1:22.001\r\n7,12T,P,P"));
}

TEST(GridClipboard, HiddenLastColumnLeavesATrailingDelimiter)
{
    auto grid = MakeStringGrid({{"Car", "Hidden1", "Lap", "Hidden2"}, {"12", "x", "1:23.456", "y"}});
    grid->setColumnHidden(1, true);
    grid->setColumnWidth(3, 0);
    GridToClipboard(grid.get());
    // The hidden column in the middle leaves nothing behind; the last one, hidden by zero width,
    // leaves its tab.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Car\tLap\t\r\n12\t1:23.456\t"));
}

TEST(GridClipboard, DatasetRowsWithFormattedTimesAndLineNumbers)
{
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 4, 32));
    // Times are in seconds: 83.456 becomes 1:23.456, and 45296.5 is 12 hours, 34 minutes and 56.5
    // seconds.
    auto grid = MakeDBGrid({"P", "Car", "Laps", "BestLap", "TOD", "When", "TopSpeed"},
                           {{QString("1"), QString("12"), 40, 83.456, 45296.5, when, 180.25},
                            {QString("2"), QString("7"), 40, 84.0, 45300.0, when, 179.5},
                            {QString(""), QString("3"), 39, 0.0, 45301.25, when, 170.0}});
    grid->setColumnHidden(1, true);
    const QString text = DBGridText(*grid, true, 3);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("P\tLaps\tBestLap\tTOD\tWhen\tTopSpeed\t"));
    EXPECT_EQ(lines[1], QStringLiteral("1\t40\t1:23.456\t12:34:56.500\t03/09/2024 7:05:04.032\t180.25\t"));
    // The third row has an empty P, so its line number is filled in.
    EXPECT_EQ(lines[3].section(QLatin1Char('\t'), 0, 0), QStringLiteral("3"));

    // Without time formatting only the Elapsed and TOD columns become times.
    const QStringList raw = DBGridText(*grid, false, 3).split(QStringLiteral("\r\n"));
    ASSERT_GT(raw.size(), 1);
    EXPECT_EQ(raw[1], QStringLiteral("1\t40\t83.456\t12:34:56.500\t03/09/2024 7:05:04.032\t180.25\t"));
}

TEST(GridClipboard, CopiesImagesOfWindowsAndGridsAndNamesOtherControls)
{
    QStringList shown;
    ScopedDialogHandlers answers({[&](const QString& text, MessageIcon) { shown.append(text); }, {}, {}});
    // Removes what earlier tests copied, which could otherwise pass for an image.
    QGuiApplication::clipboard()->clear();

    QMainWindow window;
    window.resize(120, 80);
    CopyImageToClipboard(&window); // not visible: nothing
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    window.show();
    CopyImageToClipboard(&window);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

    auto grid = MakeStringGrid({{"Car"}, {"12"}});
    grid->resize(90, 70);
    QMenu popup(grid.get());
    QAction* copyImage = popup.addAction(QStringLiteral("Copy Image"));
    CopyImageToClipboard(copyImage);
    // The image is measured in device pixels: at a ratio of 2 it is 180 by 140.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(90, 70) * grid->devicePixelRatio());

    QWidget panel;
    auto* label = new QLabel(&panel);
    label->setObjectName(QStringLiteral("lblStatus"));
    // The component set here takes precedence over the menu's parent grid. A label is neither
    // window nor grid, so its name is reported.
    SetPopupComponent(&popup, label);
    CopyImageToClipboard(copyImage);
    EXPECT_EQ(shown, QStringList{QStringLiteral("lblStatus")});
}
