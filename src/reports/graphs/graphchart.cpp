/*
 * Draws a chart plan in a QCustomPlot widget and lets the user restyle, reorder, print and export
 * what is drawn. Apply compares each planned series with the copy kept from the last call,
 * rebuilds or refreshes just those that differ, then sets up the bottom ticks and the axis ranges.
 * The drawn plottables and these copies are parallel lists, so code that adds, drops or reorders
 * an entry in one must do the same in the other. Looks such as widths, names and visibility live
 * in the plottables, while points and kinds come from the copies. The backdrop and point labels
 * are worked out again at drawing time.
 */
#include "reports/graphs/graphchart.h"

#include "reports/graphs/core/chartaxes.h"
#include "reports/graphs/core/chartexport.h"
#include "reports/graphs/core/seriesstyle.h"
#include "shared/printmargins.h"
#include "ui/pictureimages.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"
#include "ui/uicolours.h"

#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>

#include <qcustomplot.h>

#include <algorithm>
#include <numeric>

QColor AutomaticSeriesColour(int index)
{
    static const QColor kColours[] = {Qt::red,      Qt::blue,       Qt::darkGreen, Qt::magenta, QColor(255, 128, 0),
                                      Qt::darkCyan, Qt::darkYellow, Qt::black,     Qt::darkRed, Qt::darkBlue};
    const int count = int(std::size(kColours));
    // The second modulo brings a negative index into range too: 10 wraps to red, and -1 gives (-1
    // + 10) % 10 = 9, dark blue.
    return kColours[((index % count) + count) % count];
}

