#pragma once

// The replay in the main window: the replay loop over the program's input loop, the Replay menu in
// the menu bar, and the main window's replay steps (mainwindowsteps.h).

class InputLoop;
class ReplayLoop;
class TfrmMain;

// Makes the replay loop over `loop` (owned by `main`) and the Replay menu in place of the menu
// table's "mnuReplay"; fills the replay steps of `main`. The speed and the replay folder are taken
// from the program settings ([Playback] Speed and Path) at the initialisation and written back into
// them when they change.
// The loop's caption requests go to the main window's caption; the display tick shows the replay's
// progress in the Replay menu's title.
ReplayLoop& InstallReplay(TfrmMain& main, InputLoop& loop);
