#include "trackmap/postpit.h"

#include "model/competitorregistry.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/trackrecords.h"
#include "shared/rounding.h"
#include "trackmap/mapsettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kPostPitMetresPerMile = 1609.344;
// A walk passes at most this many laps of sections: a refuelling term of a tiny flow rate could
// otherwise keep it going for ever.
constexpr int kPostPitMaxWalkLaps = 100;

// The sections, the reference lap and the walk state of one ghost.
class PostPitWalk
{
public:
    PostPitWalk(const TTrackData& track, const TLapTimes& reference) : track_(track), reference_(reference) {}

    const TSectionData& Section(int s) const { return track_.Sections.at(s); }
    int Count() const { return int(track_.Sections.size()); }
    double Metres(int s) const { return Section(s).Length * kPostPitMetresPerMile; }
    int64_t Time(int s) const
    {
        return s >= 0 && s < reference_.Sections.size() ? reference_.Sections.at(s).SectionTime : 0;
    }
    bool HasTime(int s) const { return Time(s) >= 1; }
    bool HasEntry(int s) const { return s >= 0 && s < reference_.Sections.size(); }

    // A standard, enabled section with a reference time.
    bool Usable(int s) const
    {
        const TSectionData& section = Section(s);
        return section.Active && SectionKindHas(section, u'S') && HasTime(s);
    }

    // The section before g that ends at `line`: the nearest one below g, or the one nearest the
    // end of the list when none is below g or the one found starts at the finish line; -1 none.
    int Before(int g, const QString& line) const
    {
        const auto search = [&](int from) {
            for (int s = from; s >= 0; --s)
                if (Section(s).EndLine == line && Usable(s))
                    return s;
            return -1;
        };
        int found = search(g - 1);
        if (found < 0 || Section(found).StartLine == track_.SFLine)
            found = search(Count() - 1);
        return found;
    }

    // The section after g that starts at `line`, the last section never tested: the nearest one
    // above g, or the first one of the list when the search runs to the end, g is the last section
    // or the one found ends at the finish line; failing that the last section as it is.
    int After(int g, const QString& line) const
    {
        const int last = Count() - 1;
        const auto search = [&](int from) {
            for (int s = from; s < last; ++s)
                if (Section(s).StartLine == line && Usable(s))
                    return s;
            return -1;
        };
        int found = g < last ? search(g + 1) : -1;
        if (found < 0 || Section(found).EndLine == track_.SFLine)
            found = search(0);
        return found < 0 ? last : found;
    }

    // Walks back from section g while t < 0; the section the point lies in, or -1.
    int WalkBack(int g, int64_t& t, QString& startLine) const
    {
        for (int steps = 0; t < 0; ++steps) {
            if (steps > Count() * kPostPitMaxWalkLaps)
                return -1;
            g = Before(g, startLine);
            if (g < 0)
                return -1;
            t += Time(g);
            startLine = Section(g).StartLine;
        }
        return g;
    }

    // Walks ahead from section g while t < 0; -1 when the section taken has no reference entry or a
    // whole pass over the sections adds no time.
    int WalkAhead(int g, int64_t& t, QString& endLine) const
    {
        int idle = 0;
        for (int steps = 0; t < 0; ++steps) {
            if (steps > Count() * kPostPitMaxWalkLaps)
                return -1;
            g = After(g, endLine);
            if (!HasEntry(g))
                return -1;
            const int64_t time = Time(g);
            idle = time > 0 ? 0 : idle + 1;
            if (idle >= Count())
                return -1;
            t += time;
            endLine = Section(g).EndLine;
        }
        return g;
    }

    // The distance t into section g (behind) or t before its end (ahead); nothing without a
    // reference time.
    std::optional<double> Place(int g, int64_t t, bool ahead) const
    {
        if (g < 0 || !HasTime(g))
            return std::nullopt;
        const double into = double(t) / double(Time(g)) * Metres(g);
        return ahead ? Section(g).StartDistance + Metres(g) - into : Section(g).StartDistance + into;
    }

