#pragma once

// The dock host (TfrmDockHost): a floating, stay-on-top window whose only control, the page
// control pgPageControl (tabs at the bottom), holds analysis windows docked onto each other. It
// keeps its placement and "Visible" in its section "frmDockHost" of the program settings file,
// obeys "Docking Locked" through the DockManager, and hides when its last window leaves.

#include "app/core/windowregistry.h"

#include <QMainWindow>
#include <QPointer>

class QTabWidget;

class TfrmDockHost : public QMainWindow, public AnalysisWindow
{
    Q_OBJECT

public:
    // `mainWindow` takes the focus when the host hides.
    TfrmDockHost(QWidget* mainWindow, QWidget* parent, Qt::WindowFlags flags);
    // Writes the placement one last time (FormDestroy), unless SavePlacementOnDestroy is cleared.
    ~TfrmDockHost() override;

    // Cleared when the user chose not to save the settings at shut-down.
    bool SavePlacementOnDestroy = true;

    QTabWidget* pgPageControl = nullptr;

    // Placement from the settings, kept on the desktop, visibility from "Visible" (FormCreate).
    void FormCreate();

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
};
