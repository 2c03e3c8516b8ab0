// The live side of the spreadsheet export window: the "Enabled" switch, the once-a-second check,
// the two update buttons, and the window's place in the program (start-up factory, input loop).

#include "export/excelinterface.h"

#include "app/core/displayloop.h"
#include "app/core/programsettingsstore.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "export/sheet/sheetapp.h"
#include "feed/inputloop.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QCheckBox>
#include <QPushButton>

// One timer serves two exports, the team car's and the listed cars', so it is stopped first and
// started again only if one of them needs it.
void TfrmExcelInterface::ToggleLiveUpdate()
{
    // A change of the box while the window is hidden loads no workbook and leaves the timer as it
    // is.
    if (!isVisible())
        return;
    liveupdatetimer->stop();
    liveupdatetimer->setInterval(1000);
    if (ckLiveUpdate->isChecked()) {
        LoadWorkbook(btnLoadLiveWorkbook);
        // Set before the timer starts, so the first check, a second later, already finds it.
        export_->updateNewLaps = true;
        liveupdatetimer->start();
        return;
    }
    // The listed cars go on without the team car's export.
    if (export_->LapTimes.Count() > 0)
        LoadWorkbook(btnLoadLiveWorkbook);
    // One enabled car is enough for the timer. With two cars listed and both switched off, the
    // workbook has been loaded above but the timer stays stopped.
    for (const LapTimeRow& row : export_->LapTimes.Rows())
        if (row.Enabled) {
            liveupdatetimer->start();
            break;
        }
}

void TfrmExcelInterface::LiveUpdateCheck()
{
    // Waiting for its workbook: the laps wait too (updateNewLaps stays).
    if (livePaused_)
        return;
    export_->LiveUpdateCheck();
}

void TfrmExcelInterface::UpdateAllLaps(bool newOnly)
{
    export_->UpdateAllLaps(newOnly);
}

// Only registers how the window is made; the window itself comes when the factory is called. The
// factory and the service callbacks hold the main window through a QPointer, which turns null when
// that window is destroyed, so each checks it before use.
void InstallExcelInterface(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmExcelInterface"), [owner](const StartupWindowEntry& entry,
                                                                        QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        ExcelInterfaceServices services;
        services.Model = &owner->Model();
        services.App = &TheSheetApp();
        services.Database = &TheSessionDatabase();
        services.settingsFile = [] { return ProgramSettingsFile(); };
        // Read at each call, so a colour changed in the settings takes effect without making the
        // window again.
        services.titleColour = [owner]() -> uint32_t { return owner ? uint32_t(owner->Settings().Colours.Title) : 0; };
        // The returned pointer is the hold itself: the caller keeps it for as long as it reads the
        // model and drops it to let go. Null means that nothing is held.
        services.holdModel = [owner]() -> std::shared_ptr<void> {
            return owner ? owner->Display().HoldModel() : nullptr;
        };
        services.reportLook = [owner] {
            ReportLook look;
            if (!owner)
                return look;
            const AppSettings& settings = owner->Settings();
            look.Title = uint32_t(settings.Colours.Title);
            look.TeamCar = uint32_t(settings.Colours.TeamCar);
            look.Highlight = uint32_t(settings.Colours.Highlight);
            look.ReportDigits = settings.ReportDigits;
            return look;
        };
        services.MainWindow = owner.data();
        auto* window = new TfrmExcelInterface(services, IniFile(ProgramSettingsToRead()), parent);
        window->setObjectName(entry.ObjectName);
        window->setWindowTitle(entry.Caption);
        InputLoop& loop = owner->Loop();
        // The hook is a single place: a window made later puts its own hook over the earlier
        // one's.
        loop.hooks.teamLapExportGapAhead = window->GapAheadHook();
        // With the window as context object, both connections end when it is destroyed.
        QObject::connect(&loop, &InputLoop::teamLapsPending, window, [window] { window->TeamLapsPending(); });
        QObject::connect(&loop, &InputLoop::dataCleared, window, [window](bool) { window->DataCleared(); });
        return MadeWindow{window, window};
    });
}
