/*
 * Fills one style object from the settings, the race model and the checked options, all of which
 * it only reads; the grid kind decides nothing but the font colour.
 */
#include "app/core/gridstylesettingsfill.h"

GridStyleSettings MakeGridStyleSettings(const AppSettings& settings, const RaceModel& model, const OptionSet& options,
                                        GridKind grid)
{
    const ColourSettings& colours = settings.Colours;
    GridStyleSettings style;
    style.Title = colours.Title;
    style.Shaded = colours.Shaded;
    style.TeamCar = colours.TeamCar;
    style.Highlight = colours.Highlight;
    style.LappedCar = colours.LappedCar;
    style.SessionBest = colours.SessionBest;
    style.PersonalBest = colours.PersonalBest;
    style.DeltaR1 = colours.DeltaR1;
    style.DeltaR2 = colours.DeltaR2;
    style.DeltaR3 = colours.DeltaR3;
    style.DeltaR = colours.DeltaR;
    style.DeltaG = colours.DeltaG;
    style.Warn = colours.Warn;
    style.Alert = colours.Alert;
    style.Flash = colours.Flash;

    // These three colours come from the model, unlike the ones above, which the user's colour
    // settings supply.
    style.DefaultCarColor = model.DefaultCarColor;
    style.PitColor = model.TrackMap.PitColor;
    style.AlternateTireColor = model.TrackMap.AlternateTireColor;

    style.RowsToShade = settings.RowsToShade;
    style.GrowFont = settings.GrowFont;
    style.BoldFont = settings.BoldFont;
    style.TeamCars = model.TeamCars;
    style.HoldTime = settings.HoldTime;
    style.FuelCapacity = model.DefaultFuelCapacity;
    // The thresholds belong to the current session in the model, while the Warn and Alert colours
    // above come from the settings.
    style.WarnThreshold = model.CurrentSession.WarnThreshold;
    style.AlertThreshold = model.CurrentSession.AlertThreshold;

    using P = ProgramOption;
    // The check states are taken once here, so a later click on an item reaches the grid only
    // through another call.
    style.ShadeRows = options.isChecked(P::ShadeRows);
    style.CarColorRows = options.isChecked(P::CarColorRows);
    style.GridBorders = options.isChecked(P::GridBorders);
    style.HeatMap = options.isChecked(P::HeatMap);
    style.VsBestSplits = options.isChecked(P::VsBestSplits);
    style.VsBestLap = options.isChecked(P::VsBestLap);
    style.VsP1 = options.isChecked(P::VsP1);
    style.VsOptimal = options.isChecked(P::VsOptimal);
    style.UseAlternateSectionNames = model.UseAlternateSectionNames;
    style.ExcludeOtherClasses = model.ExcludeOtherClasses;

    style.GridColour = colours.Application;
    // Any kind other than Results takes the live sections font, so a new GridKind would get that
    // colour without a compile error.
    style.FontColour = grid == GridKind::Results ? settings.ResultsFont.Color : settings.LiveSectionFont.Color;
    return style;
}
