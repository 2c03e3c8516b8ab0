#pragma once

// The steps the grid colouring shares between its files: the colours it names, the draft of a
// cell's style as the rules change it, and the look-ups of the row's competitor.

#include "grids/core/gridstyle.h"

namespace gridstyle {

inline constexpr uint32_t Black = RgbColour(0, 0, 0);
inline constexpr uint32_t White = RgbColour(255, 255, 255);
inline constexpr uint32_t Red = RgbColour(255, 0, 0);
inline constexpr uint32_t Yellow = RgbColour(255, 255, 0);
inline constexpr uint32_t Lime = RgbColour(0, 255, 0);
inline constexpr uint32_t Aqua = RgbColour(0, 255, 255);
inline constexpr uint32_t Orange = RgbColour(255, 165, 0);
inline constexpr uint32_t Silver = RgbColour(192, 192, 192);

// A setting's colour as a plain colour.
inline uint32_t Plain(int32_t colour)
{
    return ResolveColour(static_cast<uint32_t>(colour));
}

// The style of a cell while the rules decide it.
struct Draft
{
    uint32_t Background = White;
    uint32_t Foreground = Black;
    int FontGrow = 0;
    bool Bold = false;
    bool Italic = false;
};

// The row's competitor in the view list, or null.
const TCompetitorInfo* ViewCar(const GridStyleEnv& env, const GridRowStyle& row);
// The same car in the live list, or null.
const TCompetitorInfo* LiveCar(const GridStyleEnv& env, const GridRowStyle& row);

// The first team car: TeamCar background, the font larger by GrowFont and bold with BoldFont;
// another listed car: Highlight background.
void ApplyTeamCar(Draft& draft, const GridStyleSettings& settings, const GridRowStyle& row);

// The start of a data cell's style: the shaded band of row `rowIndex` (1 and up) or the grid
// colour, the grid's text colour, then the team car (ApplyTeamCar).
Draft BandedRowDraft(const GridStyleSettings& settings, const GridRowStyle& row, int rowIndex);

// Removes the first occurrence of `part`; false when there is none.
bool RemoveFirst(QString& text, QStringView part);

// The finished style: the text colour by the contrast rule (legible on the background) or as the
// rule set it.
GridCellStyle FinishStyle(const Draft& draft, QString text, CellPlacement placement, bool contrast);

// The results grid's rules for a data cell whose base colours are decided.
GridCellStyle StyleResultsCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                               const QString& text, Draft draft);

} // namespace gridstyle
