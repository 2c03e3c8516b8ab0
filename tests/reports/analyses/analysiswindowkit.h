#pragma once

// The started program with its window management and the four analysis windows, for the tests of
// one analysis window, and a grid's cells as rows of texts.

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "feed/inputloop.h"
#include "grids/core/resultsgrid.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindows.h"

#include <chrono>

struct AnalysisWindowKit : ProgramKit
{
    AnalysisWindowKit()
    {
        started = Start([](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *m.Windows_);
            InstallAnalysisWindows(m);
        });
        // Each drain decodes all that was fed: the windows see the whole chunk at its tick, however
        // slow the machine.
        if (started)
            main->Loop().SetDrainSlice(std::chrono::milliseconds::zero());
    }
    ~AnalysisWindowKit() { WindowSet::ClearFactories(); }

    // "F1" to "F4".
    TAnalysisWindow* Window(const QString& name) const { return dynamic_cast<TAnalysisWindow*>(windows->Find(name)); }

    bool started = false;
};

// Every row of the grid, the title row first.
inline QList<QStringList> AnalysisGridRows(const ResultsGrid& grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            row << grid.Cell(c, r);
        rows << row;
    }
    return rows;
}

// A short generated race for the analysis windows: six cars, a quarter of an hour, 40 s laps.
inline RaceFeedSettings ShortAnalysisRace()
{
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.25;
    settings.sections = 6;
    settings.lines = 8;
    settings.baseLapMs = 40000;
    return settings;
}
