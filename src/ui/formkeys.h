#pragma once

#include <QString>

class IniFile;
class QWidget;

// Reading and writing the keys that several kinds of widget share. The writers throw
// FormSettingsWriteError when the ini object rejects a value; the save routines catch it and end
// the save there.

struct FormSettingsWriteError
{
    QString message;
};

void WriteIntKey(IniFile& ini, const QString& section, const QString& key, int value);
void WriteBoolKey(IniFile& ini, const QString& section, const QString& key, bool value);
void WriteTextKey(IniFile& ini, const QString& section, const QString& key, const QString& value);

// "FontName", "FontSize", "FontStyle", "FontColor" of the widget's font and text colour.
void WriteFontKeys(IniFile& ini, const QString& section, const QWidget& widget);
void ReadFontKeys(const IniFile& ini, const QString& section, QWidget& widget);

// "Top", "Left", "Width", "Height" of the widget's geometry within its parent.
void WriteBoundsKeys(IniFile& ini, const QString& section, const QWidget& widget);
void ReadBoundsKeys(const IniFile& ini, const QString& section, QWidget& widget);

// The colour of a palette role as the signed ini value, and back.
int ColourKeyValue(const QWidget& widget, int role);
void SetPaletteColour(QWidget& widget, int role, int value);

// Text alignment as 0 left, 1 right, 2 centred, and back (the vertical part is kept).
int AlignmentOrdinal(Qt::Alignment alignment);
Qt::Alignment AlignmentFromOrdinal(int ordinal, Qt::Alignment current);
