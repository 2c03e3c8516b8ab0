/*
 * Connects the stint report windows to the main window: a factory makes them, a service bundle
 * gives them their data, and a shut-down step closes them. InstallStintReports has to run first,
 * because ShowStintReport has its new windows made under the class name registered there. The
 * callbacks hold the main window through a QPointer, so they do nothing once it is gone. Per-car
 * windows live in the StintReports group and are reused by slot.
 */
#include "reports/timecards/stintreports.h"

#include "app/analysisframeservices.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/timecarddispatch.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "reports/timecards/stintreportwindow.h"
#include "reports/timecards/timecards.h"

#include <QPointer>

namespace {

const QString kStintClass = QStringLiteral("TfrmStintReport");
const QString kStintMainName = QStringLiteral("frmStintReport");
const QString kStintPerCarName = QStringLiteral("StintReport_");

StintReportServices StintServicesOf(TfrmMain& main)
{
    StintReportServices services;
    // Assigns only the base part of `services`; the members added for stint reports are filled in
    // below.
    static_cast<TimeCardServices&>(services) = TimeCardServicesOf(main, GridKind::StintReport);
    QPointer<TfrmMain> owner(&main);
    // The report is looked up at each call, so one that is opened or closed later is noticed.
    services.driveTimes = [owner]() -> std::optional<DriveTimeLimits> {
        // Nothing without a drive-times report (a program started with only some of its windows).
        const auto* source =
            owner ? dynamic_cast<const DriveTimeSource*>(owner->Windows().Find(DispatchKey::DriveTimesReport))
                  : nullptr;
        if (!source)
            return std::nullopt;
        return source->DriveTimes();
    };
    services.showTimeCard = [owner](const QString& car) {
        if (owner && owner->TimeCards().hooks.showTimeCard)
            owner->TimeCards().hooks.showTimeCard(car);
    };
    return services;
}

// Entries of another type stay in the list as null, so that an index here is still the slot in the
// group.
QList<TfrmStintReport*> StintPerCarWindows(TfrmMain& main)
{
    QList<TfrmStintReport*> windows;
    for (AnalysisWindow* window : main.Windows().Group(WindowGroup::StintReports))
        windows.append(dynamic_cast<TfrmStintReport*>(window));
    return windows;
}

} // namespace

TfrmStintReport* ShowStintReport(TfrmMain& main, const QString& carNumber)
{
    const QList<TfrmStintReport*> windows = StintPerCarWindows(main);
    qsizetype slot = 0;
    // With slot 0 visible for car 12 and slot 1 hidden, car 12 gets slot 0 and car 7 gets slot 1.
    // If both were visible for other cars, the loop would end at 2 and "StintReport_2" would be
    // made.
    while (slot < windows.size() && windows[slot] && windows[slot]->isVisible() &&
           windows[slot]->CarListText() != carNumber)
        ++slot;
    TfrmStintReport* window = slot < windows.size() ? windows[slot] : nullptr;
    if (!window) {
        if (!main.Windows_)
            return nullptr;
        StartupWindowEntry entry;
        entry.ClassName = kStintClass;
        entry.ObjectName = kStintPerCarName + QString::number(slot);
        entry.Caption = QStringLiteral("Stint Times Report");
        const MadeWindow made = main.Windows_->Make(entry);
        window = dynamic_cast<TfrmStintReport*>(made.Entry);
        // A window of another type, or the team cars' one, is of no use here and is deleted before
        // it can join the group.
        if (!window || !window->PerCar()) {
            delete made.Object;
            return nullptr;
        }
        // The tag is set before the car number and the first show, since a changed tag replaces
        // the window's table object.
        window->SetTag(int(slot));
        main.Windows().AddToGroup(WindowGroup::StintReports, window);
    }
    window->SetCarListText(carNumber);
    window->LoadSettingsFrom(QString());
    if (window->isVisible()) {
        // Only brought forward: its rows change at its next refresh.
        window->raise();
        window->activateWindow();
    } else {
        window->show();
    }
    return window;
}

void InstallStintReports(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    // The factory is registered statically and may be called after the main window has gone; it
    // then makes nothing.
    WindowSet::SetFactory(kStintClass, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        // The object name alone decides: "frmStintReport" is the team cars' report,
        // "StintReport_0" a per-car one.
        const bool perCar = entry.ObjectName != kStintMainName;
        auto* window = new TfrmStintReport(MainWindowFrameServices(*owner), StintServicesOf(*owner), perCar, parent);
        window->setObjectName(entry.ObjectName);
        window->LoadSettingsFrom(QString());
        return MadeWindow{window, window};
    });
    main.steps.closeStintReport = [owner] {
        if (!owner)
            return;
        if (auto* window = dynamic_cast<QWidget*>(owner->Windows().Find(kStintMainName)))
            window->close();
        // The loop runs over a separate list, so a close that changes the group cannot disturb it.
        for (TfrmStintReport* window : StintPerCarWindows(*owner))
            if (window)
                window->close();
    };
}
