/*
 * Paints the still part of a track map: pit lane, outline or coloured sections, timing lines,
 * start/finish bar and custom labels, on a screen picture or a printer's painter. Both entry
 * points build one MapDrawing for the call, which joins sources, settings, layer and painter, and
 * run its DrawLayers. The screen entry keeps its picture in StaticMap and repaints when
 * StaticMapDirty is set or no picture exists; the paper entry paints directly and leaves the flag
 * set. Drawing also writes: it stores label and temperature places, learned section distances and
 * rankings in the model through Store, so a drawing can affect the next one.
 */
#include "trackmap/staticmap.h"

#include "model/competitorregistry.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "model/sectionranks.h"
#include "model/tracklookups.h"
#include "shared/colours.h"
#include "shared/gaptext.h"
#include "shared/pointrotation.h"
#include "shared/rounding.h"
#include "trackmap/mappainter.h"
#include "trackmap/maptransform.h"
#include "trackmap/summaryoverlay.h"
#include "ui/uicolours.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Angles for RotatePoint in radians. The half turn is exactly twice the quarter turn, so a point
// turned by a quarter and then by a half gives the two opposite ends of a bar through the centre.
constexpr double kQuarterTurn = 1.570788;
constexpr double kHalfTurn = 3.141576;

// Clears a flag on every way out of a scope.
class FlagRelease
{
public:
    // Setting the flag is left to the caller, who does it just before building the guard. The
    // guard holds a reference, so the flag has to outlive it.
    explicit FlagRelease(bool& flag) : flag_(flag) {}
    ~FlagRelease() { flag_ = false; }
    // A copy would clear the flag when it died, while the first guard's scope was still running.
    FlagRelease(const FlagRelease&) = delete;
    FlagRelease& operator=(const FlagRelease&) = delete;

private:
    bool& flag_;
};

// The state of one drawing.
struct MapDrawing
{
    // References, not copies: the caller's sources, settings and layer have to outlive the
    // drawing, which lives for one call of an entry point.
    const StaticMapSources& sources;
    const StaticMapSettings& settings;
    StaticMapLayer& layer;
    QSize area; // the labels are kept inside it
    MapPainter painter;
    // Shift added to outline points when they are painted; the point lists themselves stay
    // unshifted.
    int offsetX;
    int offsetY;
    // The bounds the start/finish bar is held inside on screen. Labels are held inside the area
    // above instead.
    int width;
    int height;
    // Set by the display steps once they have finished their map. DrawTrackMap hands the picture
    // to the display only if it is set, so MapDisplayType::None, or a guarded step that threw
    // before this point, leaves the display as it was.
    bool copy = false;
    // The printed map: Bézier strokes with the outline pen, the thin pen for lines and markers,
    // and its own rules for labels, timing lines and the start/finish marker. Its painter stands
    // at the printed area's corner, so the offsets are 0.
    bool printed = false;
    // The label boxes placed on screen in this drawing: a box is kept off those before it.
    QList<QRect> placedLabels{};
    // Pen widths for paper, filled in from PrintedMapPens after construction. A screen drawing
    // leaves them 0 and strokes with the settings' TrackWidth.
    int outlinePen = 0;
    int thinPen = 0;

    // The width of the outline and of the compare map's strokes.
    int OutlineWidth() const { return printed ? outlinePen : settings.TrackWidth; }

    const RaceModel& model() const { return *sources.Model; }
    // Not empty during a drawing: both entry points return before building one when the list is
    // null or has no points. The uses of front(), back() and the last index rely on that.
    const QList<QPoint>& track() const { return *sources.TrackScreenPoints; }
    const QList<QPoint>& pit() const { return *sources.PitScreenPoints; }

    // Runs a model write under the input lock.
    template <typename Write> void Store(Write write)
    {
        // The lock covers one write, not the whole drawing. A write passed in here must not call
        // Store again, because std::mutex cannot be locked twice by the same thread.
        if (sources.Lock) {
            const std::lock_guard<std::mutex> lock(*sources.Lock);
            write(*sources.Model);
        } else {
            write(*sources.Model);
        }
    }

    // Takes the points by value, because the screen path shifts them in place and the paper path
    // moves them on to the painter.
    void Stroke(QList<QPoint> points, int strokeWidth, uint32_t colour)
    {
        if (printed) {
            painter.Bezier(std::move(points), strokeWidth, colour);
            return;
        }
        try {
            if (offsetX > 0 || offsetY > 0)
                for (QPoint& point : points)
                    point += QPoint(offsetX, offsetY);
            const MapColours& colours = settings.Colours;
            // Track and pit colours use their width even when it is 0; another colour with no
            // width falls back to a half of 2.5. Width 8 thus gives a band of 8, and a section in
            // a loss colour at width 0 a band of 5.
            const double half = (colour == colours.TrackColor || colour == colours.PitColor || strokeWidth > 0)
                                    ? strokeWidth / 2.0
                                    : 2.5;
            painter.Band(points, 2 * half, colour);
        } catch (const std::exception&) {
            // A failed stroke shows in the caption and the remaining steps still run. The paper
            // path above returns before the try, so there the exception travels on.
            layer.Caption = QStringLiteral("error");
        }
    }

    // The screen positions of the points that belong to the drawn outline, closed at the first.
    QList<QPoint> OutlinePoints(const TrackPointList& points) const
    {
        // The list must not be empty, since its first point closes the ring. Callers also check
        // that this first point is flagged as an outline point, so the closing point repeats the
        // first one collected.
        QList<QPoint> list;
        for (const TTrackArray& point : points)
            if (point.OutlinePoint)
                list.push_back(sources.Transform->MapToScreen(point));
        list.push_back(sources.Transform->MapToScreen(points.front()));
        return list;
    }

    // Every step-th screen point from 0, then the last one.
    static QList<QPoint> Thinned(const QList<QPoint>& points, int step, bool replaceLast)
    {
        QList<QPoint> list;
        // A step of 0 would keep the loop below from advancing.
        step = std::max(step, 1);
        for (qsizetype i = 0; i < points.size(); i += step)
            list.push_back(points[i]);
        // Ten points with step 4 give points 0, 4 and 8. Replacing the last then gives 0, 4, 9,
        // while appending gives 0, 4, 8, 9. Either way the line ends exactly at the last point,
        // and the list must not be empty.
        if (replaceLast)
            list.back() = points.back();
        else
            list.push_back(points.back());
        return list;
    }

    void DrawPitLane()
    {
        if (pit().isEmpty())
            return;
        const TrackPointList& points = model().TrackMap.PitPoints;
        // On screen the flagged outline points are used if the first pit point carries the flag
        // and the circle display is off. In the other cases, and on paper, the pit's screen points
        // are thinned by the smooth factor.
        const QList<QPoint> list = !printed && !settings.CircleTrack && !points.isEmpty() && points.front().OutlinePoint
                                       ? OutlinePoints(points)
                                       : Thinned(pit(), settings.SmoothFactor, true);
        // The pit lane is half as wide as the track, in whole units, and on paper at least 3. A
        // TrackWidth of 4 gives 2 on screen and 3 on paper.
        Stroke(list, printed ? std::max(settings.TrackWidth / 2, 3) : settings.TrackWidth / 2,
               PitLaneColour(model().ViewSession.PitState, settings.Colours));
    }

