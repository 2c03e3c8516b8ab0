/*
 * Turns map points into screen pixels and back, fits the map into a window and places the section
 * labels. A point is rounded, turned about the centre, then scaled and offset with y flipped;
 * ScreenToMap undoes these steps in reverse order. LayoutMap sets the centre, scale and offsets
 * and fills the screen point lists. PlaceSectionLabels needs those lists and the same transform,
 * so it belongs after the layout, and it writes default label places back into the track's
 * sections.
 */
#include "trackmap/maptransform.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrecords.h"
#include "shared/colours.h"
#include "shared/pointrotation.h"
#include "shared/rounding.h"
#include "trackmap/comparemap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Degrees to radians as the map has always turned (not pi / 180).
constexpr double kRadiansPerDegree = 0.0174532;

// Below this many pixels a drawing area has no room for the map.
constexpr int kSmallestFitArea = 50;

// Points are rounded to whole map units before they are turned, here and in LayoutMap alike, so a
// single converted point lands on the same pixel as its neighbours in the drawn outline.
QPoint RoundedPoint(const TTrackArray& point)
{
    return QPoint(RoundToInt(point.X), RoundToInt(point.Y));
}

} // namespace

void MapTransform::SetCentre(const TrackPointList& outline)
{
    Centre = outline.isEmpty() ? QPoint() : RoundedPoint(outline.front());
}

QPoint MapTransform::Rotated(QPoint point) const
{
    return RotatePointXY(point.x(), point.y(), Angle * kRadiansPerDegree, Centre.x(), Centre.y());
}

QPoint MapTransform::MapToScreen(const TTrackArray& point) const
{
    return MapPointToScreen(RoundedPoint(point));
}

QPoint MapTransform::MapPointToScreen(QPoint point) const
{
    return Scaled(Rotated(point));
}

// MapOffsetY is subtracted because screen y runs down. With scale 2 and offsets 10 and -200, the
// turned point (30, 40) lands at x = 10 + 60 = 70 and y = 200 - 80 = 120.
QPoint MapTransform::Scaled(QPoint rotated) const
{
    return QPoint(MapOffsetX + RoundToInt(rotated.x() * MapScale), -MapOffsetY - RoundToInt(rotated.y() * MapScale));
}

std::optional<QPoint> MapTransform::ScreenToMap(QPoint screen) const
{
    // Written as a negated test so that a NaN scale is refused as well as zero and negative ones,
    // before the divisions below.
    if (!(MapScale > 0))
        return std::nullopt;
    // Scale and offset are undone first and the turn last, the reverse of MapPointToScreen. Both
    // steps round, so a round trip can be off: at scale 0.5 one pixel spans two map units.
    const int x = RoundToInt((screen.x() - MapOffsetX) / MapScale);
    const int y = RoundToInt((-screen.y() - MapOffsetY) / MapScale);
    return RotatePointXY(x, y, -Angle * kRadiansPerDegree, Centre.x(), Centre.y());
}

// The angle must be set in the transform beforehand; the centre is always renewed here, scale and
// offsets only when the fit succeeds.
void LayoutMap(MapTransform& transform, const TrackMapState& state, const MapLayoutOptions& options, int width,
               int height, QList<QPoint>& trackScreenPoints, QList<QPoint>& pitScreenPoints)
{
    const TrackPointList& outline = state.Outline(options.CircleTrack);
    const TrackPointList& pitLane = state.PitLane(options.CircleTrack);
    transform.SetCentre(outline);

    // Every point turned once (the angle's sine and cosine taken once), kept in the screen lists
    // until the scale is known; the reversal of the circle track changes no bound.
    const PointRotation rotate(transform.Angle * kRadiansPerDegree, transform.Centre.x(), transform.Centre.y());
    const bool reversed = options.CircleTrack && options.CounterClockwise;
    // Until the last loop of this function the screen lists hold turned map points, not pixels.
    // When reversed, point 0 of five goes to index 4, for the pit lane as well as the outline.
    const auto turn = [&](const TrackPointList& points, QList<QPoint>& screen) {
        const qsizetype count = points.size();
        screen.resize(count);
        QPoint* out = screen.data();
        const TTrackArray* in = points.constData();
        for (qsizetype i = 0; i < count; ++i)
            out[reversed ? count - 1 - i : i] = rotate(RoundToInt(in[i].X), RoundToInt(in[i].Y));
    };
    turn(outline, trackScreenPoints);
    turn(pitLane, pitScreenPoints);

    if (options.AutoResize && (!outline.isEmpty() || !pitLane.isEmpty())) {
        // The bounds start inside out, so the first point replaces all four; the test above makes
        // sure there is at least one point.
        int minX = std::numeric_limits<int>::max();
        int maxX = std::numeric_limits<int>::min();
        int minY = minX;
        int maxY = maxX;
        for (const QList<QPoint>* list : {&trackScreenPoints, &pitScreenPoints}) {
            for (const QPoint& r : *list) {
                minX = std::min(minX, r.x());
                maxX = std::max(maxX, r.x());
                minY = std::min(minY, r.y());
                maxY = std::max(maxY, r.y());
            }
        }
        // Converted to double before subtracting, as the difference of two far-apart ints could
        // overflow.
        const double rangeX = double(maxX) - minX;
        const double rangeY = double(maxY) - minY;
        // Both extents are divisors below, so a perfectly flat or upright line of points is not
        // fitted.
        if (rangeX > 0 && rangeY > 0 && width > kSmallestFitArea && height > kSmallestFitArea) {
            // The tighter direction decides. A window of 1050 x 650 and a map of 2000 x 1000 units
            // give 0.45 across and 0.51 down, so the scale is 0.45.
            const double scale =
                options.PrintTop > 0
                    ? std::min(width * 0.9 / rangeX, (height - 2.0 * options.PrinterTextHeight) * 0.9 / rangeY)
                    : std::min((width - 50) * 0.9 / rangeX, (height - 50) * 0.85 / rangeY);
            // On the printer, two text lines taller than the page make the scale negative; the
            // previous layout then stays.
            if (scale > 0 && std::isfinite(scale)) {
                transform.MapScale = scale;
                // Centres the map, then shifts it a little to the left. In the example above with
                // minX 0, that is 150 / 2 - 26 = 49, so the map spans x = 49 to 949.
                transform.MapOffsetX =
                    RoundToInt(width - rangeX * scale) / 2 - RoundToInt(minX * scale) - TruncToInt(width * 0.025);
                transform.MapOffsetY =
                    -RoundToInt(maxY * scale) - RoundToInt(height - rangeY * scale) / 2 - TruncToInt(height * 0.025);
            }
        }
    }

    // Runs without a fit too, so a manual scale and offset are applied to the newly turned points.
    for (QList<QPoint>* list : {&trackScreenPoints, &pitScreenPoints})
        for (QPoint& point : *list)
            point = transform.Scaled(point);
}

