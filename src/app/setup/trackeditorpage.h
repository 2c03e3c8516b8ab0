#pragma once

// The "Track Editor" page of the settings dialog: the track model's timing lines and sections in
// two editable grids, the track's names, length, control lines and special sections, the tow
// timelines, the maximum track time and the handling of the feed's track message ("Ignore $T",
// "Custom $T"). Its computing half is setup/core/trackeditor.h. Grid cells and boxes are pending
// until Save; the timing-line edits, Disable Section, Apply Timeline to Sections and Reset Track
// change the model at once; Add Section, Delete Section and Save also write the track definition
// file and the session database.

#include "app/setup/core/trackeditor.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <mutex>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class RaceModel;

struct TrackEditorServices
{
    RaceModel* model = nullptr;
    std::mutex* inputLock = nullptr; // held around every change of the model
    // The decoder's track-message switch: its state (none without a decoder) and a new state.
    std::function<std::optional<bool>()> trackMessagesOn;
    std::function<void(bool on)> setTrackMessagesOn;
    // A line decoded as if received, with the track message switched on (takes the input lock).
    std::function<void(const QString& line)> injectFeedLine;
    // The track map writes its whole track definition file (takes the input lock).
    std::function<void()> saveMapDefinition;
    // The track map's Load Map.
    std::function<void()> loadMap;
};

class TrackEditorPage : public QWidget
{
    Q_OBJECT

public:
    explicit TrackEditorPage(TrackEditorServices services, QWidget* parent = nullptr);

    // The fill: with `full` (a Sender) the boxes, Ignore $T and the timelines grid too; without it
    // only the sections grid. Callable at any time, visible or not.
    void Fill(bool full);
    TrackUnit Unit() const;

    // The commands of the tab.
    void Save();
    void AddSection();
    void DeleteSection();
    void DisableSection();
    void ApplyTimelineToSections();
    void ResetTrack();
    void EditTimeline();
    void TimelineKeyReleased(int key);
    void SetIgnoreT(bool ignore);
    void SetCustomT(bool on);
    void RevealIgnoreT();
    void Regenerate();
    void Load();
    // "Max Track Time": applied by the host dialog when it is left.
    QLineEdit* MaxTrackTimeEdit() const { return maxTrackTime_; }

    // The cell of the last mouse press in each grid (data rows from 0; -1 none).
    void SetActiveRow(int row) { activeRow_ = row; }
    void SetTimelineRow(int row) { timelineRow_ = row; }

    QTableWidget* Timelines() const { return timelines_; }
    QTableWidget* Sections() const { return sections_; }
    QMenu* SectionMenu() const { return menu_; }

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* AddBox(class QFormLayout* form, const char* name, const char* caption, const char* hint = nullptr);
    QList<TrackGridRow> GridRows(const QTableWidget* grid) const;
    void ShowRows(QTableWidget* grid, const QStringList& titles, const QList<TrackGridRow>& rows);
    TrackEditorBoxes Boxes() const;
    // A fill without a Sender, and the timelines grid again (pending box edits are kept).
    void FillAfterTimelineEdit();
    // Writes the track definition file and the session database, fills the tab.
    void SaveAndStore();
    // The section named in the sections grid's active row; -1 none.
    int ActiveSection() const;
    // The name of that section once the user confirmed the question about it; empty otherwise.
    QString ConfirmActiveSection(const QString& question, const QString& warning) const;
    std::unique_lock<std::mutex> Lock() const;

    TrackEditorServices services_;
    QLabel* lengthLabel_ = nullptr;
    QLineEdit* maxTrackTime_ = nullptr;
    QCheckBox* ignoreT_ = nullptr;
    QCheckBox* customT_ = nullptr;
    QButtonGroup* units_ = nullptr;
    QTableWidget* timelines_ = nullptr;
    QTableWidget* sections_ = nullptr;
    QMenu* menu_ = nullptr;
    QHash<QString, QLineEdit*> boxes_;
    int activeRow_ = -1;
    int timelineRow_ = -1;
};
