/*
 * Moves cars along the track between timing-line crossings and works out where their markers go.
 * UpdateCarPositions walks the running order and gives each car a cap made from the one before,
 * with separate chains for pit lane and track. Estimate moves one car: BaseSpeed picks the speed,
 * HoldInPitLane stops it at the pit exit, and section and outline limits follow before the cap.
 * EstimatedDistance carries the uncapped position into the next pass and DisplayDistance holds the
 * capped one, so waiting behind another marker does not slow the estimate itself.
 */
#include "trackmap/carposition.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"
#include "shared/sysinfo.h"

#include <algorithm>
#include <exception>

namespace {

constexpr double kMaxSpeed = 0.134112; // 300 mph in metres per millisecond
constexpr double kMillisecondsPerDay = 86400000.0;

// The section time of entry `section` of a lap record, or 0 when the lap has no such entry.
int64_t SectionTimeOf(const TLapTimes& lap, int section)
{
    return ValidIndex(section, lap.Sections.size()) ? lap.Sections[section].SectionTime : 0;
}

// SectionTimeOf gives 0 both for a missing entry and for a recorded time of 0; this tells the two
// apart.
bool HasSectionEntry(const TLapTimes& lap, int section)
{
    return ValidIndex(section, lap.Sections.size());
}

bool GreenForCar(const TSessionInfo& session, const TTrackData& track, const TCompetitorInfo& car)
{
    if (session.TrackStatus.isEmpty() || car.Status != u"Active")
        return false;
    const QChar flag = session.TrackStatus.front();
    if (flag == u'G')
        return true;
    // Under C, K or W the car keeps green pace as long as the last flag was G, U or not known.
    if ((flag == u'C' || flag == u'K' || flag == u'W') &&
        (session.LastFlag == u"G" || session.LastFlag == u"U" || session.LastFlag.isEmpty()))
        return true;
    // In oval qualifying any other flag counts as green too, yellow included.
    return track.Oval && session.RunType == u"Q";
}

// Status "IN PIT" after trimming, without regard to case, and without building a new text.
bool InPitStatus(const QString& status)
{
    return QStringView(status).trimmed().compare(u"IN PIT", Qt::CaseInsensitive) == 0;
}

bool YellowFlag(const TSessionInfo& session)
{
    return !session.TrackStatus.isEmpty() && session.TrackStatus.front() == u'Y';
}

double ReplayEstimate(const RaceModel& model, double now, TCompetitorInfo& car)
{
    const TTrackData& track = model.TrackModel;
    const int section = car.Telemetry.CurrentSection;
    if (!ValidIndex(section, track.Sections.size()) || !ValidIndex(car.CurrentLapIndex, car.LapTimes.size()))
        return 0;
    const int64_t time = SectionTimeOf(car.LapTimes[car.CurrentLapIndex], section);
    if (time <= 0)
        return 0;
    const TSectionData& data = track.Sections[section];
    const TSessionInfo& session = model.ViewSession;
    // Brings the session clock to the model's time unit before the entry time is taken off.
    const double elapsed = session.ElapsedSeconds * 1000.0 * session.TimeDivisor - double(car.SectionEntryElapsed);
    // The share of the section time gone by becomes the same share of its length: 5000 of 20000 in
    // a section of 800 m that starts at 1000 m gives 1200 m.
    car.Telemetry.EstimatedDistance = data.StartDistance + data.Length * MetresPerMile * elapsed / double(time);
    // Kept current so that the first dead-reckoning step after a replay does not cover the whole
    // replay time.
    car.Telemetry.LastEstimateTime = now;
    car.Telemetry.DisplayDistance = car.Telemetry.EstimatedDistance;
    return car.Telemetry.EstimatedDistance;
}

// The speed of steps 3 to 6, metres per millisecond.
double BaseSpeed(const RaceModel& model, const TCompetitorInfo& car, bool green, double cautionSpeed)
{
    const TTrackData& track = model.TrackModel;
    const int divisor = model.ViewSession.TimeDivisor;
    const int section = car.Telemetry.CurrentSection;
    const bool validSection = ValidIndex(section, track.Sections.size());
    const double sectionLength = validSection ? track.Sections[section].Length * MetresPerMile : 0;
    const double lapLength = track.TrackLength * MetresPerMile;

    // The fallback when neither the leader nor the session average has a time for this section.
    double speed = cautionSpeed;
    const int64_t leaderTime = SectionTimeOf(model.LeaderLastLap, section);
    if (green && section >= 0 && leaderTime > 0) {
        // The divisor cancels the one inside the section time: 800 m in 200000 units with a
        // divisor of 10 is 0.04 metres per millisecond.
        speed = sectionLength * divisor / double(leaderTime);
    } else if (validSection && HasSectionEntry(model.SessionAverageSections, section)) {
        const int64_t average = SectionTimeOf(model.SessionAverageSections, section);
        speed = average > 0 ? sectionLength * divisor / double(average) : cautionSpeed;
    }

    const int64_t ownTime = SectionTimeOf(car.CurrentLap, section);
    // The car's own section time replaces the reference speed, but cannot bring it below the
    // caution speed.
    if (green && section >= 0 && ownTime > 0) {
        speed = std::max(sectionLength * divisor / double(ownTime), cautionSpeed);
    } else if (section <= 0 && green) {
        if (car.FastTime > 0) {
            // A last lap more than a tenth slower than the best is not taken as the car's pace.
            // With a best of 60000, a last lap of 70000 is passed over for the best, while 63000
            // is used as it is.
            if (double(car.LastLapTime) > 1.1 * double(car.FastTime))
                speed = lapLength * divisor / double(car.FastTime);
            else if (car.LastLapTime > 0)
                speed = lapLength * divisor / double(car.LastLapTime);
        } else if (car.RollingLapTime > 0) {
            speed = lapLength * divisor / double(car.RollingLapTime);
        }
    }

    // Bounds the speed a very short recorded time would give; a car that is not Active is then
    // held to the caution speed as well.
    speed = std::min(speed, kMaxSpeed);
    if (car.Status != u"Active")
        speed = std::min(speed, cautionSpeed);
    return speed;
}

double TimeLineDistance(const TTrackData& track, int index)
{
    return track.TimeLines[index].Distance;
}

// Step 8: a car in the pit lane stays at the pit-out line until the decoder sees it cross.
void HoldInPitLane(const RaceModel& model, TCompetitorInfo& car)
{
    const TTrackData& track = model.TrackModel;
    const int in = model.PitInLineIndex;
    const int out = model.PitOutLineIndex;
    // The comparison is exact, so a status spelt IN PIT is not held here.
    if (car.Status != u"In Pit" || !ValidIndex(in, track.TimeLines.size()) || !ValidIndex(out, track.TimeLines.size()))
        return;
    const double din = TimeLineDistance(track, in);
    const double dout = TimeLineDistance(track, out);
    // A reference, so the assignments below change the car's telemetry directly.
    double& estimate = car.Telemetry.EstimatedDistance;
    const int line = car.Telemetry.CurrentTimeLine;
    // With both lines on the same metre there is no stretch to move along. If the lane spans the
    // control line, say pit-in at 3800 and pit-out at 200, an estimate of 260 goes back to 200
    // while pit-in is the last line crossed.
    if (RoundToInt(din) == RoundToInt(dout)) {
        estimate = dout;
    } else if (din >= dout) {
        // The pit lane spans the control line; the car has not crossed the pit-out line since it
        // crossed the pit-in line (or a line after it).
        if (dout < estimate && estimate < din && (line < out || line >= in))
            estimate = dout;
    } else if (estimate > dout) {
        // The pit lane lies inside the lap: the car's last line is the pit-in line or a line of
        // the pit stretch before the pit-out line.
        const bool inStretch = ValidIndex(line, track.TimeLines.size()) && TimeLineDistance(track, line) >= din &&
                               TimeLineDistance(track, line) < dout;
        // With pit-in at 100 and pit-out at 400, an estimate of 450 returns to 400; once the
        // pit-out line is the car's last line it may run on.
        if (line == in || inStretch)
            estimate = dout;
    }
}

// The last index of the outline in use, -1 without one.
int OutlineLastIndex(const CarPositionPass& pass)
{
    return int(pass.Model->TrackMap.Outline(pass.CircleTrack).size()) - 1;
}

// The lap length in metres the pass works with: the screen outline less one, or the outline in use.
int PassLapLength(const CarPositionPass& pass)
{
    // The screen outline has one point more than the lap has metres: 4001 points make 4000.
    return pass.TrackScreenPoints > 0 ? pass.TrackScreenPoints - 1 : std::max(OutlineLastIndex(pass), 0);
}

double Estimate(const CarPositionPass& pass, TCompetitorInfo& car, double cap)
{
    RaceModel& model = *pass.Model;
    const double now = pass.Clock ? pass.Clock() : NowDateTimeValue();
    // Tested before the outline, because the replay estimate does without one.
    if (model.ReplayState.Active)
        return ReplayEstimate(model, now, car);
    const int lastIndex = OutlineLastIndex(pass);
    if (lastIndex < 0)
        return 0;

    const TTrackData& track = model.TrackModel;
    const TSessionInfo& session = model.ViewSession;
    TTelemetryData& telemetry = car.Telemetry;
    // From miles per hour to metres per millisecond: 50 becomes about 0.022.
    const double cautionSpeed = pass.Options.CautionSpeed * MetresPerMile / 3600000.0;
    const double lapLength = track.TrackLength * MetresPerMile;
    const bool containsE = car.Number.contains(u'E');

    // Taken before the move, because a hidden pit car returns this value although its telemetry
    // has already moved on.
    const double entryDistance = telemetry.EstimatedDistance;
    const bool green = GreenForCar(session, track, car);
    const double speed = BaseSpeed(model, car, green, cautionSpeed);

    // Without an earlier estimate the step is 0 and just the time is noted. A clock that ran
    // backwards gives a negative step, which is ignored.
    const double dt = telemetry.LastEstimateTime > 0 ? (now - telemetry.LastEstimateTime) * kMillisecondsPerDay : 0;
    telemetry.LastEstimateTime = now;
    if (dt > 0)
        telemetry.EstimatedDistance += speed * dt * pass.Options.ReplaySpeed;

    // Must follow the move, since it takes back whatever the move carried past the pit-out line.
    HoldInPitLane(model, car);

    if (telemetry.EstimatedDistance < 0)
        telemetry.EstimatedDistance += PassLapLength(pass);

    const int section = telemetry.CurrentSection;
    const bool validSection = ValidIndex(section, track.Sections.size());
    double start = 0;
    double end = TruncToInt(lapLength);
    if (validSection) {
        const TSectionData& data = track.Sections[section];
        start = TruncToInt(data.StartDistance);
        // An end of 0 means the section finishes at the control line, which is the full lap length
        // when seen from inside the lap.
        end = data.EndDistance == 0 ? TruncToInt(lapLength) : TruncToInt(data.EndDistance);
    }

    if (InPitStatus(car.Status) && pass.PitScreenPoints > 0) {
        if (pass.Options.HidePitCars)
            return entryDistance;
        if (car.Status == u"IN PIT" && telemetry.CurrentTimeLine != model.PitInLineIndex) {
            // Treats the car as having crossed the pit-in line, so that it is not handled as one
            // that has just left the pits.
            telemetry.CurrentTimeLine = model.PitInLineIndex;
            telemetry.LastLine = model.PitInLineName;
        }
        // Widens the limits from the car's current section to the whole pit section.
        if (pass.Options.PitEntryOrder && ValidIndex(model.PitSectionIndex, track.Sections.size())) {
            const TSectionData& pit = track.Sections[model.PitSectionIndex];
            start = TruncToInt(pit.StartDistance);
            end = TruncToInt(pit.EndDistance);
        }
        double& estimate = telemetry.EstimatedDistance;
        const bool separatePitLine = track.PitSFLine != track.SFLine;
        if (estimate > 0 && RoundToInt(estimate) < pass.PitScreenPoints && section < track.Sections.size()) {
            if (separatePitLine) {
                // A start above the end means the section spans the control line, so just the gap
                // between them is outside: with start 3800 and end 300, an estimate of 2000 goes
                // to 300 and 3900 stays.
                if (start <= 0 || (end < estimate && estimate < start))
                    estimate = end;
            } else if (estimate < start || estimate > end) {
                // Here the section lies within the lap, and an estimate outside it on either side
                // goes to its end.
                estimate = end;
            }
        } else {
            estimate = end;
        }
        telemetry.DisplayDistance = estimate;
        // Limits the drawn distance alone and leaves the estimate as it is.
        if (cap > 0 && telemetry.DisplayDistance > cap)
            telemetry.DisplayDistance = cap;
        return containsE ? cap : TruncToInt(telemetry.DisplayDistance);
    }

    double& estimate = telemetry.EstimatedDistance;
    // The estimate does not wrap at the end of the lap; the car waits on the last outline point.
    if (TruncToInt(estimate) > lastIndex)
        estimate = lastIndex;
    const int out = model.PitOutLineIndex;
    if (ValidIndex(out, track.TimeLines.size()) && telemetry.CurrentTimeLine == out) {
        // The car has just left the pit lane.
        if (validSection) {
            start = track.Sections[section].StartDistance;
            end = track.Sections[section].EndDistance;
        } else {
            const double dout = TimeLineDistance(track, out);
            end = TruncToInt(lapLength);
            // Takes the first line in the list beyond pit-out as the limit, which relies on
            // TimeLines being sorted by distance.
            for (const TTimeLine& line : track.TimeLines) {
                if (line.Distance > dout) {
                    end = TruncToInt(line.Distance);
                    break;
                }
            }
        }
    }
    // Covers a section whose EndDistance of 0 was copied unchanged just above.
    if (end <= 0)
        end = TruncToInt(lapLength);
    if (validSection && estimate < start)
        estimate = start;
    if (estimate > end)
        estimate = end;
    if (validSection && estimate < 0)
        estimate = 0;
    // The limit above comes from the track length, which may reach past the last point of the
    // outline.
    if (estimate > lastIndex)
        estimate = lastIndex;

    telemetry.DisplayDistance = estimate;
    // FreeFlow lets cars pass each other, except under yellow, when the order is kept again.
    if (cap > 0 && (!pass.Options.FreeFlow || YellowFlag(session)) && telemetry.DisplayDistance > cap)
        telemetry.DisplayDistance = cap;
    return containsE ? cap : telemetry.DisplayDistance;
}

// A cap below 0 wraps round the lap; still below 0 it is 0.
double WrappedCap(double cap, int lapLength)
{
    // On a lap of 4000 a cap of -15 becomes 3985. A result of 0 leaves the next car without a cap.
    if (cap < 0)
        cap += lapLength;
    return std::max(cap, 0.0);
}

} // namespace

