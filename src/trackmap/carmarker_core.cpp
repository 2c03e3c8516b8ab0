/*
 * Decides how one car looks on the track map in one frame: whether it is drawn, where, in what
 * shape, size and colours, how it flashes and whether its number is written. CarMarkerStyle works
 * through numbered steps in which a later step may overwrite the fill, outline or shape chosen
 * earlier, so their order is the priority of the rules. The helpers above it each answer one
 * question about the car or session. Nothing is painted here, and a wish to clear the car's
 * highlight is passed on in the style. The side-by-side placing depends on the order in which cars
 * are styled, because markerSlot carries over from one call to the next.
 */
#include "trackmap/carmarker.h"

#include "model/classes.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/pointrotation.h"
#include "shared/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Colours hold red in the lowest byte, so red is 0x0000FF and yellow, red plus green, is 0x00FFFF.
constexpr uint32_t kMarkerRed = 0x0000FF;
constexpr uint32_t kMarkerYellow = 0x00FFFF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kMarkerGreen = 0x00FF00;
// In radians; the angle by which side-by-side markers are turned out of line.
constexpr double kSixtyDegrees = 1.047192;
// Clock readings are in days, so a difference of two readings times this is in seconds.
constexpr double kMarkerSecondsPerDay = 86400.0;

bool InPit(const QString& status)
{
    // Trims a view, so no new string is built. UpperInPit does not trim, so a status padded with
    // spaces matches here and not there.
    return QStringView(status).trimmed().compare(u"IN PIT", Qt::CaseInsensitive) == 0;
}

bool UpperInPit(const QString& status)
{
    return status.compare(u"IN PIT", Qt::CaseInsensitive) == 0;
}

QChar FlagLetter(const QString& status)
{
    // An empty status gives the null character, which equals none of the flag letters compared in
    // this code.
    return status.isEmpty() ? QChar() : status.front();
}

bool Fresh(double readingTime, double now, double seconds)
{
    // A reading time of 0 or less means there is no reading. An age of 0.001 days is 86.4 s, fresh
    // against a limit of 120. A reading stamped after now has a negative age and counts as fresh.
    return readingTime > 0 && (now - readingTime) * kMarkerSecondsPerDay < seconds;
}

int LastIndex(const QList<QPoint>& points)
{
    // Gives -1 for an empty list, so callers test for that before they index with it.
    return int(points.size()) - 1;
}

int ClampIndex(double metres, int low, int last)
{
    // std::clamp requires its low bound not to exceed its high bound, hence the max.
    return std::clamp(TruncToInt(metres), low, std::max(last, low));
}

// The elapsed time of the pit-out crossing recorded in lap `lap` of the car, 0 without one.
int64_t PitOutCrossing(const RaceModel& model, const TCompetitorInfo& car, int lap)
{
    const int out = model.PitOutLineIndex;
    // Both indexes are checked because a lap record may lack the crossing. The 0 returned then
    // cannot be later than a non-negative ElapsedTime, so SlowCar reads it as no pit exit.
    if (lap < 0 || lap >= car.LapTimes.size() || out < 0 || out >= car.LapTimes[lap].Crossings.size())
        return 0;
    return car.LapTimes[lap].Crossings[out].ElapsedTime;
}

// Step 10: a car the others are to pass.
bool SlowCar(const RaceModel& model, const TCompetitorInfo& car, const MarkerSettings& settings)
{
    if (!settings.HighlightSlowCars)
        return false;
    const TSessionInfo& session = model.ViewSession;
    const TTrackData& track = model.TrackModel;
    // A race is settled here and does not reach the tests below. A car two laps behind the leader
    // but level in its class is slow only with SlowCarIgnoreClass.
    if (session.RunType == u"R")
        return car.LapsBehindLeader >= 1 && (settings.SlowCarIgnoreClass || car.ClassDiffInLaps >= 1);
    const bool practice = session.RunType == u"P";
    const bool qualifying = session.RunType == u"Q";
    if (practice || (qualifying && !track.Oval)) {
        // The pit-out crossing must lie in the current lap and be later than the car's
        // ElapsedTime; an older crossing does not count.
        if (car.Laps >= 1 && PitOutCrossing(model, car, car.CurrentLapIndex) > car.ElapsedTime)
            return true;
        // Without a completed lap, a car counts as slow here where pit lane and track have
        // different start/finish lines.
        if (car.Laps == 0 && track.PitSFLine != track.SFLine)
            return true;
    }
    if (practice || qualifying) {
        const int lines = int(track.TimeLines.size());
        // Both pit lines must exist, with pit-out listed after pit-in. The test that uses this
        // looks one lap record back and, unlike the block above, also covers qualifying on an
        // oval.
        const bool pitLines = model.PitInLineIndex >= 0 && model.PitInLineIndex < lines && model.PitOutLineIndex >= 0 &&
                              model.PitOutLineIndex < lines && model.PitOutLineIndex > model.PitInLineIndex;
        if (car.CurrentLapIndex >= 1 && pitLines &&
            PitOutCrossing(model, car, car.CurrentLapIndex - 1) > car.ElapsedTime)
            return true;
    }
    return false;
}

} // namespace

