#include "reports/graphs/graphchart.h"

#include "ui/printcanvas.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <qcustomplot.h>

namespace {

// Series colours when a series has none of its own.
QColor AutomaticColour(int index)
{
    static const QColor kColours[] = {Qt::red,      Qt::blue,       Qt::darkGreen, Qt::magenta, QColor(255, 128, 0),
                                      Qt::darkCyan, Qt::darkYellow, Qt::black,     Qt::darkRed, Qt::darkBlue};
    return kColours[index % int(std::size(kColours))];
}

// Colours are kept as 0x00BBGGRR.
QColor FromStored(int32_t colour)
{
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

} // namespace

GraphChart::GraphChart() : plot_(new QCustomPlot)
{
    plot_->setObjectName(QStringLiteral("dbcLapTimes"));
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QStringLiteral("Lap Times"), QFont(QStringLiteral("Tahoma"), 10, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
    plot_->plotLayout()->insertRow(1);
    subTitle_ = new QCPTextElement(plot_, QString(), QFont(QStringLiteral("Tahoma"), 8));
    plot_->plotLayout()->addElement(1, 0, subTitle_);
    plot_->legend->setVisible(true);
    plot_->legend->setBrush(Qt::NoBrush);
    plot_->yAxis2->setVisible(false);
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

void GraphChart::Apply(const ChartPlan& plan, bool lockScale)
{
    ApplyTitles(plan);
    bool right = false;
    for (size_t i = 0; i < plan.Series.size(); ++i) {
        const ChartSeries& series = plan.Series[i];
        const int index = int(i);
        QCPAxis* valueAxis = series.RightAxis ? plot_->yAxis2 : plot_->yAxis;
        right = right || series.RightAxis;
        // A series on the other axis is made again, with those after it.
        if (index < plot_->graphCount() && plot_->graph(index)->valueAxis() != valueAxis)
            TrimSeries(index);
        QCPGraph* graph = index < plot_->graphCount() ? plot_->graph(index) : plot_->addGraph(plot_->xAxis, valueAxis);
        QVector<double> keys;
        QVector<double> values;
        keys.reserve(qsizetype(series.Points.size()));
        values.reserve(qsizetype(series.Points.size()));
        for (const ChartPoint& point : series.Points) {
            keys.append(point.X);
            values.append(point.Y);
        }
        graph->setData(keys, values, true);
        graph->setName(series.Title);
        const QColor colour = series.Colour >= 0 ? FromStored(series.Colour) : AutomaticColour(index);
        graph->setPen(QPen(colour, std::max(1, series.LineWidth)));
        graph->setLineStyle(series.Kind == SeriesKind::Points ? QCPGraph::lsNone
                            : series.Kind == SeriesKind::Bars ? QCPGraph::lsImpulse
                                                              : QCPGraph::lsLine);
        graph->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, std::max(1, series.PointSize) * 2.0));
    }
    TrimSeries(int(plan.Series.size()));
    plot_->yAxis2->setVisible(right);
    if (!lockScale) {
        for (const auto& [axis, plan_] : {std::pair{plot_->yAxis, &plan.Left}, std::pair{plot_->xAxis, &plan.Bottom},
                                          std::pair{plot_->yAxis2, &plan.Right}}) {
            if (plan_->Automatic)
                axis->rescale(true);
            else
                axis->setRange(plan_->Min, plan_->Max);
        }
    }
}

int GraphChart::SeriesCount() const
{
    return plot_->graphCount();
}

void GraphChart::TrimSeries(int count)
{
    for (int i = plot_->graphCount() - 1; i >= std::max(0, count); --i)
        plot_->removeGraph(i);
}

void GraphChart::AutoScale(bool left, bool bottom)
{
    if (left)
        plot_->yAxis->rescale(true);
    if (bottom)
        plot_->xAxis->rescale(true);
}

void GraphChart::HoldRepaint()
{
    plot_->setUpdatesEnabled(false);
}

void GraphChart::Replot()
{
    plot_->setUpdatesEnabled(true);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool GraphChart::RepaintHeld() const
{
    return !plot_->updatesEnabled();
}

QStringList GraphChart::DataRows() const
{
    QStringList rows;
    for (int i = 0; i < plot_->graphCount(); ++i) {
        const QCPGraph* graph = plot_->graph(i);
        QStringList row{graph->name()};
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            row.append(QString::number(it->key, 'g', 12) + QLatin1Char(';') + QString::number(it->value, 'g', 12));
        rows.append(row.join(QLatin1Char(',')));
    }
    return rows;
}

void GraphChart::Print(PrintCanvas& canvas, const QString& title, int top)
{
    QPainter& painter = canvas.Painter();
    painter.drawText(QRect(0, top, canvas.PageWidth(), canvas.DpiY() / 3), Qt::AlignCenter, title);
    const int chartTop = top + canvas.DpiY() / 3;
    const QSize size(canvas.PageWidth(), std::max(1, canvas.PageHeight() - chartTop));
    const QPixmap picture = plot_->toPixmap(plot_->width(), plot_->height());
    painter.drawPixmap(QRect(QPoint(0, chartTop), picture.size().scaled(size, Qt::KeepAspectRatio)), picture);
}

bool GraphChart::SaveCsv(const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(DataRows().join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString GraphChart::ClipboardText()
{
    return DataRows().join(QLatin1Char('\n'));
}

QImage GraphChart::Image()
{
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
