/*
 * Builds a circular outline of the lap and a second circle for the pit lane, one point per metre,
 * from the track length alone. FinishTrackMapLoad derives a missing length from the loaded points,
 * while SetCircleTrack asks the user for it; both then pass the length to SwapInCircleTrack.
 * Changes to the model are made under the context's lock, which is released before the point lists
 * are computed.
 */
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/rounding.h"
#include "trackmap/trackmapload.h"

#include <cmath>
#include <numbers>

namespace {

// The longest track the circle track is built for; a longer answer is taken for a typing slip.
constexpr double kLongestAskedMiles = 50.0;

void ClearSectionLabels(RaceModel& model)
{
    for (TSectionData& section : model.TrackModel.Sections) {
        section.X = 0;
        section.Y = 0;
    }
}

// The circle lists for the length, built outside the lock and swapped in under it.
void SwapInCircleTrack(const TrackMapLoadContext& context, double miles, bool clearLabels)
{
    TrackMapState built;
    BuildCircleTrack(built, miles);
    std::lock_guard lock(*context.Lock);
    RaceModel& model = *context.Model;
    model.assertWriter();
    model.TrackMap.CirclePoints = std::move(built.CirclePoints);
    model.TrackMap.CirclePitPoints = std::move(built.CirclePitPoints);
    if (clearLabels)
        ClearSectionLabels(model);
}

} // namespace

// A length of 0 or less, or above the limit, gives two empty lists: count is 0, so the loop that
// divides by metres does not run. Point 0 lies at (-radius, 0), and a quarter of the way round the
// point is near (0, radius). Both lists have the same count, so an index means the same angle on
// both circles.
void BuildCircleTrack(TrackMapState& state, double miles)
{
    const bool usable = miles > 0 && miles <= kLongestAskedMiles;
    const double metres = usable ? miles * MetresPerMile : 0;
    const qsizetype count = usable ? qsizetype(RoundToInt64(metres)) : 0;
    const double radius = metres / (2 * std::numbers::pi);
    const double pitRadius = miles * 1287.4752 / (2 * std::numbers::pi);
    state.CirclePoints.resize(count);
    state.CirclePitPoints.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * double(i) / metres;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        state.CirclePoints[i] = TTrackArray{double(i), -radius * c, radius * s, 0, false};
        state.CirclePitPoints[i] = TTrackArray{double(i), -pitRadius * c, pitRadius * s, 0, false};
    }
}

bool FinishTrackMapLoad(const TrackMapLoadContext& context)
{
    RaceModel& model = *context.Model;
    double miles = 0;
    {
        std::lock_guard lock(*context.Lock);
        model.assertWriter();
        TTrackData& track = model.TrackModel;
        // The point count is taken as metres and kept to four decimals of a mile: 4000 points give
        // 2.4855. Without points the length stays 0 and no circle is built.
        if (track.TrackLength == 0)
            track.TrackLength =
                RoundHalfEven(double(model.TrackMap.TrackPoints.size()) / MetresPerMile * 10000) / 10000;
        miles = track.TrackLength;
    }
    if (miles <= 0)
        return false;
    SwapInCircleTrack(context, miles, context.CircleTrack);
    return context.CircleTrack;
}

bool SetCircleTrack(const TrackMapLoadContext& context)
{
    RaceModel& model = *context.Model;
    double miles = 0;
    {
        std::lock_guard lock(*context.Lock);
        miles = model.TrackModel.TrackLength;
    }
    if (miles == 0) {
        const QString prompt =
            model.ViewSession.Metric ? QStringLiteral("Track length in km") : QStringLiteral("Track length in miles");
        const std::optional<QString> answer =
            AskInput(*context.Prompts, QStringLiteral("Track length in miles"), prompt, QStringLiteral("1.000"));
        std::optional<double> value = answer ? ParseDecimalText(*answer) : std::nullopt;
        if (value && model.ViewSession.Metric)
            *value /= 1.609344;
        // The limit is checked in miles, after the conversion: 80 km is 49.71 miles and passes, 81
        // km is 50.33 and falls back to 1 mile, like a cancelled or unreadable answer.
        miles = value && *value > 0 && *value <= kLongestAskedMiles ? *value : 1.0;
        std::lock_guard lock(*context.Lock);
        model.assertWriter();
        model.TrackModel.TrackLength = miles;
    }
    SwapInCircleTrack(context, miles, context.CircleTrack);
    return context.CircleTrack;
}
