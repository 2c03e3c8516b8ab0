#include "trackmap/controllinevalidation.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/rounding.h"

#include <algorithm>
#include <optional>

namespace {

// A control line that would turn a list: its distance and first point.
struct Turn
{
    double Distance = 0;
    int Start = 0;
};

// The turn for the line at `distance` of a list of `count` points; none when the line is not
// measured or lies beyond the list.
std::optional<Turn> TurnFor(double distance, qsizetype count)
{
    if (!(distance >= 0) || count == 0)
        return std::nullopt;
    const int64_t start = TruncToInt64(distance);
    if (start > count - 1)
        return std::nullopt;
    return Turn{distance, static_cast<int>(start)};
}

} // namespace

TrackPointList TurnedTrackPoints(const TrackPointList& points, int start)
{
    const qsizetype count = points.size();
    TrackPointList turned(count);
    const TTrackArray* in = points.constData();
    TTrackArray* out = turned.data();
    if (start >= 0 && start < count) {
        // Old points start .. N-1, then 1 .. start (point 0 and the last one are the same place).
        std::copy(in + 1, in + 1 + start, std::copy(in + start, in + count, out));
        return turned;
    }
    const qsizetype period = count - 1;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype j = i + start;
        if (j > count - 1)
            j -= period;
        if (j > count - 1)
            j -= period;
        if (j >= 0 && j <= count - 1)
            out[i] = in[j];
    }
    return turned;
}

void TurnTrackPoints(TrackPointList& points, int start)
{
    const qsizetype count = points.size();
    if (start < 0 || start >= count) {
        points = TurnedTrackPoints(points, start);
        return;
    }
    // Old points start .. N-1, then 1 .. start: the points after the first turned to begin at
    // `start`, closed by old point `start` once more.
    if (start == 0)
        return;
    TTrackArray* data = points.data();
    const TTrackArray closing = data[start];
    std::rotate(data + 1, data + start, data + count);
    std::move(data + 1, data + count, data);
    data[count - 1] = closing;
}

void ValidateTrackmap(const ControlLineValidation& validation, const QString& newSF, const QString& newPitSF)
{
    RaceModel& model = *validation.Model;
    QString notFound;
    QString refused;
    {
        std::lock_guard lock(*validation.Lock);
        model.assertWriter();
        TTrackData& track = model.TrackModel;
        TrackMapState& map = model.TrackMap;
        if (track.TrackLengthMetres <= 0 && !map.TrackPoints.isEmpty())
            track.TrackLengthMetres = map.TrackPoints.back().Distance;

        // Look both lines up first: a line that cannot turn its list refuses the whole change.
        int sfIndex = -1;
        int pitIndex = -1;
        std::optional<Turn> sfTurn;
        std::optional<Turn> pitTurn;
        if (newSF != track.SFLine) {
            sfIndex = FindTimeLine(model, newSF, false);
            if (sfIndex < 0)
                notFound = QStringLiteral("Track Control Line (") + newSF + QStringLiteral(") not found.");
            else if (!(sfTurn = TurnFor(track.TimeLines[sfIndex].Distance, map.TrackPoints.size())))
                refused = newSF;
        }
        if (newPitSF != track.PitSFLine) {
            pitIndex = FindTimeLine(model, newPitSF, false);
            if (pitIndex >= 0 && !(pitTurn = TurnFor(track.TimeLines[pitIndex].Distance, map.PitPoints.size())))
                refused = refused.isEmpty() ? newPitSF : refused;
        }
        if (!refused.isEmpty()) {
            notFound.clear();
        } else {
            const double lapMetres = track.TrackLengthMetres;
            if (sfTurn) {
                track.SFLine = newSF;
                track.StartLine = newSF;
                TurnTrackPoints(map.TrackPoints, sfTurn->Start);
                for (TTrackArray& point : map.TrackPoints) {
                    point.Distance -= sfTurn->Distance;
                    if (point.Distance < 0)
                        point.Distance += lapMetres;
                }
            }
            if (pitTurn) {
                track.PitSFLine = newPitSF;
                TurnTrackPoints(map.PitPoints, pitTurn->Start);
                const TrackPointList& outline = map.TrackPoints;
                for (qsizetype i = 0; i < map.PitPoints.size(); ++i) {
                    double& distance = map.PitPoints[i].Distance;
                    distance = i < outline.size()  ? outline[i].Distance
                               : outline.isEmpty() ? 0
                                                   : outline.back().Distance;
                    if (distance < 0)
                        distance += lapMetres;
                }
            }
            if (sfTurn || pitTurn)
                track.TimeLines.clear();
            try {
                RebuildTrack(model, true);
            } catch (const std::exception&) {
                // The rebuild's errors are left to the next layout message of the feed.
            }
            track.LastTrackMessage = QStringLiteral("X");
        }
    }
    if (!refused.isEmpty()) {
        ShowPromptMessage(
            *validation.Prompts,
            QStringLiteral("Error validating track: the control line %1 has no place on the map.").arg(refused),
            PromptMessageKind::Error);
        return;
    }
    if (!notFound.isEmpty())
        ShowPromptMessage(*validation.Prompts, notFound, PromptMessageKind::Error);
    if (validation.RelayoutMaps)
        validation.RelayoutMaps();
}
