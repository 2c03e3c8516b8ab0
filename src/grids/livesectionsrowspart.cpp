/*
 * Connects the core row writer to the live sections grid through callbacks. A refresh enters at
 * refreshRows, which flips the flash phase and lets rows_ write the cells; rows_ asks back for
 * settings, shown columns and shown classes through the hooks set in the constructor. Painting
 * goes through the cell styler, which joins the grid's cached styles with the freshness bar from
 * rows_ and the phase of the last refresh.
 */
#include "grids/livesectionsrowspart.h"

#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/core/optiontoggle.h"
#include "app/mainwindow.h"
#include "grids/core/gridstyle.h"
#include "grids/core/livesectionstyle.h"
#include "grids/core/sectionminimumtime.h"
#include "grids/livesectionspart.h"
#include "grids/resultsmodel.h"
#include "shared/userprompts.h"
#include "ui/dialogs.h"

LiveSectionsRowsPart::LiveSectionsRowsPart(TfrmMain& main, LiveSectionsPart& grid)
    : QObject(&main), main_(main), grid_(grid), rows_(main.Model(), grid.Cells(), main.Options())
{
    setObjectName(QStringLiteral("LiveSectionsRowsPart"));
    LiveSectionsRows::Hooks& hooks = rows_.hooks;
    hooks.tabActive = [this] { return grid_.TabActive(); };
    hooks.columnShown = [this](int column) { return grid_.Layout().IsShown(column); };
    // The live grid shows the classes the Classes sub-menus (shared with the results grid) leave on.
    hooks.classShown = [this](const QString& className) { return main_.Classes().IsShown(className); };
    // Built anew at each call, so a changed hold time, margin, compared car or frozen column count
    // takes effect the next time rows_ asks.
    hooks.settings = [this] {
        LiveSectionsRowSettings settings;
        settings.HoldTime = main_.Settings().HoldTime;
        settings.FastLapMargin = main_.Settings().FastLapMargin;
        settings.CompareCarNumber = main_.Toggler().CompareCarNumber;
        settings.FixedColumns = grid_.Layout().FrozenColumns();
        return settings;
    };
    // The callback is tested when called, not when hooked, so it may be set after this part is
    // built.
    hooks.updateFastestSplits = [this] {
        if (grid_.updateFastestSplits)
            grid_.updateFastestSplits();
    };
    hooks.setCaption = [this](const QString& text) { main_.SetCaption(text); };

    grid.refreshRows = [this] {
        // One flip per refresh: the phase starts false, so the first refresh paints with true and
        // the second with false.
        flashPhase_ = !flashPhase_;
        rows_.RefreshLiveSections();
    };
    grid.setMinimumSectionTime = [this](int column, int row) { SetMinimumSectionTime(column, row); };

    // Data rows follow the live sections rules; the titles keep the grid colouring's title rule.
    grid.Model().SetCellStyler([this](const ResultsGrid& cells, int column, int row) {
        const GridStyler& styler = grid_.Styler();
        const QString& text = cells.Cell(column, row);
        if (row <= 0 || column < 0 || column >= styler.Columns().size())
            return styler.Style(row, column, text);
        // Static because rowStyle is a reference that may bind to it; a row beyond the styler's
        // cached rows takes this default style.
        static const GridRowStyle noRow;
        const GridRowStyle& rowStyle = row < styler.Rows().size() ? styler.Rows().at(row) : noRow;
        return StyleLiveSectionsCell(styler.Env(), styler.Columns().at(column), rowStyle, row, text,
                                     rows_.FreshnessBar(column, row), flashPhase_);
    });
}

void LiveSectionsRowsPart::SetMinimumSectionTime(int column, int row)
{
    const QString title =
        column >= 0 && column < grid_.Layout().ColumnCount() ? grid_.Layout().Title(column) : QString();
    ::SetMinimumSectionTime(main_.Model(), DialogUserPrompts(), column, row, title, [this] {
        main_.RefreshBestLapPopups();
        main_.RefreshSectionPopups();
        main_.RefreshLapPopups();
    });
}

LiveSectionsRowsPart& InstallLiveSectionsRows(TfrmMain& main)
{
    if (LiveSectionsRowsPart* existing = FindLiveSectionsRows(main))
        return *existing;
    // The main window is the QObject parent and deletes the part, so callers must not.
    return *new LiveSectionsRowsPart(main, InstallLiveSections(main));
}

LiveSectionsRowsPart* FindLiveSectionsRows(const TfrmMain& main)
{
    return main.findChild<LiveSectionsRowsPart*>(QStringLiteral("LiveSectionsRowsPart"), Qt::FindDirectChildrenOnly);
}
