#pragma once

// The settings dialog in the program: its factory (made once at start-up, hidden) and the main
// window's entry points that open it or write into it.

class TfrmMain;
class TfrmSetup;

// Registers the dialog's factory and connects "Configuration", "Track Editor", "Set Fuel Economy",
// the option changes, the status tick and the processed-message count to it.
void InstallSetupDialog(TfrmMain& main);

// The dialog once start-up made it; null before.
TfrmSetup* FindSetupDialog(const TfrmMain& main);
