// The session panel of a timing window: logos, the flag picture of the track status and the label
// pairs of the session (timingsessionpanel.h computes the texts and the places).

#include "model/pictureloader.h"
#include "model/racemodel.h"
#include "reports/live/core/timingsessionpanel.h"
#include "reports/live/timingwindow.h"
#include "shared/apppaths.h"
#include "ui/pictureimages.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// The labels of the panel, in PanelControl order from labSession on.
const char* const kPanelLabels[] = {
    "labSession",   "valSession",   "labSessionTime", "valSessionTime", "labTimeToGo",      "valTimeToGo",
    "labGreenTime", "valGreenTime", "labYellowTime",  "valYellowTime",  "labYellowPeriods", "valYellowPeriods",
    "labTimeOfDay", "valTimeOfDay", "labTotalLaps",   "valTotalLaps",
};
// One caption for each pair in kPanelLabels, so label i takes entry i / 2: labYellowPeriods is
// index 10 and gets entry 5, "Yellow Periods". A pair added to one table needs its entry at the
// same place in the other.
const char* const kFixedCaptions[] = {"Session",     "Session Time",   "Time To Go",  "Green Time",
                                      "Yellow Time", "Yellow Periods", "Time Of Day", "Total Laps"};
// Subtracting this from a PanelControl gives the index in panelLabels_; adding it to an index
// gives the place in the layout's arrays.
constexpr int kFirstLabel = int(PanelControl::LabSession);
constexpr int kWidestFlag = 100;

bool IsValueLabel(int index)
{
    // Captions and values alternate in kPanelLabels, caption first, so the odd indices are the
    // values.
    return index % 2 == 1;
}

// The flag pictures the program brings along, for a flag whose file is missing.
QImage BuiltInFlag(TimingFlag flag)
{
    // A QImage made from a size starts with undefined pixels, so each flag must fill the whole
    // rectangle before anything else is drawn. A new flag needs its own case for that reason.
    QImage image(64, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    const QRect all = image.rect();
    switch (flag) {
    case TimingFlag::Green:
        painter.fillRect(all, QColor(0, 160, 0));
        break;
    case TimingFlag::Yellow:
        painter.fillRect(all, QColor(255, 220, 0));
        break;
    case TimingFlag::Red:
        painter.fillRect(all, QColor(220, 0, 0));
        break;
    case TimingFlag::White:
        painter.fillRect(all, Qt::white);
        break;
    case TimingFlag::Checkered:
        painter.fillRect(all, Qt::white);
        // The squares are 8 pixels wide. Black starts at x = 0 in the even rows and at x = 8 in
        // the odd ones, then steps by 16: at y = 8 it stands at 8, 24, 40 and 56.
        for (int y = 0; y < all.height(); y += 8)
            for (int x = (y / 8) % 2 * 8; x < all.width(); x += 16)
                painter.fillRect(x, y, 8, 8, Qt::black);
        break;
    case TimingFlag::Unflagged:
        painter.fillRect(all, QColor(200, 200, 200));
        break;
    }
    // The frame keeps a white flag visible on the white panel. A one-pixel pen draws a rectangle
    // one pixel wider and higher than asked, so 63 by 39 just fits the 64 by 40 picture.
    painter.setPen(Qt::gray);
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    return image;
}

// A label without a picture counts as 0 by 0, so the layout gets a valid size for it.
QSize PictureSize(const QLabel* picture)
{
    const QPixmap shown = picture->pixmap();
    return shown.isNull() ? QSize(0, 0) : shown.size();
}

} // namespace

// Must run once, before the first update or reset: both index panelLabels_, which is filled here
// in table order. The values stay empty and nothing has its final place until UpdateSessionPanel
// and ResetSessionInfo have run.
void TTimingWindow::BuildSessionPanel()
{
    panel_ = new QWidget();
    panel_->setObjectName(QStringLiteral("pnlSessionInfo"));
    panel_->setFixedWidth(158);
    // Without this a plain child widget does not paint its Window colour, and the white set below
    // would not show.
    panel_->setAutoFillBackground(true);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel_->setPalette(palette);
    QFont font = panel_->font();
    font.setPixelSize(17);
    panel_->setFont(font);
    logo_ = new QLabel(panel_);
    logo_->setObjectName(QStringLiteral("imgLogo1"));
    logo2_ = new QLabel(panel_);
    logo2_->setObjectName(QStringLiteral("imgLogo2"));
    logo2_->hide();
    flag_ = new QLabel(panel_);
    flag_->setObjectName(QStringLiteral("imgFlag"));
    for (int i = 0; i < int(std::size(kPanelLabels)); ++i) {
        auto* label = new QLabel(panel_);
        label->setObjectName(QString::fromLatin1(kPanelLabels[i]));
        label->setAlignment(Qt::AlignCenter);
        if (!IsValueLabel(i))
            label->setText(QString::fromLatin1(kFixedCaptions[i / 2]));
        panelLabels_.append(label);
    }
    panel_->installEventFilter(this);
    logo_->installEventFilter(this);
    logo2_->installEventFilter(this);
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    // A window that cannot be seen skips the work; its texts catch up at the first tick after it
    // can be seen again. With this window as the context object, the connection ends together with
    // it.
    connect(clock_, &QTimer::timeout, this, [this] {
        if (CanBeSeen())
            UpdateSessionPanel();
    });
    clock_->start();
}

