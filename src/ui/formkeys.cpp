/*
 * Turns widget properties into ini keys and back for the component and window code. Each writer
 * goes through the three checked key functions, which throw on the first rejected value, so
 * callers need not test results. The readers take the widget's current value as the default and
 * skip setters where nothing would change, which avoids needless events and keeps inherited fonts
 * and palettes inherited. Colours and alignments are stored as plain integers, with a pair of
 * functions for each direction.
 */
#include "ui/formkeys.h"

#include <QFontInfo>
#include <QWidget>

#include "shared/inifile.h"
#include "ui/uicolours.h"

namespace {

// Never returns. ErrorString() is read here, right after the failed write, before another call on
// the ini object could change it.
[[noreturn]] void Fail(const IniFile& ini, const QString& section, const QString& key)
{
    QString message = QStringLiteral("Cannot write %1 of section %2 to %3").arg(key, section, ini.FileName());
    if (!ini.ErrorString().isEmpty())
        message += QStringLiteral(": ") + ini.ErrorString();
    throw FormSettingsWriteError{message};
}

// The values are stored in "FontStyle" as a sum, so they must not change: bold and underlined
// gives 1 + 4 = 5.
enum FontStyleBits { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

int FontStyle(const QFont& font)
{
    return (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0) | (font.underline() ? Underline : 0) |
           (font.strikeOut() ? StrikeOut : 0);
}

// pointSize() is -1 for a font sized in pixels; QFontInfo then supplies the point size of the font
// in use.
int FontPointSize(const QFont& font)
{
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

} // namespace

void WriteIntKey(IniFile& ini, const QString& section, const QString& key, int value)
{
    if (!ini.WriteInteger(section, key, value))
        Fail(ini, section, key);
}

void WriteBoolKey(IniFile& ini, const QString& section, const QString& key, bool value)
{
    if (!ini.WriteBool(section, key, value))
        Fail(ini, section, key);
}

void WriteTextKey(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    if (!ini.WriteString(section, key, value))
        Fail(ini, section, key);
}

void WriteFontKeys(IniFile& ini, const QString& section, const QWidget& widget)
{
    const QFont& font = widget.font();
    WriteTextKey(ini, section, QStringLiteral("FontName"), font.family());
    WriteIntKey(ini, section, QStringLiteral("FontSize"), FontPointSize(font));
    WriteIntKey(ini, section, QStringLiteral("FontStyle"), FontStyle(font));
    WriteIntKey(ini, section, QStringLiteral("FontColor"), ColourKeyValue(widget, widget.foregroundRole()));
}

void ReadFontKeys(const IniFile& ini, const QString& section, QWidget& widget)
{
    QFont font = widget.font();
    font.setFamily(ini.ReadString(section, QStringLiteral("FontName"), font.family()));
    const int size = ini.ReadInteger(section, QStringLiteral("FontSize"), FontPointSize(widget.font()));
    // setPointSize() needs a positive size, so zero or less keeps the present one.
    if (size > 0)
        font.setPointSize(size);
    const int style = ini.ReadInteger(section, QStringLiteral("FontStyle"), FontStyle(font));
    // All four flags are set from the number, so a stored 0 clears every style. Bits above 8 have
    // no effect.
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    font.setUnderline(style & Underline);
    font.setStrikeOut(style & StrikeOut);
    // Only a real change is set, so a font the widget inherits stays inherited.
    if (font != widget.font())
        widget.setFont(font);
    const int colour = ColourKeyValue(widget, widget.foregroundRole());
    SetPaletteColour(widget, widget.foregroundRole(), ini.ReadInteger(section, QStringLiteral("FontColor"), colour));
}

void WriteBoundsKeys(IniFile& ini, const QString& section, const QWidget& widget)
{
    WriteIntKey(ini, section, QStringLiteral("Top"), widget.y());
    WriteIntKey(ini, section, QStringLiteral("Left"), widget.x());
    WriteIntKey(ini, section, QStringLiteral("Width"), widget.width());
    WriteIntKey(ini, section, QStringLiteral("Height"), widget.height());
}

void ReadBoundsKeys(const IniFile& ini, const QString& section, QWidget& widget)
{
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), widget.y());
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), widget.x());
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), widget.width());
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), widget.height());
    // Position and size are compared separately, so a widget that only moved is not resized as
    // well.
    if (QPoint(left, top) != widget.pos())
        widget.move(left, top);
    if (QSize(width, height) != widget.size())
        widget.resize(width, height);
}

int ColourKeyValue(const QWidget& widget, int role)
{
    // The unsigned colour is stored as a signed int; SetPaletteColour casts it back to uint32_t
    // before converting it.
    return static_cast<int>(QColorToColour(widget.palette().color(static_cast<QPalette::ColorRole>(role))));
}

void SetPaletteColour(QWidget& widget, int role, int value)
{
    // Setting a palette, even with an equal colour, would fix that colour on the widget and cut it
    // off from later changes of its parent's palette.
    if (value == ColourKeyValue(widget, role))
        return;
    QPalette palette = widget.palette();
    palette.setColor(static_cast<QPalette::ColorRole>(role), ColourToQColor(static_cast<uint32_t>(value)));
    widget.setPalette(palette);
}

// Centring is tested first. Whatever is neither centred nor right-aligned, such as justified text,
// is stored as 0 and comes back left-aligned.
int AlignmentOrdinal(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return 2;
    if (alignment & Qt::AlignRight)
        return 1;
    return 0;
}

Qt::Alignment AlignmentFromOrdinal(int ordinal, Qt::Alignment current)
{
    // Only the horizontal part is stored, so the vertical part comes from the widget: ordinal 2 on
    // a left-aligned, vertically centred label gives centred both ways.
    const Qt::Alignment vertical = current & Qt::AlignVertical_Mask;
    switch (ordinal) {
    case 0:
        return Qt::AlignLeft | vertical;
    case 1:
        return Qt::AlignRight | vertical;
    case 2:
        return Qt::AlignHCenter | vertical;
    default:
        return current;
    }
}
