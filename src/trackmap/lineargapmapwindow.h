#pragma once

// The "Linear Map" window (frmLinearMap): the gap map of lineargapmap.h drawn into its image every
// 200 ms, and at the display tick after a line crossing (a crossing only marks it for that tick),
// with the click zones of its cars.

#include "app/analysiswindowframe.h"
#include "trackmap/lineargapmap.h"

#include <QImage>

#include <functional>
#include <memory>

class IniFile;
class QLabel;
class QTimer;
class RaceModel;
class TfrmMain;

// Paints a display list on `image` in `font`. A band whose drawing fails sets `caption` to its
// failure text; a failing marker is skipped.
void PaintLinearMap(QImage& image, const LinearMapDisplay& display, const QFont& font, QString& caption);

struct LinearMapServices
{
    RaceModel* Model = nullptr;
    // The program settings' pit-stop time (time units) and fuel flow rate (0 = not used).
    std::function<int()> PitStopTime;
    std::function<double()> FuelFlowRate;
    // The main track map's marker colours, null while there is no map.
    std::function<const MarkerSettings*()> TrackMapMarkers;
    // Sets the program-wide team-car colour (the main track map's).
    std::function<void(uint32_t colour)> SetTeamCarColor;
    // Holds the live model against the decoding worker for one drawing (unset: nothing to hold).
    std::function<std::shared_ptr<void>()> holdModel;
    AnalysisFrameServices Frame;
};

class TfrmLinearMap : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmLinearMap(LinearMapServices services, QWidget* parent);
    ~TfrmLinearMap() override;

    LinearMapOptions Options;
    QList<TTimeRange> CustomTimeRanges;
    QList<THitZone> HitZones;

    // Redraws the map into the image and sets the caption and HitZones.
    void RefreshDisplay();
    // The number of drawings so far.
    int Redraws() const { return redraws_; }
    QLabel* Image() const { return imgGapMap_; }
    QTimer* RefreshTimer() const { return tmrRefreshDisplay_; }

    // The popup's commands: the menu's checks applied to the window (orientation, border, stay on
    // top) and the map redrawn; the prompts; a click on the map ("Hit Car " and the car's number).
    void ApplyOptions();
    void SetCustomScale();
    void SetCarTransparency();
    void AddTimeRange();
    void ClearCustomRanges();
    void ClickAt(QPoint at);
    void SetColour(uint32_t LinearMapOptions::*colour);
    void SetMapFont();
    // "Pass Around Eligible": when it becomes checked, the pass-around colour and the outline width.
    void SetPassAround();
    // What creation reads: the settings of `ini` (the program settings file), the font colour set
    // off the background, and the options applied.
    void LoadCreationSettings(const IniFile& ini);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Output;
    void BuildMenu();
    void ReadMenu();
    // Moves a floating window whose bottom or right edge passes the desktop's back onto it.
    void KeepOnDesktop();
    // The leader, slow-car, team-car and highlight colours of the track map, when there is one.
    void CopyTrackMapColours();
    // The window's own keys of its section ("BGColor", "FGColor", "EdgeWidth", "CarAlpha",
    // "LeaderColor", "SlowThreshold"); absent keys give the defaults.
    void LoadOwnSettings(const IniFile& ini, const QString& section);
    void SaveOwnSettings(IniFile& ini, const QString& section) const;
    LinearMapServices services_;
    std::unique_ptr<Output> output_;
    QLabel* imgGapMap_ = nullptr;
    QTimer* tmrRefreshDisplay_ = nullptr;
    QImage bmpBuffer_;
    int redraws_ = 0;
    bool applying_ = false;  // inside ApplyOptions (its show of a restyled window)
    double customScale_ = 0; // seconds
};

// Registers the factory of "TfrmLinearMap" (the one window "frmLinearMap").
void InstallLinearMap(TfrmMain& main);
