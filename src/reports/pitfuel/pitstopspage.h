#pragma once

// The "Pit Stops" page of the settings dialog: the fuel-economy fields and the per-car grid with
// its Reset, Save, CSV export and import, the race fuel planner ("Calc"), the pit windows' display
// options, the pit time, range and fuel rate, the minimum pit stop time, the team car's average-lap
// override and the warn and alert thresholds with their colours. Its computing half is
// PitStopsForm (core/pitstopsform.h); the page copies its fields into the form before each
// operation and shows the form's texts after it. It keeps no option of its own: every value lives
// with its owner, whose services the host gives it.

#include "reports/pitfuel/core/pitstopsform.h"

#include <QFont>
#include <QHash>
#include <QWidget>

#include <functional>
#include <mutex>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class FuelEconomyModel;
class RaceModel;
struct AppSettings;

struct PitStopsPageServices
{
    RaceModel* model = nullptr;
    AppSettings* settings = nullptr;
    std::mutex* inputLock = nullptr;
    // The pit windows' check items by object name (null: no such window or item).
    std::function<QAction*(const QString& itemName)> pitWindowItem;
    // The pit windows' minimum-stop recalculation without a prompt.
    std::function<void()> applyMinimumPitStopTime;
    // The pit-stop table's font, and a new one given to it (unset: no pit windows).
    std::function<QFont()> pitStopFont;
    std::function<void(const QFont& font)> setPitStopFont;
    // The main window's "Use Individual Max Laps": its state, and a click of the box (the option
    // set, then the owner's handler).
    std::function<bool()> individualMaxLaps;
    std::function<void(bool checked)> setIndividualMaxLaps;
    // The main window's "OverRide Average Laptime" without a prompt: caption, laps to go, copy.
    std::function<void()> overrideAverageLaptime;
    // The track map tab's "Pit Stop Time" given the Pit Time text.
    std::function<void(const QString& text)> showPitStopTime;
    // The host dialog's general refresh.
    std::function<void()> refreshSettings;
    // The number format of the fields (tests pass another one).
    NumberFormat format = ProgramNumberFormat();
};

class PitStopsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PitStopsPage(PitStopsPageServices services, QWidget* parent = nullptr);
    ~PitStopsPage() override;

    PitStopsForm& Form() { return form_; }
    FuelEconomyModel& GridModel() { return *model_; }
    QTableView& Grid() { return *grid_; }
    QMenu& GridMenu() { return *gridMenu_; }
    QLineEdit* Edit(const QString& name) const { return edits_.value(name); }
    QLabel* Label(const QString& name) const { return labels_.value(name); }
    QCheckBox* Box(const QString& name) const { return boxes_.value(name); }
    // The field the host's generic field handler serves ("edtPitStopDigits").
    QLineEdit* PitStopDigitsEdit() const { return Edit(QStringLiteral("edtPitStopDigits")); }

    // The tab shown (tabPitStopsShow): units, fields, grid, threshold labels, then the fields
    // validated (which saves the fuel economy).
    void ShowTab();
    // The host's general refresh: the pit windows' boxes, Minimum Pit Stop Time, Range, Fuel Rate
    // and the font of "Pit Stop Font".
    void RefreshSettings();

    // The controls' handlers, as the page runs them.
    void FieldLeft(QLineEdit* edit);
    void SaveFuelEconomy();
    void ResetFuelEconomy();
    void ExportFuelEconomy();
    void ImportFuelEconomy();
    // Double click on the grid: colours on "Car", class defaults on "CLS".
    void GridDoubleClicked(int row, int column);
    void Calculate();
    void OverrideLapTime();
    void SetPitStopFont();
    void SetThresholdColour(bool alert);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildFuelGroup();
    QWidget* BuildPlannerGroup();
    QWidget* BuildPitGroup();
    QLineEdit* AddEdit(class QGridLayout* grid, int row, int column, const char* name, const char* caption,
                       bool onExit);
    QLabel* AddLabel(const char* name, const QString& text, QWidget* parent);
    QCheckBox* AddBox(const char* name, const char* caption, QWidget* parent);
    void ReadTexts();
    void ShowTexts();
    void ShowUnits();
    void ShowThresholdLabels();
    void MarkField(QLineEdit* edit, bool accepted);
    void SetText(const char* name, const QString& text);
    QString Text(const char* name) const;
    void SetPitTime();

    PitStopsPageServices services_;
    PitStopsForm form_;
    FuelEconomyModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QMenu* gridMenu_ = nullptr;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> labels_;
    QHash<QString, QCheckBox*> boxes_;
    QHash<const QObject*, bool> exitFields_;
};