namespace {

QColor SeriesQColour(int32_t colour, int index)
{
    // A negative colour means that the series has none of its own and takes the one for its place
    // in the chart.
    return colour >= 0 ? ColourToQColor(uint32_t(colour)) : AutomaticSeriesColour(index);
}

// A time of day (or since the start) in days as h:mm:ss, as it stands: no time zone applies.
QString AxisDayTimeText(double days)
{
    // Whole days are dropped and negative times wrap into the day before, so a full date-time
    // shows just its time: 45000.5 gives 12:00:00 and -0.25 gives 18:00:00. Rounding to seconds
    // comes before the modulo, so a time just short of midnight reads 0:00:00 and not 24:00:00.
    const qint64 seconds = ((qRound64(days * 86400) % 86400) + 86400) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The shapes that the scatter styles lack, drawn in a 6 x 6 box around the point.
QPainterPath CustomPointShape(PointShape shape)
{
    QPainterPath path;
    switch (shape) {
    case PointShape::LeftTriangle:
        path.moveTo(-3, 0);
        path.lineTo(3, -3);
        path.lineTo(3, 3);
        path.closeSubpath();
        break;
    case PointShape::RightTriangle:
        path.moveTo(3, 0);
        path.lineTo(-3, -3);
        path.lineTo(-3, 3);
        path.closeSubpath();
        break;
    case PointShape::Hexagon:
        path.moveTo(-3, 0);
        path.lineTo(-1.5, -2.6);
        path.lineTo(1.5, -2.6);
        path.lineTo(3, 0);
        path.lineTo(1.5, 2.6);
        path.lineTo(-1.5, 2.6);
        path.closeSubpath();
        break;
    default: // the donut
        // With the odd-even rule the inner ellipse is a hole in the outer one; a winding fill
        // could paint it over.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(QPointF(0, 0), 3, 3);
        path.addEllipse(QPointF(0, 0), 1.5, 1.5);
        break;
    }
    return path;
}

QCPScatterStyle ScatterFor(const ChartSeries& series, int index, const QColor& colour, double size)
{
    // A picture that can be loaded wins over any shape. It is scaled to fit the point size with
    // its proportions kept, and ChartGraph::draw leaves such points alone, as a pixmap cannot be
    // recoloured by pen and brush.
    if (const QImage* picture = PictureImage(series.Picture); picture && !picture->isNull())
        return QCPScatterStyle(QPixmap::fromImage(picture->scaled(int(size), int(size), Qt::KeepAspectRatio)));
    const PointShape shape = series.Shape.value_or(PointStyleForIndex(index));
    QCPScatterStyle::ScatterShape scatter = QCPScatterStyle::ssCircle;
    switch (shape) {
    case PointShape::LeftTriangle:
    case PointShape::RightTriangle:
    case PointShape::Hexagon:
    case PointShape::Donut:
        // QCustomPlot scales a custom path by size / 6, which is why the shapes are laid out in a
        // 6 x 6 box: at size 12 the triangle's half width of 3 becomes 6 pixels.
        return QCPScatterStyle(CustomPointShape(shape), QPen(colour), colour, size);
    case PointShape::Rectangle:
        scatter = QCPScatterStyle::ssSquare;
        break;
    case PointShape::Circle:
        scatter = QCPScatterStyle::ssDisc;
        break;
    case PointShape::Triangle:
        scatter = QCPScatterStyle::ssTriangle;
        break;
    case PointShape::DownTriangle:
        scatter = QCPScatterStyle::ssTriangleInverted;
        break;
    case PointShape::Plus:
        scatter = QCPScatterStyle::ssPlus;
        break;
    case PointShape::Cross:
        scatter = QCPScatterStyle::ssCross;
        break;
    case PointShape::Star:
        scatter = QCPScatterStyle::ssStar;
        break;
    case PointShape::Diamond:
        scatter = QCPScatterStyle::ssDiamond;
        break;
    case PointShape::Dot:
        scatter = QCPScatterStyle::ssDot;
        break;
    case PointShape::None:
        scatter = QCPScatterStyle::ssNone;
        break;
    }
    return QCPScatterStyle(scatter, colour, colour, size);
}

// A line or point series that draws the points of another colour than its own in their colour.
class ChartGraph : public QCPGraph
{
public:
    ChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    // A point to be painted over in its own colour. Key and value are axis coordinates, turned
    // into pixels at each draw, so the spots follow zooming and panning.
    struct Spot
    {
        double key;
        double value;
        QColor colour;
    };
    std::vector<Spot> spots;
    // Restyle reads this each time and gives the pen and the points an alpha of 0. It has to be
    // kept apart from the colour because a refresh takes the colour from the plan again;
    // SetAllLineWidths changes it later.
    bool transparent = false; // made while the window's line width was 0

protected:
    void draw(QCPPainter* painter) override
    {
        // The base class draws the line and all points in the series' colour first, and the spots
        // then cover their points. Drawn the other way round, the spots would be hidden.
        QCPGraph::draw(painter);
        if (spots.empty() || scatterStyle().isNone() || scatterStyle().shape() == QCPScatterStyle::ssPixmap)
            return;
        const QRect clip = clipRect();
        applyScattersAntialiasingHint(painter);
        QCPScatterStyle style = scatterStyle();
        for (const Spot& spot : spots) {
            const QPointF at = coordsToPixels(spot.key, spot.value);
            // The test is on the point's centre, so a spot just outside the plot area is skipped
            // whole.
            if (!clip.contains(at.toPoint()))
                continue;
            style.setPen(QPen(spot.colour));
            style.setBrush(spot.colour);
            // The spot's pen was set on the style just above, so it is used here; the graph's pen
            // is merely the fallback for a style without one.
            style.applyTo(painter, pen());
            style.drawShape(painter, at);
        }
    }
};

} // namespace

// The bottom axis' ticks: times of day (fractions of a day) as h:mm:ss on steps of whole seconds
// and minutes, and the series' point labels between the axis' own labels where they fit.
class ChartTicker : public QCPAxisTicker
{
public:
    bool days = false;
    QCPAxis* axis = nullptr;
    // Must be in ascending x order, since generate finds the first visible label by binary search.
    // Apply sorts the list and leaves one label per x.
    std::vector<std::pair<double, QString>> pointLabels; // by x
    // The point labels that found room at the last tick generation, for ShownPointLabels. The
    // axis' own labels are not in it.
    QStringList shown;

    // The base class makes the regular ticks and labels first, so these have priority and point
    // labels merely fill the gaps. It is cleared and worked out anew for each generation, because
    // the room depends on the range, the font and the widget's size.
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override
    {
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
        shown.clear();
        if (!tickLabels || !axis || pointLabels.empty())
            return;
        const QFontMetricsF metrics(axis->tickLabelFont());
        // Each label's box holds a digit's width of room beside its text, so that two labels
        // never touch and read as one number.
        const double room = metrics.horizontalAdvance(QLatin1Char('0'));
        const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text) + room; };
        std::vector<LabelBox> taken;
        taken.reserve(size_t(ticks.size()));
        for (qsizetype i = 0; i < ticks.size() && i < tickLabels->size(); ++i)
            taken.push_back({axis->coordToPixel(ticks.at(i)), width(tickLabels->at(i))});
        // Compares a label with a bare x, as lower_bound needs. The search skips the labels left
        // of the view and the loop stops at the first one right of it, so labels out of view are
        // not measured.
        const auto byX = [](const std::pair<double, QString>& label, double x) { return label.first < x; };
        auto it = std::lower_bound(pointLabels.begin(), pointLabels.end(), range.lower, byX);
        for (; it != pointLabels.end() && it->first <= range.upper; ++it) {
            const LabelBox box{axis->coordToPixel(it->first), width(it->second)};
            if (!KeptPointLabels({box}, taken).front())
                continue;
            // An accepted label takes up room itself, so later labels are tested against it as
            // well. Going from left to right, the left one of two crowded point labels wins.
            taken.push_back(box);
            ticks.append(it->first);
            tickLabels->append(it->second);
            shown.append(it->second);
        }
    }