// Compares the time since the car entered its section with the leader's and the average section
// time, each scaled by slowThreshold and widened by a one-second margin. With TimeDivisor 1, a
// leader time of 20000 and a threshold of 1.5, the green test needs more than 31000 ms and the
// last test more than 61000.
bool SlowInItsSection(const RaceModel& model, const TCompetitorInfo& car, double slowThreshold)
{
    const TSessionInfo& session = model.ViewSession;
    const int section = car.Telemetry.CurrentSection;
    if (car.Status != u"Active" || section < 0 || session.StartTimeOfDay <= 0)
        return false;
    const double divisor = std::max(session.TimeDivisor, 1);
    // Model times are milliseconds times TimeDivisor, so the session clock is brought to that
    // unit: 12.5 s with a divisor of 10 becomes 125000.
    const double now = session.ElapsedSeconds * 1000 * divisor;
    const double entered = car.Telemetry.LineElapsed;
    // Without an entry time the car cannot be judged, so it is not called slow.
    if (entered <= 0)
        return false;
    const double margin = 1000 * divisor;
    auto sectionTime = [section](const TLapTimes& lap) -> double {
        // A section missing from the lap gives 0, and that switches off the tests based on it, as
        // each requires a positive time.
        return section < lap.Sections.size() ? lap.Sections[section].SectionTime : 0;
    };
    const double leader = sectionTime(model.LeaderLastLap);
    const double average = sectionTime(model.SessionAverageSections);
    const QChar flag = FlagLetter(session.TrackStatus);
    const bool cautionOrUnknown = flag == u'C' || flag == u'U';
    if (flag == u'G' && leader > 0 && now - entered - leader * slowThreshold > margin)
        return true;
    // Runs under any flag but C and U, so a car slower than the average is caught under green even
    // when the leader has no time for this section.
    if (!cautionOrUnknown && average > 0 && now - entered - average * slowThreshold > margin)
        return true;
    // Allows twice the leader's time. With a positive threshold the first test already catches
    // these cars under green, so this one matters for flags such as yellow.
    return !cautionOrUnknown && leader > 0 && now - entered - 2 * leader * slowThreshold > margin;
}

bool InCarList(const QString& list, const QString& number)
{
    if (list.isEmpty() || number.isEmpty())
        return false;
    // Commas are put around both texts so that whole entries match: "1" is not found in "11,21".
    // An entry with a space beside its comma does not match either.
    return (u',' + list + u',').contains(u',' + number + u',');
}

bool FirstHalfOfSecond(double now)
{
    const double milliseconds = std::fmod(now * kMarkerSecondsPerDay * 1000.0, 1000.0);
    // The small addition keeps a value a hair under a whole millisecond from being floored one too
    // low: 499.9999999 counts as 500, the second half.
    return std::floor(milliseconds + 1e-6) < 500;
}

