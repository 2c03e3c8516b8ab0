#pragma once

// The "Legend" window (frmLegend): the map legend of maplegend.h drawn into its image every second
// with the main map's colours, font and options. It stays on top; a double click on it toggles its
// frame, keeping the client size. Its placement is read at creation and written when it goes.

#include "app/core/windowregistry.h"
#include "trackmap/maplegend.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class RaceModel;
class TfrmMain;

// Paints a legend layout on `image` in `font`. A symbol or bar that cannot be drawn sets `caption`
// to "error"; the others are drawn.
void PaintLegend(QImage& image, const LegendLayout& layout, const QFont& font, QString& caption);

// What the legend reads of the main map at a redraw.
struct LegendSource
{
    LegendMapValues Values;
    std::optional<QFont> CarFont; // the map's car font, when set
};

struct LegendServices
{
    RaceModel* Model = nullptr;
    // The main map's values; none while there is no main map.
    std::function<std::optional<LegendSource>()> MainMap;
    // Holds the live model against the decoding worker for one redraw (unset: nothing to hold).
    std::function<std::shared_ptr<void>()> holdModel;
    // The program settings file to read at creation and to write at destruction (unset: none).
    std::function<QString()> SettingsToRead;
    std::function<QString()> SettingsToWrite;
};

class TfrmLegend : public QWidget, public AnalysisWindow
{
    Q_OBJECT

public:
    TfrmLegend(LegendServices services, QWidget* parent);
    ~TfrmLegend() override;

    // Redraws the legend; nothing while it is hidden or there is no main map.
    void UpdateDisplay();
    // Toggles the frame, keeping the client size.
    void ToggleFrame();
    const LegendLayout& Layout() const { return layout_; }
    QLabel* Image() const { return imgLegend_; }
    QTimer* Timer() const { return timer_; }

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    // Cleared when the user chose not to save the settings at shut-down: the placement is then
    // not written when the window goes.
    bool SaveOnDestroy = true;
    void LoadSettings(const IniFile& ini, const QString& section) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LegendServices services_;
    QLabel* imgLegend_ = nullptr;
    QTimer* timer_ = nullptr;
    QImage bitmap_;
    LegendLayout layout_;
};

// Registers the factory of "TfrmLegend" (the one window "frmLegend").
void InstallMapLegend(TfrmMain& main);
