#include "reports/timecards/driverreports.h"

#include "app/analysisframeservices.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "reports/timecards/driverperformancewindow.h"
#include "reports/timecards/timecards.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/userprompts.h"
#include "ui/dialogs.h"

#include <QPointer>

void InstallDriverReports(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(
        QStringLiteral("TfrmDriverPerformance"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            DriverReportServices services;
            static_cast<TimeCardServices&>(services) = TimeCardServicesOf(*owner, GridKind::StintReport);
            services.ratings = [owner]() -> IniFile* { return owner ? owner->DriverRatings() : nullptr; };
            services.prompts = [] { return DialogUserPrompts(); };
            auto* window = new TfrmDriverPerformance(MainWindowFrameServices(*owner), std::move(services), parent);
            window->setObjectName(entry.ObjectName);
            window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
            return MadeWindow{window, window};
        });
}