protected:
    double getTickStep(const QCPRange& range) override
    {
        if (!days)
            return QCPAxisTicker::getTickStep(range);
        static const double kSeconds[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                          600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
        // The wanted step in seconds, rounded up to the next one in the table. A range of two
        // hours with a tick count of 5 wants 7200 / 5 = 1440 s and gets 1800 s, a tick each half
        // hour. Ranges that want more than a day per tick fall through to the base class.
        const double wanted = range.size() * 86400 / std::max(1, tickCount());
        for (const double step : kSeconds)
            if (step >= wanted)
                return step / 86400;
        return QCPAxisTicker::getTickStep(range);
    }

    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        return days ? AxisDayTimeText(tick) : QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    }
};

// The yellow bands and the position marker, over the plot area's height behind the grid.
class ChartBackdropLayer : public QCPLayerable
{
public:
    // The layer is looked up by name, so the plot must already have a "backdrop" layer when this
    // is constructed.
    explicit ChartBackdropLayer(QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("backdrop")) {}
    // Called with the visible x range on each draw, so bands and marker follow the view. It has to
    // stay callable as long as the plot can paint; an empty function draws no backdrop.
    std::function<ChartBackdrop(double, double)> source;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, false, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        if (!source)
            return;
        QCPAxis* x = mParentPlot->xAxis;
        const QRectF area = mParentPlot->axisRect()->rect();
        const ChartBackdrop backdrop = source(x->range().lower, x->range().upper);
        // The pixel rectangle between two x values over the plot area's full height, with `widen`
        // pixels added on both sides. Taking the smaller and larger pixel keeps it valid on a
        // reversed axis too.
        const auto span = [&](double from, double to, double widen) {
            const double a = x->coordToPixel(from);
            const double b = x->coordToPixel(to);
            return QRectF(QPointF(std::min(a, b) - widen, area.top()), QPointF(std::max(a, b) + widen, area.bottom()));
        };
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 0));
        // Bands may reach beyond the visible range; the intersection cuts them to the plot area,
        // so no yellow runs over the axis labels.
        for (const ChartBand& band : backdrop.Yellow)
            painter->drawRect(span(band.From, band.To, 0).intersected(area));
        if (backdrop.Marker) {
            painter->setPen(QPen(Qt::white));
            painter->setBrush(Qt::black);
            // From and to are the same x, so the widening alone gives the marker its width: 2
            // pixels on each side, 4 in all, at any zoom. It is drawn after the bands to lie on
            // top of them.
            painter->drawRect(span(*backdrop.Marker, *backdrop.Marker, 2));
        }
    }
};

