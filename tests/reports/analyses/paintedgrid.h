#pragma once

// An analysis grid shown offscreen in a report grid and painted by the analysis painter
// (analysiscellstyle.h): the test fills the text table, the painter looks up the rows' cars and
// the whole grid is drawn into an image whose pixels the test reads.

#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "reports/analyses/core/analysiscellstyle.h"
#include "reports/analyses/reportgrid.h"
#include "shared/colours.h"
#include "ui/uicolours.h"

#include <QImage>
#include <QPixmap>

#include <functional>

struct PaintedGrid
{
    explicit PaintedGrid(const QStringList& titles) : report(int(titles.size()), 5)
    {
        report.Model().SetTitles(titles);
        report.Model().SetCellStyler(
            [this](const ResultsGrid& grid, int column, int row) { return styler.Style(grid, column, row); });
        settings.GridColour = int32_t(RgbColour(255, 255, 255));
        settings.Shaded = int32_t(RgbColour(192, 192, 192));
    }

    // `fill` writes the grid; then the painter's look-ups and the whole grid drawn into an image.
    QImage Paint(RaceModel& model, const AnalysisPaintLayout& layout, const std::function<void(ResultsGrid&)>& fill,
                 ReportTable* table = nullptr)
    {
        fill(report.Grid());
        styler.Rebuild(model, settings, layout, report.Grid(), table);
        report.Model().Publish();
        report.Model().Restyle();
        LiveSectionsView& view = report.View();
        for (int column = 0; column < report.Grid().ColumnCount(); ++column)
            view.SetWidth(column, column == 0 ? 0 : 60);
        view.resize(60 * report.Grid().ColumnCount() + 40, 30 * report.Grid().RowCount() + 40);
        return view.grab().toImage();
    }

    // The grid row showing car `number` (column 2, trimmed); -1 when none.
    int RowOf(const QString& number)
    {
        for (int row = 1; row < report.Grid().RowCount(); ++row)
            if (report.Grid().Cell(2, row).trimmed() == number)
                return row;
        return -1;
    }

    // The background of a cell: a pixel just inside its top-left corner.
    QColor Background(const QImage& image, int column, int gridRow)
    {
        LiveSectionsView& view = report.View();
        const QRect cell = view.visualRect(report.Model().index(gridRow - 1, column));
        return image.pixelColor(view.viewport()->mapTo(&view, cell.topLeft() + QPoint(2, 2)));
    }

    ReportGrid report;
    AnalysisCellStyler styler;
    GridStyleSettings settings;
};

// The colour of heat-map band `band`.
inline QColor HeatBandColour(const RaceModel& model, int band)
{
    return ColourToQColor(uint32_t(model.HeatMaps.at(band).Colour));
}
