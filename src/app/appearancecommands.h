#pragma once

// The main window's fonts, colours and theme: the results popup's "Font" (setFont), Layout >
// "Reset Fonts" (the program font pushed to every window), the nine colour commands of the
// settings dialog, Layout > "Dark Theme" and Help > "Render ColorList".
//
// The live sections grid and the fastest-splits grid sit on the main window but are built
// elsewhere: they take part through the hooks of `liveSections` and `fastestSplits`, each skipped
// while unset (the grid does not exist yet).

#include "app/core/themecolours.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>

class TfrmMain;

class AppearanceCommands : public QObject
{
    Q_OBJECT

public:
    explicit AppearanceCommands(TfrmMain& main);

    // What a split grid of the main window offers the font and colour commands.
    struct SplitGridHooks
    {
        // Takes the font and lays its columns out again (Reset Fonts).
        std::function<void(const QFont& font)> setFont;
        // Writes its title row again with the title colour as it is now (the title colour command).
        std::function<void()> rewriteTitles;
    };
    SplitGridHooks liveSections;
    SplitGridHooks fastestSplits;

    // The results popup's "Font": the results panel, the results grid and the session status grid
    // take the chosen font (nothing changes when the dialog is cancelled).
    void setFont();
    // "Reset Fonts": the chosen font becomes the program font, in every window and grid.
    void ResetFonts();
    // The colour command of one of the nine colours: the dialog opens with the current value and
    // a confirmed colour replaces it. The title colour re-titles the three grids even when the
    // dialog is cancelled; the background colour is applied to the main window at once. True
    // when a colour was chosen.
    bool SetColour(ColourChoice choice);
    // Puts the main window's colour (Colors Application) on the main window.
    void ApplyBackground();
    // "Dark Theme", after its item's check state flipped.
    void toggleDarkTheme();
    // "Render ColorList": the automatic car colours as "ColorList.bmp" in the data folder. The
    // file written, empty when it could not be written.
    QString RenderColorList();

    // The height the string grids give a row for a font: that of the text "Xg".
    static int StringGridRowHeight(const QFont& font);

private:
    void ApplyResultsFont(const QFont& font);
    void RetitleGrids();
    void PushFontToOtherWindows(const QFont& font);

    TfrmMain& main_;
};

// Makes the commands (a child of the main window, object name "AppearanceCommands") and connects
// the items "Font" (results popup), "Reset Fonts", "Dark Theme" and "Render ColorList".
AppearanceCommands& InstallAppearanceCommands(TfrmMain& main);
// The main window's font and colour commands, or null before InstallAppearanceCommands.
AppearanceCommands* FindAppearanceCommands(const TfrmMain& main);
