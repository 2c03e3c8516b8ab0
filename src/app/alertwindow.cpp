/*
 * Shows one message over the main window and takes it away again on a click, on the timer or on a
 * call. Showing goes through the show event to FormShow, which places the window, takes AlertText
 * and picks the text colour; a window already on screen calls FormShow directly. HideAlert resets
 * the layout first and hides only when that worked, so the timer can retry a failed reset. Callers
 * must set AlertText before showing, since FormShow copies it into the label.
 */
#include "app/alertwindow.h"

#include "app/mainwindow.h"
#include "app/windowset.h"
#include "shared/colours.h"
#include "ui/uicolours.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QStackedLayout>

namespace {

QFont AlertFont(int pixelSize)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TfrmAlert::TfrmAlert(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Alert"));
    setWindowOpacity(200.0 / 255.0);
    resize(640, 640);
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Base));
    setPalette(windowPalette);
    setFont(AlertFont(48));

    auto* layout = new QStackedLayout(this);
    // StackAll keeps both labels visible at once, so the text can lie over the picture; the
    // default mode would show only the current one.
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setContentsMargins(0, 0, 0, 0);
    imgAlert = new QLabel(this);
    imgAlert->setObjectName(QStringLiteral("imgAlert"));
    imgAlert->setAlignment(Qt::AlignCenter);
    txtAlert = new QLabel(QStringLiteral("TEST"), this);
    txtAlert->setObjectName(QStringLiteral("txtAlert"));
    txtAlert->setAlignment(Qt::AlignCenter);
    txtAlert->setWordWrap(true);
    txtAlert->setAttribute(Qt::WA_TranslucentBackground);
    txtAlert->setFont(AlertFont(48));
    auto* glow = new QGraphicsDropShadowEffect(txtAlert);
    glow->setBlurRadius(3);
    glow->setOffset(0, 0);
    glow->setColor(palette().color(QPalette::Window));
    txtAlert->setGraphicsEffect(glow);
    txtAlert->installEventFilter(this);
    layout->addWidget(txtAlert);
    layout->addWidget(imgAlert);
    txtAlert->raise();

    Timer.setObjectName(QStringLiteral("Timer"));
    Timer.setInterval(0);
    connect(&Timer, &QTimer::timeout, this, &TfrmAlert::HideAlert);

    ResetLayout = [this] { PlainLayout(); };
}

void TfrmAlert::PlainLayout()
{
    imgAlert->hide();
    txtAlert->raise();
    QFont font = txtAlert->font();
    font.setPointSize(36);
    txtAlert->setFont(font);
    setWindowOpacity(200.0 / 255.0);
}

void TfrmAlert::HideAlert()
{
    try {
        // Reset before hiding: on failure the window stays up, ClickHides keeps its value and the
        // repeating timer calls this method every 10 seconds until it works.
        ResetLayout();
    } catch (...) {
        // Try again in 10 seconds.
        Timer.setInterval(10000);
        Timer.start();
        return;
    }
    Timer.setInterval(0);
    Timer.stop();
    ClickHides = true;
    // On a visible window this brings hideEvent, which runs ResetLayout a second time, so the
    // reset must be repeatable.
    hide();
}

void TfrmAlert::FormShow()
{
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        // A main window at left 100 and 1920 wide gives the 640 wide alert a left of 100 + (1920 -
        // 640) / 2 = 740.
        move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    }
    txtAlert->setText(AlertText);
    const uint32_t labelColour = QColorToColour(txtAlert->palette().color(QPalette::Window));
    const uint32_t windowColour = QColorToColour(palette().color(QPalette::Window));
    uint32_t text = QColorToColour(txtAlert->palette().color(QPalette::WindowText));
    text = ContrastColour(labelColour, text);
    text = ContrastColour(windowColour, text);
    QPalette labelPalette = txtAlert->palette();
    labelPalette.setColor(QPalette::WindowText, ColourToQColor(text));
    txtAlert->setPalette(labelPalette);
    // Paint now, before the caller goes on with its long job.
    if (isVisible())
        repaint();
}

void TfrmAlert::ShowAlert()
{
    // A visible window gets no new show event from show(), so the new text has to be taken
    // directly.
    if (isVisible())
        FormShow();
    else
        show();
}

void TfrmAlert::ShowProgress(const QString& text)
{
    ClickHides = false;
    Timer.stop();
    Timer.setInterval(0);
    AlertText = text;
    ShowAlert();
}

void TfrmAlert::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmAlert::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    try {
        ResetLayout();
    } catch (...) {
        // HideAlert reports and retries; a plain hide keeps the layout it had.
    }
}

bool TfrmAlert::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtAlert && event->type() == QEvent::MouseButtonPress && ClickHides) {
        HideAlert();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterAlertWindow(TfrmMain& main)
{
    // Should the factory outlive the main window, this pointer turns null and the alert is made
    // without a window to centre on.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmAlert"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        auto* alert = new TfrmAlert(owner, parent);
        alert->setObjectName(entry.ObjectName);
        alert->setWindowTitle(entry.Caption);
        return MadeWindow{alert, alert};
    });
}
