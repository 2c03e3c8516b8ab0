#pragma once

// What a graph window draws, as plain values: titles, axes and series of points. The chart
// builders (one per chart type) make it from the race model and the window's options; the window's
// chart adapter only draws it.

#include "model/changeset.h"
#include "model/layout.h"
#include "reports/graphs/core/charttoggle.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class RaceModel;
struct TCompetitorInfo;

struct ChartPoint
{
    double X = 0;
    double Y = 0;
    QString Label;
    int32_t Colour = -1; // -1: the series' colour
    bool operator==(const ChartPoint&) const = default;
};

enum class SeriesKind : uint8_t { Line, Points, Bars };

// Point shapes; the values are the shape numbers that the car-colour file stores.
enum class PointShape : uint8_t {
    Rectangle,
    Circle,
    Triangle,
    DownTriangle,
    Plus,
    Cross,
    Star,
    Diamond,
    Dot,
    None,
    LeftTriangle,
    RightTriangle,
    Hexagon,
    Donut = 14,
};

// A series' look. A reused series takes it again, except: a line series keeps its pen width (a
// highlight stays), and the other kinds take the width only when it is the car's own; a point
// series keeps its point size unless it is the car's own; transparency is fixed when the series is
// made.
struct ChartSeries
{
    QString Title;
    QString Car; // the car number the series belongs to; empty for other series (weather)
    SeriesKind Kind = SeriesKind::Line;
    int32_t Colour = -1; // -1: automatic
    int32_t LineWidth = 1;
    int32_t PointSize = 3;
    bool OwnWidth = false;           // LineWidth is the car's own
    bool OwnPointSize = true;        // PointSize applies to a reused series too
    bool Transparent = false;        // made while the window's line width was 0
    std::optional<PointShape> Shape; // none: by the series' place in the chart
    ObjectHandle Picture;            // the car-number picture drawn as its points (when it decodes)
    bool RightAxis = false;
    std::vector<ChartPoint> Points; // in x order
    bool operator==(const ChartSeries&) const = default;
};

struct ChartAxisPlan
{
    QString Title;
    bool Automatic = true;
    double Min = 0;
    double Max = 0;
    // With Automatic false: that end scales automatically, the other one is fixed.
    bool AutoMin = false;
    bool AutoMax = false;
    bool Time = false;        // the values are fractions of a day, labelled h:mm:ss
    bool PointLabels = false; // the series' point labels show between the axis' own labels
    int LabelAngle = 0;       // degrees
    bool operator==(const ChartAxisPlan&) const = default;
};

struct ChartPlan
{
    QString Title = QStringLiteral("Lap Times");
    QString SubTitle;
    ChartAxisPlan Left;
    ChartAxisPlan Bottom;
    ChartAxisPlan Right;
    std::vector<ChartSeries> Series;
    bool operator==(const ChartPlan&) const = default;
};

// What a builder reads besides the car.
struct ChartBuildInput
{
    const RaceModel& Model;
    const ChartMenu& Menu;
    const GraphWindowState& State;
};

// The session changes after which a chart drawn from the race model is built again: a new car list,
// a reopened database, another view, another track.
inline constexpr SessionChanges ModelChartRebuildKinds =
    SessionChangeReset | SessionChangeDatabaseReopened | SessionChangeViewReplaced | SessionChangeTrack;

// One chart type's builder.
struct ChartBuilder
{
    // The kinds of a listed car's changes that make its series be built again, and the session
    // kinds that make every series be built again.
    CarChanges CarKinds = CarChangeLaps;
    SessionChanges SessionKinds = 0;
    // The series share a reference (the leader of a gap chart, a base lap): a change of any car of
    // the SharedKinds rebuilds them all.
    bool SharedReference = false;
    CarChanges SharedKinds = CarChangeLaps;
    // Titles, sub-title and axes of the chart type (may be unset).
    std::function<void(const ChartBuildInput& input, ChartPlan& plan)> frame;
    // The series of one listed car (`listIndex` its place in the car list), appended to `out`.
    std::function<void(const ChartBuildInput& input, const TCompetitorInfo& car, int listIndex,
                       std::vector<ChartSeries>& out)>
        carSeries;
    // After the cars' series (the plan holds them, in list order): series that depend on all of
    // them (the gap chart's virtual lines) and the axes' last touches (may be unset).
    std::function<void(const ChartBuildInput& input, ChartPlan& plan)> finish;
};

// The builders by chart type.
class ChartBuilderRegistry
{
public:
    void Register(ChartType type, ChartBuilder builder) { builders_[type] = std::move(builder); }
    const ChartBuilder* Find(ChartType type) const
    {
        const auto found = builders_.find(type);
        return found == builders_.end() ? nullptr : &found->second;
    }
    std::vector<ChartType> Types() const
    {
        std::vector<ChartType> types;
        for (const auto& [type, builder] : builders_)
            types.push_back(type);
        return types;
    }

private:
    std::map<ChartType, ChartBuilder> builders_;
};

// The program's builders (each chart type registers its own).
ChartBuilderRegistry& ProgramChartBuilders();