    // A label of the printed default map: the section's own span without wrapping, its text on
    // an opaque box (a speed trap's white on purple).
    void PrintedLabelBox(const TSectionData& section, const QString& text, bool trap)
    {
        const TTrackData& trackData = model().TrackModel;
        // An end at 0 means the section finishes at the start/finish line, so the lap length in
        // metres takes its place. For a speed trap a negative end is replaced in the same way.
        int end = TruncToInt(section.EndDistance);
        if (trap ? end <= 0 : end == 0)
            end = TruncToInt(trackData.TrackLength * MetresPerMile);
        const int start = TruncToInt(end - section.Length * MetresPerMile);
        // The middle in metres is also the index into the outline points. An end at 400 with a
        // length of 100 metres gives start 300 and middle 350.
        const int mid = start + (end - start) / 2;
        // A section that begins before the line can fall out here: an end at 50 with a length of
        // 200 metres gives start -150 and middle -50, so no label is printed.
        if (mid < 0 || mid >= track().size())
            return;
        const QSize size = painter.TextSize(text, settings.MapFont);
        // The text is centred over the outline point and stands directly above it.
        const QPoint at(track()[mid].x() - size.width() / 2, track()[mid].y() - size.height());
        const uint32_t box = trap ? kMapPurple : settings.Colours.LabelColor;
        painter.Fill(QRect(at, size), box);
        painter.Text(at, text, settings.MapFont, trap ? 0xFFFFFF : ContrastColour(box, settings.MapFontColor));
    }

    void LabelBox(const TSectionData& section, const QString& name, bool trap)
    {
        if (printed) {
            const int index = FindSection(model(), name);
            // The alias is printed only when the name is found among the sections. Without a match
            // the page still shows the passed section under its own name, whereas the screen path
            // below paints nothing.
            const bool alias =
                settings.AlternateSectionNames && index >= 0 && index < model().TrackModel.Sections.size();
            PrintedLabelBox(section, alias ? model().TrackModel.Sections[index].Alias : section.Name, trap);
            return;
        }
        const TTrackData& trackData = model().TrackModel;
        const int index = FindSection(model(), name);
        if (index < 0 || index >= trackData.Sections.size())
            return;
        const TSectionData& found = trackData.Sections[index];
        // The place comes from the section found by name, not from the one passed in, so a speed
        // trap's label stands at the section that shares its name.
        const int mid = SectionSpanOf(found, trackData.TrackLength, true).Mid;
        if (mid < 0 || mid >= track().size())
            return;
        const QString text = settings.AlternateSectionNames ? found.Alias : section.Name;
        const QSize size = painter.TextSize(text, settings.MapFont);
        const QPoint at(track()[mid].x() - size.width() / 2 + offsetX, track()[mid].y() - size.height() + offsetY);
        // The default map's boxes are opaque (only the compare map's and the overlays' are not).
        const uint32_t labelColour = settings.Colours.LabelColor;
        painter.Fill(QRect(at, size), labelColour);
        painter.Text(at, text, settings.MapFont, ContrastColour(labelColour, settings.MapFontColor));
    }

    // Whether the section belongs to the family the menu shows.
    bool Shown(const TSectionData& section) const
    {
        // One matching switch is enough to show a section. Speed traps do not pass through here:
        // they are filtered by HideSpeedTraps and by their name.
        return (settings.StandardSections && SectionKindHas(section, u'S')) ||
               (settings.CustomSections && SectionKindHas(section, u'C')) ||
               (settings.IntermediateSections && SectionKindHas(section, u'I'));
    }

    void DrawDefaultMap()
    {
        const TrackPointList& points = model().TrackMap.TrackPoints;
        QList<QPoint> list;
        // The points come from one of three places: the flagged outline points, the screen points
        // thinned, or the screen points as they are. Thinning needs more than 1000 points: 4000
        // points with a factor of 5 become 800, and on screen the last point is added to them,
        // while on paper it replaces the last one kept.
        if (!settings.CircleTrack && !points.isEmpty() && points.front().OutlinePoint)
            list = OutlinePoints(points);
        else if (settings.SmoothFactor > 1 && track().size() > 1000)
            list = Thinned(track(), settings.SmoothFactor, printed);
        else
            list = track();
        const TSessionInfo& session = model().ViewSession;
        Stroke(list, OutlineWidth(),
               OutlineColour(session.TrackStatus, session.LastFlag, settings.TrackFlag, settings.Colours));

        // LabelsAsControls keeps the labels out of the screen picture, but the page gets them
        // painted regardless.
        if (settings.SectionLabels && (printed || !settings.LabelsAsControls)) {
            const TTrackData& trackData = model().TrackModel;
            if (!settings.HideSpeedTraps)
                for (const TSectionData& trap : trackData.SpeedTraps)
                    if (!(trap.Name.size() >= 2 && trap.Name.startsWith(u'P')))
                        LabelBox(trap, trap.Name, true);
            for (const TSectionData& section : trackData.Sections)
                if (Shown(section))
                    LabelBox(section, section.Name, false);
        }

        // Other display types come here as a fallback when they have no laps to show, and for them
        // the caption is left to the caller.
        if (settings.DisplayType == MapDisplayType::Default) {
            layer.Caption = QStringLiteral("Track Map");
        } else if (settings.DisplayType == MapDisplayType::Telemetry) {
            switch (settings.Telemetry) {
            case MapTelemetryDisplay::CarSpeed:
                layer.Caption = QStringLiteral("Telemetry - Car Speed");
                break;
            case MapTelemetryDisplay::Gear:
                layer.Caption = QStringLiteral("Telemetry - Gear");
                break;
            case MapTelemetryDisplay::Throttle:
                layer.Caption = QStringLiteral("Telemetry - Throttle");
                break;
            case MapTelemetryDisplay::Brake:
                layer.Caption = QStringLiteral("Telemetry - Braking");
                break;
            case MapTelemetryDisplay::None:
                layer.Caption = QStringLiteral("Telemetry");
                break;
            }
        }
        copy = true;
    }

