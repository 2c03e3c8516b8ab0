#pragma once

// The contract of the results grid's cell renderers: one renderer per column id of the column
// catalogue (columncatalogue.h). A renderer gets one cell (column and row), the row's competitor
// and the session as const references into one consistent snapshot (the view lists as the refresh
// pointed them), the race model for the lists it reads directly (the team car, the orderings, the
// track), and the further inputs of the column (ResultRenderOptions). It writes only its own cell,
// through Write() (WriteResultCell), also when the text is empty; picture cells through
// WritePicture() (DrawPictureCell). A renderer never changes the race model.
//
// Renderers are registered by family, one file per family (resultrendererfamilies.h): each
// family's Register function puts its renderers into the slots of its column ids. A slot that no
// family fills gives an empty cell.
//
// A renderer may throw: the row builder then stops the row and shows the error in the caption
// (exact titles and section forms) or writes the cell empty (the numbered families).

#include "grids/core/columncatalogue.h"
#include "grids/core/resultsgrid.h"

#include <QString>

#include <array>
#include <cstdint>

class OptionSet;
struct AppSettings;
class RaceModel;
struct TCompetitorInfo;
struct TSessionInfo;

// Inputs of the renderers beyond the cell, the competitor and the session; read once per refresh.
struct ResultRenderOptions
{
    bool ShowAsSpeed = false;    // "Show As Speed" (the speed-or-time columns and the families)
    bool FullName = false;       // "Full Name" ("Name")
    bool LiveGapOnTrack = false; // "LiveGapOnTrack" ("TrackGap2Us")
    bool IncludeTowCar = false;  // "Include Tow Car" ("Tow FL", "Tow LL")
    double LTRThreshold = 0.1;   // [SessionResults] LTRThreshold ("LTR")
    // The base lap of "LTR": 0 average lap, 1 best lap, 2 last lap, 3 P1 average lap, 4 P1 best
    // lap, 5 P1 last lap (LTRBaseLapMode).
    int LTRBaseLap = 0;
    // [SessionResults] HoldTime: race-time units for which "Proj." keeps the lap just completed
    // after a crossing; 0 or less never holds.
    double HoldTime = 5000;
    bool ExcludeOtherClasses = false; // "Exclude Other Classes" (the section delta columns)
    // Every other option, for renderers that read one; may be null (tests).
    const OptionSet* Options = nullptr;
    // The main window's settings values (DiffThreshold, LapFactor, TeamCars, ...); may be null (tests).
    const AppSettings* Settings = nullptr;
};

// The LTR base-lap mode from the "Lap Time Remaining" items: the first checked of Average Lap,
// Best Lap, Last Lap, P1 Average Lap, P1 Best Lap, P1 Last Lap gives 0 to 5; none checked gives 0.
int LTRBaseLapMode(const OptionSet& options);
// The inputs of a refresh: the program options and the settings values (LTRThreshold).
ResultRenderOptions ReadResultRenderOptions(const OptionSet& options, const AppSettings& settings);

// One cell to render.
struct ResultCell
{
    ResultsGrid* Grid = nullptr;
    int Column = 0;
    int Row = 0;
    const TCompetitorInfo& C; // the row's competitor
    int CompetitorIndex = -1; // its index in the model's ViewCompetitors (-1: not in the list)
    const TSessionInfo& S;    // the viewed session (ViewSession)
    const RaceModel& Model;
    const ResultRenderOptions& Options;
    ResolvedColumn Resolved; // the column's id, its number or section index
    int N = 0;               // the family's n for this competitor (ResolvedColumn::NumberFor)
    int Section = -1;        // the section index of a section form

    void Write(const QString& text) const { WriteResultCell(Grid, Column, Row, text); }
    void WritePicture(const QString& file) const { DrawPictureCell(Grid, Column, Row, file); }
};

using ResultRenderer = void (*)(const ResultCell& cell);

// The renderer of every column id; null: an empty cell.
class ResultRendererTable
{
public:
    void Set(ResultColumn id, ResultRenderer renderer) { slots_[size_t(id)] = renderer; }
    ResultRenderer Get(ResultColumn id) const { return slots_[size_t(id)]; }

private:
    std::array<ResultRenderer, size_t(ResultColumn::Count)> slots_{};
};

// The table of the program: every family registered once, on first use.
const ResultRendererTable& ResultRenderers();
