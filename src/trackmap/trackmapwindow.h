#pragma once

// The track map window "Track Map" (TfrmCarTracker): the circuit with the cars moving on it. One
// class serves the main map "frmCarTracker" (it draws into the main window's map image while its
// own window is hidden, or into its own window after "UnDock"), the extra windows "Map_" + slot of
// the group MapWindows ("Add Map", layout templates) and the three analysis maps "BestLap",
// "BestSplits" and "BestRollingLap", which the refresh dispatchers redraw instead of a timer.
//
// The display tick is a single-shot timer re-armed after each refresh, so ticks never overlap.
// A refresh draws the static map (copied from its cache unless something it shows changed), moves
// the cars of the pit-lane and on-track orders, paints them in their painting order with the team
// car on top, and shows the picture. Only the main map reads map files into the shared point lists;
// every window lays the shared lists out for its own size.

#include "app/analysiswindowframe.h"
#include "shared/userprompts.h"
#include "trackmap/carmarker.h"
#include "trackmap/carposition.h"
#include "trackmap/maptransform.h"
#include "trackmap/staticmap.h"
#include "trackmap/trackdefinitionfile.h"
#include "trackmap/trackmapload.h"

#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

class QActionGroup;
class QLabel;
class QTimer;
class RaceModel;
class TfrmMain;

enum class MapWindowKind { Main, Extra, Analysis };

// What a map window needs of the program; every member may be unset.
struct TrackMapWindowServices
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock
    UserPrompts Prompts;
    // Holds the live model against the decoding worker for one refresh.
    std::function<std::shared_ptr<void>()> holdModel;
    // The wall clock as a date-time value (days); unset: the system clock.
    std::function<double()> Clock;
    // The maps folder (AppSettings::MapsFolder).
    std::function<QString()> MapsFolder;
    // Hands a line to the decoder as if received (the supplied track definition).
    std::function<void(const QString& line)> InjectFeedLine;
    // The program's highlight colour (follow cars), 0x00BBGGRR.
    std::function<uint32_t()> HighlightColor;
    // Every map window lays itself out again (after a control-line validation).
    std::function<void()> RelayoutMaps;
    // Main map only: the main window's map image, which the map draws into while its own window
    // is hidden, and the IN PIT bar of the main window that takes the map's car font and pit colour.
    QPointer<QLabel> PanelImage;
    std::function<void(const QFont& font, uint32_t pitColour)> RestyleMainCarsInPit;
    // The main window's announcement bar text (empty: none shown).
    std::function<QString()> MainAnnouncement;
};

class TfrmCarTracker : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmCarTracker(const QString& name, MapWindowKind kind, AnalysisFrameServices frame,
                   TrackMapWindowServices services, QWidget* parent);
    ~TfrmCarTracker() override;

    MapWindowKind Kind() const { return kind_; }
    bool IsMainMap() const { return kind_ == MapWindowKind::Main; }
    bool IsAnalysisMap() const { return kind_ == MapWindowKind::Analysis; }

    // --- The window's map state
    MapTransform Transform;
    QList<QPoint> TrackScreenPoints;
    QList<QPoint> PitScreenPoints;
    StaticMapLayer Layer;
    MapWindowDefinition Definition; // scale, offsets and custom labels of the track definition
    QImage bmpBuffer;               // the frame picture the refresh paints
    QFont CarFont;
    MarkerSettings Markers;           // colours and values of the car markers (the menu checks are read per refresh)
    StaticMapSettings StaticSettings; // colours, fonts and values of the static map (checks read per refresh)
    CarPositionOptions Positions;
    int RefreshInterval = 100; // ms
    double ReplaySpeed = 1.0;
    int EdgeWidth = 1;
    bool Refreshing = false;    // a refresh or a map reload is under way
    bool RefreshPaused = false; // a resize happened: the refresh waits 250 ms
    double RefreshPausedAt = 0; // date-time
    QString LastTrackStatus = QStringLiteral("X");
    QString LastPitState = QStringLiteral("X");
    QString LastDebugLine; // the last line the refresh wrote to the debug output

    // --- Controls
    QLabel* imgWTrack = nullptr; // the window's own map image
    QLabel* imgTrack() const;    // where the map is shown now
    QLabel* txtCarsInPit = nullptr;
    QLabel* txtLappedCars = nullptr;
    QLabel* txtAnnouncements = nullptr;
    QTimer* DisplayTimer = nullptr;
    QTimer* tmrUpdateCarsInPit = nullptr;
    QList<QLabel*> SectionLabels;       // section and trap labels (not in the main map)
    QList<QLabel*> CustomLabelControls; // custom labels (main map only)

    // The map menu's items by name.
    QAction* MenuItem(const QString& name) const { return items_.value(name); }
    bool Checked(const QString& name) const;

    // --- The cycle
    // The display tick: skips, refreshes, re-arms.
    void DisplayTimerTimer();
    // One refresh: flag, static map, pit-lane and track cars, the picture shown.
    void refreshmap();
    // The IN PIT strip and the announcement strip (every second).
    void UpdateCarsInPit();
    // The replay speed of the main window; the period of the next tick follows it.
    void SetReplaySpeed(double speed);
    // Holds (true) or releases the display timer (a fast replay, an import).
    void HoldDisplayTimer(bool held);
    // The map laid out again for the image's size, the static map marked for a redraw, the labels
    // placed; the refresh waits 250 ms.
    void FormResize();
    void PlaceMapLabels();
    // Marks the static map for a redraw and refreshes at once when the window is shown.
    void RedrawStatic();

    // --- Map file and track definition
    // Main map: loads a map file (folder, ".zip", ".ini" or ".csv") and lays the map out; other
    // windows take the shared lists. False when nothing was loaded.
    bool LoadTrackMapFile(const QString& fileName);
    QString MapFile() const { return mapFile_; }
    // Reads the track definition file of the loaded map into the model and the window.
    void LoadTrackDefinition();
    bool SaveTrackDefinition();
    // Makes the named lines the control lines of the map (the feed's −99 step, the menu item).
    void ValidateTrackmap(const QString& newSF, const QString& newPitSF);

    // --- Docking of the main map: its own window or the main window's panel
    void DockMap();
    // The main map draws into the main window's panel (its own window is hidden).
    bool InPanel() const;

    // --- AnalysisWindow and RefreshTarget
    bool Follows(RefreshEvent event) const override;
    void Refresh(RefreshEvent event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Canvas;
    void BuildMenu();
    void ApplyCreationRules();
    void ReadMenu();
    double Now() const;
    RaceModel& Model() const { return *services_.Model; }
    void Debug(const QString& line);
    void DrawCarList(const TArrayOfScoreboard& order);
    void MoveCars(const TArrayOfScoreboard& order);
    void ShowPicture();
    void SetImage(QLabel* image);
    TrackMapLoadContext LoadContext(bool mainMap);

    MapWindowKind kind_;
    TrackMapWindowServices services_;
    std::unique_ptr<Canvas> canvas_;
    QHash<QString, QAction*> items_;
    QHash<QString, QActionGroup*> groups_;
    QPointer<QLabel> image_; // imgTrack
    QString mapFile_;
    int markerSlot_ = 0;
    bool timerHeld_ = false;
};

// Registers the factory of the map windows, fills the shell's map hooks and connects the feed's
// and the replay's map signals.
void InstallTrackMap(TfrmMain& main);

// The main map, or null when there is none.
TfrmCarTracker* PrimaryTrackMap(const TfrmMain& main);