    // The speed traps the compare map shows, each with the index of its section.
    QList<std::pair<const TSectionData*, int>> ShownTraps() const
    {
        // The pairs point into the model's SpeedTraps list rather than copying it, so that list
        // must not change while the result is in use.
        QList<std::pair<const TSectionData*, int>> traps;
        if (settings.HideSpeedTraps)
            return traps;
        const TTrackData& trackData = model().TrackModel;
        for (const TSectionData& trap : trackData.SpeedTraps) {
            // A name of two or more characters starting with P is left out, as in DrawDefaultMap:
            // P1 is skipped, while a plain P stays.
            if (trap.Name.size() >= 2 && trap.Name.startsWith(u'P'))
                continue;
            // Traps without a section of the same name are dropped here, which lets callers index
            // Sections with the second member without another check.
            const int index = FindSection(model(), trap.Name);
            if (index >= 0 && index < trackData.Sections.size())
                traps.push_back({&trap, index});
        }
        return traps;
    }

    // Where the label control of section `index` stands: the control's place, or a new control's
    // at the section's stored place, or at `defaultAt`, which is then stored.
    QPoint PlaceLabel(int index, QPoint defaultAt, uint32_t colour)
    {
        MapLabelControls* controls = sources.Labels;
        // An existing control wins over the stored place, so a label keeps standing where its
        // control is.
        std::optional<QPoint> at = controls ? controls->Find(index) : std::nullopt;
        if (!at) {
            const TSectionData& section = model().TrackModel.Sections[index];
            // A 0 on either axis counts as no stored place.
            if (section.X != 0 && section.Y != 0) {
                at = sources.Transform->MapPointToScreen(QPoint(section.X, section.Y));
            } else {
                at = defaultAt;
                // The default is stored so that later drawings find the same place. If the screen
                // point has no counterpart on the map, nothing is stored and the default serves
                // this drawing alone.
                if (const std::optional<QPoint> stored = sources.Transform->ScreenToMap(defaultAt))
                    Store([&](RaceModel& m) {
                        m.TrackModel.Sections[index].X = stored->x();
                        m.TrackModel.Sections[index].Y = stored->y();
                    });
            }
            // Made after the place is settled, in both cases. Without a label host the place is
            // still returned and the painting goes on.
            if (controls)
                controls->Create(index, *at, colour);
        }
        return *at;
    }

    // One label box of the compare map: the control of section `index` is made at its stored
    // place (or at `defaultAt`, which is then stored), kept inside the map, and the box with its
    // two lines and its connector to `anchor` is painted at the control's place.
    void CompareLabel(int index, const QString& name, const CompareLabelText& text, uint32_t colour, QPoint defaultAt,
                      std::optional<QPoint> anchor, bool trap)
    {
        MapLabelControls* controls = sources.Labels;
        const QFont& font = settings.MapFont;
        const uint32_t textColour = ContrastColour(colour, settings.MapFontColor);
        const QPoint at = PlaceLabel(index, defaultAt, colour);
        // The box is as wide as its wider line and two rows high, with the row height taken from
        // the section name.
        const int secondWidth = painter.TextSize(text.Second, font).width();
        // On paper a speed trap's box holds only its second line.
        const int w2 =
            printed && trap ? secondWidth : std::max(painter.TextSize(text.First, font).width(), secondWidth);
        const int h = painter.TextSize(name, font).height();
        const int w = area.width();
        const int hh = area.height();
        if (printed) {
            // The control's caption, where the control stood before it was kept inside the map.
            if (trap)
                painter.Fill(QRect(at, painter.TextSize(text.Caption, font)), kMapPurple);
            painter.Text(at, text.Caption, font, trap ? 0xFFFFFF : textColour);
        }
        QPoint kept = KeepLabelInside(at, w2, h, w, hh);
        if (!printed) {
            const QRect box(kept, QSize(w2, 2 * h));
            // Order matters here: the box is first held inside the map, then moved off the boxes
            // placed before it, and only then recorded for those that follow. Earlier labels
            // therefore keep their place and later ones give way.
            kept = ClearOfLabels(box, placedLabels, QRect(0, 0, w, hh - 4));
            placedLabels.append(QRect(kept, box.size()));
        }
        // The control gets the final place, after both corrections, so it agrees with the painted
        // box.
        if (controls)
            controls->Update(
                index,
                {text.Second.isEmpty() ? text.First : text.First + QLatin1Char('\n') + text.Second, colour, textColour},
                kept);
        // Holds a coordinate between 0 and size - 2. In a map 800 wide, 900 becomes 798 and -5
        // becomes 0.
        const auto limit = [](int value, int size) { return std::max(std::min(value, size - 2), 0); };
        const QPoint corner(limit(kept.x(), w), limit(kept.y(), hh));
        // The far corner is limited too, so a box that would cross the edge is cut short rather
        // than moved.
        const QPoint far(limit(corner.x() + w2, w), limit(corner.y() + 2 * h, hh));
        // Captures by reference and is called from the screen branch below; the caption names the
        // label and the box corners, which helps to find the one that failed.
        auto failed = [&] {
            layer.Caption = QStringLiteral("Error drawing %1 (%2,%3)-(%4,%5)")
                                .arg(name)
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(far.x())
                                .arg(far.y());
        };
        if (printed) {
            // The connector is painted before the box, so the box covers the line's end at the
            // corner. The paper and screen branches both keep this order.
            if (anchor)
                painter.Polyline({corner, QPoint(limit(anchor->x(), w), limit(anchor->y(), hh))}, thinPen,
                                 settings.Colours.LabelColor);
            // On paper the trap's caption has already been painted above, so its box holds the
            // second line, one row below the corner.
            if (trap) {
                const QPoint top(corner.x(), limit(corner.y() + h, hh));
                painter.Fill(QRect(top, QPoint(limit(corner.x() + secondWidth, w), limit(corner.y() + 2 * h, hh))),
                             kMapPurple);
                painter.Text(top, text.Second, font, 0xFFFFFF);
            } else {
                painter.Fill(QRect(corner, far), colour);
                painter.Text(corner, text.First, font, textColour);
                painter.Text(QPoint(corner.x(), limit(corner.y() + h, hh)), text.Second, font, textColour);
            }
            return;
        }
        // Connector, box with first line, and second line are tried separately: a failure in one
        // is reported and the others are still painted.
        try {
            if (anchor)
                painter.Line(corner, QPoint(limit(anchor->x(), w), limit(anchor->y(), hh)),
                             settings.Colours.LabelColor);
        } catch (const std::exception&) {
            failed();
        }
        try {
            painter.Box(QRect(corner, far), colour);
            painter.Text(corner, text.First, font, textColour);
        } catch (const std::exception&) {
            failed();
        }
        try {
            painter.Text(QPoint(corner.x(), limit(corner.y() + h, hh)), text.Second, font, textColour);
        } catch (const std::exception&) {
            failed();
        }
    }

    // The screen point of the outline at metre `index`, the last one beyond the list.
    QPoint TrackPoint(int index) const
    {
        // A negative index also yields the last point. With 1000 points, index 500 gives point
        // 500, while -1 and 1500 both give point 999.
        const qsizetype last = track().size() - 1;
        return index >= 0 && index < last ? track()[index] : track()[last];
    }

