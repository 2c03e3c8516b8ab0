/*
 * Fills one competitor's row of the results grid. Column titles are resolved to ids once and
 * cached; each row then looks up the renderer of every id and lets it write its cell. The cache is
 * refreshed when the grid layout changes or, if some column depends on them, when the track's
 * sections change. Exceptions are caught here, so a failing renderer costs a cell or the rest of
 * the row, not the refresh.
 */
#include "grids/core/resultrowbuilder.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"

#include <QHash>

#include <exception>

namespace {

// Names and aliases of the track's sections: a change re-resolves the section columns.
size_t SectionSignature(const RaceModel& model)
{
    size_t seed = size_t(model.TrackModel.Sections.size());
    for (const TSectionData& s : model.TrackModel.Sections)
        seed = qHashMulti(seed, s.Name, s.Alias);
    return seed;
}

// Relies on the order of the enum: an id placed between these two is treated as numbered.
bool IsNumberedFamily(ResultColumn id)
{
    return id >= ResultColumn::NthFastTime && id <= ResultColumn::TopLaps;
}

} // namespace

ResultRowBuilder::ResultRowBuilder(const ResultRendererTable& renderers) : renderers_(renderers) {}

void ResultRowBuilder::Caption(const QString& text) const
{
    if (setCaption)
        setCaption(text);
}

void ResultRowBuilder::Prepare(const ResultsGrid& grid, const RaceModel& model)
{
    const bool layoutChanged = grid.LayoutVersion() != layoutVersion_ || int(columns_.size()) != grid.ColumnCount();
    // Spares hashing the sections on each row when no column can be affected by them.
    if (!layoutChanged && !dependsOnSections_)
        return;
    const size_t signature = SectionSignature(model);
    if (!layoutChanged && signature == sectionSignature_)
        return;
    layoutVersion_ = grid.LayoutVersion();
    sectionSignature_ = signature;
    dependsOnSections_ = false;
    columns_.assign(size_t(grid.ColumnCount()), ResolvedColumn{});
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const QString& title = grid.Title(c);
        const ResolvedColumn resolved = ColumnCatalogue::Resolve(title, model);
        columns_[size_t(c)] = resolved;
        // An unknown title may name a section once the track has one; a section column may move.
        if (resolved.Id == ResultColumn::None || resolved.Section >= 0)
            dependsOnSections_ = true;
    }
}

// Returns the row written, or 0 when the index is out of range or no valid row results. A row
// above 0 is used as given; otherwise it comes from the competitor's rank or position.
int ResultRowBuilder::BuildRow(ResultsGrid& grid, const RaceModel& model, int competitorIndex, int row,
                               bool sortByQRank, const ResultRenderOptions& options)
{
    const ArrayOfCompetitors& competitors = model.ViewCompetitors();
    if (competitorIndex < 0 || competitorIndex >= competitors.size())
        return 0;
    const TCompetitorInfo& c = competitors[competitorIndex];
    const TSessionInfo& s = model.ViewSession;

    // The row.
    try {
        if (row <= 0) {
            if (sortByQRank && model.OverallRankOrder.size() > 1)
                row = c.QRank > 0 ? c.QRank : int(model.OverallRankOrder.size());
            else
                row = c.Position;
        }
    } catch (...) {
        Caption(QStringLiteral("Error setting p/Rank"));
        return 0;
    }
    if (row < 1)
        return 0;

    // Must come before the column loop, which reads the cached ids.
    Prepare(grid, model);

    // The car number, in the "Nr" column or else in column 2 (whose own renderer follows).
    int numberColumn = 2;
    try {
        if (const int nr = grid.FindTitle(QStringLiteral("Nr")); nr >= 0)
            numberColumn = nr;
    } catch (...) {
        Caption(QStringLiteral("Error setting NrCol"));
    }
    try {
        // An unchanged number is not written again.
        if (grid.Cell(numberColumn, row) != c.Number)
            WriteResultCell(&grid, numberColumn, row, c.Number);
    } catch (...) {
        Caption(QStringLiteral("Error setting RegNr"));
    }

    for (int column = 0; column < grid.ColumnCount() && column < int(columns_.size()); ++column) {
        const ResolvedColumn& resolved = columns_[size_t(column)];
        const ResultRenderer renderer = resolved.Id == ResultColumn::None ? nullptr : renderers_.Get(resolved.Id);
        if (!renderer) {
            WriteResultCell(&grid, column, row, QString());
            continue;
        }
        const ResultCell cell{&grid, column, row, c, competitorIndex, s, model, options, resolved, 0, resolved.Section};
        if (IsNumberedFamily(resolved.Id)) {
            try {
                // The shared cell is const, so the competitor's own n goes into a copy.
                ResultCell numbered = cell;
                numbered.N = resolved.NumberFor(c.Laps);
                renderer(numbered);
            } catch (...) {
                WriteResultCell(&grid, column, row, QString());
            }
            continue;
        }
        try {
            renderer(cell);
        } catch (...) {
            Caption(QStringLiteral("Error UpdateResultLine for each column - %1:%2 - %3 column")
                        .arg(column)
                        .arg(row)
                        .arg(grid.Title(column)));
            // Columns to the right keep their earlier contents, while a numbered column that fails
            // is only emptied and the loop goes on. The row number is returned either way.
            break;
        }
    }
    return row;
}

// Renders a single column in a temporary grid. Row 1 is passed explicitly, so the car's position
// plays no part, and no caption callback is set, so errors are not reported.
QString RenderResultCell(const RaceModel& model, int competitorIndex, const QString& title,
                         const ResultRenderOptions& options, const ResultRendererTable& renderers)
{
    ResultsGrid grid;
    grid.SetTitles({title});
    ResultRowBuilder builder(renderers);
    builder.BuildRow(grid, model, competitorIndex, 1, false, options);
    // An invalid competitor index leaves the grid without row 1, which gives an empty text.
    return grid.RowCount() > 1 ? grid.Cell(0, 1) : QString();
}
