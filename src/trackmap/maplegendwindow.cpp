/*
 * Shows the map legend in a small window that redraws itself on a one-second timer. Each tick
 * fetches fresh values from the main track map, has BuildLegend compute the layout from them and
 * the live model, paints that into an image buffer and hands the image to a label. The window
 * reaches the program only through the callbacks in its services, which the factory registered at
 * the end fills in. That factory also remembers the windows it made, so that a shut-down without
 * saving can stop them from writing their placement.
 */
#include "trackmap/maplegendwindow.h"

#include "app/core/displayloop.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "trackmap/carmarkerpainter.h"
#include "trackmap/trackmapwindow.h"
#include "ui/formsettings.h"
#include "ui/uicolours.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// drawText expects the baseline, while the layout gives the top-left corner, so the font's ascent
// is added. The painter lives only for this call because an image accepts one active painter at a
// time.
void DrawLegendText(QImage& image, const QFont& font, QPoint topLeft, const QString& text, uint32_t colour)
{
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ColourToQColor(colour));
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + QFontMetrics(font).ascent()), text);
}

// Maps a layout symbol onto the shared marker painters; a shape outside the enum throws, which
// PaintLegend turns into its error caption.
void DrawLegendSymbol(QImage& image, const LegendSymbol& symbol)
{
    MarkerPaint paint;
    paint.X = symbol.Centre.x();
    paint.Y = symbol.Centre.y();
    paint.W = symbol.D;
    paint.H = symbol.D;
    paint.Outline = symbol.Ink;
    paint.Fill = symbol.Fill;
    switch (symbol.Shape) {
    case LegendShape::Diamond:
        DrawPolygonMarker(image, QPolygonF(symbol.Diamond), paint);
        return;
    case LegendShape::Circle:
        DrawCircleMarker(image, paint);
        return;
    case LegendShape::Square:
        DrawSquareMarker(image, paint);
        return;
    }
    throw std::invalid_argument("unknown legend symbol");
}

} // namespace

// `caption` is written only on a failure, so the caller passes in the title it wants to keep.
// Filling the whole image first also clears the previous drawing.
void PaintLegend(QImage& image, const LegendLayout& layout, const QFont& font, QString& caption)
{
    image.fill(ColourToQColor(layout.Background));
    for (const LegendSymbol& symbol : layout.Symbols) {
        try {
            DrawLegendSymbol(image, symbol);
            if (!symbol.Number.isEmpty())
                DrawMarkerNumber(image, font, symbol.Centre, symbol.Number, symbol.Ink);
        } catch (const std::exception&) {
            caption = QStringLiteral("error");
        }
        // Outside the try block, so a symbol that failed still gets its label.
        DrawLegendText(image, font, symbol.LabelAt, symbol.Label, symbol.LabelColour);
    }
    for (const LegendBar& bar : layout.Bars) {
        try {
            // This painter must end with the try block, before DrawLegendText opens its own on the
            // same image.
            QPainter painter(&image);
            painter.fillRect(bar.Rect, ColourToQColor(bar.Fill));
            // The outline of a bar of two rows or less would cover it whole: such a bar has none.
            if (bar.Rect.height() > 2) {
                painter.setPen(ColourToQColor(bar.Outline));
                painter.setBrush(Qt::NoBrush);
                // With a one-pixel pen, drawRect covers one column and one row more than the
                // rectangle's size; shrinking by one keeps the outline inside the filled area.
                painter.drawRect(bar.Rect.adjusted(0, 0, -1, -1));
            }
        } catch (const std::exception&) {
            caption = QStringLiteral("error");
        }
        DrawLegendText(image, font, bar.TextAt, bar.Text, bar.TextColour);
    }
}

TfrmLegend::TfrmLegend(LegendServices services, QWidget* parent)
    : QWidget(parent, (parent ? Qt::Tool : Qt::Window) | Qt::WindowStaysOnTopHint), services_(std::move(services))
{
    setObjectName(QStringLiteral("frmLegend"));
    setWindowTitle(QStringLiteral("Legend"));
    resize(200, 260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    imgLegend_ = new QLabel(this);
    imgLegend_->setObjectName(QStringLiteral("imgLegend"));
    imgLegend_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without the ignored size policy and the tiny minimum, the label would ask for the size of
    // its last pixmap and the window could not be made smaller again.
    imgLegend_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgLegend_->setMinimumSize(1, 1);
    imgLegend_->installEventFilter(this);
    layout->addWidget(imgLegend_);
    // Read after the default resize, so that a stored placement takes precedence over 200 x 260.
    if (services_.SettingsToRead) {
        const IniFile ini(services_.SettingsToRead());
        LoadSettings(ini, QString());
    }
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TfrmLegend::UpdateDisplay);
    timer_->start();
}

// The placement is saved here, while the widget still has its geometry. An empty path from the
// callback means there is nowhere to write.
TfrmLegend::~TfrmLegend()
{
    timer_->stop();
    if (!SaveOnDestroy || !services_.SettingsToWrite)
        return;
    const QString file = services_.SettingsToWrite();
    if (file.isEmpty())
        return;
    IniFile ini(file, IniFile::Mode::Direct);
    SaveFormSettingsToIniFile(this, ini, true, false);
}

