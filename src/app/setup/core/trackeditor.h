#pragma once

// The computing half of the settings dialog's track editor: the texts of its two grids (timing
// lines and sections) in the chosen unit, and the edits that the tab makes on the track model.
// Callers hold the input lock around every function that takes a writable model.
//
// Distances of timing lines are held in metres from the start/finish line, section lengths in
// miles; the grids show them in metres, inches or miles.

#include "model/racemodel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The unit of the grids, in the order of the "Units" radio group.
enum class TrackUnit : int { Metres = 0, Inches = 1, Miles = 2 };

// A timing line's distance (metres) and a section's length (miles) as the grids show them: fixed
// point with 7 significant digits and 4 (metres), 0 (inches) or 6 (miles) decimals.
QString TimelineDistanceText(double metres, TrackUnit unit);
QString SectionLengthText(double miles, TrackUnit unit);
// The grid texts read back: metres, miles; none for a text that is no number.
std::optional<double> ReadTimelineDistance(const QString& text, TrackUnit unit);
std::optional<double> ReadSectionLength(const QString& text, TrackUnit unit);

// The columns of the timelines grid and of the sections grid.
enum TimelineColumn : int { TimelineName, TimelineDistance, TimelineTrack, TimelinePit, TimelineActive, TimelineColumns };
enum SectionColumn : int {
    SectionName,
    SectionAlias,
    SectionStart,
    SectionEnd,
    SectionLength,
    SectionMinTime,
    SectionPhysical,
    SectionLogical,
    SectionSpeedTrap,
    SectionPit,
    SectionIntermediate,
    SectionCustom,
    SectionColumns
};
const QStringList& TimelineTitles();
const QStringList& SectionTitles();

// One grid row: its cells in column order.
using TrackGridRow = QStringList;

// One row per timing line, in list order.
QList<TrackGridRow> TimelineRows(const RaceModel& model, TrackUnit unit);
// One row per section in list order, "STOPTIME" left out. An empty alias is first set to the
// section's name in the model; MinimumSectionTimes is lengthened to the sections.
QList<TrackGridRow> SectionRows(RaceModel& model, TrackUnit unit);

// The kind letters of a row's kind columns: "S" (PHY) or else "L" (LOG), then T, P, I, C.
QString SectionKindOfRow(const TrackGridRow& row);
// The tow timelines framed with commas ("SF,T1" -> ",SF,T1,"); an empty text stays empty.
QString FramedTowLines(const QString& text);

// The boxes of the tab that Save reads.
struct TrackEditorBoxes
{
    QString TrackLength; // miles, or km when the session is metric
    QString StartLine;
    QString SFLine;
    QString PitSFLine;
    QString BlendLine;
    QString BlendTrack;
    QString StintStart;
    QString StintEnd;
    QString PitInCommit;
    QString PitLane;
    QString InLap;
    QString OutLap;
    QString TowLines;
};
TrackEditorBoxes TrackEditorBoxesOf(const RaceModel& model);

// Save on the model: the rows of the sections grid (an empty alias takes the name, in `rows`
// too), the boxes, the kinds, the [Alias] section of the track definition file, the tow timelines,
// the timing lines made again by the track rebuild (whose failure is ignored). Every Length cell is
// read before anything changes: the index of the first row whose Length is no number is returned,
// and nothing changed; -1 when all was saved.
int SaveTrackEdits(RaceModel& model, QList<TrackGridRow>& rows, const TrackEditorBoxes& boxes, TrackUnit unit);

// Add Section: a custom section from `startLine` to `endLine`, placed and measured from its lines
// when both exist (over the finish line when the end lies before the start); zero otherwise.
struct CustomSection
{
    TSectionData Section;
    bool StartFound = false;
    bool EndFound = false;
};
CustomSection MakeCustomSection(RaceModel& model, const QString& name, const QString& startLine,
                                const QString& endLine);
// The section replaces the one of its name, or is appended; then the track is rebuilt (a failure
// ignored).
void PlaceSection(RaceModel& model, const TSectionData& section);
// The section of that index removed and the track rebuilt (a failure ignored).
void RemoveSection(RaceModel& model, int index);
// The section made inactive and custom.
void DisableSection(RaceModel& model, int index);

// Apply Timeline to Sections: the timing lines sorted by distance (stably), the physical sections
// ("S") made again from the track lines in order, starting at the first line that is not a pit
// line and closing the lap back to it, a 200 m pit section added when the track has none; then the
// track is rebuilt (a failure is thrown). False, and nothing changed, without a track line.
bool ApplyTimelinesToSections(RaceModel& model);

// Reset Track: the section and timing-line lists emptied, the last track and layout messages
// forgotten, the counts 0.
void ResetTrack(RaceModel& model);

// A timing line added or edited: none is stored for a negative distance. Its pit flag says whether
// it stands for another line.
void StoreTimeline(RaceModel& model, const QString& name, double metres, const QString& trackLine);
// Enter in the timelines grid: the distance of the row's line from its Distance cell, when the
// line exists, its Track cell is not empty and the cell reads as a number. True when stored.
bool StoreTimelineDistance(RaceModel& model, const TrackGridRow& row, TrackUnit unit);
// The timing line of that name removed; false when there is none.
bool RemoveTimeline(RaceModel& model, const QString& name);

// Regenerate: every car's section times rebuilt from its crossings; a failing car is logged and
// the others go on.
void RegenerateSectionTimes(RaceModel& model);
