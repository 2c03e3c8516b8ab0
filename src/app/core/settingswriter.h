#pragma once

// Writing the settings of the program and of the layout templates into an ini image: each write
// is checked and the first failure is kept with its reason.

#include "app/core/appsettings.h"
#include "app/core/settingskeys.h"
#include "app/core/windowregistry.h"
#include "shared/inifile.h"

#include <QString>

#include <functional>

// Writes keys into the image and keeps the first failure.
class ImageWriter
{
public:
    explicit ImageWriter(IniFile& ini) : ini_(ini) {}

    void String(const QString& section, const QString& key, const QString& value)
    {
        Check(ini_.WriteString(section, key, value), section, key);
    }
    void Integer(const QString& section, const QString& key, int value)
    {
        Check(ini_.WriteInteger(section, key, value), section, key);
    }
    void Float(const QString& section, const QString& key, double value)
    {
        Check(ini_.WriteFloat(section, key, value), section, key);
    }
    void Font(const QString& section, const FontSettings& font)
    {
        namespace K = SettingsKey;
        String(section, K::FontName, font.Name);
        Integer(section, K::FontSize, font.Size);
        Integer(section, K::FontStyle, font.Style);
        Integer(section, K::FontColor, font.Color);
    }
    // "ColumnTitle_" + i and "ColumnWidth_" + i of every column, in the order given.
    void Columns(const QString& section, const ColumnLayout& columns, bool titleFirst)
    {
        namespace K = SettingsKey;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString number = QString::number(i);
            if (titleFirst)
                String(section, K::ColumnTitlePrefix + number, columns.at(i).Title);
            Integer(section, K::ColumnWidthPrefix + number, columns.at(i).Width);
            if (!titleFirst)
                String(section, K::ColumnTitlePrefix + number, columns.at(i).Title);
        }
    }
    void Check(bool written, const QString& section, const QString& key)
    {
        if (!written && error_.isEmpty())
            error_ = QStringLiteral("Cannot write [%1] %2: %3").arg(section, key, ini_.ErrorString());
    }
    void Fail(const QString& error)
    {
        if (error_.isEmpty())
            error_ = error;
    }
    bool Ok() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }
    IniFile& Ini() { return ini_; }

private:
    IniFile& ini_;
    QString error_;
};

// Writes a window's settings; a failure is kept in the writer with the window's name.
inline bool SaveWindowSettings(ImageWriter& writer, AnalysisWindow& window, const QString& section, const QString& name)
{
    QString error;
    if (window.SaveSettings(writer.Ini(), section, &error))
        return true;
    writer.Fail(QStringLiteral("Cannot save the %1 settings%2").arg(name, error.isEmpty() ? QString() : ": " + error));
    return false;
}

// Writes the windows of a group that exist (and are visible, with `visibleOnly`), numbered from 0
// as they are written: each into `section(n)`, or its own sections when that gives the empty text.
// `beforeEach` runs before each window is written. Returns how many were written; stops at the
// first failure, which the writer keeps.
template <class SectionOf>
int SaveGroupWindows(ImageWriter& writer, const WindowRegistry& windows, WindowGroup group, bool visibleOnly,
                     SectionOf section, const QString& name, const std::function<void()>& beforeEach = {})
{
    int written = 0;
    for (AnalysisWindow* window : windows.Group(group)) {
        if (!window || (visibleOnly && !window->IsVisible()))
            continue;
        if (beforeEach)
            beforeEach();
        if (!SaveWindowSettings(writer, *window, section(written), name))
            break;
        ++written;
    }
    return written;
}

// The section of SaveGroupWindows for windows that write their own sections.
inline QString OwnSection(int)
{
    return QString();
}
