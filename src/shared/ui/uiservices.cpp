#include "shared/ui/uiservices.h"

#include "shared/colours.h"
#include "shared/ui/uicolours.h"

void InstallUiServices()
{
    // System colours of settings and grids follow the desktop's palette.
    SetSystemColourResolver(&PaletteSystemColour);
}
