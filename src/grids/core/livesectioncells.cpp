// The two cells of one section in a live sections row: the section time of the lap in progress
// (or of the lap before, where that is what the car last did there) and its delta to the
// reference lap, with the markers of a personal or session best, a yellow flag and the freshness
// bar.

#include "grids/core/livesectionsrows.h"
#include "grids/core/livesectionssteps.h"
#include "model/tracklookups.h"

void LiveSectionsRows::ClearSection(int section, int row)
{
    if (section < 0 || section >= columns_.Sections.size())
        return;
    const LiveSectionColumns::Section& s = columns_.Sections.at(section);
    Clear(s.Name, row);
    Clear(s.Delta, row);
}

void LiveSectionsRows::WriteSection(const Pass& pass, const TCompetitorInfo& car, int section, int row)
{
    if (section < 0 || section >= columns_.Sections.size())
        return;
    const LiveSectionColumns::Section& s = columns_.Sections.at(section);
    // A section named "LAP" is the whole lap, which the row shows elsewhere.
    if ((s.Name < 0 && s.Delta < 0) || s.IsLap)
        return;

    // The lap: the one in progress, or the last completed one for a section that ends at a
    // start/finish line; the lap before for a section of the last quarter not yet timed.
    qsizetype lap = s.EndsAtLap ? qsizetype(car.Laps) : qsizetype(car.Laps) + 1;
    if (lap >= 1 && s.LastQuarter && lap < car.LapTimes.size() && section < car.LapTimes.at(lap).Sections.size() &&
        !LiveSectionTimedAt(model_, pass, car, lap, section))
        --lap;
    if (!LiveLapHeldSections(model_, pass, car, lap))
        return;
    const TLapTimes& laps = car.LapTimes.at(lap);
    if (section >= laps.Sections.size()) {
        ClearSection(section, row);
        return;
    }
    const TSectionTimes& record = laps.Sections.at(section);
    const int64_t end = record.ElapsedTime;
    const int64_t fast = car.FastTime;

    // Half a fast lap after the car's last lap ended there, the section is cleared.
    if (pass.ClearOnNewLap && lap >= car.Laps && end <= car.ElapsedTime && fast > 0 &&
        end + fast / 2 <= pass.SessionTime) {
        ClearSection(section, row);
        return;
    }
    // A replayed moment shows nothing the car had not yet done.
    if (pass.Replay && SectionEndElapsed(model_, car, lap, section) >= pass.ReplayTime) {
        ClearSection(section, row);
        return;
    }

    const TLapTimes& reference = LiveReferenceLap(pass, car);
    const int64_t r = LiveSectionTimeOf(reference, section);
    const TSectionData& data = model_.TrackModel.Sections.at(section);
    const int64_t m = record.SectionTime;
    if (m < 1) {
        if (pass.ClearOnNewLap && pass.SessionTime > end + fast / 2) {
            ClearSection(section, row);
            return;
        }
        // The lap before, without markers: its delta is the reference minus its time.
        const qsizetype before = lap - 1;
        const int64_t h =
            before >= 1 && before < car.LapTimes.size() ? LiveSectionTimeOf(car.LapTimes.at(before), section) : 0;
        if (h <= 0 || h >= pass.OneHour) {
            ClearSection(section, row);
            return;
        }
        QString delta = QStringLiteral("-.---");
        if (r > 0)
            delta = pass.DeltaPercentage ? LivePercentText(pass, double(r - h) / double(r) * 100.0)
                                         : LiveFixedText(pass, r - h);
        Write(s.Delta, row, delta);
        Write(s.Name, row, s.Speed ? LiveSpeedText(pass, data.Length, h) : LiveTimeText(pass, h));
        return;
    }

    const int64_t o = r > 0 && r < pass.OneHour - 1 && m < pass.OneHour - 1 ? m - r : 0;
    QString prefix;
    if (r > 0 && r < 3600000 && r >= m)
        prefix = QStringLiteral("*");
    const TLapTimes* bests = pass.SessionBestMarks ? pass.SessionBest : pass.P1Best;
    const int64_t best = bests ? LiveSectionTimeOf(*bests, section) : 0;
    if (best > 0 && best < 3600000 && best >= m)
        prefix = QStringLiteral("**");
    if (record.TrackStatus == QLatin1StringView("Y"))
        prefix.prepend(QLatin1Char('Y'));

    const bool fresh = !pass.ClearOnNewLap && (car.Laps < lap || end + m + fast / 2 > pass.SessionTime);
    if (o == 0) {
        Clear(s.Delta, row);
    } else if (pass.DeltaPercentage) {
        Write(s.Delta, row, prefix + LivePercentText(pass, double(o) / double(r) * 100.0), fresh);
    } else if (s.Speed) {
        const double difference =
            data.Length * pass.LengthFactor * (1.0 / double(m) - 1.0 / double(r)) * 3600000.0 * pass.Divisor;
        Write(s.Delta, row, prefix + LivePercentText(pass, difference), fresh);
    } else {
        Write(s.Delta, row, prefix + LiveFixedText(pass, o), fresh);
    }
    if (!s.NameExists || m >= pass.OneHour - 1) {
        ClearSection(section, row);
        return;
    }
    Write(s.Name, row, prefix + (s.Speed ? LiveSpeedText(pass, data.Length, m) : LiveTimeText(pass, m)), fresh);
}