    // Lap A against lap B: the sections and speed traps stroked in the colours of their loss, and
    // a label box for each with the differences.
    void DrawCompareMap(const TLapTimes& a, const TLapTimes& b, const TLapTimes& delta)
    {
        const TTrackData& trackData = model().TrackModel;
        const qsizetype count = trackData.Sections.size();
        const DeltaColours& colours = settings.Compare.Colours;
        const uint32_t trackColour = settings.Colours.TrackColor;
        const QList<std::pair<const TSectionData*, int>> traps = ShownTraps();

        // The strokes of sections and traps come before the label loops, so a later band cannot
        // cover an earlier label box.
        for (qsizetype i = 0; i < count; ++i) {
            const TSectionData& section = trackData.Sections[i];
            if (!Shown(section))
                continue;
            const SectionSpan span = SectionSpanOf(section, trackData.TrackLength, false);
            // An end below 0 marks distances that are not known. The span was taken before this
            // write, so the section's stroke still waits for the next drawing.
            if (printed && span.End < 0)
                LearnSectionDistances(i);
            if (span.Start < 0 || span.End < 0)
                continue;
            Stroke(SpanPoints(track(), span, settings.SmoothFactor), OutlineWidth(),
                   CompareSectionColour(a, b, delta, i, count, colours, trackColour, false));
        }
        // Traps are stroked after the sections, so their colour lies on top where both cover the
        // same stretch.
        for (const auto& [trap, i] : traps)
            Stroke(SpanPoints(track(), SectionSpanOf(trackData.Sections[i], trackData.TrackLength, true),
                              settings.SmoothFactor),
                   OutlineWidth(), CompareTrapColour(a, b, delta, i, colours, trackColour));

        const QFont& font = settings.MapFont;
        for (qsizetype i = 0; i < count; ++i) {
            const TSectionData& section = trackData.Sections[i];
            if (!Shown(section))
                continue;
            // A section whose distances are not known yet has no place on the outline: only its
            // own label waits for them.
            if (TruncToInt(section.EndDistance) < 0)
                continue;
            const SectionSpan span = SectionSpanOf(section, trackData.TrackLength, true);
            const CompareLabelText text = CompareSectionText(model(), a, b, delta, i, settings.Compare);
            const QSize size = painter.TextSize(section.Name, font);
            const QPoint p = TrackPoint(span.Mid);
            const uint32_t colour = CompareSectionColour(a, b, delta, i, count, colours, trackColour, true);
            CompareLabel(int(i), section.Name, text, colour, QPoint(p.x() - size.width() / 2, p.y() - size.height()),
                         span.End > 0 ? std::optional<QPoint>(p) : std::nullopt, false);
        }
        for (const auto& [trap, i] : traps) {
            // On paper every speed trap is placed by its span.
            if (!printed && !(trap->Length > 0))
                continue;
            const TSectionData& section = trackData.Sections[i];
            const SectionSpan span = SectionSpanOf(section, trackData.TrackLength, true);
            // On screen a trap with unknown distances gets the top left corner as its default
            // place, because its span says nothing about where it belongs.
            const bool known = printed || TruncToInt(section.EndDistance) >= 0;
            const QSize size = painter.TextSize(trap->Name, font);
            const QPoint p = TrackPoint(span.Mid);
            // A trap's label hangs below its outline point and a section's stands above it, which
            // keeps the two apart where they share a spot.
            const QPoint defaultAt = known ? QPoint(p.x() - size.width() / 2, p.y()) : QPoint();
            CompareLabelText text = CompareTrapText(model(), *trap, a, b, i, settings.Compare);
            // Set only for paper, as CompareLabel paints the caption there and nowhere else.
            if (printed && settings.Compare.AlternateSectionNames)
                text.Caption = section.Alias;
            CompareLabel(i, trap->Name, text, kMapPurple, defaultAt,
                         span.End > 0 ? std::optional<QPoint>(p) : std::nullopt, true);
        }
        copy = true;
    }

    // A section whose distances are not known yet takes them from its end line; it is painted
    // from the next drawing on.
    void LearnSectionDistances(qsizetype i)
    {
        const int line = FindTimeLine(*sources.Model, model().TrackModel.Sections[i].EndLine, false);
        // Distances are in metres and lengths in miles. A line at 1200 and a length of 300 metres
        // give end 1200 and start 900. If no line is found the section stays unknown and is looked
        // up again at the next drawing.
        if (line >= 0)
            Store([&](RaceModel& m) {
                TSectionData& stored = m.TrackModel.Sections[i];
                stored.EndDistance = m.TrackModel.TimeLines[line].Distance;
                stored.StartDistance = stored.EndDistance - stored.Length * MetresPerMile;
            });
    }

    SummaryTableOptions SummaryOptions() const
    {
        SummaryTableOptions options;
        options.Colours = settings.Compare.Colours;
        options.TrackColour = settings.Colours.TrackColor;
        options.LeaderColour = settings.LeaderColor;
        options.ReportDigits = settings.Compare.ReportDigits;
        options.VsBestLap = settings.Overlay.VsBestLap;
        options.VsBestSplits = settings.Overlay.VsBestSplits;
        return options;
    }

    // The label control of section `index` for the summary: made at its stored or default place,
    // kept inside the map; its top left corner.
    QPoint SummaryLabel(int index, const QString& text, QPoint defaultAt, uint32_t colour, uint32_t textColour)
    {
        const QFont& font = settings.MapFont;
        const QSize size = painter.TextSize(text, font);
        MapLabelControls* controls = sources.Labels;
        const QPoint at = PlaceLabel(index, defaultAt, colour);
        // Unlike CompareLabel this does not move labels off one another. The returned corner is
        // where the caller anchors the connector and the table, so it has to be the corrected
        // place, not the stored one.
        const QPoint kept = KeepLabelInside(at, size.width(), size.height(), area.width(), area.height());
        // The text goes to the control; this method paints nothing itself.
        if (controls)
            controls->Update(index, {text, colour, textColour}, kept);
        return kept;
    }

    void PaintSummaryRow(QPoint at, int nameWidth, int rankWidth, int timeWidth, int rowHeight, const SummaryRow& row)
    {
        const QFont& font = settings.MapFont;
        // A box that fails is passed over in silence, so that the row's text is still painted.
        try {
            painter.Box(QRect(at.x(), at.y(), nameWidth + rankWidth + timeWidth, rowHeight), row.Colour);
        } catch (const std::exception&) {
        }
        const uint32_t text = ContrastColour(row.Colour, settings.MapFontColor);
        painter.Text(at, row.Name, font, text);
        // Right-aligns a cell at the given edge: a cell 30 wide at edge 200 starts at 170. Empty
        // cells are skipped.
        const auto right = [&](int edge, const QString& cell) {
            if (!cell.isEmpty())
                painter.Text(QPoint(edge - painter.TextSize(cell, font).width(), at.y()), cell, font, text);
        };
        right(at.x() + nameWidth + rankWidth, row.Rank);
        right(at.x() + nameWidth + rankWidth + timeWidth, row.Value);
    }

