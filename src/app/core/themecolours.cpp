/*
 * Ties each colour choice to its settings key and its ColourSettings member, and supplies what
 * switching the theme needs: the theme's fixed colours, a car colour table to suit and the write
 * to the settings file. The functions share no state and work on what the caller passes in.
 */
#include "app/core/themecolours.h"

#include "app/core/settingskeys.h"
#include "app/core/startupwindows.h"
#include "model/carcolours.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/inifile.h"

const std::array<ColourChoiceInfo, 9>& ColourChoices()
{
    using C = ColourChoice;
    // The entries must stay in the order of the enumeration, because ColourChoiceOf uses the
    // enumerator's value as an unchecked index: LappedCar is 3 and so the fourth entry.
    static const std::array<ColourChoiceInfo, 9> choices = {{
        {C::Application, "Application", &ColourSettings::Application},
        {C::SessionBest, "SessionBest", &ColourSettings::SessionBest},
        {C::PersonalBest, "PersonalBest", &ColourSettings::PersonalBest},
        {C::LappedCar, "LappedCar", &ColourSettings::LappedCar},
        {C::Highlight, "Highlight", &ColourSettings::Highlight},
        {C::Shaded, "Shaded", &ColourSettings::Shaded},
        {C::TeamCar, "TeamCar", &ColourSettings::TeamCar},
        {C::Flash, "Flash", &ColourSettings::Flash},
        {C::Title, "Title", &ColourSettings::Title},
    }};
    return choices;
}

const ColourChoiceInfo& ColourChoiceOf(ColourChoice choice)
{
    return ColourChoices()[static_cast<size_t>(choice)];
}

ThemeColours ThemeColoursFor(bool dark)
{
    // The values fill Application, Shaded and Title in that order.
    if (dark)
        return {static_cast<int32_t>(ColourBlack), static_cast<int32_t>(RgbColour(32, 32, 32)), 0};
    return {static_cast<int32_t>(ColourWhite), static_cast<int32_t>(RgbColour(192, 192, 192)),
            static_cast<int32_t>(RgbColour(128, 128, 128))};
}

void BuildThemeCarColourTable(RaceModel& model, bool dark)
{
    BuildColourTable(model, 99, 0, 0, 1.0f);
    // Lightening works on the table in place, so it has to follow a fresh build; repeated on the
    // same table it would lighten the colours again.
    if (dark)
        for (int32_t& colour : model.CarColourTable)
            colour = static_cast<int32_t>(LightenColour(static_cast<uint32_t>(colour), 50));
}

bool WriteThemeState(const QString& settingsFile, const ColourSettings& colours, const QString& itemName, bool checked,
                     QString* error)
{
    IniFile ini(settingsFile);
    // The chain stops at the first step that fails, so the file is updated only after all three
    // values were written to the image.
    const bool written = ini.WriteInteger(SettingsSection::Colors, SettingsSection::Application, colours.Application) &&
                         ini.WriteInteger(SettingsSection::Colors, SettingsKey::Shaded, colours.Shaded) &&
                         ini.WriteBool(MainWindowName, itemName, checked) && ini.UpdateFile();
    if (!written && error)
        *error = ini.ErrorString();
    return written;
}
