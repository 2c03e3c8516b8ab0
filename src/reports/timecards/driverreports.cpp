/*
 * Registers with WindowSet how the two driver report windows are made, and bundles what they need
 * from the main window. A factory runs when a start-up entry asks for its window: it builds the
 * services, adds the report's own settings page callback, constructs the window, names it and
 * loads its settings. The factories and the callbacks they hand out share only a weak pointer to
 * the main window, so InstallDriverReports has to run before such an entry is opened.
 */
#include "reports/timecards/driverreports.h"

#include "app/analysisframeservices.h"
#include "app/mainwindow.h"
#include "app/setup/setupwiring.h"
#include "app/windowset.h"
#include "reports/timecards/driverperformancewindow.h"
#include "reports/timecards/drivetimeswindow.h"
#include "reports/timecards/stintreports.h"
#include "reports/timecards/timecards.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/platform/tickclock.h"
#include "shared/userprompts.h"
#include "ui/dialogs.h"

#include <QPointer>

DriverReportServices DriverReportServicesOf(TfrmMain& main)
{
    // The callbacks below can outlive the main window. QPointer then turns null, so ratings
    // returns nullptr and showStintReport does nothing.
    QPointer<TfrmMain> owner(&main);
    DriverReportServices services;
    // The cast limits the assignment to the base part of the struct, which the two driver reports
    // share with the time cards.
    static_cast<TimeCardServices&>(services) = TimeCardServicesOf(main, GridKind::StintReport);
    services.ratings = [owner]() -> IniFile* { return owner ? owner->DriverRatings() : nullptr; };
    services.prompts = [] { return DialogUserPrompts(); };
    services.showStintReport = [owner](const QString& car) {
        if (owner)
            ShowStintReport(*owner, car);
    };
    return services;
}

void InstallDriverReports(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(
        QStringLiteral("TfrmDriverPerformance"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            DriverReportServices services = DriverReportServicesOf(*owner);
            // Set here and not in DriverReportServicesOf because the two reports refresh different
            // setup pages.
            services.settingsTab = [owner] {
                if (owner)
                    FillSetupReportPage(*owner, ReportPage::DriverPerformance, true);
            };
            auto* window = new TfrmDriverPerformance(MainWindowFrameServices(*owner), std::move(services), parent);
            window->setObjectName(entry.ObjectName);
            window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
            return MadeWindow{window, window};
        });
    WindowSet::SetFactory(QStringLiteral("TfrmDriveTimesReport"),
                          [owner](const StartupWindowEntry& entry, QWidget* parent) {
                              if (!owner)
                                  return MadeWindow{};
                              DriverReportServices services = DriverReportServicesOf(*owner);
                              services.settingsTab = [owner] {
                                  if (owner)
                                      FillSetupReportPage(*owner, ReportPage::Stints, true);
                              };
                              auto* window = new TfrmDriveTimesReport(MainWindowFrameServices(*owner),
                                                                      std::move(services), TickClock::Steady(), parent);
                              window->setObjectName(entry.ObjectName);
                              window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
                              return MadeWindow{window, window};
                          });
}
