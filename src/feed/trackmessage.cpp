/*
 * Turns the fields of a track message into a TrackMessage, reading the model only for the
 * start/finish names and the pit section's name. ReadTrackMessage takes the head fields, then
 * sends each section through one lambda that classifies, counts, places and appends it, so the
 * section made up for a count of 0 is treated like a received one. A failed conversion throws
 * before anything is returned, so the caller gets a whole message or none. SameTrackLayout then
 * tells whether two results describe the same track.
 */
#include "feed/trackmessage.h"

#include "model/racemodel.h"
#include "shared/rounding.h"

#include <cmath>

namespace {

QString TrimmedFieldText(std::string_view field)
{
    return FeedText(TrimFeedText(field));
}

// The number in characters 2 and 3 of a name ("L12" gives 12, "S3" gives 3), or none.
std::optional<int32_t> NameNumber(const QString& name)
{
    // At most two characters are taken, so "L123" gives 12 just as "L12" does.
    const QString digits = name.mid(1, 2);
    try {
        return ParseFeedInt(digits.toLatin1().toStdString(), false);
    } catch (const FeedConversionError&) {
        return std::nullopt;
    }
}

void RaiseCount(int32_t& count, std::optional<int32_t> number)
{
    if (number && *number > count)
        count = *number;
}

bool IsStartFinish(const QString& line, const QString& sfLine, const QString& pitSfLine)
{
    // An empty name is ruled out first, because an unset pit start/finish name would otherwise
    // equal it and place the section.
    return !line.isEmpty() && (line == sfLine || line == pitSfLine);
}

} // namespace

void CountTrackSection(TrackSectionCounts& counts, const QString& name)
{
    if (name.startsWith(QLatin1Char('L'))) {
        if (name != QLatin1String("LAP"))
            RaiseCount(counts.LSections, NameNumber(name));
    } else if (name.startsWith(QLatin1String("SP"))) {
        // This branch must come before the plain "S" test, which would also match "SP". Traps are
        // counted one by one, while "L" and "S" keep the highest number: "S01" and "S05" alone
        // give 5.
        ++counts.SPSections;
    } else if (name.startsWith(QLatin1Char('S')) && !name.startsWith(QLatin1String("SG"))) {
        RaiseCount(counts.SSections, NameNumber(name));
    }
}

TrackMessage ReadTrackMessage(const FeedFields& fields, const RaceModel& model)
{
    const TTrackData& track = model.TrackModel;
    TrackMessage message;
    message.SessionCode = TrimmedFieldText(fields[3]);
    message.TrackName = TrimmedFieldText(fields[4]);
    message.Venue = TrimmedFieldText(fields[5]);
    const std::optional<double> length = ParseFeedFraction(fields[6]);
    // A NaN or infinite length would carry over into the lap length in metres and the placements
    // computed from it.
    if (!length || !std::isfinite(*length))
        throw FeedConversionError("track length is not a number");
    message.TrackLength = *length;
    // The bound is checked before the count sizes the list and drives the loop.
    const int32_t count = CheckFeedBound(ParseFeedInt(TrimFeedText(fields[7]), true), FeedBound::Section);

    // Before the first track message the start/finish line has no name yet; it is "SF" then.
    const QString sfLine = track.SFLine.isEmpty() ? QStringLiteral("SF") : track.SFLine;
    const double lapMetres = message.TrackLength * MetresPerMile;

    auto addSection = [&](TSectionData section) {
        section.Active = true;
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
        if (section.Name == model.PitSectionName) {
            message.PitLaneFound = true;
            message.PitInLine = section.StartLine;
            message.PitOutLine = section.EndLine;
            section.Kind = QStringLiteral("P");
        } else {
            CountTrackSection(message.Counts, section.Name);
            // The copy is taken before the placement below, so it keeps its distances of -1.
            if (section.Name.startsWith(QLatin1String("SP")))
                message.SpeedTraps.append(section);
        }
        if (IsStartFinish(section.StartLine, sfLine, track.PitSFLine)) {
            section.StartDistance = 0;
            section.EndDistance = section.Length * MetresPerMile;
            message.Placed = true;
        }
        // Not an "else": a section from the line back to itself passes both tests, and this second
        // placement is the one that stays.
        if (IsStartFinish(section.EndLine, sfLine, track.PitSFLine)) {
            section.StartDistance = lapMetres - section.Length * MetresPerMile;
            section.EndDistance = lapMetres;
            message.Placed = true;
        }
        message.Sections.append(section);
    };

    if (count == 0) {
        // The whole lap as one section, its length in whole inches as the feed would send it.
        TSectionData lap;
        lap.Name = QStringLiteral("S01");
        // For example, 2.459 miles are 155802.24 inches, which become 155802.
        lap.Length = RoundToInt64(message.TrackLength * InchesPerMile) / InchesPerMile;
        lap.StartLine = sfLine;
        lap.EndLine = sfLine;
        addSection(lap);
        return message;
    }

    message.Sections.reserve(count);
    for (int32_t k = 0; k < count; ++k) {
        // Four fields per section after the eight head fields: section 0 uses 8 to 11, section 2
        // uses 16 to 19.
        const int first = 8 + 4 * k;
        TSectionData section;
        section.Name = TrimmedFieldText(fields[first]);
        section.Length = ParseFeedInt(TrimFeedText(fields[first + 1]), false) / InchesPerMile;
        section.StartLine = TrimmedFieldText(fields[first + 2]);
        section.EndLine = TrimmedFieldText(fields[first + 3]);
        addSection(section);
    }
    return message;
}

bool SameTrackLayout(const TrackMessage& a, const TrackMessage& b)
{
    // The track length is compared exactly, without a tolerance, so a difference in its last digit
    // makes another layout.
    return a.TrackLength == b.TrackLength && a.Sections == b.Sections && a.SpeedTraps == b.SpeedTraps &&
           a.Counts == b.Counts && a.PitLaneFound == b.PitLaneFound && a.PitInLine == b.PitInLine &&
           a.PitOutLine == b.PitOutLine && a.Placed == b.Placed;
}