GraphChart::GraphChart() : plot_(new QCustomPlot), ticker_(new ChartTicker)
{
    plot_->setObjectName(QStringLiteral("dbcLapTimes"));
    // A click gives the chart the focus, so that the window's Ctrl+C copies its data when docked.
    plot_->setFocusPolicy(Qt::ClickFocus);
    // The axis rect starts in row 0. Inserting row 0 and then row 1 pushes it down to row 2, which
    // leaves the two rows above it for the title and subtitle.
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QStringLiteral("Lap Times"), QFont(QStringLiteral("Tahoma"), 10, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
    plot_->plotLayout()->insertRow(1);
    subTitle_ = new QCPTextElement(plot_, QString(), QFont(QStringLiteral("Tahoma"), 8));
    plot_->plotLayout()->addElement(1, 0, subTitle_);
    plot_->legend->setVisible(true);
    plot_->legend->setBrush(Qt::NoBrush);
    plot_->yAxis2->setVisible(false);
    // The ticker needs the axis to measure label positions and fonts; without it generate adds no
    // point labels.
    ticker_->axis = plot_->xAxis;
    plot_->xAxis->setTicker(ticker_);
    // The layer has to exist before the next line, where the backdrop's constructor places itself
    // on it by name. Below the grid, the bands cover neither the grid lines nor the series.
    plot_->addLayer(QStringLiteral("backdrop"), plot_->layer(QStringLiteral("grid")), QCustomPlot::limBelow);
    backdrop_ = new ChartBackdropLayer(plot_);
}

GraphChart::~GraphChart() = default;

QWidget* GraphChart::Widget()
{
    return plot_;
}

void GraphChart::ApplyTitles(const ChartPlan& plan)
{
    title_->setText(plan.Title);
    subTitle_->setText(plan.SubTitle);
    plot_->yAxis->setLabel(plan.Left.Title);
    plot_->xAxis->setLabel(plan.Bottom.Title);
    plot_->yAxis2->setLabel(plan.Right.Title);
}

QString GraphChart::Title() const
{
    return title_->text();
}

QString GraphChart::SubTitle() const
{
    return subTitle_->text();
}

// Makes a bare plottable; Restyle and Apply give it its looks and data. The constructors register
// it with the plot, which then owns it, so it must be removed through removePlottable and not
// deleted here.
QCPAbstractPlottable* GraphChart::MakeSeries(const ChartSeries& series, QCPAxis* valueAxis)
{
    if (series.Kind == SeriesKind::Bars)
        return new QCPBars(plot_->xAxis, valueAxis);
    auto* graph = new ChartGraph(plot_->xAxis, valueAxis);
    graph->transparent = series.Transparent;
    return graph;
}

// Brings one plottable's name, colours, width and points in line with `series`. It starts from the
// current pen, so whatever is not set here stays as it is. `made` tells a new plottable, which
// takes all sizes from the series, from an existing one, where sizes the user has changed may
// stay.
void GraphChart::Restyle(int index, const ChartSeries& series, bool made)
{
    QCPAbstractPlottable* plottable = series_[size_t(index)];
    plottable->setName(series.Title);
    QColor colour = SeriesQColour(series.Colour, index);
    QPen pen = plottable->pen();
    // A line series keeps its pen width (a highlight stays); the other kinds take the car's own.
    if (made || (series.OwnWidth && series.Kind != SeriesKind::Line))
        pen.setWidthF(std::max(1, series.LineWidth));
    if (auto* graph = dynamic_cast<ChartGraph*>(plottable)) {
        if (graph->transparent)
            colour.setAlpha(0);
        pen.setColor(colour);
        graph->setPen(pen);
        graph->setLineStyle(series.Kind == SeriesKind::Points ? QCPGraph::lsNone : QCPGraph::lsLine);
        // The series' size counts from the centre, the scatter style's across the whole shape,
        // hence the doubling: 4 is drawn 8 pixels wide. PointSize halves it again when reading.
        const double size =
            made || series.OwnPointSize ? std::max(1, series.PointSize) * 2.0 : graph->scatterStyle().size();
        graph->setScatterStyle(ScatterFor(series, index, colour, size));
    } else if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
        // For bars, transparency is held in the brush's alpha. A refresh takes it over from the
        // current brush, so that bars hidden by SetAllLineWidths do not reappear when their data
        // changes.
        if (made && series.Transparent)
            colour.setAlpha(0);
        else
            colour.setAlpha(bars->brush().color().alpha());
        pen.setColor(colour.darker(130));
        bars->setPen(pen);
        bars->setBrush(colour);
    }
}

namespace {

// The series' points as key and value lists in x order.
void SeriesKeysAndValues(const std::vector<ChartPoint>& points, QVector<double>& keys, QVector<double>& values)
{
    const qsizetype count = qsizetype(points.size());
    keys.resize(count);
    values.resize(count);
    const bool sorted = std::is_sorted(points.begin(), points.end(),
                                       [](const ChartPoint& a, const ChartPoint& b) { return a.X < b.X; });
    if (sorted) {
        for (qsizetype i = 0; i < count; ++i) {
            keys[i] = points[size_t(i)].X;
            values[i] = points[size_t(i)].Y;
        }
        return;
    }
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return points[a].X < points[b].X; });
    for (qsizetype i = 0; i < count; ++i) {
        keys[i] = points[order[size_t(i)]].X;
        values[i] = points[order[size_t(i)]].Y;
    }
}

} // namespace