// The model and both point lists must be set, since they are dereferenced at once. markerSlot is
// read and written: it counts the fanned cars in a row, and pit-lane cars and cars that are not
// shown leave it as it is.
MarkerStyle CarMarkerStyle(const MarkerFrame& frame, const MarkerSettings& settings, const TCompetitorInfo& car,
                           int& markerSlot)
{
    MarkerStyle style;
    RaceModel& model = *frame.Model;
    const TSessionInfo& session = model.ViewSession;
    const TTrackData& track = model.TrackModel;
    const QList<QPoint>& trackPoints = *frame.TrackScreenPoints;
    const QList<QPoint>& pitPoints = *frame.PitScreenPoints;
    const QChar flag = FlagLetter(session.TrackStatus);
    // Lets a car through the Active test below, where any other inactive status ends the call;
    // HidePitCars then still drops it.
    const bool upperInPit = UpperInPit(car.Status);

    // 1. Cars not shown.
    if (frame.Drawing || (!settings.DisplayWhenTrackCOLD && flag == u'C') || (car.Status != u"Active" && !upperInPit) ||
        trackPoints.isEmpty() || track.TimeLines.isEmpty() || track.SectionCount == 0 || car.Number == u"PPS" ||
        (upperInPit && settings.HidePitCars) ||
        (settings.HideInactive && car.SectionEntryElapsed < 1 && session.CurrentLap > 1))
        return style;

    // 2. Size.
    const int r = RoundToInt(0.75 * frame.TextHeight);
    // The painters measure this from the centre outwards: a text height of 16 gives 12.
    style.Size = r;
    style.FirstHalfSecond = FirstHalfOfSecond(frame.Now);
    const bool firstHalf = style.FirstHalfSecond;

    // 3. Position.
    const bool freshTelemetry = settings.TelemetryLapDistance && frame.Telemetry.LapDistance &&
                                Fresh(frame.Telemetry.LapDistanceTime, frame.Now, 120);
    // Either sign is enough, a last line whose name starts with P or the pit status. The marker is
    // then placed on the pit lane's own points and takes no part in the side-by-side step.
    const bool inPitLane = car.Telemetry.LastLine.startsWith(u'P') || upperInPit;
    const double distance = car.Telemetry.EstimatedDistance;
    QPoint position;
    if (inPitLane) {
        // Without pit points there is nowhere to put the marker, so a caption is returned and
        // Drawn is not set.
        if (pitPoints.isEmpty()) {
            style.Caption = QStringLiteral("Error setting Pit Position:") +
                            QString::number(TruncToInt(car.Telemetry.DisplayDistance));
            return style;
        }
        const int last = LastIndex(pitPoints);
        int index = 0;
        // Fresh telemetry beats the estimate. The other branch needs just an upper limit, because
        // a negative distance leaves the index at 0.
        if (freshTelemetry)
            index = ClampIndex(*frame.Telemetry.LapDistance, 1, last);
        else if (car.Telemetry.DisplayDistance >= 0)
            index = std::min(TruncToInt(car.Telemetry.DisplayDistance), last);
        position = pitPoints[index];
    } else {
        const int last = LastIndex(trackPoints);
        int index = 0;
        // A negative estimate puts the marker on the first point, even when telemetry is fresh.
        if (distance >= 0) {
            if (freshTelemetry)
                index = ClampIndex(*frame.Telemetry.LapDistance, 1, last);
            else if (settings.Spacing && !settings.SideBySide)
                index = ClampIndex(car.Telemetry.DisplayDistance, 0, last);
            else
                index = ClampIndex(distance, 0, last);
        }
        position = trackPoints[index];

        // 4. Side by side.
        double spacing = settings.MapScale > 0 ? frame.TwoCharWidth / settings.MapScale : 0;
        // Two characters' width turned from pixels into metres, with MinSpacing as the floor: 20
        // pixels at 0.5 pixels per metre make 40 m.
        spacing = std::max(spacing, settings.MinSpacing);
        const TArrayOfScoreboard& order = model.LeaderTrackOrder;
        const int place = car.TrackPosition;
        const ArrayOfCompetitors& cars = model.ViewCompetitors();
        bool fanned = false;
        // Entries of the order count from 1, so the first car has none ahead to compare with and
        // is left out.
        if (settings.SideBySide && !car.Number.startsWith(u"PC") && place - 1 >= 1 && place < order.size()) {
            const int ahead = order[place - 1].CompetitorIndex;
            if (ahead >= 0 && ahead < cars.size()) {
                const double own = freshTelemetry ? *frame.Telemetry.LapDistance : distance;
                const double other = cars[ahead].Telemetry.EstimatedDistance;
                if (std::abs(own - other) < spacing) {
                    fanned = true;
                    QPoint anchor;
                    // This close to the start there is no point one spacing behind, so the car's
                    // own place becomes the anchor and the marker moves ahead: at 25 m with a
                    // spacing of 40 the anchor is 25 and the marker 65.
                    if (own < spacing) {
                        anchor = trackPoints[ClampIndex(own, 0, last)];
                        position = trackPoints[ClampIndex(own + spacing, 0, last)];
                    } else {
                        // On straight track, a 60 degree turn about a point one spacing behind
                        // leaves the marker one spacing away from its old place.
                        anchor = trackPoints[ClampIndex(own - spacing, 0, last)];
                    }
                    ++markerSlot;
                    // Three places repeat along a run of close cars: the first turns one way, the
                    // second the other, the third stays in line.
                    if (markerSlot % 3 == 1)
                        position = RotatePoint(position, kSixtyDegrees, anchor);
                    else if (markerSlot % 3 == 2)
                        position = RotatePoint(position, -kSixtyDegrees, anchor);
                }
            }
        }
        // A track car with room ahead ends the run, so the next close car starts again with the
        // first turn.
        if (!fanned)
            markerSlot = 0;
    }
    style.Centre = position;

    // 5. Base colours.
    const uint32_t defaultColour = uint32_t(model.DefaultCarColor);
    const uint32_t carColour = uint32_t(car.CarColor);
    const uint32_t penColour = uint32_t(car.PenColor);
    // The empty test keeps a car without a number from matching a reference car that has none
    // either.
    const bool teamCar = !car.Number.isEmpty() && car.Number == model.ReferenceCompetitor.Number;
    const bool followCar = InCarList(model.TeamCars, car.Number);
    uint32_t fill = defaultColour;
    uint32_t outline = kWhite;
    // The first match wins: team car, followed car, the car's own colour, then its class colour.
    // Class colours need more than one class and a car still in the default colour.
    if (settings.HighlightTeamCar && teamCar) {
        fill = settings.TeamCarColor;
        outline = ContrastColour(fill, penColour);
    } else if (settings.HighlightFollowCars && followCar) {
        fill = settings.HighlightColor;
        outline = ContrastColour(fill, penColour);
    } else if (settings.UseCustomColors && carColour != defaultColour) {
        fill = carColour;
        outline = penColour;
    } else if (settings.UseClassColor && model.ClassTable.size() > 1 && carColour == defaultColour) {
        fill = uint32_t(ClassColour(model, car.ClassName));
        outline = penColour;
    }

    // 6. Status colours.
    const bool race = session.RunType == u"R";
    // Replaces the fill alone; the outline chosen above stays.
    if (car.Position == 1)
        fill = settings.LeaderColor;
    const QString& lastLine = car.Telemetry.LastLine;
    if ((lastLine.startsWith(u'P') && lastLine != model.PitOutLineName) || (upperInPit && !teamCar)) {
        fill = model.TrackMap.PitColor;
        // The car is const here, so DrawCar does the clearing.
        style.ClearMapHighlight = true;
        if (race && car.Position == 1)
            outline = ContrastColour(settings.BGColor, kBlack);
        if (race && settings.HighlightYellowPitStop && car.PitInCommitStatus.startsWith(u'Y') &&
            car.PitInCommitStatus != u"YO") {
            fill = kMarkerYellow;
            outline = kMarkerRed;
        }
    }
    // These numbers override the leader and pit colours above. P also covers the PC cars, whose
    // colours step 7 then replaces.
    if (car.Number.startsWith(u'S') || car.Number.startsWith(u'M') || car.Number.startsWith(u'P') ||
        car.Number.startsWith(u'X')) {
        if (carColour == defaultColour) {
            fill = kMarkerRed;
            outline = kWhite;
        } else {
            fill = carColour;
            outline = penColour;
        }
    }

    const int alpha = std::clamp(settings.CarAlpha, 0, 255);
    style.Alpha = alpha;

    // 7. Pace car.
    if (car.Number.startsWith(u"PC")) {
        // Set before the flag test, so under green the result is true although nothing is drawn.
        // Otherwise the marker has fixed colours, half the size and no number.
        style.Result = true;
        if (flag == u'G')
            return style;
        style.Drawn = true;
        style.Shape = MarkerShape::Circle;
        style.Size = r / 2;
        style.Fill = kMarkerRed;
        style.Outline = kMarkerYellow;
        return style;
    }

    // 8. Slow in its section.
    if (settings.HighlightSlowCarsInSection && SlowInItsSection(model, car, settings.SlowThreshold)) {
        // Standing needs a telemetry reading of exactly 0 that is no older than three of the car's
        // last laps, or 180 s if that is longer. A 90 s lap allows 270 s.
        const bool standing =
            car.Telemetry.TelemetryValid && frame.Telemetry.Reading && *frame.Telemetry.Reading == 0 &&
            Fresh(frame.Telemetry.ReadingTime, frame.Now,
                  std::max(180.0, 3.0 * double(car.LastLapTime) / 1000.0 / std::max(session.TimeDivisor, 1)));
        if (standing) {
            // Fill and outline swap colours every half second, while a slow car that still moves
            // alternates between SlowColor and white.
            fill = firstHalf ? settings.SlowColor : kMarkerRed;
            outline = firstHalf ? kMarkerRed : settings.SlowColor;
        } else if (firstHalf) {
            fill = settings.SlowColor;
        } else {
            fill = kWhite;
            outline = settings.SlowColor;
        }
    }

    // 9. Flash switch.
    const bool flashSwitch = (settings.FlashTeamCar && teamCar) || (settings.HighlightFollowCars && followCar);
    // 10., 11. Slow car and leader.
    const bool slow = SlowCar(model, car, settings);
    // Class leaders count too. With LeaderOnTrack the projected ranks decide, and outside a race
    // there is then no leader.
    const bool leader = settings.LeaderOnTrack ? race && (car.LiveProjectedRank == 1 || car.ProjectedClassRank == 1)
                                               : car.Position == 1 || car.ClassPosition == 1;
    // 12. Contrast outline.
    const uint32_t contrastOutline = ContrastColour(settings.BGColor, kBlack);
    // Reads fill at the moment of the call, so the branches call it before they change the fill. A
    // marker in LeaderColor keeps its outline.
    auto useContrastOutline = [&] {
        if (fill != settings.LeaderColor && !settings.TireType)
            outline = contrastOutline;
    };
    const bool yellowCaution = settings.FlashLeaderUnderCaution && flag == u'Y';
    const bool passAround = race && model.CurrentSession.TrackStatus == u"Y" && settings.PassAround && car.MapHighlight;
    const bool overTake = settings.ShowOverTake && car.PushToPassActive;
    // Splits the push-to-pass display: odd seconds can turn a leader's diamond green, even seconds
    // recolour the number.
    const bool oddSecond = RoundToInt64(session.ElapsedSeconds) % 2 != 0;

    // 13. Shape.
    style.Ring = settings.TireType;
    // Both can hold at once, as for a class leader a lap down with SlowCarIgnoreClass, so the pair
    // is tested before either alone.
    if (slow && leader) {
        style.Shape = MarkerShape::Diamond;
        useContrastOutline();
        if (yellowCaution) {
            if (firstHalf) {
                fill = kMarkerRed;
                outline = kMarkerYellow;
                style.Flash = false;
                style.HalfSecondRing = settings.HighlightLeaders;
            } else {
                style.Flash = flashSwitch;
            }
        } else {
            style.Flash = flashSwitch && !settings.TrackDataPoints;
            style.HalfSecondRing = settings.HighlightLeaders;
        }
    } else if (slow) {
        style.Shape = MarkerShape::Square;
        // SlowColor is kept for cars with no colour of their own, so team and custom colours stay
        // recognisable.
        if (!race && !InPit(car.Status) && !teamCar && carColour == defaultColour) {
            fill = settings.SlowColor;
            if (!settings.TireType)
                outline = kBlack;
        }
        if (passAround) {
            outline = model.TrackMap.PassAroundColor;
            style.Flash = flashSwitch;
            style.Ring = true;
        }
    } else if (leader) {
        style.Shape = MarkerShape::Diamond;
        style.Size = r + 1;
        useContrastOutline();
        if (yellowCaution) {
            if (firstHalf) {
                fill = kMarkerRed;
                if (!settings.TireType)
                    outline = kMarkerYellow;
                style.Flash = true;
            } else {
                style.Flash = flashSwitch;
                style.HalfSecondRing = settings.HighlightLeaders;
            }
        } else {
            if (overTake && oddSecond) {
                fill = kMarkerGreen;
                if (!settings.TireType)
                    outline = kMarkerRed;
            }
            style.Flash = flashSwitch;
            style.HalfSecondRing = settings.HighlightLeaders;
        }
    } else if (car.Position == 1) {
        // Reached only with LeaderOnTrack set, since otherwise Position 1 already counts as leader
        // above.
        useContrastOutline();
        if (!race && settings.HighlightLeaderInPQ) {
            style.Shape = MarkerShape::Diamond;
            style.Size = r + 1;
        } else {
            style.Shape = MarkerShape::Circle;
            style.HalfSecondRing = settings.HighlightLeaders;
        }
    } else {
        style.Shape = MarkerShape::Circle;
        if (passAround) {
            outline = model.TrackMap.PassAroundColor;
            style.Flash = flashSwitch;
            style.Ring = true;
        } else {
            style.Flash = flashSwitch && !settings.TrackDataPoints;
        }
    }
    style.Drawn = true;
    style.Fill = fill;
    style.Outline = outline;

    // 14. Number.
    if (position.x() > 0 && position.x() < frame.Bitmap.width() && position.y() > 0 &&
        position.y() < frame.Bitmap.height()) {
        style.WriteNumber = true;
        style.NumberColour = ContrastColour(fill, penColour);
        // Green marks push-to-pass, except on a green fill, where the number would vanish and red
        // is used.
        if (overTake && !oddSecond)
            style.NumberColour = fill == kMarkerGreen ? kMarkerRed : kMarkerGreen;
        // A marker centred on or beyond the picture's edge is still marked as drawn, but gets no
        // number and does not set the result.
        style.Result = true;
    }
    return style;
}
