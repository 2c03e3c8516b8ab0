#pragma once

// Fills the main window's steps (mainwindowsteps.h) with the parts of the program that exist and
// registers the window factories (windowset.h) of the windows that replace their placeholders. The
// program entry calls it once, before the main window's creation handler runs; each part adds its
// wiring here, in a function of its own.

class TfrmMain;
class WindowSet;

void InstallProgramSteps(TfrmMain& main, WindowSet& windows);
