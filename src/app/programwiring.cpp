#include "app/programwiring.h"

#include "app/mainwindow.h"
#include "app/windowset.h"

void InstallProgramSteps(TfrmMain& /*main*/, WindowSet& /*windows*/) {}
