#pragma once

// The frame the two driver reports share (the drive-times report and the driver-performance
// report): a data-aware grid "dbgResults" over the report's own table, the car list, the "Classes"
// and "Driver Ratings" sub-menus, the title-click sort, Hide Column, the driver-classification
// assignment (Ctrl + left click on a Rating cell) and the output commands, on the analysis window
// frame (docking, settings, print, CSV, clipboard, font). Each report adds its table, its popup
// items, its option handler and its column widths.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecardwindow.h"

#include <functional>
#include <memory>

class DBGrid;
class IniFile;
class ReportTable;
struct UserPrompts;

// What a driver report reads of the main window (what a time card reads, and more).
struct DriverReportServices : TimeCardServices
{
    // The driver ratings file ("Drivers.txt"); may be null.
    std::function<IniFile*()> ratings;
    // The questions of the report's commands (scripted by a test).
    std::function<UserPrompts()> prompts;
    // The settings dialog's sub-tab of the report is filled again after an option changed.
    std::function<void()> settingsTab;
    // Opens the stint report of a car (the drive-times report's double-click).
    std::function<void(const QString& car)> showStintReport;
};

// How the two reports differ in what the frame does.
struct DriverReportRules
{
    // The section of "Drivers.txt" that keeps the rating items' check states.
    QString RatingsSection;
    // The cars picked for the windows (Selected) are listed too.
    bool SelectedCars = false;
    // The last column takes neither Hide Column nor the rating assignment.
    bool LastColumnFixed = false;
    // A rating whose row cannot be written is still stored in "Drivers.txt".
    bool StoreRatingAfterFailedRow = false;
};

// The fixed values both reports share: a 640 x 480 window with the report's own popup, closed by
// `closeKey` only while it floats, updated on laps, crossings and entries, kept on the desktop after
// its settings are read.
AnalysisWindowDesign DriverReportDesign(const QString& name, const QString& caption, const QKeySequence& closeKey);

class DriverReportFrame : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    DBGrid& Grid() const { return *grid_; }

    // The cars listed (FillCarList fills it).
    QStringList CarList;
    // The column that Hide Column hides (-1: none).
    int ActiveCol = -1;

    QMenu* SubMenu(const QString& name) const;
    // The rating item of a rating, made when missing (checked as "Drivers.txt" says).
    QAction* RatingItem(const QString& rating);

    // The list of cars: team cars, selected cars (driver performance), and with "Show All Cars" the
    // cars of the team car's class or of the checked classes. An empty list checks "Show All Cars"
    // for the next rebuild.
    virtual void FillCarList();
    // The "Classes" sub-menu brought up to date (the popup's opening).
    void ppmMenuPopup();
    // The option handler of the check items (null: every option applied again).
    virtual void toggleMenuItem(QAction* sender) = 0;
    // "Reset Columns": the columns of the table's fields at the report's sample widths.
    virtual void ResetColumns() = 0;
    void HideColumn();
    // "Save layout": the window's settings into the program settings file.
    void SaveLayout();
    // A click on a column title: sorts by it, again descending; the former column comes second.
    void SelectIndex(int column);
    const ReportSortOrder& SortOrder() const { return sort_; }
    // Ctrl + left click on a Rating cell: "Assign Driver Classification".
    void AssignRating(int row, int column);

protected:
    DriverReportFrame(const AnalysisWindowDesign& design, AnalysisFrameServices frame, DriverReportServices services,
                      DriverReportRules rules, QWidget* parent);
    // Sets up the grid over `model` with the output commands; `hasTable` tells whether the table
    // exists now. Called once by the report's constructor.
    void SetUpContent(TimeCardModel* model, std::function<bool()> hasTable);
    // The report's table now (null while it has none).
    virtual ReportTable* ResultTable() const = 0;
    // The common items from "Hide Column" to "Classes" without those a report puts between them:
    // `afterRatings` adds the report's items between "Driver Ratings" and "Exclude Other Classes".
    void AddLeadingItems(const std::function<void()>& afterRatings);
    // A command item and a check item handled by toggleMenuItem.
    QAction* AddCommand(const char* name, const char* caption, const QKeySequence& key, std::function<void()> handler);
    QAction* AddOption(const char* name, const char* caption, bool checked);
    // The refresh and export items from "Refresh" to "Load Layout" in the frame's order.
    void AddOutputItems(const std::function<void()>& refresh, const std::function<void()>& loadLayout);
    // The common part of an option change: "All" of "Classes" checks every class item, the car list,
    // a rating item's state into "Drivers.txt", the settings saved.
    void ApplyOptionChange(QAction* sender);
    // The grid's column widths: the text width of `sample` plus 10 pixels.
    int ColumnWidth(const QString& sample) const;
    // Shows (width > 0) or hides (0) a column.
    void SetColumnWidth(int column, int width);
    // How the rows are painted: bands of one row, team cars, "Car Color Rows", class colours.
    TimeCardPaint ReportPaint() const;
    // The window takes the main window's colour (the show handler's start).
    void TakeMainColour();
    // Whether the main window shows times as "m:ss.nnn", and the session's time digits.
    bool ShowMinutes() const;
    int TimeDigits() const;
    IniFile* Ratings() const;
    UserPrompts Prompts() const;
    // Mouse handling around a press or a release on the grid (the drive-times report holds its
    // timer meanwhile).
    virtual void MouseHandling(bool /*busy*/) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    DriverReportServices services_;
    DBGrid* grid_ = nullptr;
    TimeCardModel* model_ = nullptr;
    ClassFilter classes_;
    ReportSortOrder sort_{QString(), QString()};

private:
    void SetActiveCol(int column, bool rightButton);
    bool ColumnTakesCommands(int column) const;

    DriverReportRules rules_;
    std::unique_ptr<AnalysisOutput> output_;
    Qt::MouseButton headerButton_ = Qt::NoButton;
};
