#pragma once

// The row builder of the results grid (UpdateResultLine): writes one competitor's row, handing
// every column, by its title, to its renderer. The titles are resolved through the column
// catalogue once per layout change (and again when the track's sections change, for the section
// columns), not per cell.
//
// Failures stay inside the row: a row that cannot be worked out writes nothing ("Error setting
// p/Rank"); a failing number column shows "Error setting NrCol" / "Error setting RegNr"; a
// numbered family that fails gives an empty cell without a message; any other renderer that fails
// ends the row with "Error UpdateResultLine for each column - <column>:<row> - <title> column".

#include "grids/core/columncatalogue.h"
#include "grids/core/resultrenderer.h"

#include <QString>

#include <functional>
#include <vector>

class RaceModel;
class ResultsGrid;

class ResultRowBuilder
{
public:
    // The renderers; the program's table unless a test gives its own (it outlives the builder).
    explicit ResultRowBuilder(const ResultRendererTable& renderers = ResultRenderers());

    // Where the builder's error texts go (the main window's caption); unset: nowhere.
    std::function<void(const QString& text)> setCaption;

    // Resolves the grid's titles when they (or the track's sections) changed since the last call.
    // BuildRow calls it itself; a refresh may call it once before its rows.
    void Prepare(const ResultsGrid& grid, const RaceModel& model);
    // The resolved column of each grid column, as of the last Prepare.
    const std::vector<ResolvedColumn>& Columns() const { return columns_; }

    // Writes the row of competitor `competitorIndex` of the model's ViewCompetitors into `row`.
    // A row of 0 or less means the competitor's own row: its Q rank under "Sort by QRank" (when
    // the overall rank order holds more than one entry; a Q rank of 0 or less gives the length of
    // that order), else its position; a row that works out below 1 writes nothing.
    // Returns the row written, or 0 when nothing was.
    int BuildRow(ResultsGrid& grid, const RaceModel& model, int competitorIndex, int row, bool sortByQRank,
                 const ResultRenderOptions& options);

private:
    void Caption(const QString& text) const;

    const ResultRendererTable& renderers_;
    std::vector<ResolvedColumn> columns_;
    uint64_t layoutVersion_ = ~uint64_t(0);
    size_t sectionSignature_ = 0;
    bool dependsOnSections_ = false;
};

// One cell of one title for competitor `competitorIndex` of the model's ViewCompetitors, rendered
// as the results grid would show it in a grid of that one column (tests, and windows that show a
// catalogue column on their own).
QString RenderResultCell(const RaceModel& model, int competitorIndex, const QString& title,
                         const ResultRenderOptions& options = {},
                         const ResultRendererTable& renderers = ResultRenderers());
