#include "ui/uiservices.h"

#include "model/pictureloader.h"
#include "shared/colours.h"
#include "ui/pictureimages.h"
#include "ui/uicolours.h"

void InstallUiServices()
{
    // System colours of settings and grids follow the desktop's palette.
    SetSystemColourResolver(&PaletteSystemColour);
    // Car-number pictures are decoded here; the core only picks the files.
    SetPictureLoader(&LoadImagePicture);
}
