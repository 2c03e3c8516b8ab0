/*
 * Turns mouse events into changes of the map transform and of the label places in the track model,
 * and converts between screen points and GPS coordinates. A press fixes the starting point and may
 * pick a timing line, each move applies the difference to the event before it, and the release
 * ends the drag and tells the window what to do next. std::mutex is not recursive, so the helpers
 * that take the lock themselves, LayOutEditedMap and StoreDraggedTempLocation, must be called
 * without it held.
 */
#include "trackmap/mapmouseediting.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrecords.h"
#include "shared/pointrotation.h"
#include "shared/rounding.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// The pick looks this close first and widens one pixel at a time up to the last tolerance.
constexpr int kFirstPickTolerance = 5;
constexpr int kLastPickTolerance = 19;
// A GPS position further off the reference than this is not a place of the map.
constexpr double kFarthestGpsPixels = 1.0e6;

// The feed input's lock when there is one.
std::unique_lock<std::mutex> HoldMapEditInput(std::mutex* lock)
{
    // Without a mutex the result is an empty guard that owns nothing, so callers hold it the same
    // way in both cases.
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

void LayOutEditedMap(const MapEditContext& context)
{
    const auto hold = HoldMapEditInput(context.Lock);
    LayoutMap(*context.Transform, context.Model->TrackMap, context.Layout, context.Image.width(),
              context.Image.height(), *context.TrackScreenPoints, *context.PitScreenPoints);
}

// The outline point of a distance in metres; none outside the list.
std::optional<qsizetype> MapEditPointIndex(double distance, qsizetype count)
{
    const int64_t index = RoundToInt64(distance);
    // The distance in metres serves directly as an index once rounded: 12.4 gives point 12 if the
    // list has at least 13 points. NaN and infinity are turned away here, whatever the rounding
    // made of them.
    if (!std::isfinite(distance) || index < 0 || index >= count)
        return std::nullopt;
    return qsizetype(index);
}

} // namespace

int FindTimeLineAt(const TTrackData& track, double trackLengthMetres, const MapTransform& transform,
                   const QList<QPoint>& trackScreenPoints, QPoint at)
{
    const QList<TTimeLine>& lines = track.TimeLines;
    // The tolerance is the outer loop so that a close label beats an earlier one further off: a
    // label 8 pixels away at index 3 is found at tolerance 8, before one 12 pixels away at index
    // 0. Labels within the first 5 pixels count as equally near, and the lower index wins.
    for (int tolerance = kFirstPickTolerance; tolerance <= kLastPickTolerance; ++tolerance) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const TTimeLine& line = lines[i];
            // A distance beyond the 32-bit range stands for an unknown one.
            const double distance = line.Distance > 2147483647.0 ? -1.0 : line.Distance;
            // Written as a negated range so that a NaN distance, which fails both comparisons, is
            // skipped too.
            if (!(distance > -1.0 && distance < trackLengthMetres))
                continue;
            const std::optional<qsizetype> index = MapEditPointIndex(distance, trackScreenPoints.size());
            if (!index)
                continue;
            // 0, 0 in map coordinates means "not placed", which is why Release resets labels to
            // exactly that.
            const bool placed = line.TempLocationX != 0 || line.TempLocationY != 0;
            const QPoint reference = placed ? transform.MapPointToScreen(QPoint(line.TempLocationX, line.TempLocationY))
                                            : trackScreenPoints[*index];
            if (std::abs(at.x() - reference.x()) <= tolerance && std::abs(at.y() - reference.y()) <= tolerance)
                return int(i);
        }
    }
    return -1;
}

void MapMouseEditing::Press(const MapEditContext& context, const MapPointer& pointer)
{
    if (pointer.Left && context.Model) {
        const auto hold = HoldMapEditInput(context.Lock);
        TTrackData& track = context.Model->TrackModel;
        const TrackPointList& points = context.Model->TrackMap.TrackPoints;
        // With a length of 0 FindTimeLineAt would skip each line at distance 0 or more, so the
        // length is taken from the last outline point first. It is written to the model and stays
        // there after the press.
        if (track.TrackLengthMetres <= 0 && !points.isEmpty())
            track.TrackLengthMetres = points.back().Distance;
        const int picked =
            FindTimeLineAt(track, track.TrackLengthMetres, *context.Transform, *context.TrackScreenPoints, pointer.At);
        // Cleared before the result is looked at, so a left press on an empty place drags no
        // label.
        SelectedTimeLine.clear();
        if (picked >= 0) {
            const TTimeLine& line = track.TimeLines[picked];
            SelectedTimeLine = line.Name;
            SelectedTempLocation = QPoint(line.TempLocationX, line.TempLocationY);
            // A label not placed yet starts at the line's point of the outline.
            if (SelectedTempLocation.isNull())
                if (const std::optional<qsizetype> index = MapEditPointIndex(line.Distance, points.size()))
                    SelectedTempLocation = QPoint(RoundToInt(points[*index].X), RoundToInt(points[*index].Y));
        }
    }
    // Set for every button and even without a model: this is what makes ButtonDown true and gives
    // the first move its starting point.
    LastMouseX = pointer.At.x();
    LastMouseY = pointer.At.y();
}

