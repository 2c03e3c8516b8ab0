#include "shared/ui/uiservices.h"

void InstallUiServices()
{
}
