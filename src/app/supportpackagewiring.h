#pragma once

// Help > "Package and Send configuration and log files" in the main window: the support package
// (feed/exchange/supportpackage.h) with its questions and message boxes, the data and log folders,
// [Application] Team of the program settings, and the support server of the upload settings file.

class SupportPackage;
class TfrmMain;

// Makes the command (owned by `main`, object name "SupportPackage") and connects its item.
SupportPackage& InstallSupportPackage(TfrmMain& main);
