/*
 * Gathers the inputs of a refresh into one options struct and builds the table that maps column
 * ids to renderers. Registering a renderer simply assigns its slot, so if two families claimed the
 * same id, the later call would win.
 */
#include "grids/core/resultrenderer.h"

#include "app/core/appsettings.h"
#include "grids/core/resultrendererfamilies.h"
#include "shared/optionset.h"

int LTRBaseLapMode(const OptionSet& options)
{
    using P = ProgramOption;
    // The order is the mode number itself, so reordering these items changes what each mode means.
    constexpr P kItems[] = {P::LTRAverageLap,   P::LTRBestLap,   P::LTRLastLap,
                            P::LTRP1AverageLap, P::LTRP1BestLap, P::LTRP1LastLap};
    for (int mode = 0; mode < 6; ++mode)
        if (options.isChecked(kItems[mode]))
            return mode;
    return 0;
}

ResultRenderOptions ReadResultRenderOptions(const OptionSet& options, const AppSettings& settings)
{
    using P = ProgramOption;
    ResultRenderOptions o;
    o.ShowAsSpeed = options.isChecked(P::ResultsShowAsSpeed);
    o.FullName = options.isChecked(P::FullName);
    o.LiveGapOnTrack = options.isChecked(P::LiveGapOnTrack);
    o.IncludeTowCar = options.isChecked(P::IncludeTowCar);
    o.LTRThreshold = settings.LTRThreshold;
    o.LTRBaseLap = LTRBaseLapMode(options);
    o.HoldTime = settings.HoldTime;
    o.ExcludeOtherClasses = options.isChecked(P::ExcludeOtherClasses);
    // Only the addresses are kept, so both objects must outlive the returned struct.
    o.Options = &options;
    o.Settings = &settings;
    return o;
}

const ResultRendererTable& ResultRenderers()
{
    // Built on the first call and constant afterwards; initialisation of a local static is
    // thread-safe in C++.
    static const ResultRendererTable table = [] {
        ResultRendererTable t;
        RegisterTeamCarColumns(t);
        RegisterIdentityColumns(t);
        RegisterLapTimeColumns(t);
        RegisterGapColumns(t);
        RegisterPitStintColumns(t);
        RegisterOvalQualifyingColumns(t);
        RegisterProjectionColumns(t);
        RegisterEntrantColumns(t);
        RegisterFuelColumns(t);
        RegisterLapStatisticsColumns(t);
        RegisterSectionColumns(t);
        return t;
    }();
    return table;
}
