#pragma once

// The results grid's refresh (UpdateScoreboard), as core code: which competitors appear, in which
// order and in which rows, each row written by the row builder; the rows left over blanked; the
// feed warning and the cars-in-pit line under the track map; the visible timing windows brought
// up to date. The display tick runs it on every tick (500 ms) after the views were pointed.
//
// Row modes, tested in this order: "Sort by QRank+" (rows by the positions of one qualifying lap),
// "Sort By Non-Tow Rank", "Sort by QRank", else the running order. The running-order mode repairs
// an entry of the view order that points at the wrong car, and the QRank mode gives Q ranks to
// cars without one; both changes stay in the race model.
//
// The class filter applies only with more than one class: a car of a class whose "Classes" item
// is unchecked gets no row (the rows close up); the cars-on-track count still counts it when it is
// "Active".

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class OptionSet;
class RaceModel;
struct TScoreboard;

// What the feed warning looks at.
struct FeedWarningInputs
{
    bool ReplayFileOpen = false;     // a playback file is open
    bool ReplayRemoteHidden = false; // the replay remote window exists and is hidden
    bool InputThreadExists = false;
    bool HasSocket = false;
    bool Connected = false;
    int IdleSeconds = 0; // seconds since the last received line
    QString Address;     // the server the socket dialled
    QString Port;
};

// The two texts under the track map: the cars-in-pit line (txtCarsInPit) and the announcement
// bar (txtAnnouncements). The refresh reads and writes them; colours are colour integers (red in
// the lowest byte), -1 the system's button-face colour.
struct ResultsStatusLines
{
    QString CarsInPit;
    int32_t CarsInPitColour = -1;
    QString Announcement;
    int32_t AnnouncementColour = -1;
};

inline constexpr int32_t kWarningYellow = 65535; // RGB 255,255,0
inline constexpr int32_t kWarningRed = 255;      // RGB 255,0,0

class ResultsRefresh
{
public:
    // All outlive the refresh; `renderers` is the program's table unless a test or benchmark gives
    // its own.
    ResultsRefresh(RaceModel& model, ResultsGrid& grid, OptionSet& options,
                   const ResultRendererTable& renderers = ResultRenderers());

    struct Hooks
    {
        // The class filter: whether cars of this class get rows (unset: every class).
        std::function<bool(const QString& className)> classShown;
        // The lap of "Sort by QRank+" (the main window's QRankLap; unset: -1).
        std::function<int()> qRankLap;
        // The inputs of the renderers, read once per refresh (unset: the defaults).
        std::function<ResultRenderOptions()> renderOptions;
        // The state of the feed connection (unset: no input thread, so no warning).
        std::function<FeedWarningInputs()> feedState;
        // The second of the clock (the warning flashes by its parity; unset: the system clock).
        std::function<int()> currentSecond;
        // The grid's lines follow "Grid borders".
        std::function<void(bool lines)> setGridLines;
        // The main window's caption (error texts).
        std::function<void(const QString& text)> setCaption;
        // The number of timing windows and the refresh of window i when it exists and is visible;
        // a throw shows "Error: Update TimingWindow" and the next window follows.
        std::function<int()> timingWindowCount;
        std::function<void(int index)> refreshTimingWindow;
    };
    Hooks hooks;

    // One complete refresh of the grid, the status lines and the timing windows.
    void UpdateScoreboard();

    ResultsGrid& Grid() { return grid_; }
    ResultRowBuilder& Builder() { return builder_; }
    // The texts under the track map; the window puts its labels' texts here before a refresh
    // and shows them after it.
    ResultsStatusLines StatusLines;
    // Positions gained by each view competitor (start position minus position), sorted
    // ascending; rebuilt while an "Imp" column shows, else empty.
    const QList<int>& ImprovementTable() const { return improvement_; }
    // The competitor (index into ViewCompetitors) written into a grid row by the last refresh, or
    // -1 for a blank row or a row outside the grid.
    int RowCompetitor(int row) const;
    // The cars counted on track by the last refresh.
    int CarsOnTrack() const { return carsOnTrack_; }

    // Writes one competitor's row as the refresh does (also the check-mark gesture); a row of 0
    // or less means the competitor's own row. Returns the row written, or 0.
    int UpdateResultLine(int competitorIndex, int row);
    // Empties one data row.
    void ClearRow(int row);

private:
    bool Valid(const TScoreboard& entry) const;
    bool Filtered(int competitorIndex) const;
    void Count(int competitorIndex);
    void SetRowCountAndBlank(int rows);
    void FeedWarning(int second);
    void CarsInPitLine();
    void RefreshTimingWindows();
    void Caption(const QString& text) const;

    void SortByQRankPlus();
    void SortByNonTowRank();
    void AppendUnrankedAndFinish(int r, int32_t TCompetitorInfo::*rank);
    void SortByQRank();
    void SortByRunningOrder();

    RaceModel& model_;
    ResultsGrid& grid_;
    OptionSet& options_;
    ResultRowBuilder builder_;
    ResultRenderOptions render_;
    bool sortByQRank_ = false;
    bool filterClasses_ = false;
    int carsOnTrack_ = 0;
    QList<int> improvement_;
    std::vector<int> rowCompetitors_;
};
