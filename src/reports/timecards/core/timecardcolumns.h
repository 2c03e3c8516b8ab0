#pragma once

// The widths of a time card's columns, as sample texts: a column is as wide as its sample text in
// the grid's font plus 10 pixels, and an empty sample hides it.

#include <QString>

#include <optional>

// The card's column options (its popup items).
struct TimeCardColumnChecks
{
    bool TrackSections = true; // "Track Sections (Snn)"
    bool TrackTrapSections = false;
    bool PitSections = false;
    bool LogicalSections = false;
    bool IntermediateSections = false;
    bool CustomSections = false;
    bool Weather = false; // "Weather (Temp/Humidity)"
    bool Engine = false;
    bool Team = false;
};

// "Reset Columns": the sample of a column by its title and field name. `sectionKind` holds the
// kind letters of the track section that the title names (by name or alias), none when the title
// names no section. Titles compare exactly.
QString TimeCardResetSample(const QString& title, const QString& fieldName, const std::optional<QString>& sectionKind,
                            const TimeCardColumnChecks& checks);

// The sample a column gets when the card's table is first made; none: the column keeps its width.
std::optional<QString> TimeCardFirstSample(const QString& title);