    // The summary: sections and traps coloured by the delta, and under every label a table of the
    // laps' times (traps: speeds).
    void DrawAnalysisData(const QList<SummaryLap>& laps, TLapTimes delta)
    {
        RaceModel& raceModel = *sources.Model;
        const TTrackData& trackData = model().TrackModel;
        const QFont& font = settings.MapFont;
        const SummaryTableOptions options = SummaryOptions();
        // With two or more laps the difference of the first two is worked out here, on copies
        // because the list is const, and it replaces the delta passed in when that one has a
        // LapTime below 1. With fewer laps such a delta is cleared completely, so no leftover
        // split colours a section.
        if (laps.size() >= 2) {
            TLapTimes first = laps[0].Lap;
            TLapTimes second = laps[1].Lap;
            TLapTimes own;
            ComputeLapDelta(raceModel, own, first, second, false);
            if (delta.LapTime < 1)
                delta = own;
        } else if (delta.LapTime < 1) {
            delta = TLapTimes{};
        }
        // The sections labelled on this drawing, with their label's top left corner: every table
        // stands under its own section's label, so a section without one skips only its table.
        struct Labelled
        {
            int Section;
            QPoint At;
            bool Trap;
        };
        QList<Labelled> labelled;
        for (qsizetype i = 0; i < trackData.Sections.size(); ++i) {
            const TSectionData& section = trackData.Sections[i];
            if (!Shown(section))
                continue;
            const SectionSpan span = SectionSpanOf(section, trackData.TrackLength, false);
            // The section's distances are written to the model and it is left out of this drawing,
            // stroke, label and table alike.
            if (span.End < 0) {
                LearnSectionDistances(i);
                continue;
            }
            if (span.Start < 0)
                continue;
            const uint32_t colour = SummarySectionColour(raceModel, laps, delta, i, options);
            Stroke(SpanPoints(track(), span, settings.SmoothFactor), settings.TrackWidth, colour);
            const QString text = settings.AlternateSectionNames ? section.Alias : section.Name;
            const QSize size = painter.TextSize(section.Name, font);
            const QPoint p = TrackPoint(span.Mid);
            const QPoint at = SummaryLabel(int(i), text, QPoint(p.x() - size.width() / 2, p.y() - size.height()),
                                           colour, ContrastColour(colour, settings.MapFontColor));
            if (span.End > 0)
                painter.Line(at, p, settings.Colours.LabelColor);
            // Recorded only after the section has been drawn. The table loop walks this list
            // instead of all sections, so a skipped section cannot shift the other tables.
            labelled.push_back({int(i), at, false});
        }
        const QList<std::pair<const TSectionData*, int>> traps = ShownTraps();
        for (const auto& [trap, i] : traps) {
            const TSectionData& section = trackData.Sections[i];
            const SectionSpan span = SectionSpanOf(section, trackData.TrackLength, true);
            // An empty lap for both sides when there is no pair to compare. As it is a named
            // constant of the same type, the choices below yield references and copy no lap.
            static const TLapTimes noLap;
            const bool pair = laps.size() >= 2;
            const uint32_t colour = CompareTrapColour(pair ? laps[0].Lap : noLap, pair ? laps[1].Lap : noLap, delta, i,
                                                      options.Colours, options.TrackColour);
            Stroke(SpanPoints(track(), span, settings.SmoothFactor), settings.TrackWidth, colour);
            // An empty alias falls back to the trap's own name, so its label is not blank.
            const QString text =
                settings.AlternateSectionNames && !section.Alias.isEmpty() ? section.Alias : trap->Name;
            const QSize size = painter.TextSize(trap->Name, font);
            const QPoint p = TrackPoint(span.Mid);
            const QPoint at =
                SummaryLabel(i, text, QPoint(p.x() - size.width() / 2, p.y() - size.height()), kMapPurple, kMapWhite);
            painter.Text(at, text, font, kMapWhite);
            if (span.End > 0)
                painter.Line(at, p, settings.Colours.LabelColor);
            labelled.push_back({i, at, true});
        }

        // The tables.
        int nameWidth = 0;
        // The name column fits the widest lap title plus 5 pixels. The other two columns are
        // measured from sample texts, which gives them the same width in each table.
        for (const SummaryLap& lap : laps)
            nameWidth = std::max(nameWidth, painter.TextSize(lap.Title, font).width() + 5);
        const int rankWidth = painter.TextSize(QStringLiteral("XXX"), font).width();
        const int timeWidth = painter.TextSize(QStringLiteral("XXX.XXXX"), font).width();
        const int rowHeight = painter.TextSize(QStringLiteral("Xg"), font).height();
        for (const auto& [i, at, trap] : labelled) {
            // A label control that went missing skips its own table only.
            if (sources.Labels && !sources.Labels->Find(i)) {
                layer.Caption = QStringLiteral("Error drawing Analysis Data, label count does not match");
                continue;
            }
            const QList<SummaryRow> rows = SummaryTable(raceModel, laps, i, trap, options);
            // The title row may name the car that set the optimal section: the column widens for the
            // rest of the drawing.
            if (!rows.isEmpty())
                nameWidth = std::max(nameWidth, painter.TextSize(rows.front().Name, font).width());
            // Row k starts k + 1 label heights below the label's top, which leaves the label
            // itself free. With a height of 14 and a label at y 100 the rows start at 114, 128 and
            // so on.
            const int labelHeight = painter.TextSize(trackData.Sections[i].Name, font).height();
            for (qsizetype k = 0; k < rows.size(); ++k)
                PaintSummaryRow(QPoint(at.x(), at.y() + int(k + 1) * labelHeight), nameWidth, rankWidth, timeWidth,
                                rowHeight, rows[k]);
        }
        copy = true;
    }

    void DrawSummaryOverlay()
    {
        // Ranks the sections before the laps are chosen, and does so through Store because it
        // writes to the model.
        Store([](RaceModel& m) { RankBestSections(m); });
        SummaryChoice choice = ChooseSummaryLaps(*sources.Model, settings.Overlay.VsBestSplits);
        if (choice.DefaultMap) {
            DrawDefaultMap();
            copy = true;
            return;
        }
        // Set before the drawing, so that an error caption from a stroke or a missing label
        // control is not overwritten.
        layer.Caption = choice.Caption;
        DrawAnalysisData(choice.Laps, std::move(choice.Delta));
    }

    void DrawCompareLaps()
    {
        RaceModel& model = *sources.Model;
        if (auto laps = ChooseCompareLaps(model, settings.Compare1, settings.Compare2)) {
            // The laps move into the layer, which outlives this drawing; the delta, the map and
            // the caption then all read them from there.
            layer.CompareLap1 = std::move(laps->first);
            layer.CompareLap2 = std::move(laps->second);
            TLapTimes delta;
            ComputeLapDelta(model, delta, layer.CompareLap1, layer.CompareLap2, model.SectionRankByPercent);
            DrawCompareMap(layer.CompareLap1, layer.CompareLap2, delta);
        } else {
            DrawDefaultMap();
        }
        // After a printed drawing the caption is the long form.
        layer.Caption = CompareLapsCaption(model, settings.Docked && !printed, settings.Compare1, layer.CompareLap1,
                                           settings.Compare2, layer.CompareLap2);
    }

