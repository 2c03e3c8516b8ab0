#pragma once

// The live sections grid's layout: its title row and column widths, in the order the grid shows
// them. The title row is the layout: every other part of the program finds a live-sections column
// by its title text and treats it as shown only while its width is above 0, so columns may stand
// in any order and hiding a column means giving it width 0.
//
// The operations here are the grid's column commands and passes: the standard titles, the
// time/speed forms of the titles, the width pass (which ends by moving the section pairs to the
// right end), "Reset Columns", "Reset Section Columns", "Show Column As Speed", "Hide Column" and
// "Freeze Columns". Text widths come from the window through LiveSectionsContext::TextWidth, so
// the layout can be computed and tested without a display.
//
// A title that names no column is skipped by every look-up; nothing else changes.

#include "app/core/appsettings.h"

#include <QString>

#include <cstdint>
#include <functional>

class OptionSet;
class RaceModel;

// Who asked for a title or width pass; the passes act differently for some senders.
enum class LiveSectionsSender : uint8_t {
    None,            // no sender (a new track's width pass, the title colour)
    Application,     // start-up and a new track: the standard titles are rebuilt
    ResetColumns,    // "Reset Columns": standard titles, every width from its title
    BasicFieldsOnly, // "Basic Fields Only": the lap-time columns come back at the time width
    Other,           // any other item (an option, "Font", a template load)
};

// The sender of an option item's change, by the item's name.
LiveSectionsSender LiveSectionsSenderOf(const QString& itemName);

// What the layout reads: the track's sections and kinds, the session's run type, the digits and the
// option items, and the width of a text in the grid's font (pixels).
struct LiveSectionsContext
{
    const RaceModel& Model;
    const OptionSet& Options;
    std::function<int(const QString& text)> TextWidth;
};

// The twelve fixed titles of the standard layout, then "QTotal+" and "Rolling".
namespace LiveTitle {
inline const QString P = QStringLiteral("P");
inline const QString Nr = QStringLiteral("Nr");
inline const QString Name = QStringLiteral("Name");
inline const QString Time = QStringLiteral("Time");
inline const QString Proj = QStringLiteral("Proj.");
inline const QString PPlus = QStringLiteral("P+");
inline const QString DeltaFLT = QStringLiteral("\u00B1 FLT");
inline const QString Gap = QStringLiteral("Gap");
inline const QString FL = QStringLiteral("FL");
inline const QString FastTime = QStringLiteral("FastTime");
inline const QString Lap = QStringLiteral("Lap");
inline const QString DeltaP1 = QStringLiteral("\u00B1 P1");
inline const QString DeltaP6 = QStringLiteral("\u00B1 P6");
inline const QString QTotal = QStringLiteral("QTotal+");
inline const QString Rolling = QStringLiteral("Rolling");
inline const QString LapSpeed = QStringLiteral("LapSpeed");
inline const QString FastSpeed = QStringLiteral("FastSpeed");
} // namespace LiveTitle

// Default width of a new column, pixels.
inline constexpr int kLiveSectionsDefaultWidth = 45;
// Columns of the layout without sections and without "QTotal+" and "Rolling".
inline constexpr int kLiveSectionsFixedColumns = 12;

// The sample text of a time with `digits` decimals ("0:00" to "0:00.0000").
QString LiveSectionsTimeSample(int digits);
// A title that shows its value as a speed: a title ending in "*" (a section, "Proj.*",
// "QTotal+*"), "LapSpeed" or "FastSpeed". (A section of kind "T" is a speed whatever its title.)
bool IsLiveSpeedTitle(const QString& title);
// The section a section or delta column names (its first "*" removed, then a leading "D" of a delta
// column), by name or alias; -1 for a title that names none.
int LiveSectionOfTitle(const RaceModel& model, const QString& title);

class LiveSectionsLayout
{
public:
    LiveSectionsLayout() = default;

    const ColumnLayout& Columns() const { return columns_; }
    int ColumnCount() const { return int(columns_.size()); }
    QString Title(int column) const;
    int Width(int column) const;
    bool IsShown(int column) const { return Width(column) > 0; }
    // The first column titled exactly `title`, or -1.
    int FindColumn(const QString& title) const;
    // As FindColumn, but -1 also when the column is hidden (width 0 or less).
    int FindShownColumn(const QString& title) const;
    // Columns kept at the left while the grid scrolls ("Freeze Columns").
    int FrozenColumns() const { return frozen_; }
    // Increases with every change of titles, widths, order or frozen columns.
    uint64_t Version() const { return version_; }

    // A stored layout (the settings, a template) onto the grid as it is: no pass runs.
    void SetColumns(const ColumnLayout& columns);
    // The column count of a new track definition: new columns come untitled at the default width
    // (an untitled column goes at the next width pass); columns beyond the count are dropped.
    void SetColumnCount(int count);
    // The user's changes in the grid.
    void SetWidth(int column, int width);
    void MoveColumn(int from, int to);

    // UpdateLiveSectionTitles: the standard titles for the application and "Reset Columns", then,
    // for every sender, the time or speed form of every title that has both ("Show as Speed").
    void UpdateTitles(LiveSectionsSender sender, const LiveSectionsContext& context);
    // SetLiveSectionColumnWidths: untitled columns go, the widths follow their titles and the
    // options, then the section columns are rebuilt at the right end (ResetSectionColumns).
    void SetColumnWidths(LiveSectionsSender sender, const LiveSectionsContext& context);
    // "Reset Section Columns": every section and delta column is removed and the pairs are
    // appended in track order, shown as the section-kind items choose.
    void ResetSectionColumns(const LiveSectionsContext& context);
    // "Reset Columns": twelve columns, the standard titles and the widths of the reset rule.
    void ResetColumns(const LiveSectionsContext& context);
    // "Show Column As Speed" / "... As Time" on one column; false when the column cannot change
    // (outside the grid, a fixed column, a delta column, a speed-trap section).
    bool ShowColumnAsSpeed(int column, const LiveSectionsContext& context);
    // "Hide Column": width 0; false outside the grid.
    bool HideColumn(int column);
    // "Freeze Columns": the columns left of `column` stay at the left; returns the item's caption
    // ("Freeze Columns [n]"), empty when `column` is outside the grid.
    QString FreezeColumns(int column);

private:
    void Changed() { ++version_; }
    void DeleteColumn(int column);

    ColumnLayout columns_;
    int frozen_ = 1; // the grid starts with one fixed column
    uint64_t version_ = 0;
};
