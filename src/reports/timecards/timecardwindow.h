#pragma once

// A time card window: the laps of one car or a list of cars, one row per lap, in a data-aware grid
// over the card's table (reports/timecards/core/timecardtable.h), kept up to date by the
// main window's time-card pass. Any number of cards may be open; the program's first instance,
// "frmTimeCard" (Tag -1), is never shown and only holds the cards' settings (section "F6").
//
// The card sits in the analysis window frame (docking, settings, output commands), with a popup
// menu of its own. Its show handler FormShow takes a reason: only Refresh fills the card; any
// other reason only prepares the window, the table and the grid's columns.

#include "app/analysiswindowframe.h"
#include "app/core/timecarddispatch.h"
#include "grids/core/gridstylesettings.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/timecards/core/timecardcolumns.h"
#include "sessiondb/readonlyquery.h"

#include <QPointer>

#include <functional>
#include <memory>

class DBGrid;
class FeedInput;
class RaceModel;
class TimeCardModel;
class TimeCardTable;
struct SessionDatabase;

// The section of the program settings that holds the placement and font of every card.
inline const QString TimeCardSettingsSection = QStringLiteral("F6");

// Why FormShow runs.
enum class TimeCardShowReason {
    Show,    // shown, or its tab brought forward
    Refresh, // "Refresh" (F6), the live update, an option change
    Font,    // "Set Font"
    Mpg,     // the hidden "MPG" item
};

// What a card reads of the main window; each may be unset.
struct TimeCardServices
{
    RaceModel* Model = nullptr;
    SessionDatabase* Database = nullptr;
    FeedInput* Input = nullptr;
    // The main window's colour and its grid title colour.
    std::function<QColor()> windowColour;
    std::function<QColor()> titleColour;
    // "Use Alternate Section Names", "m:ss.nnn" (Show Minutes), "Docking Locked".
    std::function<bool(const QString& itemName)> mainItemChecked;
    // Brings a window forward wherever it is (the main window's show-or-toggle).
    std::function<void(QWidget* window)> revealWindow;
    // The settings dialog's F6 tab is shown again after an option changed.
    std::function<void()> tabF6Show;
    // The colours and options of the grid colouring (team cars, shaded rows, car colours).
    std::function<GridStyleSettings()> gridStyle;
};

class TfrmTimeCard : public AnalysisWindowFrame, public TimeCardTarget
{
    Q_OBJECT

public:
    TfrmTimeCard(AnalysisFrameServices frame, TimeCardServices services, QWidget* parent);
    ~TfrmTimeCard() override;

    // The card's number: 1 for the first card, -1 for the settings holder. Set once, before the
    // card is first shown.
    int Tag() const { return tag_; }
    void SetTag(int tag);
    // The car-list text the card was opened for; empty once it was closed.
    QString CarListText;

    DBGrid& Grid() const { return *grid_; }
    TimeCardModel& Model() const { return *model_; }
    TimeCardTable& Card() const { return *card_; }

    // The show handler (also Refresh, the live update's refresh and the option changes' rebuild).
    void FormShow(TimeCardShowReason reason);
    // Adds the laps of the listed cars (empty: every car).
    void RefreshTimeCard(const QString& carList);
    // "AddCarToTimeCard": one more car on the card.
    void AddCarToTimeCard(const QString& carNumber);
    // "Update Car List": asks for the cars to display.
    void UpdateCarList();
    // The seven rebuild options: the settings saved, the table dropped and refilled.
    void UpdateMenuItem();
    // "Reset Columns".
    void ResetColumns();
    // "All Sections".
    void ToggleAllSections();
    // "Hide Column": the column of the last right click.
    void HideColumn();
    // "Save layout" and "Load Layout" (the program settings file and its ".dbg" layout file).
    void SaveLayout();
    void LoadLayout();
    // Loads the settings from the ini file named (empty: the program settings file to read).
    void LoadSettingsFrom(const QString& fileName);
    // Saves the settings into the ini file named (empty: the program settings file), and the
    // grid's column layout beside it.
    bool SaveSettingsTo(const QString& fileName);
    // The column under the last mouse press in the grid; -1 when it was outside the columns.
    int ActiveCol = -1;