namespace {

// The dragged label's place written into the line of that name, and nothing else of the line.
void StoreDraggedTempLocation(const MapEditContext& context, const QString& name, QPoint location)
{
    const auto hold = HoldMapEditInput(context.Lock);
    // The line is looked up by name at each store, under the lock, instead of by an index kept
    // from the press; if the name is gone, nothing is written.
    const int index = FindTimeLine(*context.Model, name, false);
    if (index < 0)
        return;
    TTimeLine& line = context.Model->TrackModel.TimeLines[index];
    line.TempLocationX = location.x();
    line.TempLocationY = location.y();
}

} // namespace

MapEditSteps MapMouseEditing::Move(const MapEditContext& context, const MapPointer& pointer)
{
    MapEditSteps steps;
    if (!ButtonDown() || !context.Model)
        return steps;
    MapTransform& transform = *context.Transform;
    // The steps are measured from the previous event, not from the press, so each one is added to
    // the transform just once.
    const int dx = pointer.At.x() - LastMouseX;
    const int dy = pointer.At.y() - LastMouseY;
    bool layOut = false;
    if (pointer.Ctrl) {
        // Ten pixels make one degree: 30 to the right and 10 down change the angle by -3 + 1 = -2.
        transform.Angle = transform.Angle - dx / 10.0 + dy / 10.0;
        layOut = true;
    }
    if (pointer.Shift && !context.Layout.AutoResize) {
        // A thousand pixels change the scale by 1.0, so 50 to the right take 0.05 off it.
        transform.MapScale = transform.MapScale - dx / 1000.0 + dy / 1000.0;
        layOut = true;
    }
    if ((pointer.Alt || pointer.Middle) && !context.Layout.AutoResize) {
        transform.MapOffsetX += dx;
        // Screen y grows downwards while the offset grows upwards, hence the minus.
        transform.MapOffsetY -= dy;
        layOut = true;
    }
    // Modifiers can be combined, so the layout runs once, after all their changes and before the
    // label below is converted with the new transform.
    if (layOut)
        LayOutEditedMap(context);
    steps.RedrawStatic = pointer.Ctrl;
    if (!SelectedTimeLine.isEmpty()) {
        // The step is in pixels but the label is kept in map coordinates, so it goes to the
        // screen, is shifted there and comes back. When there is no way back, the label keeps its
        // last place.
        const QPoint screen = transform.MapPointToScreen(SelectedTempLocation) + QPoint(dx, dy);
        if (const std::optional<QPoint> location = transform.ScreenToMap(screen)) {
            SelectedTempLocation = *location;
            StoreDraggedTempLocation(context, SelectedTimeLine, SelectedTempLocation);
        }
    }
    LastMouseX = pointer.At.x();
    LastMouseY = pointer.At.y();
    return steps;
}

MapEditSteps MapMouseEditing::Release(const MapEditContext& context, const MapPointer& pointer)
{
    MapEditSteps steps;
    MapTransform& transform = *context.Transform;
    // The movement since the last move event (none when the button went down elsewhere).
    if (ButtonDown()) {
        transform.MapOffsetX += pointer.At.x() - LastMouseX;
        transform.MapOffsetY += LastMouseY - pointer.At.y();
    }
    // Must come after the offsets above, which still need the last place.
    LastMouseX = -1;
    LastMouseY = -1;
    if (!context.Model)
        return steps;
    if (!SelectedTimeLine.isEmpty()) {
        // The selection is cleared only after this, since its name is the key for storing.
        StoreDraggedTempLocation(context, SelectedTimeLine, SelectedTempLocation);
        steps.SaveDefinition = true;
        steps.Relayout = true;
        SelectedTimeLine.clear();
    }
    // Ctrl is tested first, so Shift with Ctrl gives the read-out and leaves the label places
    // alone.
    if (pointer.Ctrl) {
        LayOutEditedMap(context);
        steps.Relayout = true;
    } else if (pointer.Shift) {
        // Every temperature and section label placed afresh.
        const auto hold = HoldMapEditInput(context.Lock);
        for (TTimeLine& line : context.Model->TrackModel.TimeLines) {
            line.TempLocationX = 0;
            line.TempLocationY = 0;
        }
        for (TSectionData& section : context.Model->TrackModel.Sections) {
            section.X = 0;
            section.Y = 0;
        }
        steps.Relayout = true;
    }
    if (pointer.Shift && pointer.Ctrl) {
        MapGpsReference gps;
        {
            const auto hold = HoldMapEditInput(context.Lock);
            // Copied under the lock, so that the text can be built after it is released. The
            // read-out comes after the new layout because it uses the screen points.
            gps = context.Model->TrackMap.Gps;
        }
        steps.Message = GpsReadout(gps, *context.TrackScreenPoints, transform.Angle, transform.MapScale, pointer.At);
    }
    return steps;
}