// Turns the direction of the content only. The captions, the label places and the panel's fixed
// side change with the next ResetSessionInfo.
void TTimingWindow::SetBanner(bool banner)
{
    banner_ = banner;
    content_->setDirection(banner ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void TTimingWindow::ShowFlag(const QString& file, TimingFlag flag)
{
    // The panel updates every second, so an unchanged name must not load the picture again. The
    // name is noted before the load, so a file that gives no picture is not tried again on each
    // tick either; it is tried anew once another flag has been shown in between.
    if (file == lastFlagPicture_)
        return;
    lastFlagPicture_ = file;
    const ObjectHandle picture = LoadPicture(file, PictureKind::Png);
    const QImage* loaded = PictureImage(picture);
    QImage image = loaded && !loaded->isNull() ? *loaded : BuiltInFlag(flag);
    // Wide pictures shrink with their proportions kept, 200 by 120 to 100 by 60; narrower ones
    // stay as they are.
    if (image.width() > kWidestFlag)
        image = image.scaledToWidth(kWidestFlag, Qt::SmoothTransformation);
    flag_->setPixmap(QPixmap::fromImage(image));
    // Not every update is followed by a new layout, so the label takes the picture's size here at
    // once.
    flag_->resize(image.size());
}

// Fills the values from the viewed session, shows the flag, and lays the panel out again only if
// its captions or widths may have changed. The flag comes before the layout because
// ResetSessionInfo measures the flag's picture.
void TTimingWindow::UpdateSessionPanel()
{
    if (!timing_.Model)
        return;
    RaceModel& model = *timing_.Model;
    const TimingSessionPanelTexts texts = TimingSessionPanelValues(model.ViewSession, model.TrackModel.Oval);
    const auto value = [this](PanelControl control) { return panelLabels_[int(control) - kFirstLabel]; };
    value(PanelControl::ValSession)->setText(texts.Session);
    value(PanelControl::ValSessionTime)->setText(texts.SessionTime);
    value(PanelControl::ValTimeToGo)->setText(texts.TimeToGo);
    value(PanelControl::ValGreenTime)->setText(texts.GreenTime);
    value(PanelControl::ValYellowTime)->setText(texts.YellowTime);
    value(PanelControl::ValYellowPeriods)->setText(texts.YellowPeriods);
    value(PanelControl::ValTimeOfDay)->setText(texts.TimeOfDay);
    if (texts.TotalLapsShown)
        value(PanelControl::ValTotalLaps)->setText(texts.TotalLaps);
    ShowFlag(TimingFlagFile(DataFolder, texts.Flag), texts.Flag);
    // The banner's columns follow the widths of their values; the column's captions follow the
    // session (a new session's time to go arrives after its reset had made it "Laps To Go").
    if (banner_ || CaptionsOutOfDate())
        ResetSessionInfo();
}

// Compares the shown captions with those of the current session in the column form. The banner
// shows fixed captions, so the answer has a meaning for the column only; the caller tests banner_
// first. The model must be set, as it is not checked here.
bool TTimingWindow::CaptionsOutOfDate() const
{
    const RaceModel& model = *timing_.Model;
    const TimingSessionPanelCaptions captions =
        TimingSessionPanelCaptionsOf(model.CurrentSession, model.TrackModel.Oval);
    const auto shown = [this](PanelControl control) { return panelLabels_[int(control) - kFirstLabel]->text(); };
    return shown(PanelControl::LabTimeToGo) != captions.TimeToGo ||
           shown(PanelControl::LabGreenTime) != captions.GreenTime ||
           shown(PanelControl::LabYellowTime) != captions.YellowTime;
}

void TTimingWindow::ResetSessionInfo()
{
    // The geometry changes below send events to this window's event filter, so a call that arrives
    // while a layout is running is turned away.
    if (laying_ || !timing_.Model)
        return;
    // No return may stand between here and the line that clears the flag, or every later call
    // would be turned away.
    laying_ = true;
    const RaceModel& model = *timing_.Model;
    const TimingSessionPanelCaptions captions =
        TimingSessionPanelCaptionsOf(model.CurrentSession, model.TrackModel.Oval);
    const auto label = [this](PanelControl control) { return panelLabels_[int(control) - kFirstLabel]; };
    // The captions are set before the labels are measured further down; set later, they would be
    // laid out with the widths of the old texts.
    label(PanelControl::LabTimeToGo)->setText(banner_ ? QStringLiteral("Time To Go") : captions.TimeToGo);
    label(PanelControl::LabGreenTime)->setText(banner_ ? QStringLiteral("Green Time") : captions.GreenTime);
    label(PanelControl::LabYellowTime)->setText(banner_ ? QStringLiteral("Yellow Time") : captions.YellowTime);

    // The labels take the panel's font (the values bold) and measure themselves with it.
    TimingPanelLayoutInput input;
    input.Banner = banner_;
    input.Race = model.CurrentSession.RunType == QLatin1String("R");
    input.YellowPeriodsShown = yellowPeriodsShown_;
    // A window that has no central widget yet is measured by its own size.
    input.ParentWidth = centralWidget() ? centralWidget()->width() : width();
    input.ClientHeight = centralWidget() ? centralWidget()->height() : height();
    input[PanelControl::Logo1] = PictureSize(logo_);
    // A second logo that is hidden and has no picture is passed as an invalid size (-1 by -1),
    // which differs from the 0 by 0 of a visible but empty one.
    input[PanelControl::Logo2] = logo2_->isVisible() || !logo2_->pixmap().isNull() ? PictureSize(logo2_) : QSize();
    input[PanelControl::Flag] = PictureSize(flag_);
    const QFont caption = panel_->font();
    QFont value = caption;
    value.setBold(true);
    for (int i = 0; i < panelLabels_.size(); ++i) {
        QLabel* each = panelLabels_[i];
        const QFont& font = IsValueLabel(i) ? value : caption;
        each->setFont(font);
        // Each text is measured in the font it is drawn with: a bold value is usually wider than
        // the same text in the caption font.
        const QFontMetrics metrics(font);
        input.Sizes[size_t(kFirstLabel + i)] = QSize(metrics.horizontalAdvance(each->text()), metrics.height());
    }
    const QColor green(0, 64, 0);
    const QColor olive(128, 128, 0);
    for (const auto& [control, colour] :
         {std::pair{PanelControl::ValGreenTime, green}, std::pair{PanelControl::ValYellowTime, olive},
          std::pair{PanelControl::LabYellowPeriods, olive}, std::pair{PanelControl::ValYellowPeriods, olive}}) {
        QPalette palette = label(control)->palette();
        palette.setColor(QPalette::WindowText, colour);
        label(control)->setPalette(palette);
    }

    const TimingPanelLayout layout = LayoutTimingSessionPanel(input);
    logo_->setGeometry(layout[PanelControl::Logo1]);
    logo2_->setGeometry(layout[PanelControl::Logo2]);
    flag_->setGeometry(layout[PanelControl::Flag]);
    for (int i = 0; i < panelLabels_.size(); ++i)
        panelLabels_[i]->setGeometry(layout.Places[size_t(kFirstLabel + i)]);
    label(PanelControl::LabYellowPeriods)->setVisible(yellowPeriodsShown_);
    label(PanelControl::ValYellowPeriods)->setVisible(yellowPeriodsShown_);
    label(PanelControl::LabTotalLaps)->setVisible(layout.TotalLapsShown);
    label(PanelControl::ValTotalLaps)->setVisible(layout.TotalLapsShown);
    if (banner_) {
        // A column layout left the width fixed. Both limits must be released before the banner can
        // stretch, and only its height is fixed instead.
        panel_->setMinimumWidth(0);
        panel_->setMaximumWidth(QWIDGETSIZE_MAX);
        panel_->setFixedHeight(layout.Panel.height());
    } else {
        // The reverse of the banner's case: the height is released and the width fixed.
        panel_->setMinimumHeight(0);
        panel_->setMaximumHeight(QWIDGETSIZE_MAX);
        panel_->setFixedWidth(layout.Panel.width());
    }
    laying_ = false;
}
