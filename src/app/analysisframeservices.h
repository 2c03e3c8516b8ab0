#pragma once

// The main window's services for the frames of its report windows.

#include "app/analysiswindowframe.h"

class TfrmMain;

// The dock manager, "Docking Locked", the main window, the session's event and track, and the
// program settings file.
AnalysisFrameServices MainWindowFrameServices(TfrmMain& main);
