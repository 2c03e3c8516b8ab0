#pragma once

// The pit-lane monitor's rules that need no display: its own keys of section "frmPitLaneMonitor",
// its title row with the widths of its columns and the title-row file "PitLaneMonitor.fields".

#include "reports/live/core/fieldfile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class IniFile;

// The window's own keys; the frame keeps the placement, the font, the menu checks and the docking.
struct PitLaneOptions
{
    int32_t GapThreshold = 0;      // milliseconds x the time divisor
    int32_t PassAroundColor = 255; // the map's colour, shared with the running order
    // The program's pit-box-to-pit-out time, also written into this section; none when the
    // section does not hold it (the program's value is then kept).
    std::optional<int32_t> PitBoxToPitOutTime;

    // A missing "GapThreshold" is 0, a missing "PassAroundColor" 255 (red).
    void load(const IniFile& ini, const QString& section);
    void save(IniFile& ini, const QString& section) const;
};

// The 13 default titles.
const QStringList& PitLaneDefaultTitles();

struct PitLaneLayoutFlags
{
    bool Frozen = false;     // the frozen order holds entries
    bool ShowDetails = true; // "Show Details"
    bool DriverName = false; // "Driver Name"
    bool MinimumSet = false; // a minimum pit-stop time is set ("CountDown" shown)
};

// The widths of the columns by title: the text width of each default title's template plus 5, 0
// when hidden, -1 for a column to keep its width ("PitIn" and "PitLane" with a frozen order, and
// titles the monitor does not know). `titles` is made 13 long.
QList<int> LayOutPitLaneTitles(QStringList& titles, const PitLaneLayoutFlags& flags,
                               const std::function<int(const QString& text)>& textWidth);

// The title row a build starts from (ReadTitleRowFile of "PitLaneMonitor"), and its writing.
TitleRowSource ReadPitLaneTitles(const QString& dataFolder, bool reset, QStringList& titles, const QDate& today);
bool WritePitLaneTitles(const QString& dataFolder, const QStringList& titles);