std::optional<QPoint> DefaultLabelPosition(const TSectionData& section, double trackLengthMiles,
                                           const QList<QPoint>& trackScreenPoints, int textWidth, int textHeight,
                                           bool speedTrap)
{
    const qsizetype count = trackScreenPoints.size();
    if (count == 0)
        return std::nullopt;
    // An end distance of 0 stands for the end of the lap and is replaced by the track length in
    // metres.
    int64_t end = TruncToInt64(section.EndDistance);
    if (end == 0)
        end = TruncToInt64(trackLengthMiles * MetresPerMile);
    const int64_t begin = TruncToInt64(double(end) - section.Length * MetresPerMile);
    const int64_t middle = begin + (end - begin) / 2;
    // The middle in metres is used directly as an index, which relies on one outline point per
    // metre. An end of 800 and a length of 401.5 m give begin 398 and middle 599. An end of 100
    // and a length of 300 m give middle -50, so the last point is used.
    const QPoint point = middle >= 1 && middle < count - 1 ? trackScreenPoints[middle] : trackScreenPoints.back();
    const int left = point.x() - textWidth / 2;
    const int top = speedTrap ? point.y() : point.y() - textHeight / 2;
    return QPoint(left, top);
}

QList<SectionLabelPlacement> PlaceSectionLabels(RaceModel& model, const MapTransform& transform,
                                                const QList<QPoint>& trackScreenPoints,
                                                const SectionLabelOptions& options,
                                                const std::function<QSize(const QString&)>& textSize)
{
    QList<SectionLabelPlacement> labels;
    TTrackData& track = model.TrackModel;
    const auto place = [&](const QString& name, bool trap) {
        const int index = FindSection(model, name);
        // A speed trap without a section of the same name gets no label.
        if (index < 0 || index >= track.Sections.size())
            return;
        TSectionData& section = track.Sections[index];
        SectionLabelPlacement label;
        label.Section = index;
        label.SpeedTrap = trap;
        label.Text = options.AlternateSectionNames && !section.Alias.isEmpty() ? section.Alias : section.Name;
        label.Colour = trap ? kMapPurple : options.LabelColor;
        label.TextColour = trap ? 0xFFFFFF : ContrastColour(options.LabelColor, options.FontColor);
        label.Visible = options.Visible;
        // Zero in either coordinate counts as not placed. Stored places are map coordinates of the
        // label's corner, so they follow a change of scale or angle.
        if (section.X != 0 && section.Y != 0) {
            label.TopLeft = transform.MapPointToScreen(QPoint(section.X, section.Y));
        } else {
            const QSize size = textSize(label.Text);
            const std::optional<QPoint> at =
                DefaultLabelPosition(section, track.TrackLength, trackScreenPoints, size.width(), size.height(), trap);
            if (!at)
                return;
            label.TopLeft = *at;
            // Changes the track itself, so the next call takes the branch above. Without a valid
            // scale nothing is stored, but the label is still added at its default place. This
            // happens for hidden labels too.
            if (const std::optional<QPoint> stored = transform.ScreenToMap(*at)) {
                section.X = stored->x();
                section.Y = stored->y();
            }
        }
        labels.append(label);
    };
    // Copies: a stored place changes the section while the loop walks the list.
    const QList<TSectionData> sections = track.Sections;
    // One combined test, so a section that belongs to several checked families is placed once.
    for (const TSectionData& section : sections)
        if ((options.StandardSections && SectionKindHas(section, u'S')) ||
            (options.CustomSections && SectionKindHas(section, u'C')) ||
            (options.IntermediateSections && SectionKindHas(section, u'I')))
            place(section.Name, false);
    if (!options.HideSpeedTraps) {
        const QList<TSectionData> traps = track.SpeedTraps;
        for (const TSectionData& trap : traps)
            if (!trap.Name.startsWith(QLatin1Char('P')))
                place(trap.Name, true);
    }
    return labels;
}
