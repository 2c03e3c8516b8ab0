#pragma once

// The rows of the live sections grid (RefreshLiveSections): one row per shown car with its
// position, number and name, the lap in progress with its projection and projected position, the
// deltas to its own fast lap, to P1 and to the sixth car, and for every section of the track the
// section time beside its delta to the chosen reference lap. The texts carry the marker
// characters that the live sections painter (livesectionstyle.h) turns into colours.
//
// The texts live in a ResultsGrid whose row 0 is the layout (the column titles the layout code
// keeps); this class writes rows 1 and up only. A cell keeps what it holds until a rule writes or
// clears it, as on a grid that is painted over: a rule that leaves a cell as it is leaves the old
// text standing, as long as the row shows the same car and the same moment: a row that showed
// another car at the last refresh is cleared before it is written, so that no cell shows another
// car's times, and every row when the views show another moment (a replayed one or the live data). A
// column is found by its title (the exact text, the first one) and written only while it is
// shown (width above 0); the look-ups are made once per layout.
//
// The refresh writes one value back to the race model: each projected car's pace ratio
// (Telemetry.PaceRatio, its best lap over its projected lap).

#include "grids/core/resultsgrid.h"
#include "model/trackrecords.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class OptionSet;
class RaceModel;
struct TCompetitorInfo;

// The settings the rows read besides the option items.
struct LiveSectionsRowSettings
{
    double HoldTime = 5000;    // SessionResults HoldTime: race-time units the last lap stays in "Proj."
    int32_t FastLapMargin = 0; // Options FastLapMargin: race-time units of the "+" projection marker
    QString CompareCarNumber;  // the car of "Delta vs Car BestSplits" and "Delta vs Car Best Lap"
    int FixedColumns = 1;      // frozen columns, which "Hide Sections" leaves standing
};

// The columns of one layout, found by title; -1 where the layout has none that is shown.
struct LiveSectionColumns
{
    int P = -1, Nr = -1, Name = -1, Time = -1, LapSpeed = -1, Proj = -1, ProjSpeed = -1, PPlus = -1;
    int Flt = -1, Gap = -1, FL = -1, FastTime = -1, FastSpeed = -1, Lap = -1, P1 = -1, P6 = -1;
    int QTotal = -1, QTotalSpeed = -1, Delta = -1, Rolling = -1;

    struct Section
    {
        int Name = -1;            // the name column (the title, else the title with "*"), when shown
        int Delta = -1;           // the "D" + name column, when shown
        bool NameExists = false;  // the layout has a name column, shown or not
        bool Speed = false;       // shown as a speed: the "*" title, or a speed trap (kind "T")
        bool EndsAtLine = false;  // ends at the start/finish line
        bool EndsAtLap = false;   // ends at the start/finish or the pit start/finish line
        bool LastQuarter = false; // ends beyond three quarters of the lap
        bool IsLap = false;       // named "LAP" (any case)
    };
    QList<Section> Sections; // one per section of the track, in track order
};

class LiveSectionsRows
{
public:
    // All three outlive the rows.
    LiveSectionsRows(RaceModel& model, ResultsGrid& grid, OptionSet& options);

    struct Hooks
    {
        // "Live Sections" is the active page (unset: it is). The refresh does nothing otherwise.
        std::function<bool()> tabActive;
        // Whether a column counts as shown (its width above 0); unset: every column is.
        std::function<bool(int column)> columnShown;
        // The live sections class filter: false only for a class whose item exists and is
        // unchecked (unset: every class).
        std::function<bool(const QString& className)> classShown;
        // The settings, read once per refresh (unset: the defaults).
        std::function<LiveSectionsRowSettings()> settings;
        // The fastest-splits fill that ends every refresh; what it throws shows as the caption
        // "Error updateFastestSplits" and the refresh ends normally.
        std::function<void()> updateFastestSplits;
        // The main window's caption.
        std::function<void(const QString& text)> setCaption;
    };
    Hooks hooks;

    // One refresh of every row, then the fastest-splits fill.
    void RefreshLiveSections();

    // Writes the row of the car at `competitorIndex` of ViewCompetitors (a row of 0 or less: the
    // car's Position); with a section name, only that section's two cells.
    void UpdateLiveSectionLine(int competitorIndex, const QString& sectionName, int row);

    // Whether the cell got the freshness bar (a 2-pixel blue line along its bottom edge) when it
    // was last written.
    bool FreshnessBar(int column, int row) const;

    // The competitor index the last refresh wrote into a row, -1 for an empty or cleared row.
    int RowCompetitor(int row) const;

    // The look-ups of the current layout (made anew when the titles, the shown columns or the
    // track's sections changed).
    const LiveSectionColumns& Columns();

    struct Pass; // one refresh's inputs (livesectionssteps.h)

private:
    void ResolveColumns();
    Pass MakePass();
    void WriteLine(const Pass& pass, int competitorIndex, const QString& sectionName, int row);
    void Write(int column, int row, const QString& text, bool bar = false);
    void Clear(int column, int row) { Write(column, row, QString()); }
    void ClearRow(int row);
    void WriteRow(const Pass& pass, int competitorIndex, int row);
    void WriteBody(const Pass& pass, TCompetitorInfo& car, int row);
    void WriteProjection(const Pass& pass, TCompetitorInfo& car, int row);
    void WriteCommonCells(const Pass& pass, TCompetitorInfo& car, int row);
    void WriteSection(const Pass& pass, const TCompetitorInfo& car, int section, int row);
    void ClearSection(int section, int row);

    RaceModel& model_;
    ResultsGrid& grid_;
    OptionSet& options_;

    // What the look-ups were made for.
    bool layoutKnown_ = false;
    uint64_t layoutVersion_ = 0;
    std::vector<bool> shown_;
    QList<TSectionData> sections_;
    QString sfLine_, pitSfLine_;
    double trackLength_ = 0;
    LiveSectionColumns columns_;

    // The replayed moment (elapsed seconds) the rows showed at the last refresh; none for the live
    // data.
    std::optional<double> shownMoment_;
    std::vector<uint8_t> bars_; // per cell, row-major, barColumns_ wide
    int barColumns_ = 0;
    QList<int> rowCompetitors_;
};
