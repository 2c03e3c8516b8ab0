#include "trackmap/lineargapmapwindow.h"

#include "app/core/refreshdispatchers.h"
#include "model/racemodel.h"
#include "trackmap/carmarkerpainter.h"
#include "ui/uicolours.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <exception>

namespace {

constexpr double kLinearMapMsPerDay = 86400000.0;

double LinearMapNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toJulianDay() - 2415019.0 + now.time().msecsSinceStartOfDay() / kLinearMapMsPerDay;
}

QColor LinearMapColour(uint32_t colour, int alpha)
{
    QColor c = ColourToQColor(colour);
    c.setAlpha(alpha);
    return c;
}

} // namespace

void PaintLinearMap(QImage& image, const LinearMapDisplay& display, const QFont& font, QString& caption)
{
    const QFontMetrics metrics(font);
    for (const LinearMapItem& item : display.Items) {
        switch (item.Kind) {
        case LinearMapItemKind::Fill:
            image.fill(ColourToQColor(item.Colour));
            break;
        case LinearMapItemKind::Line: {
            QPainter painter(&image);
            painter.setPen(QPen(LinearMapColour(item.Colour, item.Alpha), 1));
            painter.drawLine(item.From, item.To);
            break;
        }
        case LinearMapItemKind::Rect:
            try {
                QPainter painter(&image);
                painter.fillRect(item.Rect, LinearMapColour(item.Colour, item.Alpha));
            } catch (const std::exception&) {
                caption = item.FailureText;
            }
            break;
        case LinearMapItemKind::Text: {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(ColourToQColor(item.Colour));
            const int width = metrics.horizontalAdvance(item.Text);
            int x = item.At.x();
            if (item.Align == LinearMapAlign::Right)
                x -= width;
            else if (item.Align == LinearMapAlign::Centre)
                x -= width / 2;
            painter.drawText(QPoint(x, item.At.y() + metrics.ascent()), item.Text);
            break;
        }
        case LinearMapItemKind::Marker:
            try {
                DrawMarkerShape(image, item.Shape, item.Paint);
                if (item.WriteNumber)
                    DrawMarkerNumber(image, font, QPoint(item.Paint.X, item.Paint.Y), item.Text, item.NumberColour);
            } catch (const std::exception&) {
                // The next car is drawn.
            }
            break;
        }
    }
}

class TfrmLinearMap::Output : public AnalysisOutput
{
public:
    explicit Output(TfrmLinearMap& map) : map_(map)
    {
        map.imgGapMap_ = new QLabel;
        map.imgGapMap_->setObjectName(QStringLiteral("imgGapMap"));
        map.imgGapMap_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        map.imgGapMap_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        map.imgGapMap_->setMinimumSize(1, 1);
    }
    QWidget* Widget() override { return map_.imgGapMap_; }
    void Print(PrintCanvas&, const QString&, int) override {}
    bool SaveCsv(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("A map has no table to save.");
        return false;
    }
    QString ClipboardText() override { return QString(); }
    QImage Image() override { return map_.bmpBuffer_; }
    QFont ContentFont() const override { return map_.font(); }
    void SetContentFont(const QFont& font) override { map_.setFont(font); }

private:
    TfrmLinearMap& map_;
};

namespace {

AnalysisWindowDesign LinearMapDesign()
{
    AnalysisWindowDesign design;
    design.Name = DispatchKey::LinearMap;
    design.Caption = QStringLiteral("Linear Map");
    design.ClientSize = QSize(600, 150);
    design.StandardItems = false;
    return design;
}

} // namespace

TfrmLinearMap::TfrmLinearMap(LinearMapServices services, QWidget* parent)
    : AnalysisWindowFrame(LinearMapDesign(), services.Frame, parent), services_(std::move(services))
{
    output_ = std::make_unique<Output>(*this);
    SetContent(output_.get());
    report.rebuild = [this] { RefreshDisplay(); };
    report.update = [this](const ModelChangeSet&) { RefreshDisplay(); };
    tmrRefreshDisplay_ = new QTimer(this);
    tmrRefreshDisplay_->setObjectName(QStringLiteral("tmrRefreshDisplay"));
    tmrRefreshDisplay_->setInterval(200);
    connect(tmrRefreshDisplay_, &QTimer::timeout, this, &TfrmLinearMap::RefreshDisplay);
    tmrRefreshDisplay_->start();
}

TfrmLinearMap::~TfrmLinearMap()
{
    tmrRefreshDisplay_->stop();
}

void TfrmLinearMap::RefreshDisplay()
{
    if (!services_.Model)
        return;
    const QFontMetrics metrics(font());
    LinearMapFrame frame;
    frame.Model = services_.Model;
    frame.Map = &services_.Model->TrackMap;
    frame.PitStopTime = services_.PitStopTime ? services_.PitStopTime() : 0;
    frame.FuelFlowRate = services_.FuelFlowRate ? services_.FuelFlowRate() : 0;
    frame.Visible = isVisible();
    frame.Client = imgGapMap_->size();
    frame.LabelWidth = metrics.horizontalAdvance(QStringLiteral("XXX"));
    frame.XHeight = metrics.height();
    frame.NumberHeight = metrics.height();
    frame.Now = LinearMapNow();
    const LinearMapDisplay display = BuildLinearMap(frame, Options, CustomTimeRanges, HitZones);
    if (!display.Draw)
        return;
    ++redraws_;
    if (bmpBuffer_.size() != frame.Client)
        bmpBuffer_ = QImage(frame.Client.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    bmpBuffer_.fill(ColourToQColor(Options.Background));
    QString caption = display.Caption;
    PaintLinearMap(bmpBuffer_, display, font(), caption);
    setWindowTitle(caption);
    imgGapMap_->setPixmap(QPixmap::fromImage(bmpBuffer_));
}