    void DrawOverlay(MapOverlay overlay)
    {
        RaceModel& model = *sources.Model;
        Store([](RaceModel& m) { RankBestSections(m); });
        OverlayChoice choice = ChooseOverlayLaps(model, overlay, settings.Overlay);
        // The choice may ask for the two-car comparison to be switched off. The drawing has no
        // hold on the menu, so the wish and its messages are left in the layer for its owner.
        if (choice.UncheckCompare2Cars) {
            layer.UncheckCompare2Cars = true;
            layer.PendingMessages += choice.Messages;
        }
        switch (choice.What) {
        case OverlayChoice::Draw::Compare:
            DrawCompareMap(choice.A, choice.B, choice.Delta);
            break;
        case OverlayChoice::Draw::DefaultMap:
            DrawDefaultMap();
            break;
        case OverlayChoice::Draw::Nothing:
            break;
        }
        // When the choice keeps the caption, whatever the drawing above left in it stays.
        if (!choice.KeepCaption)
            layer.Caption = choice.Caption;
        copy = true;
    }

    // Guarded takes a pointer to a method without arguments, so each overlay needs its own small
    // method to carry its choice.
    void DrawBestLapOverlay() { DrawOverlay(MapOverlay::BestLap); }
    void DrawBestSplitsOverlay() { DrawOverlay(MapOverlay::BestSplits); }
    void DrawBestRollingLapOverlay() { DrawOverlay(MapOverlay::BestRollingLap); }

    // On paper a failure ends the whole drawing.
    void Guarded(const char* failure, void (MapDrawing::*step)())
    {
        // The exception passes through to DrawTrackMapOnCanvas, which restores the painter and
        // throws it again.
        if (printed)
            return (this->*step)();
        // On screen a failed display step costs its own part of the map; timing lines, the
        // start/finish bar and custom labels are still drawn.
        try {
            (this->*step)();
        } catch (const std::exception&) {
            layer.Caption = QLatin1String(failure);
        }
    }

    void DrawDisplayType()
    {
        switch (settings.DisplayType) {
        case MapDisplayType::Compare2Laps:
            DrawCompareLaps();
            break;
        case MapDisplayType::Summary:
            // The summary's tables stand on the screen's label controls: the page shows the outline.
            if (printed)
                DrawDefaultMap();
            else
                Guarded("Error drawing Summary lap", &MapDrawing::DrawSummaryOverlay);
            break;
        case MapDisplayType::VsBestLap:
            Guarded("Error drawing Best lap", &MapDrawing::DrawBestLapOverlay);
            break;
        case MapDisplayType::VsBestSplits:
            Guarded("Error drawing Best Splits map", &MapDrawing::DrawBestSplitsOverlay);
            break;
        case MapDisplayType::VsBestRollingLap:
            Guarded("Error drawing Best Rolling Lap map", &MapDrawing::DrawBestRollingLapOverlay);
            break;
        case MapDisplayType::Default:
        case MapDisplayType::Telemetry:
            Guarded("Error default map", &MapDrawing::DrawDefaultMap);
            break;
        case MapDisplayType::None:
            break;
        }
    }

    void DrawTimingLine(qsizetype index)
    {
        const TTrackData& trackData = model().TrackModel;
        const TTimeLine& line = trackData.TimeLines[index];
        const bool inService = line.AddedByRebuild;
        // On paper only the lines in service, at their distance as it stands.
        if (printed && !inService)
            return;
        double d = line.Distance;
        // On screen a distance of two laps or more is taken as 0. With a lap of 4000 metres, 8000
        // becomes 0, while 5000 stays and then fails the range check below.
        if (!printed && d >= trackData.TrackLength * 2 * MetresPerMile)
            d = 0;
        // A line whose name equals its TrackLine lies on the racing track; the others are measured
        // along the pit lane.
        const bool racingLine = line.Name == line.TrackLine;
        const QList<QPoint>& points = racingLine ? track() : pit();
        // Rounded for the racing track on screen and cut off otherwise, so 120.6 becomes 121 there
        // and 120 on paper or in the pit lane.
        const int i = racingLine && !printed ? RoundToInt(d) : TruncToInt(d);
        // The line's direction is taken from the point 25 places further on, so a line too near
        // the end of the list is not drawn: with 1000 points, index 973 is the last that passes.
        // An empty pit list also returns here.
        if (d < 0 || i + 25 >= points.size() - 1)
            return;
        // Turning the point 25 places ahead by a quarter about the line's own point gives an end
        // at right angles to the track, as far out as that point is away.
        QPoint p1 = RotatePoint(points[i + 25], kQuarterTurn, points[i]) + QPoint(offsetX, offsetY);
        // The offset is taken off before the turn, because the centre is unshifted, and put back
        // afterwards.
        QPoint p2 = RotatePoint(p1 - QPoint(offsetX, offsetY), kHalfTurn, points[i]) + QPoint(offsetX, offsetY);
        // On paper a timing line that fails is left out without a caption, and the page goes on.
        auto failed = [&] {
            if (printed)
                return;
            layer.Caption = QStringLiteral("Error drawing %1 (%2,%3)-(%4,%5)")
                                .arg(line.Name)
                                .arg(p1.x())
                                .arg(p1.y())
                                .arg(p2.x())
                                .arg(p2.y());
        };
        if (inService) {
            try {
                if (printed)
                    painter.Polyline({p1, p2}, thinPen, settings.Colours.LabelColor);
                else
                    painter.Line(p1, p2, settings.Colours.LabelColor);
            } catch (const std::exception&) {
                failed();
            }
        }
        if (settings.TimeLineLabels && inService) {
            try {
                const QSize size = painter.TextSize(line.Name, settings.MapFont);
                const int w = size.width();
                const int h = size.height();
                // Text is placed by its top left corner, so the upper end is raised by the text
                // height and the lower end stays, which puts the text beyond the line. With p1 at
                // y 100, p2 at 60 and a height of 12, p2 moves to 48. When the ends differ by 5 or
                // less, both move up by half.
                const int dy = p2.y() - p1.y();
                if (dy < -5) {
                    p2.ry() -= h;
                } else if (dy > 5) {
                    p1.ry() -= h;
                } else {
                    p1.ry() -= h / 2;
                    p2.ry() -= h / 2;
                }
                // The same sideways: the left end moves by the full text width, so the text
                // finishes where the line begins, and a nearly upright line gets its text centred
                // on either end.
                const int dx = p2.x() - p1.x();
                if (dx < -5) {
                    p2.rx() -= w;
                } else if (dx > 5) {
                    p1.rx() -= w;
                } else {
                    p1.rx() -= w / 2;
                    p2.rx() -= w / 2;
                }
                // Racing lines are labelled at the second end and pit lines at the first.
                // FlipTimelineLabels swaps both.
                const bool atSecond = racingLine != settings.FlipTimelineLabels;
                painter.Text(atSecond ? p2 : p1, line.Name, settings.MapFont,
                             ContrastColour(settings.Colours.BGColor, settings.MapFontColor));
            } catch (const std::exception&) {
                failed();
            }
        }
        if (settings.TrackTemperatures && line.TemperatureTime > 0 && !printed) {
            QPoint position;
            // Both coordinates at 0 mean that no place has been stored yet. The first end then
            // serves as the place and is stored if it can be mapped back, so later drawings take
            // the other branch.
            if (line.TempLocationX == 0 && line.TempLocationY == 0) {
                position = p1;
                if (const std::optional<QPoint> stored = sources.Transform->ScreenToMap(p1))
                    Store([&](RaceModel& m) {
                        m.TrackModel.TimeLines[index].TempLocationX = stored->x();
                        m.TrackModel.TimeLines[index].TempLocationY = stored->y();
                    });
            } else {
                position = sources.Transform->MapPointToScreen(QPoint(line.TempLocationX, line.TempLocationY));
            }
            // Half the height of a sample letter centres the temperature vertically on its place.
            const int xHeight = painter.TextSize(QStringLiteral("X"), settings.TemperatureFont).height();
            painter.Text(QPoint(position.x() + offsetX, position.y() + offsetY - xHeight / 2),
                         TemperatureText(line.Temperature, model().ViewSession.Metric), settings.TemperatureFont,
                         settings.TemperatureFontColor);
        }
    }