double EstimateCarPosition(const CarPositionPass& pass, TCompetitorInfo& car, double cap)
{
    return Estimate(pass, car, cap);
}

void UpdateCarPositions(const CarPositionPass& pass, const TArrayOfScoreboard& order)
{
    RaceModel& model = *pass.Model;
    std::unique_lock<std::mutex> lock;
    // Held until the function returns, so the feed cannot change cars halfway through a pass.
    // std::mutex is not recursive, so the caller must not hold it already.
    if (pass.Lock)
        lock = std::unique_lock<std::mutex>(*pass.Lock);

    const int lapLength = PassLapLength(pass);
    // The first car of each chain has none ahead, so its cap is the whole lap.
    double trackCap = lapLength;
    double pitCap = lapLength;

    double pitGap = 0;
    const int pitSection = FindSection(model, model.PitSectionName);
    if (pitSection >= 0 && !model.PitLaneOrder.isEmpty()) {
        const double share =
            model.TrackModel.Sections[pitSection].Length * MetresPerMile / double(model.PitLaneOrder.size());
        // Shares the pit section out so that all markers fit: 400 m over 20 entries gives 20 m
        // each, and a text width worth 30 m is cut to that.
        pitGap = pass.MapScale > 0 ? std::min(pass.ThreeCharWidth / pass.MapScale, share) : share;
    }
    double trackGap = 0;
    if (pass.Options.Spacing) {
        if (pass.Options.MinSpacing > 5) {
            trackGap = pass.Options.MinSpacing;
        } else if (pass.MapScale > 0) {
            // Side by side needs a third of the gap, as close markers are also spread sideways: 24
            // pixels at 0.5 pixels per metre are 48 m, or 16 m side by side.
            trackGap = pass.TwoCharWidth / (pass.Options.SideBySide ? 3.0 : 1.0) / pass.MapScale;
        }
    }

    ArrayOfCompetitors& cars = model.ViewCompetitors();
    const int out = model.PitOutLineIndex;
    for (qsizetype place = 1; place < order.size(); ++place) {
        const int index = order[place].CompetitorIndex;
        if (!ValidIndex(index, cars.size()))
            continue;
        TCompetitorInfo& car = cars[index];
        try {
            if (InPitStatus(car.Status)) {
                // Pit cars form their own chain, so a stopped one does not hold back the cars on
                // track.
                pitCap = WrappedCap(Estimate(pass, car, pitCap) - pitGap, lapLength);
            } else if (ValidIndex(out, model.TrackModel.TimeLines.size()) && car.Telemetry.CurrentTimeLine == out) {
                // A car just leaving the pits moves without a cap and its distance is not handed
                // on, so it neither waits for the track order nor blocks it.
                Estimate(pass, car, -1);
            } else {
                double distance = 0;
                try {
                    distance = Estimate(pass, car, trackCap);
                } catch (const std::exception&) {
                    // The chain goes on from 0: with a gap of 40 on a lap of 4000 the next cap
                    // wraps to 3960.
                    distance = 0;
                }
                trackCap = WrappedCap(distance - trackGap, lapLength);
            }
        } catch (const std::exception&) {
            // This car is skipped for this pass.
        }
    }
}
