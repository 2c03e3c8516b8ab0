#pragma once

// The alert window (TfrmAlert): a borderless, semi-transparent, stay-on-top message centred on the
// main window. Callers write AlertText, optionally arm Timer, and show it; a click on the text or
// the timer hides it. The session load and restore notices ("Loading Session", "Restoring
// Session") go through it, and the display loop reads its state for the caption.

#include "app/core/windowregistry.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class TfrmAlert : public QWidget, public AnalysisWindow
{
    Q_OBJECT

public:
    // `mainWindow` is the window the alert centres on (may be null: centred where it is).
    explicit TfrmAlert(QWidget* mainWindow, QWidget* parent = nullptr);

    // The text the window shows (write before showing).
    QString AlertText;
    // Hides the window after its interval when armed by the caller; off (interval 0) otherwise.
    QTimer Timer;
    QLabel* imgAlert = nullptr;
    QLabel* txtAlert = nullptr;

    // Shows the window with AlertText, centred on the main window; a window already showing takes
    // the new text and centres again.
    void ShowAlert();
    // Centres the window, takes AlertText and picks a legible text colour (FormShow).
    void FormShow();

    // Resets the window to the plain message layout, stops the timer and hides it. When the reset
    // fails, the timer is armed for 10 s and tries again.
    void HideAlert();

    // Shows the window as a progress display: neither a click on the text nor the timer hides it
    // until ClickHides is set again.
    void ShowProgress(const QString& text);
    // A click on the text hides the window (HideAlert).
    bool ClickHides = true;

    // The reset to the plain message layout (FormHide); tests make it fail.
    std::function<void()> ResetLayout;

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlainLayout();

    QPointer<QWidget> mainWindow_;
};

class TfrmMain;

// Makes start-up create the alert window (in place of its placeholder), centred on `main`.
void RegisterAlertWindow(TfrmMain& main);
