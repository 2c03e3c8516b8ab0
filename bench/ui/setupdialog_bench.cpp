#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "app/setup/setupdialog.h"
#include "model/racemodel.h"
#include "shared/optionset.h"

#include <QAction>
#include <QObject>

namespace {

// The settings dialog's refresh with an owner holding every option item, a race model and the
// program settings: every box, radio group, colour label, font label, number field and the column
// lists are filled.
void BM_SetupRefreshSettings(benchmark::State& state)
{
    QObject holder;
    for (const ProgramOptionInfo& info : OptionSet::All()) {
        auto* item = new QAction(&holder);
        item->setObjectName(QString::fromLatin1(info.itemName));
        item->setCheckable(true);
        item->setChecked(info.defaultChecked);
    }
    RaceModel model;
    AppSettings settings;
    for (const char* title : {"P", "Nr", "Name", "Laps", "LapTime", "Gap", "Diff", "FL", "FastTime", "Pits"})
        settings.ResultsColumns.append(ColumnSetting{QString::fromLatin1(title), 60});
    SetupServices services;
    services.main.item = [&holder](const QString& name) { return holder.findChild<QAction*>(name); };
    services.main.apply = [](QObject*) {};
    services.model = &model;
    services.settings = &settings;
    services.resultsFont = [] { return QFont(); };
    services.liveSectionsFont = [] { return QFont(); };
    services.announcementFont = [] { return QFont(); };
    TfrmSetup dialog(services);
    for (auto _ : state)
        dialog.RefreshSettings();
}

} // namespace

BENCHMARK(BM_SetupRefreshSettings)->Unit(benchmark::kMicrosecond);
