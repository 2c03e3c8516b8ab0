/*
 * Builders fill a RaceModel's track with sections and set its length and line names, and lookups
 * read sections and time lines back, by name or as name lists in the model's order. SetTrack
 * replaces the section list but leaves TimeLines alone, so a test adds lines made by TrackLine
 * itself. The lookups return references into the model, which hold only while the list they came
 * from is unchanged.
 */
#pragma once

// Small tracks for the track rebuild and track definition tests.

#include "model/racemodel.h"

#include <QStringList>

// A section with its names and length; distances start unknown.
inline TSectionData TrackSection(const QString& name, double miles, const QString& start, const QString& end,
                                 const QString& kind = QString())
{
    TSectionData section;
    section.Name = name;
    section.Length = miles;
    section.StartLine = start;
    section.EndLine = end;
    // -1 marks a distance as not yet set, since 0 could be a real position on the track.
    section.StartDistance = -1.0;
    section.EndDistance = -1.0;
    section.Kind = kind;
    return section;
}

inline TTimeLine TrackLine(const QString& name, double metres)
{
    TTimeLine line;
    line.Name = name;
    line.TrackLine = name;
    line.Distance = metres;
    return line;
}

// A track of `miles` with start/finish line "SF" and pit start/finish line "SFP".
inline void SetTrack(RaceModel& model, double miles, const QList<TSectionData>& sections)
{
    model.TrackModel.TrackLength = miles;
    model.TrackModel.SFLine = QStringLiteral("SF");
    model.TrackModel.PitSFLine = QStringLiteral("SFP");
    model.TrackModel.Sections = sections;
    model.CurrentSession.TimeDivisor = 1;
}

inline QStringList SectionNames(const RaceModel& model)
{
    QStringList names;
    for (const TSectionData& section : model.TrackModel.Sections)
        names << section.Name;
    return names;
}

inline QStringList LineNames(const RaceModel& model)
{
    QStringList names;
    for (const TTimeLine& line : model.TrackModel.TimeLines)
        names << line.Name;
    return names;
}

inline const TTimeLine& LineNamed(const RaceModel& model, const QString& name)
{
    for (const TTimeLine& line : model.TrackModel.TimeLines) {
        if (line.Name == name)
            return line;
    }
    // An unknown name yields this default-built entry instead of failing, so check a field the
    // entry must have. It is static because the returned reference has to outlive the call.
    static const TTimeLine none;
    return none;
}

inline const TSectionData& SectionNamed(const RaceModel& model, const QString& name)
{
    for (const TSectionData& section : model.TrackModel.Sections) {
        if (section.Name == name)
            return section;
    }
    static const TSectionData none;
    return none;
}