double AngleAfterDoubleClick(double angle)
{
    // Integer division drops the rest before one step is added: 50 gives 45 + 45 = 90, 45 itself
    // also gives 90, and 350 gives 360, which wraps to 0.
    const int64_t next = TruncToInt64(angle) / 45 * 45 + 45;
    return double(next % 360);
}

std::optional<QPoint> GpsReferencePoint(const MapGpsReference& gps, const QList<QPoint>& trackScreenPoints)
{
    if (gps.GPSReferenceIndex < 0 || gps.GPSReferenceIndex >= trackScreenPoints.size())
        return std::nullopt;
    return trackScreenPoints[gps.GPSReferenceIndex];
}

QString GpsCoordinateText(double degrees)
{
    // Rounded to 12 significant digits first, then shown with 10 decimals.
    const double rounded = QString::number(degrees, 'g', 12).toDouble();
    // 123.45678901234 is first cut to 123.456789012 and then reads 123.4567890120, with the
    // decimal sign of the user's locale. The rounding step itself uses the C locale both ways, so
    // it does not depend on that sign.
    return QLocale().toString(rounded, 'f', 10);
}

std::optional<QString> GpsReadout(const MapGpsReference& gps, const QList<QPoint>& trackScreenPoints, double angle,
                                  double mapScale, QPoint at)
{
    const std::optional<QPoint> reference = GpsReferencePoint(gps, trackScreenPoints);
    if (!reference)
        return std::nullopt;
    // The map's angle is in degrees and the rotation adjustment in radians, so the angle is
    // converted before the two are combined.
    const QPoint turned = RotatePointXY(at.x(), at.y(), -(gps.GPSRotationAdjustment - angle * std::numbers::pi / 180),
                                        reference->x(), reference->y());
    double longitude = 0;
    double latitude = 0;
    if (gps.LongitudeScale != 0 && mapScale != 0)
        longitude = gps.SFLongitude + (turned.x() - reference->x()) / gps.LongitudeScale / mapScale;
    // Subtracted because latitude rises towards the top of the image while y grows downwards.
    if (gps.LatitudeScale != 0 && mapScale != 0)
        latitude = gps.SFLatitude - (turned.y() - reference->y()) / gps.LatitudeScale / mapScale;
    return QStringLiteral("Longitude:") + GpsCoordinateText(longitude) + QStringLiteral(" Latitude:") +
           GpsCoordinateText(latitude);
}

namespace {

// Pixels per degree of longitude and of latitude; none when either is 0 (or not a number).
std::optional<std::pair<double, double>> GpsPixelsPerDegree(const MapGpsReference& gps, double mapScale)
{
    const double across = gps.LongitudeScale * mapScale;
    const double down = gps.LatitudeScale * mapScale;
    // The finite tests are needed besides the zero tests, as NaN compares unequal to 0 and would
    // pass those.
    if (across == 0 || down == 0 || !std::isfinite(across) || !std::isfinite(down))
        return std::nullopt;
    return std::pair{across, down};
}

} // namespace

std::optional<GpsPosition> ScreenPointGps(const MapGpsReference& gps, QPoint reference, QPoint at, double mapScale)
{
    const auto scale = GpsPixelsPerDegree(gps, mapScale);
    if (!scale)
        return std::nullopt;
    // At 2000 pixels per degree, a point 100 pixels right of the reference lies 0.05 degrees east
    // of it. GpsScreenPoint reverses this, apart from dropping fractions of a pixel.
    return GpsPosition{(at.x() - reference.x()) / scale->first + gps.SFLongitude,
                       gps.SFLatitude - (at.y() - reference.y()) / scale->second};
}

std::optional<QPoint> GpsScreenPoint(const MapGpsReference& gps, QPoint reference, GpsPosition position,
                                     double mapScale)
{
    const auto scale = GpsPixelsPerDegree(gps, mapScale);
    if (!scale)
        return std::nullopt;
    // Truncation moves towards the reference: 0.01234 degrees at 2000 pixels per degree is 24.68,
    // which becomes 24.
    const double dx = std::trunc((position.Longitude - gps.SFLongitude) * scale->first);
    const double dy = std::trunc((gps.SFLatitude - position.Latitude) * scale->second);
    // Tested before the casts, because converting a double outside the range of int is undefined;
    // the negated form also catches NaN.
    if (!(std::abs(dx) <= kFarthestGpsPixels && std::abs(dy) <= kFarthestGpsPixels))
        return std::nullopt;
    return reference + QPoint(int(dx), int(dy));
}
