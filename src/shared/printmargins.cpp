/*
 * Holds the process-wide print margins and copies them between memory and the settings file, one
 * key per side.
 */
#include "shared/printmargins.h"

#include "shared/inifile.h"

TPrintMargins PrintMargins;

namespace {

const QString kSection = QStringLiteral("Print");
const QString kTop = QStringLiteral("Top Margin");
const QString kLeft = QStringLiteral("Left Margin");
const QString kBottom = QStringLiteral("Bottom Margin");
// The spelling is part of the file format: with another one, margins already stored would read as
// 0.
const QString kRight = QStringLiteral("Righ Margin");

} // namespace

void LoadPrintMargins(const IniFile& ini, TPrintMargins& margins)
{
    margins.Top = ini.ReadFloat(kSection, kTop, 0);
    margins.Bottom = ini.ReadFloat(kSection, kBottom, 0);
    margins.Left = ini.ReadFloat(kSection, kLeft, 0);
    margins.Right = ini.ReadFloat(kSection, kRight, 0);
}

bool SavePrintMargins(IniFile& ini, const TPrintMargins& margins)
{
    // The first key that fails ends the chain; keys before it stay written.
    return ini.WriteFloat(kSection, kTop, margins.Top) && ini.WriteFloat(kSection, kBottom, margins.Bottom) &&
           ini.WriteFloat(kSection, kLeft, margins.Left) && ini.WriteFloat(kSection, kRight, margins.Right);
}