    // Round(covered / M(s) x T(s) - cost) for a section of some length, else 0.
    int64_t TimeInto(int s, double covered, double cost) const
    {
        if (!(Section(s).Length > 0))
            return 0;
        return RoundToInt64(covered / Metres(s) * double(Time(s)) - cost);
    }

private:
    const TTrackData& track_;
    const TLapTimes& reference_;
};

// The reference lap for the flag: under G the car's own expected times, under Y the caution
// averages, each with the leader's as a fall-back; null when none covers section c.
const TLapTimes* PostPitReference(const RaceModel& model, const TCompetitorInfo& car, QChar flag, int c)
{
    const auto covers = [c](const TLapTimes& lap) { return lap.Sections.size() > c; };
    const TLapTimes& first = flag == QLatin1Char('G') ? car.CurrentLap : model.SessionAverageSections;
    if (covers(first))
        return &first;
    if (covers(model.LeaderLastLap))
        return &model.LeaderLastLap;
    return nullptr;
}

} // namespace

std::optional<PostPitBand> ProjectPostPitCar(RaceModel& model, const PostPitMarker& marker, double fuelFlowRate)
{
    const QString& status = model.ViewSession.TrackStatus;
    const QChar flag = status.isEmpty() ? QChar() : status.at(0);
    if (flag != QLatin1Char('G') && flag != QLatin1Char('Y'))
        return std::nullopt;
    const QString number = marker.Car.isEmpty() ? model.ReferenceCompetitor.Number : marker.Car;
    if (number.isEmpty())
        return std::nullopt;
    const int index = FindCompetitor(model, number, false);
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    if (!ValidIndex(index, cars.size()))
        return std::nullopt;
    const TCompetitorInfo& car = cars.at(index);
    if (car.Status != QLatin1String("Active"))
        return std::nullopt;

    int64_t pitTime = marker.PitTime;
    while (car.LastLapTime > 0 && pitTime > car.LastLapTime)
        pitTime -= car.LastLapTime;

    const TTrackData& track = model.TrackModel;
    const int c = car.Telemetry.CurrentSection;
    if (!ValidIndex(c, track.Sections.size()))
        return std::nullopt;
    const TLapTimes* reference = PostPitReference(model, car, flag, c);
    if (!reference)
        return std::nullopt;
    const PostPitWalk walk(track, *reference);
    const double covered = car.Telemetry.EstimatedDistance - walk.Section(c).StartDistance;
    const int64_t range = marker.Range;
    double ghost = 0;
    double rangeEnd = 0;

    if (pitTime >= 0) {
        double cost = double(pitTime);
        if (fuelFlowRate > 0 && ValidIndex(car.Laps, car.LapTimes.size())) {
            // The refuelling time needs the fuel used: no marker while the stint's fuel is not known.
            const std::optional<double> used = KnownFuelUsed(car);
            if (!used)
                return std::nullopt;
            const double fuel = std::min(*used, car.FuelCapacity);
            cost += fuel / fuelFlowRate * 1000.0 * SessionTimeDivisor(model.CurrentSession);
        }
        QString line = car.Telemetry.LastLine;
        int64_t t = walk.TimeInto(c, covered, cost);
        const int g = walk.WalkBack(c, t, line);
        const std::optional<double> placed = walk.Place(g, t, false);
        if (!placed)
            return std::nullopt;
        ghost = *placed;
        rangeEnd = ghost;
        if (range != 0) {
            int64_t rt = walk.TimeInto(g, ghost - walk.Section(g).StartDistance, double(range));
            const int rg = walk.WalkBack(g, rt, line);
            rangeEnd = walk.Place(rg, rt, false).value_or(ghost);
        }
    } else {
        const int64_t ahead = -pitTime;
        const double remaining = walk.Metres(c) - covered;
        QString line = walk.Section(c).EndLine;
        int64_t t = walk.TimeInto(c, remaining, double(ahead));
        const int g = walk.WalkAhead(c, t, line);
        const std::optional<double> placed = walk.Place(g, t, true);
        if (!placed)
            return std::nullopt;
        ghost = *placed;
        rangeEnd = ghost;
        if (range != 0) {
            QString rangeLine = walk.Section(c).EndLine;
            int64_t rt = walk.TimeInto(c, remaining, double(ahead - range));
            const int rg = walk.WalkAhead(c, rt, rangeLine);
            rangeEnd = walk.Place(rg, rt, true).value_or(ghost);
        }
    }

    if (range == 0)
        return PostPitBand{ghost, 0, marker.Colour};
    if (range > 0)
        return PostPitBand{rangeEnd, ghost - rangeEnd, marker.Colour};
    return PostPitBand{ghost, rangeEnd - ghost, marker.Colour};
}