void TfrmLegend::UpdateDisplay()
{
    // Skips the tick while a restore is running, as the running order must not be read then; the
    // next tick tries again.
    if (!isVisible() || !services_.MainMap || !services_.Model || services_.Model->RestoreInProgress)
        return;
    const std::optional<LegendSource> source = services_.MainMap();
    if (!source)
        return;
    // Without a car font on the map, the window keeps the font it already has.
    if (source->CarFont)
        setFont(*source->CarFont);
    // The same font measures the texts here and paints them below; otherwise labels and columns
    // would not match.
    const QFontMetrics metrics(font());
    LegendMetrics measures;
    measures.TextHeight = metrics.height();
    measures.TextWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    // A label of zero width or height would give a null image, which cannot be painted on.
    const QSize client = imgLegend_->size().expandedTo(QSize(1, 1));
    {
        // The hold lasts only for this block. Painting works from the finished layout_, so it does
        // not keep the model held.
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        layout_ = BuildLegend(source->Values, *services_.Model, measures, client.height());
    }
    // A new buffer starts with undefined pixels, which is harmless because PaintLegend fills it
    // completely.
    if (bitmap_.size() != client)
        bitmap_ = QImage(client, QImage::Format_ARGB32_Premultiplied);
    QString caption = windowTitle();
    PaintLegend(bitmap_, layout_, font(), caption);
    setWindowTitle(caption);
    imgLegend_->setPixmap(QPixmap::fromImage(bitmap_));
}

void TfrmLegend::ToggleFrame()
{
    // Changing a window flag hides the window in Qt, so size and visibility are noted first and
    // restored after. A hidden window stays hidden.
    const QSize client = size();
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !windowFlags().testFlag(Qt::FramelessWindowHint));
    resize(client);
    if (shown)
        show();
}

bool TfrmLegend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgLegend_ && event->type() == QEvent::MouseButtonDblClick) {
        ToggleFrame();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The section is ignored: the placement is stored through the same form-settings call as in the
// destructor, here with errors reported to the caller.
bool TfrmLegend::SaveSettings(IniFile& ini, const QString&, QString* error)
{
    return SaveFormSettingsToIniFile(this, ini, true, false, QString(), error);
}

void TfrmLegend::LoadSettings(const IniFile& ini, const QString&)
{
    LoadFormSettings(this, ini, true, false);
}

void InstallMapLegend(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    // Shared by the factory, which appends, and the shut-down step below, which reads. Entries of
    // destroyed windows turn null by themselves.
    auto made = std::make_shared<QList<QPointer<TfrmLegend>>>();
    WindowSet::SetFactory(QStringLiteral("TfrmLegend"),
                          [owner, made](const StartupWindowEntry& entry, QWidget* parent) {
                              if (!owner)
                                  return MadeWindow{};
                              LegendServices services;
                              // A plain pointer taken once, unlike the callbacks below, which
                              // check on every call that the main window still exists.
                              services.Model = &owner->Model();
                              services.holdModel = [owner]() -> std::shared_ptr<void> {
                                  return owner ? owner->Display().HoldModel() : nullptr;
                              };
                              services.MainMap = [owner]() -> std::optional<LegendSource> {
                                  // Looked up anew at each redraw, so the legend follows when the
                                  // main map is closed or replaced.
                                  const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
                                  if (!map)
                                      return std::nullopt;
                                  LegendSource source;
                                  LegendMapValues& values = source.Values;
                                  const MapOptions& options = map->Options;
                                  values.BGColor = uint32_t(options.BGColor);
                                  values.FontColour = 0;
                                  // An empty family means no car font was chosen: the font stays
                                  // unset and the font colour 0.
                                  if (!options.CarFont.Family.isEmpty()) {
                                      source.CarFont = map->CarFont;
                                      values.FontColour = uint32_t(options.CarFont.Color);
                                  }
                                  values.LeaderColor = uint32_t(options.LeaderColor);
                                  values.SlowColor = uint32_t(options.SlowColor);
                                  values.TrackColor = uint32_t(options.TrackColor);
                                  values.LabelColor = uint32_t(options.LabelColor);
                                  values.TrackWidth = options.TrackWidth;
                                  // These two colours belong to the model, not to the map's
                                  // options.
                                  values.DefaultCarColor = uint32_t(owner->Model().DefaultCarColor);
                                  values.PitColor = uint32_t(owner->Model().TrackMap.PitColor);
                                  // The options are the check states of the map's menu items,
                                  // addressed by their names in the menu table; renaming an item
                                  // there must be repeated here.
                                  values.HighlightLeaderInPQ = map->Checked(QStringLiteral("mnuHighlightLeaderinPQ"));
                                  values.HidePitCars = map->Checked(QStringLiteral("mnuHidePitCars"));
                                  values.TrackFlag = map->Checked(QStringLiteral("mnuTrackFlag"));
                                  return source;
                              };
                              services.SettingsToRead = [] { return ProgramSettingsToRead(); };
                              services.SettingsToWrite = [] {
                                  return SettingsPath.isEmpty() ? QString() : SettingsFile(QStringLiteral(".ini"));
                              };
                              auto* legend = new TfrmLegend(std::move(services), parent);
                              legend->setObjectName(entry.ObjectName);
                              legend->setWindowTitle(entry.Caption);
                              made->append(legend);
                              return MadeWindow{legend, legend};
                          });
    // The earlier step is copied and called first, so steps installed by others keep working.
    std::function<void()> previous = main.steps.keepSettingsFile;
    main.steps.keepSettingsFile = [previous, made] {
        if (previous)
            previous();
        for (const QPointer<TfrmLegend>& legend : *made)
            if (legend)
                legend->SaveOnDestroy = false;
    };
}
