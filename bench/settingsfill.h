#pragma once

#include "shared/inifile.h"

#include <QString>

// Fills a settings file up to `totalKeys` keys with sections of other windows ("frmWindow" + n,
// 60 keys each), as a well-used installation has them.
inline void FillWithWindowSections(const QString& file, int totalKeys)
{
    IniFile ini(file);
    int keys = 0;
    for (const QString& section : ini.ReadSections())
        keys += int(ini.ReadSection(section).size());
    for (int window = 0; keys < totalKeys; ++window) {
        const QString section = QStringLiteral("frmWindow") + QString::number(window);
        for (int key = 0; key < 60 && keys < totalKeys; ++key, ++keys)
            ini.WriteString(section, QStringLiteral("Setting_") + QString::number(key),
                            QStringLiteral("value ") + QString::number(key * 37));
    }
    ini.UpdateFile();
}
