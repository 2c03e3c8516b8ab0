#pragma once

// The colours and font of the pit windows' grid cells: shaded row bands, team-car and followed-car
// colours (the team car's font grown), car colours, class colours in "Nr" and "Name", italic for a
// car off the track, and a text colour that reads on its background. Colours are the core's
// 0x00BBGGRR integers.

#include <QHash>
#include <QString>

#include <cstdint>

class RaceModel;
class PitWindowGrid;
struct TCompetitorInfo;

struct PitGridColours
{
    uint32_t Window = 0xFFFFFF; // the grid's own colour
    uint32_t Title = 0xC0C0C0;
    uint32_t Shaded = 0xC0C0C0;
    uint32_t TeamCar = 0x00A5FF;
    uint32_t Highlight = 0x00A5FF;
    int RowsToShade = 1;
    int GrowFont = 0;
    bool ShadeRows = true;     // "Shade Rows"
    bool CarColorRows = false; // "Car Color Rows"
};

struct PitCellStyle
{
    uint32_t Background = 0xFFFFFF;
    uint32_t Text = 0;
    bool Italic = false;
    int GrowFont = 0; // points added to the grid's font
};

// Finds the viewed cars by number without creating any; built once per refresh.
class PitCarLookup
{
public:
    explicit PitCarLookup(const RaceModel& model);
    // The car of a grid's "Nr" text ("K" and "C" removed, trimmed); null when none.
    const TCompetitorInfo* Find(const QString& numberText) const;

private:
    const RaceModel& model_;
    QHash<QString, int> index_;
};

// The style of data row `row` (from 1), column `column`.
PitCellStyle PitWindowCellStyle(const RaceModel& model, const PitCarLookup& cars, const PitWindowGrid& grid, int row,
                                int column, const PitGridColours& colours);

// The title row: the title colour and a text that reads on it.
PitCellStyle PitWindowTitleStyle(const PitGridColours& colours);
