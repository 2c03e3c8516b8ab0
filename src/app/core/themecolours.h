#pragma once

// The colours the main window keeps in section Colors that the user picks one by one (the colour
// commands of the main window and the settings dialog), and what the "Dark Theme" item sets.

#include "app/core/appsettings.h"

#include <QString>

#include <array>
#include <cstdint>

class RaceModel;

// The nine colours with a command of their own.
enum class ColourChoice { Application, SessionBest, PersonalBest, LappedCar, Highlight, Shaded, TeamCar, Flash, Title };

struct ColourChoiceInfo
{
    ColourChoice Choice;
    const char* IniKey; // the key in section Colors
    int32_t ColourSettings::*Member;
};

const std::array<ColourChoiceInfo, 9>& ColourChoices();
const ColourChoiceInfo& ColourChoiceOf(ColourChoice choice);

// The colours "Dark Theme" sets when it is switched on (dark) or off.
struct ThemeColours
{
    int32_t Application = 0;
    int32_t Shaded = 0;
    int32_t Title = 0;
};
ThemeColours ThemeColoursFor(bool dark);

// The automatic car colours built anew (99 colours, automatic hue and lightness, full saturation),
// lightened by half in the dark theme.
void BuildThemeCarColourTable(RaceModel& model, bool dark);

// Writes the theme's Colors Application and Shaded and the item's check state (main window
// section, key `itemName`) into the settings file at once. False with the reason when it cannot.
bool WriteThemeState(const QString& settingsFile, const ColourSettings& colours, const QString& itemName, bool checked,
                     QString* error = nullptr);
