/*
 * Checks that the results grid shows a car's make as a picture when the images folder holds a file
 * of that name, and as text otherwise. The test starts the main window, feeds it a short generated
 * race, writes the files and changes the makes of three cars. A display refresh then carries the
 * names into the grid, where the cells, column widths and painted pixels are read.
 */
#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "app/programkit.h"
#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "grids/resultsmodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/apppaths.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

bool WriteSolidPng(const QString& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The folder is made first because QImage::save does not create missing ones.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

// The grid row the refresh gave competitor `index`, or -1.
int RowOfCompetitor(ResultsGridPart& part, int index)
{
    // Row 0 holds the titles, so the search starts at row 1.
    for (int row = 1; row < part.Grid().RowCount(); ++row) {
        if (part.Refresh().RowCompetitor(row) == index)
            return row;
    }
    return -1;
}

} // namespace

TEST(ResultsGridPictures, MakePictureIsDrawnInItsCellAndWidensTheColumn)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start([](TfrmMain& main) { InstallResultsGrid(main); }));
    TfrmMain& main = *kit.main;
    ResultsGridPart& part = *FindResultsGrid(main);
    main.resize(900, 500);
    main.show();

    RaceFeedSettings settings;
    settings.cars = 4;
    settings.hours = 0.02;
    FeedBuffer buffer(GenerateRaceFeedText(settings));
    // The count bounds the loop, so it ends even if the decoder never returns -1.
    for (int n = 0; n < 600 && main.Decoder()->ProcessMessage(buffer) != -1; ++n) {
    }
    part.Model().SetTitles({"Nr", "Make", "Engine"});
    main.triggerUpdateDisplays();
    // The title row and the three cars that are changed below.
    ASSERT_GE(part.Grid().RowCount(), 4);
    int cars[3];
    for (int row = 1; row <= 3; ++row) {
        // Competitor indexes are kept instead of rows, as the next refresh may order the rows
        // differently.
        cars[row - 1] = part.Refresh().RowCompetitor(row);
        ASSERT_GE(cars[row - 1], 0);
    }

    const QString images = DataFolder + QStringLiteral("images/");
    ASSERT_TRUE(WriteSolidPng(images + "Dallara.png", 60, 8, Qt::red));
    // This is a valid picture that "../x" would reach from the images folder, so only the refusal
    // of such a name can leave the cell without it.
    ASSERT_TRUE(WriteSolidPng(DataFolder + "x.png", 60, 8, Qt::blue)); // beside the images folder
    QFile broken(images + "Broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // The trailing space must be trimmed before the file is looked up.
    kit.model.CompetitorList[cars[0]].Vehicle = QStringLiteral("Dallara ");
    kit.model.CompetitorList[cars[0]].Engine = QStringLiteral("Dallara");
    kit.model.CompetitorList[cars[1]].Vehicle = QStringLiteral("../x");
    kit.model.CompetitorList[cars[2]].Vehicle = QStringLiteral(" Broken");

    // Narrower than the 60 pixel picture, so the refresh has to widen it.
    part.View().setColumnWidth(1, 20);
    part.View().setColumnWidth(2, 0); // hidden: no picture widens it
    main.triggerUpdateDisplays();

    const int row = RowOfCompetitor(part, cars[0]);
    ASSERT_GT(row, 0);
    EXPECT_EQ(part.Grid().Picture(1, row), images + "Dallara.png");
    EXPECT_EQ(part.View().columnWidth(1), 60);
    EXPECT_EQ(part.View().columnWidth(2), 0);
    // The model does not count the title row, so grid row 1 is model row 0.
    const QModelIndex cell = part.Model().index(row - 1, 1);
    EXPECT_EQ(cell.data(Qt::DecorationRole).value<QImage>().size(), QSize(60, 8));

    // The picture is painted into the cell.
    part.View().scrollTo(cell);
    // The rectangle is taken after scrolling, since a cell outside the viewport has no pixels in
    // the grab.
    const QRect rect = part.View().visualRect(cell);
    const QImage shot = part.View().viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(rect.center())), QColor(Qt::red));

    // A name that leaves the folder, and a file that is no picture: their texts.
    EXPECT_EQ(part.Grid().Cell(1, RowOfCompetitor(part, cars[1])), "../x");
    EXPECT_EQ(part.Grid().Picture(1, RowOfCompetitor(part, cars[1])), "");
    // The text is trimmed as well: the make was set with a leading space.
    EXPECT_EQ(part.Grid().Cell(1, RowOfCompetitor(part, cars[2])), "Broken");
    EXPECT_EQ(part.Grid().Picture(1, RowOfCompetitor(part, cars[2])), "");
}