// Makes the chart show `plan` while reusing plottables whose kind and axis still fit, which is
// what lets widths set by the user survive a refresh. With `lockScale` the three axis ranges stay
// as they are. It does not repaint; the caller does that with Replot.
void GraphChart::Apply(const ChartPlan& plan, bool lockScale)
{
    ApplyTitles(plan);
    bool right = false;
    QVector<double> keys;
    QVector<double> values;
    for (size_t i = 0; i < plan.Series.size(); ++i) {
        const ChartSeries& series = plan.Series[i];
        const int index = int(i);
        QCPAxis* valueAxis = series.RightAxis ? plot_->yAxis2 : plot_->yAxis;
        // Noted before the loop can skip an unchanged series; otherwise the right axis would
        // vanish on a refresh that leaves its series alone.
        right = right || series.RightAxis;
        // A series of another kind or on the other axis is made again, with those after it.
        if (i < series_.size()) {
            const bool bars = qobject_cast<QCPBars*>(series_[i]) != nullptr;
            // Dropping the later ones as well keeps the drawing and legend order equal to the
            // plan's. If the series at index 2 of five turns into bars, 2, 3 and 4 are removed and
            // then made again one by one.
            if (bars != (series.Kind == SeriesKind::Bars) || series_[i]->valueAxis() != valueAxis)
                TrimSeries(index);
        }
        // Has to be worked out after the trim above, which can turn an existing series into one to
        // be made.
        const bool made = i >= series_.size();
        if (made) {
            series_.push_back(MakeSeries(series, valueAxis));
            shown_.emplace_back();
        } else if (shown_[i] == series) {
            continue; // the refresh did not rebuild it
        }
        Restyle(index, series, made);
        SeriesKeysAndValues(series.Points, keys, values);
        if (auto* graph = dynamic_cast<ChartGraph*>(series_[i])) {
            graph->setData(keys, values, true);
            const int32_t own = series.Colour;
            graph->spots.clear();
            for (const ChartPoint& point : series.Points)
                if (point.Colour >= 0 && point.Colour != own)
                    graph->spots.push_back({point.X, point.Y, ColourToQColor(uint32_t(point.Colour))});
        } else if (auto* bars = qobject_cast<QCPBars*>(series_[i])) {
            bars->setData(keys, values, true);
            // Bars are 0.7 of the smallest gap between neighbours, so that they do not touch: keys
            // 10, 12 and 13 have gaps of 2 and 1 and give a width of 0.7. Equal keys have no gap
            // and are passed over; a single bar counts as having a gap of 1.
            double width = 1;
            for (qsizetype k = 1; k < keys.size(); ++k)
                if (const double step = keys[k] - keys[k - 1]; step > 0)
                    width = k == 1 ? step : std::min(width, step);
            bars->setWidthType(QCPBars::wtPlotCoords);
            bars->setWidth(width * 0.7);
        }
        shown_[i] = series;
    }
    TrimSeries(int(plan.Series.size()));
    plot_->yAxis2->setVisible(right);

    ticker_->days = plan.Bottom.Time;
    // Kept for SaveCsv and ClipboardText, which build their plan from the copies of the series,
    // and those do not hold the kind of the bottom axis.
    bottomTime_ = plan.Bottom.Time;
    ticker_->pointLabels.clear();
    if (plan.Bottom.PointLabels) {
        for (const ChartSeries& series : plan.Series)
            for (const ChartPoint& point : series.Points)
                if (!point.Label.isEmpty())
                    ticker_->pointLabels.emplace_back(point.X, point.Label);
        // One label per x is left. The sort is stable, so where several series label the same x,
        // the first one in the plan's order wins.
        std::stable_sort(ticker_->pointLabels.begin(), ticker_->pointLabels.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ticker_->pointLabels.erase(std::unique(ticker_->pointLabels.begin(), ticker_->pointLabels.end(),
                                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                                   ticker_->pointLabels.end());
    }
    plot_->xAxis->setTickLabelRotation(plan.Bottom.LabelAngle);

    if (!lockScale) {
        for (const auto& [axis, plan_] : {std::pair{plot_->yAxis, &plan.Left}, std::pair{plot_->xAxis, &plan.Bottom},
                                          std::pair{plot_->yAxis2, &plan.Right}}) {
            // Rescaling comes first, because the fixed ends then replace one side of its result.
            // With data from 62 to 75, an automatic minimum and a maximum of 70, the range becomes
            // 62 to 75 and then 62 to 70. Automatic overrides both limits. The argument restricts
            // the fit to visible series.
            if (plan_->Automatic || plan_->AutoMin || plan_->AutoMax)
                axis->rescale(true);
            if (plan_->Automatic)
                continue;
            if (!plan_->AutoMin && !plan_->AutoMax)
                axis->setRange(plan_->Min, plan_->Max);
            else if (!plan_->AutoMin)
                axis->setRangeLower(plan_->Min);
            else if (!plan_->AutoMax)
                axis->setRangeUpper(plan_->Max);
        }
    }
}

int GraphChart::SeriesCount() const
{
    return int(series_.size());
}

// Gives null for an index out of range. The other accessors go through this, so they take any
// index and answer with an empty title, false or 0, or do nothing.
QCPAbstractPlottable* GraphChart::Series(int index) const
{
    return index >= 0 && size_t(index) < series_.size() ? series_[size_t(index)] : nullptr;
}

int GraphChart::IndexOf(const QCPAbstractPlottable* series) const
{
    const auto found = std::find(series_.begin(), series_.end(), series);
    return found == series_.end() ? -1 : int(found - series_.begin());
}

QString GraphChart::SeriesTitle(int index) const
{
    const QCPAbstractPlottable* series = Series(index);
    return series ? series->name() : QString();
}

bool GraphChart::IsLineSeries(int index) const
{
    const auto* graph = dynamic_cast<const QCPGraph*>(Series(index));
    return graph && graph->lineStyle() != QCPGraph::lsNone;
}

// Removes from the end until `count` are left; a count below zero removes all. removePlottable
// deletes the plottable, so pointers obtained from Series are invalid for the removed ones.
void GraphChart::TrimSeries(int count)
{
    while (series_.size() > size_t(std::max(0, count))) {
        plot_->removePlottable(series_.back());
        series_.pop_back();
        shown_.pop_back();
    }
}

int GraphChart::PenWidth(int index) const
{
    const QCPAbstractPlottable* series = Series(index);
    return series ? qRound(series->pen().widthF()) : 0;
}

// Changes just the drawn pen and not the kept copy, so Apply sees no difference on account of it.
// The chart has to be replotted for it to show.
void GraphChart::SetPenWidth(int index, int width)
{
    if (QCPAbstractPlottable* series = Series(index)) {
        QPen pen = series->pen();
        pen.setWidthF(std::max(1, width));
        series->setPen(pen);
    }
}

int GraphChart::PointSize(int index) const
{
    const auto* graph = dynamic_cast<const QCPGraph*>(Series(index));
    return graph ? qRound(graph->scatterStyle().size() / 2) : 0;
}

void GraphChart::SetPointSize(int index, int size)
{
    if (auto* graph = dynamic_cast<QCPGraph*>(Series(index))) {
        QCPScatterStyle style = graph->scatterStyle();
        style.setSize(std::max(1, size) * 2.0);
        graph->setScatterStyle(style);
    }
}

void GraphChart::SetBackdropSource(std::function<ChartBackdrop(double, double)> source)
{
    backdrop_->source = std::move(source);
}

QStringList GraphChart::ShownPointLabels() const
{
    return ticker_->shown;
}

void GraphChart::AutoScale(bool left, bool bottom)
{
    if (left)
        plot_->yAxis->rescale(true);
    if (bottom)
        plot_->xAxis->rescale(true);
}

// Stops the widget from painting while several changes are made. Holds are not counted: one call
// of Replot ends them, however many there were.
void GraphChart::HoldRepaint()
{
    plot_->setUpdatesEnabled(false);
}

void GraphChart::Replot()
{
    plot_->setUpdatesEnabled(true);
    // Queued replots run from the event loop, and several requests made before then end in a
    // single one.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool GraphChart::RepaintHeld() const
{
    return !plot_->updatesEnabled();
}

// One text per series, its title and then its points as x;y, joined by commas, as in
// "Lap,1;62.5,2;61.9". The numbers come from the plottables' data and so are in x order.
QStringList GraphChart::DataRows() const
{
    QStringList rows;
    for (const QCPAbstractPlottable* series : series_) {
        QStringList row{series->name()};
        // interface1D is not a const method although it changes nothing here, hence the cast.
        if (const QCPPlottableInterface1D* data = const_cast<QCPAbstractPlottable*>(series)->interface1D())
            for (int i = 0; i < data->dataCount(); ++i)
                row.append(QString::number(data->dataMainKey(i), 'g', 12) + QLatin1Char(';') +
                           QString::number(data->dataMainValue(i), 'g', 12));
        rows.append(row.join(QLatin1Char(',')));
    }
    return rows;
}

void GraphChart::Print(PrintCanvas& canvas, const QString& title, int top)
{
    QPainter& painter = canvas.Painter();
    const QPaintDevice* device = painter.device();
    // Inside the user's margins (measured from the paper's edges; the printer's unprintable strip
    // at the left and top is taken as the same on the right and bottom), below the header and above
    // the footer line.
    const int offsetX = device ? PrinterOffsetX(*device) : 0;
    const int offsetY = device ? PrinterOffsetY(*device) : 0;
    // The canvas starts at the printable area, the margins at the paper's edge, so the unprintable
    // strip is taken off: a margin of 0.5 at 600 dpi with a strip of 100 dots starts at 200. A
    // margin smaller than the strip gives 0.
    const int left = std::max(0, qRound(PrintMargins.Left * canvas.DpiX()) - offsetX);
    const int right = canvas.PageWidth() - std::max(0, qRound(PrintMargins.Right * canvas.DpiX()) - offsetX);
    const int line = canvas.DpiY() / 3;
    const int bottom = canvas.PageHeight() - std::max(0, qRound(PrintMargins.Bottom * canvas.DpiY()) - offsetY) - line;
    painter.drawText(QRect(left, top, std::max(1, right - left), line), Qt::AlignCenter, title);
    const QRect area(QPoint(left, top + line), QPoint(std::max(left + 1, right), std::max(top + line + 1, bottom)));

    // The plot drawn as the chart component draws it, recorded at its own size and played into
    // the area keeping its proportions: lines and texts stay vectors on a printer or a PDF.
    const int width = std::max(1, plot_->width());
    const int height = std::max(1, plot_->height());
    QPicture picture;
    {
        // The inner block ends the recorder before the picture is played; a picture still being
        // painted on is not complete.
        QCPPainter recorder(&picture);
        plot_->toPainter(&recorder, width, height);
    }
    const QSize fitted = QSize(width, height).scaled(area.size(), Qt::KeepAspectRatio);
    // A picture plays itself enlarged by the device's resolution over its own (a printer's 1200
    // dpi against the screen's 96 would put the chart far off the page); that enlargement is taken
    // out again.
    const auto played = [](int deviceDpi, int pictureDpi) {
        return deviceDpi > 0 ? double(pictureDpi) / deviceDpi : 1.0;
    };
    // Example: a picture of 96 dpi on a device of 1200 dpi gives 0.08. A chart 800 wide fitted to
    // 4000 dots is then scaled by 0.08 * 5 = 0.4, and the picture's own enlargement of 12.5 brings
    // it to 4000.
    const double scaleX = played(device ? device->logicalDpiX() : 0, picture.logicalDpiX());
    const double scaleY = played(device ? device->logicalDpiY() : 0, picture.logicalDpiY());
    painter.save();
    // Moving comes before scaling, so the offset is in device dots and is not scaled itself.
    painter.translate(area.topLeft());
    painter.scale(scaleX * fitted.width() / width, scaleY * fitted.height() / height);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void GraphChart::SetAllPointSizes(int size)
{
    for (int i = 0; i < SeriesCount(); ++i)
        SetPointSize(i, size);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void GraphChart::SetDarkMode(bool dark)
{
    dark_ = dark;
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor fore = dark ? Qt::white : Qt::black;
    plot_->setBackground(back);
    plot_->axisRect()->setBackground(back);
    title_->setTextColor(fore);
    subTitle_->setTextColor(fore);
    for (QCPAxis* axis : plot_->axisRect()->axes()) {
        axis->setBasePen(QPen(fore));
        axis->setTickPen(QPen(fore));
        axis->setSubTickPen(QPen(fore));
        axis->setLabelColor(fore);
        axis->setTickLabelColor(fore);
    }
    // The legend has no fill of its own: its texts follow, or they would vanish on black.
    plot_->legend->setTextColor(fore);
    plot_->legend->setBorderPen(QPen(fore));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

ChartEdits GraphChart::Edits() const
{
    ChartEdits edits{Title(), SubTitle(), plot_->yAxis->label(), plot_->xAxis->label(), {}};
    for (int i = 0; i < SeriesCount(); ++i) {
        const QCPAbstractPlottable* series = series_[size_t(i)];
        const auto* bars = qobject_cast<const QCPBars*>(series);
        // The fill is the colour the user knows, as the pen of bars is a darkened shade of it. The
        // alpha is made full so that a series hidden by transparency is listed in its real colour;
        // ApplyEdits puts the transparency back.
        QColor colour = bars ? bars->brush().color() : series->pen().color();
        colour.setAlpha(255);
        edits.Rows.push_back({i, series->name(), series->visible(), colour, PenWidth(i)});
    }
    return edits;
}

// The rows' order becomes the series' order, and series without a row are removed. Source is an
// index into the series as they stood when Edits was called, so the chart must not have been
// changed in between. With three series, rows with the sources 2 and 0 leave these two in that
// order and delete the one at 1.
void GraphChart::ApplyEdits(const ChartEdits& edits)
{
    title_->setText(edits.Title);
    subTitle_->setText(edits.SubTitle);
    plot_->yAxis->setLabel(edits.LeftTitle);
    plot_->xAxis->setLabel(edits.BottomTitle);

    std::vector<QCPAbstractPlottable*> series;
    std::vector<ChartSeries> shown;
    std::vector<const ChartEditRow*> rows;
    std::vector<bool> kept(series_.size(), false);
    for (const ChartEditRow& row : edits.Rows) {
        // A source out of range or used twice is passed over; a second use would put the same
        // plottable in the list twice.
        if (row.Source < 0 || size_t(row.Source) >= series_.size() || kept[size_t(row.Source)])
            continue;
        kept[size_t(row.Source)] = true;
        series.push_back(series_[size_t(row.Source)]);
        shown.push_back(shown_[size_t(row.Source)]);
        rows.push_back(&row);
    }
    // The flags follow the old order, so the removal has to come before the lists are replaced.
    for (size_t i = 0; i < series_.size(); ++i)
        if (!kept[i])
            plot_->removePlottable(series_[i]);
    series_ = std::move(series);
    shown_ = std::move(shown);

    // The legend and the drawing follow the new order.
    plot_->legend->clearItems();
    for (size_t i = 0; i < series_.size(); ++i) {
        QCPAbstractPlottable* plottable = series_[i];
        const ChartEditRow& row = *rows[i];
        const int index = int(i);
        plottable->setName(row.Title);
        plottable->setVisible(row.Visible);
        // Setting the layer it is already on moves the plottable to the end of that layer, so
        // those later in the list are drawn over the earlier ones.
        plottable->setLayer(plottable->layer());
        plottable->addToLegend();
        QColor colour = row.Colour;
        QPen pen = plottable->pen();
        // The rows carry opaque colours, so the alpha is taken from the current pen; a transparent
        // series stays transparent under its new colour.
        colour.setAlpha(pen.color().alpha());
        pen.setColor(colour);
        if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
            QColor fill = row.Colour;
            fill.setAlpha(bars->brush().color().alpha());
            pen.setColor(fill.darker(130));
            bars->setBrush(fill);
        } else if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
            QCPScatterStyle style = graph->scatterStyle();
            style.setPen(QPen(colour));
            style.setBrush(colour);
            graph->setScatterStyle(style);
        }
        plottable->setPen(pen);
        // Comes after setPen, as it reads the pen back from the plottable; set earlier, the width
        // would be overwritten.
        SetPenWidth(index, row.Width);
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Joins the two sources: titles, colours and sizes as drawn, with the user's edits, and kind, axis
// and points from the kept copies. Bars have no point size on the plottable, so theirs comes from
// the copy too.
ChartPlan GraphChart::ShownChart() const
{
    ChartPlan plan;
    plan.Title = Title();
    plan.SubTitle = SubTitle();
    plan.Left.Title = plot_->yAxis->label();
    plan.Bottom.Title = plot_->xAxis->label();
    for (int i = 0; i < SeriesCount(); ++i) {
        const ChartSeries& shown = shown_[size_t(i)];
        const QCPAbstractPlottable* plottable = series_[size_t(i)];
        const auto* bars = qobject_cast<const QCPBars*>(plottable);
        ChartSeries& series = plan.Series.emplace_back();
        series.Title = plottable->name();
        series.Kind = shown.Kind;
        series.Colour = int32_t(QColorToColour(bars ? bars->brush().color() : plottable->pen().color()));
        series.LineWidth = PenWidth(i);
        series.PointSize = bars ? shown.PointSize : PointSize(i);
        series.RightAxis = shown.RightAxis;
        series.Points = shown.Points;
    }
    return plan;
}

namespace {

// The shown series as a plan, for the copies.
ChartPlan ShownPlan(const std::vector<ChartSeries>& shown, bool bottomTime)
{
    ChartPlan plan;
    plan.Bottom.Time = bottomTime;
    plan.Series = shown;
    return plan;
}

} // namespace

void GraphChart::SetAllLineWidths(int width)
{
    for (size_t i = 0; i < series_.size(); ++i) {
        QCPAbstractPlottable* plottable = series_[i];
        if (auto* graph = dynamic_cast<ChartGraph*>(plottable)) {
            // A width below 1 hides lines and points through their alpha and leaves the pen widths
            // alone. Restyle must follow, as it turns the flag into colours; a later width of 1 or
            // more makes them visible again the same way.
            graph->transparent = width < 1;
            Restyle(int(i), shown_[i], false);
        } else if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
            QColor colour = bars->brush().color();
            colour.setAlpha(width < 1 ? 0 : 255);
            bars->setBrush(colour);
        }
        const QString& title = shown_[i].Title;
        // A title with a hyphen gets twice the width unless it contains "-Lap": at width 3, "A-B"
        // is drawn with 6 and "A-Lap 2" with 3.
        const bool doubled = title.contains(QLatin1Char('-')) && !title.contains(QLatin1String("-Lap"));
        if (width >= 1 && plottable->pen().widthF() >= 1)
            SetPenWidth(int(i), doubled ? 2 * width : width);
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool GraphChart::SaveCsv(const QString& fileName, QString* error)
{
    // The text goes to a temporary file that replaces the target on commit, so a failed save
    // leaves an existing file as it was. The result of write needs no check of its own, because
    // commit fails after a write error.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(ChartCsvText(BuildChartExport(ShownPlan(shown_, bottomTime_), TimeDigits), TimeDigits).toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString GraphChart::ClipboardText()
{
    return ChartClipboardText(BuildChartExport(ShownPlan(shown_, bottomTime_), TimeDigits), TimeDigits,
                              ProgramNumberFormat());
}

QImage GraphChart::Image()
{
    // Renders the chart afresh at the widget's present size, so it does not depend on what has
    // been painted on the screen.
    return plot_->toPixmap().toImage();
}

QFont GraphChart::ContentFont() const
{
    return plot_->font();
}

void GraphChart::SetContentFont(const QFont& font)
{
    plot_->setFont(font);
}
