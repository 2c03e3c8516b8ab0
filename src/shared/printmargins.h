#pragma once

class IniFile;

// The user's print margins in inches, read by every print routine. They start at 0.
struct TPrintMargins
{
    double Top = 0;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
};

// The process-wide margins (main thread only).
extern TPrintMargins PrintMargins;

// Section "Print" of the program settings, keys "Top Margin", "Bottom Margin", "Left Margin" and
// "Righ Margin" (so spelled in existing files; written in this order), each a decimal number of
// inches, default 0.
void LoadPrintMargins(const IniFile& ini, TPrintMargins& margins);
// False when a key cannot be written.
bool SavePrintMargins(IniFile& ini, const TPrintMargins& margins);