PostPitBandShape PostPitBandPoints(double start, double span, int step, int pointCount)
{
    PostPitBandShape shape;
    if (pointCount <= 0)
        return shape;
    step = std::max(step, 1);
    const int last = pointCount - 1;
    const auto clampIndex = [last](int64_t index) { return int(std::clamp<int64_t>(index, 0, last)); };
    const auto wrap = [last](int64_t index) {
        if (index > last && last > 0)
            index %= last;
        return index;
    };
    const int64_t from = RoundToInt64(start);
    if (span > step) {
        const int64_t n = std::llabs(RoundToInt64(span)) / step + 1;
        QList<int> piece;
        for (int64_t k = 0; k < n - 1; ++k)
            piece.push_back(clampIndex(wrap(from + k * step)));
        piece.push_back(clampIndex(wrap(RoundToInt64(start + span))));
        shape.Pieces.push_back(piece);
    } else if (span < 0) {
        const double whole = span + last;
        const int64_t n = std::llabs(RoundToInt64(whole)) / step + 1;
        const double end = start + whole - last; // metres after the finish line
        QList<int> first;
        for (int64_t k = 0; k < n - 1 && from + k * step < last; ++k)
            first.push_back(clampIndex(from + k * step));
        while (first.size() < n)
            first.push_back(last);
        QList<int> second;
        for (int64_t k = 0; k < n - 1 && k * step < last && double(k * step) < end; ++k)
            second.push_back(clampIndex(k * step));
        const int tail = end <= last ? clampIndex(RoundToInt64(end)) : last;
        while (second.size() < n)
            second.push_back(tail);
        shape.Pieces = {first, second};
    } else {
        shape.Dot = start < 0 ? 0 : clampIndex(TruncToInt64(start));
    }
    return shape;
}

PostPitMarker PostPitCars::TeamMarker(int32_t pitStopTime, int32_t pitStopRange, const MapOptions& map)
{
    return PostPitMarker{QString(), pitStopTime, pitStopRange, map.PostPitCarColor};
}

std::optional<PostPitMarker> PostPitCars::SecondMarker(RaceModel& model) const
{
    const QString car = SecondCar.trimmed();
    if (car.isEmpty())
        return std::nullopt;
    const int32_t divisor = SessionTimeDivisor(model.CurrentSession);
    return PostPitMarker{ResolvePostPitCar(model, car), PostPitTimeUnits(SecondStart, divisor),
                         PostPitTimeUnits(SecondRange, divisor), SecondColour};
}

QString ResolvePostPitCar(const RaceModel& model, const QString& text)
{
    const QString car = text.trimmed();
    const ArrayOfCompetitors& cars = model.CompetitorList;
    if (car == QLatin1String("P1") && model.MainOrder.size() > 1 &&
        ValidIndex(model.MainOrder.at(1).CompetitorIndex, cars.size()))
        return cars.at(model.MainOrder.at(1).CompetitorIndex).Number;
    if (car == QLatin1String("CP1")) {
        const int classIndex = model.ReferenceCompetitor.ClassIndex;
        if (ValidIndex(classIndex, model.ClassTable.size())) {
            const int leader = model.ClassTable.at(classIndex).LeaderIndex;
            if (ValidIndex(leader, cars.size()))
                return cars.at(leader).Number;
        }
    }
    return car;
}

int32_t PostPitTimeUnits(double seconds, int32_t divisor)
{
    return ClampToInt32(TruncToInt64(seconds * 1000.0 * divisor));
}