    // The first end of the start/finish bar, and the second.
    std::pair<QPoint, QPoint> ControlLineEnds() const
    {
        const qsizetype n = track().size();
        const QPoint centre = track().front();
        QPoint p1 = centre;
        if (n > 3) {
            // How far ahead to look for the track's direction, which is also half the length of
            // the bar: 1 point for lists up to 100, 5 up to 500 and 50 beyond that. With three
            // points or fewer both ends stay at the centre.
            const int k = n <= 100 ? 1 : n <= 500 ? 5 : 50;
            p1 = RotatePoint(track()[k], kQuarterTurn, centre);
        }
        return {p1, RotatePoint(p1, kHalfTurn, centre)};
    }

    void DrawControlLine(std::pair<QPoint, QPoint> ends)
    {
        if (printed) {
            // An open polyline through both ends, not held inside the area.
            const auto [a, b] = ends;
            painter.Polyline({a + QPoint(-5, -5), a + QPoint(5, 5), b + QPoint(5, 5), b + QPoint(-5, -5)}, thinPen,
                             kMapRed);
            return;
        }
        auto limit = [](int value, int size) { return std::max(std::min(value, size - 1), 0); };
        QPoint p1(limit(ends.first.x() + offsetX, width), limit(ends.first.y() + offsetY, height));
        QPoint p2(limit(ends.second.x() + offsetX, width), limit(ends.second.y() + offsetY, height));
        // Ends less than 5 apart in x count as an upright bar. It is thickened sideways, others up
        // and down: a bar at x 100 is painted at 99, 100 and 101.
        const bool across = std::abs(p1.x() - p2.x()) < 5;
        for (int shift = -1; shift <= 1; ++shift) {
            const QPoint by = across ? QPoint(shift, 0) : QPoint(0, shift);
            painter.Line(p1 + by, p2 + by, kMapRed, true);
        }
    }

    void DrawCustomLabels()
    {
        if (!settings.ShowCustomLabels || !sources.CustomLabels)
            return;
        const QList<TLabelLocations>& labels = *sources.CustomLabels;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const TLabelLocations& label = labels[i];
            // A label without a font of its own takes font and colour from the settings.
            const QFont font = label.Font ? MapLabelQFont(*label.Font) : settings.CustomFont;
            uint32_t colour = label.Font ? uint32_t(label.Font->Color) : settings.CustomFontColor;
            const QPoint centre = sources.Transform->MapPointToScreen(QPoint(label.X, label.Y));
            const QSize size = painter.TextSize(label.Caption, font);
            // Labels and their controls are matched by position in the two lists. A label with no
            // control at its index, or with a transparent one, is painted without a box.
            if (i < sources.CustomLabelControls.size() && !sources.CustomLabelControls[i].Transparent) {
                const CustomLabelBox& box = sources.CustomLabelControls[i];
                if (printed) {
                    // The control's box as the page measures its text.
                    painter.Fill(QRect(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size),
                                 box.Colour);
                    // The contrast colour is worked out for the page alone; on screen the label
                    // keeps its own colour on the box.
                    colour = ContrastColour(box.Colour, colour);
                } else {
                    painter.Fill(box.Rect, box.Colour);
                }
            }
            painter.Text(QPoint(centre.x() + offsetX - size.width() / 2, centre.y() + offsetY - size.height() / 2),
                         label.Caption, font, colour);
        }
    }

    // Everything above the background, in drawing order.
    void DrawLayers()
    {
        // Later layers paint over earlier ones, so the outline covers the pit lane where they
        // meet, and the custom labels lie on top.
        DrawPitLane();
        DrawDisplayType();
        for (qsizetype i = 0; i < model().TrackModel.TimeLines.size(); ++i)
            DrawTimingLine(i);
        const std::pair<QPoint, QPoint> ends = ControlLineEnds();
        DrawControlLine(ends);
        DrawCustomLabels();
        // Paints nothing: it only stores places for later use, so its position after the layers
        // does not affect the picture.
        PlaceTrapLabels(ends.first);
    }

    void PlaceTrapLabels(QPoint firstEnd)
    {
        if (!settings.TrapSpeeds || printed)
            return;
        // The first end of the start/finish bar, without the drawing offset, becomes the starting
        // place. If it has no map position, the sections are left for a later drawing.
        const std::optional<QPoint> place = sources.Transform->ScreenToMap(firstEnd);
        if (!place)
            return;
        Store([&](RaceModel& m) {
            // Sections that already have a place on either axis keep it.
            for (TSectionData& section : m.TrackModel.Sections)
                if (SectionKindHas(section, u'T') && section.X == 0 && section.Y == 0) {
                    section.X = place->x();
                    section.Y = place->y();
                }
        });
    }
};

} // namespace

QFont MapLabelQFont(const MapLabelFont& font)
{
    QFont result(font.Family);
    // Qt accepts only sizes above 0, so other values leave the font at its default size.
    if (font.Points > 0)
        result.setPointSize(font.Points);
    // The style is a set of bits: 1 bold, 2 italic, 4 underline and 8 strikeout, so 5 means bold
    // and underlined.
    result.setBold(font.Style & 1);
    result.setItalic(font.Style & 2);
    result.setUnderline(font.Style & 4);
    result.setStrikeOut(font.Style & 8);
    return result;
}

