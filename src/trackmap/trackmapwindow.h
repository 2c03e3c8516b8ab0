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
#include "trackmap/mapmouseediting.h"
#include "trackmap/mapsettings.h"
#include "trackmap/maptransform.h"
#include "trackmap/postpit.h"
#include "trackmap/printedmap.h"
#include "trackmap/staticmap.h"
#include "trackmap/trackdefinitionfile.h"
#include "trackmap/trackmapload.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class AppSettings;
class DockManager;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QMenu;
class QMoveEvent;
class QPrinter;
class PrintCanvas;
class QTimer;
class RaceModel;
class TfrmCarTracker;
class TfrmMain;

enum class MapWindowKind { Main, Extra, Analysis };

// The compare map's label controls of a map window: its SectionLabels, found by their tag (the
// section's index).
class SectionLabelControls : public MapLabelControls
{
public:
    explicit SectionLabelControls(TfrmCarTracker& map) : map_(map) {}
    std::optional<QPoint> Find(int index) const override;
    void Create(int index, QPoint topLeft, uint32_t colour) override;
    void Update(int index, const MapLabelLook& look, QPoint topLeft) override;

private:
    QLabel* Control(int index) const;
    TfrmCarTracker& map_;
};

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
    // The program's settings (the maps folder and the map file the main map loads).
    AppSettings* Settings = nullptr;
    // The main window's dock sites (the docking keys of the settings).
    DockManager* Docks = nullptr;
    // The main window's "Hide Inactive" item follows the map's; the main window's fastest-splits
    // reference follows the map's "vs P1" ("vs P1 Optimal" when checked, else "vs Session Optimal").
    std::function<void(bool hide)> SetMainHideInactive;
    std::function<void(bool vsP1)> SetMainVsP1;
    // The main window brings its custom windows to the front (a map became stay-on-top).
    std::function<void()> BringCustomWindowsToFront;
    // The main map (Load Map of another window loads it there too).
    std::function<TfrmCarTracker*()> PrimaryMap;
    // The main window's commands that the map shares: Unstick Cars, Set Team Car.
    std::function<void()> UnstickCars;
    std::function<void()> SetTeamCar;
    // The post-pit markers every map window shares with the post-pit window.
    PostPitCars* PostPit = nullptr;
    // "> Post Pit Settings": the post-pit window.
    std::function<void()> ShowPostPitSettings;
    // "Legend": the map legend window.
    std::function<void()> ShowLegend;
    // Main map only: the map moved, docked or floated (the windows linked to it follow).
    std::function<void()> MapPlaced;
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
    QLabel* imgFlag = nullptr; // the track status flag, over the map
    int LoadedLeft = 0;        // the position the last settings load gave the window
    int LoadedTop = 0;
    QTimer* DisplayTimer = nullptr;
    QTimer* tmrUpdateCarsInPit = nullptr;
    QList<QLabel*> SectionLabels;       // section and trap labels (not in the main map)
    QList<QLabel*> CustomLabelControls; // custom labels (main map only)

    // --- Settings (the program settings file, or a layout template)
    MapOptions Options;
    // Reads the settings from `ini` when given, else from the file `fileName`, else from the
    // program settings file; `section` is the window's own section (its name when empty).
    void LoadSettings(const QString& section, const QString& fileName, const IniFile* ini);
    // Writes the settings into the ini object and flushes it (the display timer held meanwhile).
    void WriteSettings(IniFile& ini);
    // Save > Settings: the track definition, the program settings file, the default car colour.
    void SaveMapSettings();
    // The options handed to the drawing, the markers and the estimator.
    void ApplyOptions();
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    void LoadSettings(const IniFile& ini, const QString& section) override;

    // A floating window stays on top of the others (or no longer); true when that changed.
    bool SetStayOnTop(bool onTop);
    // The main map's status bars take the map's colours and car font.
    void RestyleStatusBars();

    // The flag picture of the session's track status (DataFolder + "images/flag_....png"), shown
    // while Track Status > Enable is checked and the picture exists.
    void UpdateFlagImage();

    // The common handler of the check items (no sender: after a load, or called by name).
    Q_INVOKABLE void UpdateMenuItems();
    void UpdateMenuItems(QAction* sender);

    // --- Commands (the menu's and the settings dialog's)
    void setTrackColor();
    void SetPitColor();
    void setCautionColor();
    void setLabelColor();
    void SetBackgroundColor();
    void setLeaderColor();
    void SetSlowColor();
    void setTeamColor();
    void SetPPSColor();
    void setAlternateTireColor();
    void setQualifyingColor(const QString& itemName); // Top 6, Others, Bump, Projected P1
    // Delta R1, R2, R3, R, G by item name; all five in that order for "mnuSetAllDeltaColors".
    void setDeltaColors(const QString& itemName);
    // Default Color (only the cars in the old default) or Reset Car Colors (every car).
    void setDefaultCarColor(bool everyCar = false);
    void setCustomCarColor();
    void SetMapFont();
    void SetCustomFont();
    void setTrackTemperatureFont();
    void SetCarFont();
    // No prompt from the settings dialog: the caption and the timer follow RefreshInterval.
    void mnuRefreshIntervalClick(bool prompt = true);
    void SetCautionSpeed();
    void SetMinSpacing();
    void setPostPitSize();
    void setTrackWidth();
    void adjustSmoothing();
    void setGPSCarSize();
    void setGPSSpeedThreshold();
    void setBlueFlagThreshold();
    void SetEdgeWidth();
    void setPassAround();
    void setCarTransparency();
    void setWindowTransparency();
    void toggleBorders();
    void LoadMap();
    void LoadSettingsCommand();
    void SaveImage();
    void CopytoClipboard();
    void SetSF();
    void HideCar();
    void UnstickCars();
    void Compare2Cars();
    void Compare2Laps();
    void SetBackgroundImage();
    void ClearBackgroundImage();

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

    // One post-pit ghost of `marker` (its car a number, empty: the team car), when "Display Post Pit
    // Car" is checked; the pit-stop time, range and refuelling rate come from the program settings.
    void DrawProjectedCar(const PostPitMarker& marker);
    // A band from `start` over `span` metres, a dot when the span is at most SmoothFactor; a colour
    // below 0 is PostPitCarColor.
    void DrawPostPitBand(double start, double span, int32_t colour);

    // --- Editing with the mouse and the keys; the custom labels (trackmapmouse.cpp)
    MapMouseEditing MouseEditing;
    QPointer<QLabel> SelectedLabel; // the label control being dragged
    int SelectedLabelIndex = -1;    // its tag: the index of its section, or of its custom label
    int LabelGrabX = 0;             // where the label was grabbed, in the label
    int LabelGrabY = 0;
    int FlagDragX = -1; // where the flag picture was grabbed; -1: not dragged
    int FlagDragY = -1;
    QMenu* mnuCustomLabel = nullptr; // a custom label's popup: Edit, Font, Delete, GPS Location
    // The layout options the map's check items give.
    MapLayoutOptions LayoutOptions() const;
    // A double click: the map turns to the next multiple of 45 degrees.
    void imgTrackDblClick();
    void addCustomLabel();
    void ClearCustomLabels();
    // The popup's commands, on the custom label SelectedLabelIndex.
    void EditCustomLabel();
    void SetIndividualCustomFont();
    void DeleteCustomLabel();
    void mnuGPSLocationClick();

    // --- The printed map (trackmapprint.cpp)
    int PrintTop = 0;     // the page offset of the map while it is laid out for printing; 0 otherwise
    QRect PrintedMapArea; // where the last printed map stands on its page
    // Draws the map with its two title lines into a rectangle of the current page of `canvas`. A 0
    // argument takes its default: left and top from the print margins (they place the titles; the
    // map starts at the left and top as given, below one title line), the width and height to the
    // page's right and bottom edges. Returns the block's bottom (its height plus the top of the
    // second title line). A failure reaches the caller.
    int PrintTrackMap(PrintCanvas& canvas, int left, int top, int width, int height);
    // One page on `printer`: header, the map block and footer, titled after the team car (or car 1
    // of "Compare 2 cars"). With `dialog` the print dialog runs first. An invalid compare car gives
    // its message, unchecks "Compare 2 cars" and prints nothing. False when nothing was printed; a
    // printer failure is reported in `error`.
    bool PrintMapPage(QPrinter& printer, bool dialog, QString* error = nullptr);
    // The menu's Print: the print dialog, the page, and a message on a failure.
    void PrintFromMenu();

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
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SectionLabelControls;
    class Canvas;
    void BuildMenu();
    void ConnectCommands();
    void RestyleBars();
    std::optional<uint32_t> AskColour(uint32_t current);
    void ApplyCreationRules();
    void ReadMenu();
    // What a drawing of the static map reads, over the given layout.
    StaticMapSources DrawingSources(const MapTransform& transform, const QList<QPoint>& track,
                                    const QList<QPoint>& pit);
    // What the printed titles name.
    PrintedMapView PrintedView() const;
    double Now() const;
    RaceModel& Model() const { return *services_.Model; }
    void Debug(const QString& line);
    void DrawCarList(const TArrayOfScoreboard& order);
    void MoveCars(const TArrayOfScoreboard& order);
    void ShowPicture();
    // "Compare 2 cars" unchecked and its messages shown after a drawing that refused the cars.
    void ShowRefusedComparison();
    // The caption the drawing gives the window: an extra window keeps its slot number in the
    // default one ("Track Map 0").
    QString DrawnCaption() const;
    void SetImage(QLabel* image);
    // The mouse and key handlers of the map image, the flag picture and the label controls.
    void InstallMouseEditing();
    bool MouseEditingEvent(QObject* watched, QEvent* event);
    // A label control placed on the map: a section's (tag: its index) or a custom label's.
    void AttachLabelHandlers(QLabel* control, int tag, const QString& sectionName);
    // Label controls of an earlier placement, freed once their events are over.
    static void DiscardLabels(QList<QLabel*>& labels);
    MapEditContext EditContext(const QWidget* image);
    void ApplyEditSteps(const MapEditSteps& steps);
    void ReleaseLabel(QLabel* label);
    void AppendCustomLabel();
    // The popup's commands act only on an index of a custom label.
    bool HasSelectedCustomLabel() const;
    bool MapKeyDown(const QKeyEvent& key, bool act);
    TrackMapLoadContext LoadContext(bool mainMap);
    // The lock a step that writes the model takes: none while the refresh holds the model.
    std::mutex* WriteLock() const { return modelHeld_ ? nullptr : services_.Lock; }
    // Marks the model held for the life of the object.
    class ModelHeld
    {
    public:
        ModelHeld(bool& flag, bool held) : flag_(flag), previous_(std::exchange(flag, flag || held)) {}
        ~ModelHeld() { flag_ = previous_; }
        ModelHeld(const ModelHeld&) = delete;
        ModelHeld& operator=(const ModelHeld&) = delete;

    private:
        bool& flag_;
        bool previous_;
    };

    MapWindowKind kind_;
    TrackMapWindowServices services_;
    std::unique_ptr<Canvas> canvas_;
    QHash<QString, QAction*> items_;
    QHash<QString, QActionGroup*> groups_;
    QPointer<QLabel> image_; // imgTrack
    QString mapFile_;
    int markerSlot_ = 0;
    bool timerHeld_ = false;
    bool settingsLoaded_ = false; // the first load made the fonts
    bool modelHeld_ = false;      // the refresh holds the live model
    SectionLabelControls compareLabels_{*this};
};

// Registers the factory of the map windows, fills the shell's map hooks and connects the feed's
// and the replay's map signals.
void InstallTrackMap(TfrmMain& main);

// The post-pit markers of the program, made on first use.
PostPitCars& SharedPostPitCars(TfrmMain& main);

// The main map, or null when there is none.
TfrmCarTracker* PrimaryTrackMap(const TfrmMain& main);
