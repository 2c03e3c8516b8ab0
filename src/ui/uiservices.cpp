#include "ui/uiservices.h"

#include "model/pictureloader.h"
#include "shared/colours.h"
#include "ui/pictureimages.h"
#include "ui/uicolours.h"
#include "ui/windowshortcuts.h"

void InstallUiServices()
{
    // System colours of settings and grids follow the desktop's palette.
    SetSystemColourResolver(&PaletteSystemColour);
    // Car-number pictures are decoded here; the core only picks the files.
    SetPictureLoader(&LoadImagePicture);
    // A window's own keys win over the main menu's while it has the focus.
    InstallWindowShortcutRule();
}