    // A click on a column title: sorts by its field, ascending, then descending on the next
    // click; the field sorted by before comes second. On the card's table and on a query alike.
    void SelectIndex(int column);
    // The sort in force (the first field, " DESC" when descending, and the one before).
    const ReportSortOrder& SortOrder() const;

    // "Custom Query": asks for the query (prefilled with the last one) and shows its rows; a
    // cleared text shows the card's table again. Only one statement that reads rows runs.
    void SetCustomQuery();
    // "Top Laps Filter", "Green Laps", "Non-Green Laps": the query of the filter, then SetCustomQuery.
    void TopLapsFilter();
    void GreenLaps();
    void NonGreenLaps();
    // A query's rows are shown (Custom Query checked).
    bool FilterShown() const { return filterShown_; }
    // A query runs (on the user connection, beside the feed); its rows replace those shown when
    // they come. "Close" (Esc) stops it first.
    bool QueryRunning() const;
    // The most rows a query shows.
    static constexpr int MaxQueryRows = 100000;
    // The text of the last query asked for.
    const QString& QueryText() const { return querySql_; }
    // "Compare 2 Laps": the laps of two cars between the laps each ended at a moment.
    void Compare2Laps() override;

    // --- AnalysisWindow
    void LoadSettings(const IniFile& ini, const QString& section) override;

    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

    // --- TimeCardTarget
    bool Refreshing() const override { return refreshing_; }
    bool HasResult() const override;
    bool LiveUpdate() const override;
    void SetLiveUpdate(bool checked) override;
    bool ShowAll() const override;
    QStringList Cars() const override;
    void RefreshTimeCard() override { RefreshTimeCard(QString()); }
    void RefreshCars() override { FormShow(TimeCardShowReason::Refresh); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    void SyncOptions();
    // Shows the table's rows: those the card wrote since the last show, or every row when
    // `readWhole`; when its columns changed, fits their widths and loads the layout.
    void ShowRows(bool fitColumns, bool readWhole = false);
    void FitFirstColumns();
    void ApplyLayoutFile();
    void RetitleColumns();
    void FollowCaption();
    void CloseCard();
    void SetActiveCol(int column, bool rightButton);
    int ColumnWidth(const QString& sample, const QString& title) const;
    void ApplyPaint();
    QString TableName();
    // Starts the query on the user connection with a copy of the card's table; `fromCommand`: asked
    // for by a command (its failure is shown, its rows make the card show the query).
    void RunQuery(const QString& sql, bool fromCommand);
    void QueryRowsRead(const std::vector<QVariantList>& rows, bool atEnd, bool full);
    void QueryFailed(const QString& message, bool cancelled);
    void ShowQueryRows();
    void LeaveQuery();

    TimeCardServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    DBGrid* grid_ = nullptr;
    TimeCardModel* model_ = nullptr;
    std::unique_ptr<TimeCardTable> card_;
    int tag_ = -1;
    bool refreshing_ = false;
    TimeCardShowReason showReason_ = TimeCardShowReason::Refresh;
    QStringList shownFields_;                     // the fields whose columns were last fitted
    Qt::MouseButton headerButton_ = Qt::NoButton; // of the last press on the column titles
    // The sorts of the card's table and of the query shown.
    // The order a table is made in.
    static ReportSortOrder FirstTableSort() { return {QStringLiteral("ElapsedTime"), QString()}; }
    ReportSortOrder tableSort_ = FirstTableSort();
    ReportSortOrder querySort_{QString(), QString()};
    // The query: the text last asked for, the text of the rows shown, and those rows as read.
    QString querySql_;
    QString shownSql_;
    bool filterShown_ = false;
    ReadOnlyQueryRows queryRows_;
    // The query running: its runner (made on first use), text, columns and whether a command or
    // a refresh started it; a refresh during a run runs it again afterwards.
    class UserQueryRunner* queryRunner_ = nullptr;
    QString runningSql_;
    QStringList runningColumns_, runningTypes_;
    bool runningFromCommand_ = false;
    bool rerunQuery_ = false;
};