namespace {

// The static map into the frame picture. A frame of the same size and format that holds pixels of
// its own takes them over in place: the cars are painted on it next, and sharing the static map
// would make that painting allocate and copy a whole new picture at every tick.
void CopyStaticMapInto(const QImage& from, QImage& to)
{
    // Equal bytes per line make one block copy of the whole picture valid. The target must be
    // detached, or bits() would allocate first, and the last test keeps memcpy from running on a
    // picture's own memory.
    if (to.size() == from.size() && to.format() == from.format() && to.bytesPerLine() == from.bytesPerLine() &&
        to.isDetached() && !to.isNull() && to.constBits() != from.constBits()) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        return;
    }
    // Shares the pixels through QImage's implicit sharing; the copy is made when one of the two is
    // next written to.
    to = from;
}

} // namespace

void StaticMapLayer::DrawTrackMap(const StaticMapSources& sources, const StaticMapSettings& settings, QImage* frame,
                                  QImage* display, QImage* bitmap, int offsetX, int offsetY, int width, int height)
{
    if (sources.TrackScreenPoints == nullptr || sources.TrackScreenPoints->isEmpty())
        return;
    if (display == nullptr) {
        Caption = QStringLiteral("No where to draw.");
        return;
    }
    RaceModel& model = *sources.Model;
    // Raised to at least 1 before the drawing steps run, so none of them meets a zero or negative
    // divisor.
    if (model.ViewSession.TimeDivisor < 1)
        model.ViewSession.TimeDivisor = 1;
    // A call made while a drawing is running returns at once. The test has to come before the
    // guard is built, because a guard in the nested call would clear the flag of the outer one.
    if (Drawing)
        return;
    Drawing = true;
    const FlagRelease release(Drawing);

    // Nothing has changed, so the kept picture goes to the frame without a repaint, and the
    // display is not touched.
    if (!StaticMapDirty && !StaticMap.isNull()) {
        if (frame) {
            // A picture no wider than one pixel holds no usable map, so it is marked for a repaint
            // at the next call.
            if (StaticMap.width() <= 1)
                StaticMapDirty = true;
            CopyStaticMapInto(StaticMap, *frame);
        }
        return;
    }

    // A caller's picture (the spreadsheet export) leaves the window's own picture as it is, and
    // due for a redraw.
    // The window's picture is made anew only when its size changes: a fresh picture of a full
    // screen costs the faults of all its pages at every redraw.
    if (bitmap == nullptr &&
        (StaticMap.size() != display->size() || StaticMap.format() != QImage::Format_ARGB32_Premultiplied))
        StaticMap = QImage(display->size(), QImage::Format_ARGB32_Premultiplied);
    if (RestyleCarsInPitBar)
        RestyleCarsInPitBar();
    QImage* target = bitmap;
    // Without a caller's picture the size passed in gives way to that of StaticMap, and the
    // background is cleared. A caller's picture is not cleared here: the map goes on top of what
    // it holds.
    if (target == nullptr) {
        target = &StaticMap;
        width = StaticMap.width();
        height = StaticMap.height();
        StaticMap.fill(ColourToQColor(settings.Colours.BGColor));
    }

    bool copy = false;
    {
        // The block ends the drawing, and its painter with it, before the picture is copied below.
        MapDrawing drawing{sources, settings, *this, target->size(), MapPainter(*target),
                           offsetX, offsetY,  width, height};
        // Centred on the target: a picture 600 wide on a map of 800 starts at x 100, and one of
        // 1000 starts at -100 and is cut equally on both sides.
        if (!BackgroundBitmap.isNull())
            drawing.painter.Picture(QPoint((target->width() - BackgroundBitmap.width()) / 2,
                                           (target->height() - BackgroundBitmap.height()) / 2),
                                    BackgroundBitmap);
        drawing.DrawLayers();
        copy = drawing.copy;
    }
    if (bitmap != nullptr) {
        StaticMapDirty = true;
        return;
    }
    if (frame)
        CopyStaticMapInto(StaticMap, *frame);
    // The frame above gets the new picture in any case, the display only when a display step
    // finished its map.
    if (copy)
        *display = StaticMap;
    // Cleared as the last step, so a drawing that throws leaves the flag set and the next call
    // paints again.
    StaticMapDirty = false;
}

PrintedMapPens PrintedPensFor(int trackWidth, int printerXHeight, int screenXHeight)
{
    PrintedMapPens pens;
    // Scales the outline by the ratio of the two text heights, so that it keeps its proportion to
    // the text on paper. Width 6 with heights 50 and 10 gives 30; without a screen height the
    // width stays 6.
    pens.Outline = screenXHeight > 0 ? RoundToInt(double(trackWidth) * printerXHeight / screenXHeight) : trackWidth;
    // The thin pen is what one screen pixel becomes on paper: 30 / 6 gives 5. The test avoids a
    // division by 0.
    pens.Thin = trackWidth > 0 ? pens.Outline / trackWidth : pens.Outline;
    return pens;
}

void StaticMapLayer::DrawTrackMapOnCanvas(const StaticMapSources& sources, const StaticMapSettings& settings,
                                          QPainter& painter, const QRect& area, PrintedMapPens pens)
{
    if (sources.TrackScreenPoints == nullptr || sources.TrackScreenPoints->isEmpty() || !painter.isActive())
        return;
    RaceModel& model = *sources.Model;
    if (model.ViewSession.TimeDivisor < 1)
        model.ViewSession.TimeDivisor = 1;
    // While this is set, a call of DrawTrackMap returns without painting, and the guard clears it
    // on the way out, also after an exception.
    Drawing = true;
    const FlagRelease release(Drawing);
    // A white outline would vanish on paper: it prints black.
    StaticMapSettings paper = settings;
    // Changed in a copy, so the caller's settings keep their colour. The drawing holds a reference
    // to this copy, which therefore has to be declared outside the try block.
    if (paper.Colours.TrackColor == 0xFFFFFF)
        paper.Colours.TrackColor = 0x000000;
    paper.Overlay.Printed = true;

    painter.save();
    painter.translate(area.topLeft());
    try {
        MapDrawing drawing{sources, paper, *this, area.size(), MapPainter(painter), 0, 0, area.width(), area.height()};
        drawing.printed = true;
        drawing.outlinePen = pens.Outline;
        drawing.thinPen = pens.Thin;
        drawing.DrawLayers();
    } catch (...) {
        // By now the drawing has been destroyed, so the caller's painter gets back its own state
        // before the exception goes on.
        painter.restore();
        StaticMapDirty = true;
        throw;
    }
    painter.restore();
    // The paper drawing shares the caption, label controls and stored places with the screen and
    // can have changed them, so the screen picture is due for a repaint on this path as well as
    // after a failure.
    StaticMapDirty = true;
}
