/*
 * Applies fonts, colours and the theme to the main window and the program's other windows, and
 * records the choices in the main window's settings object. Both font commands go through
 * ApplyResultsFont; the reset then carries the font on to the remaining widgets and windows.
 * Colours are stored in the settings first, and ApplyBackground and RetitleGrids then bring the
 * widgets into line with them. InstallAppearanceCommands creates the object and ties it to the
 * menu items, and FindAppearanceCommands finds it again by its object name.
 */
#include "app/appearancecommands.h"

#include "app/core/programsettingsstore.h"
#include "app/mainwindow.h"
#include "app/statuspanel.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>

namespace {

// A font as the settings keep it; the colour stays as it was.
FontSettings AppearanceFontSettings(const QFont& font, const FontSettings& before)
{
    FontSettings saved = before;
    saved.Name = font.family();
    // pointSize() is -1 for a font sized in pixels; the earlier size is kept then.
    saved.Size = font.pointSize() > 0 ? font.pointSize() : before.Size;
    // One bit for each style, so bold with underline is 1 + 4 = 5.
    saved.Style =
        (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
    return saved;
}

// True for the widgets of the main window's own panels, which the font commands set themselves.
bool InMainPanels(const TfrmMain& main, const QWidget* widget)
{
    // A null panel is skipped. The panel itself is compared separately because isAncestorOf is
    // false for the widget it is called on.
    for (const QWidget* panel :
         {static_cast<const QWidget*>(main.pnlTop), static_cast<const QWidget*>(main.pnlSessionResults),
          static_cast<const QWidget*>(main.tabPQ), static_cast<const QWidget*>(main.pnlSplits)})
        if (panel && (panel == widget || panel->isAncestorOf(widget)))
            return true;
    return false;
}

} // namespace

AppearanceCommands::AppearanceCommands(TfrmMain& main) : QObject(&main), main_(main)
{
    // FindAppearanceCommands searches for this exact name, so the two must change together.
    setObjectName(QStringLiteral("AppearanceCommands"));
}

int AppearanceCommands::StringGridRowHeight(const QFont& font)
{
    return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Xg")).height();
}

// Shared by setFont and ResetFonts. The old settings are passed in as the source of what the font
// cannot supply, and the results grid is skipped while there is none.
void AppearanceCommands::ApplyResultsFont(const QFont& font)
{
    AppSettings& settings = main_.Settings();
    settings.ResultsFont = AppearanceFontSettings(font, settings.ResultsFont);
    main_.pnlSessionResults->setFont(font);
    main_.sgdSessionStatus->setFont(font);
    if (ResultsGridPart* results = FindResultsGrid(main_)) {
        results->View().setFont(font);
        results->SetColumnWidths(true);
    }
    main_.SetupSessionStatusGrid();
    // Drops the size hints the layout cached with the old font, so the panel is measured again.
    if (main_.pnlSessionResults->layout())
        main_.pnlSessionResults->layout()->invalidate();
}

void AppearanceCommands::setFont()
{
    const std::optional<QFont> font = PickFont(main_.pnlSessionResults->font(), &main_);
    if (!font)
        return;
    ApplyResultsFont(*font);
}

// The main window takes the font first, then the widgets that are set one by one, since a widget
// with a font of its own does not inherit its parent's. A cancelled dialog leaves everything
// untouched, settings included.
void AppearanceCommands::ResetFonts()
{
    const std::optional<QFont> picked = PickFont(main_.font(), &main_);
    if (!picked)
        return;
    const QFont& font = *picked;
    AppSettings& settings = main_.Settings();

    // 1. The main window, the results panel and grid, the session status grid.
    main_.setFont(font);
    ApplyResultsFont(font);

    // 2. The announcement list, the pit status picture, the live sections and fastest splits.
    main_.lstAnnouncements->setFont(font);
    settings.AnnouncementFont = AppearanceFontSettings(font, settings.AnnouncementFont);
    if (main_.imgPitStatus)
        main_.imgPitStatus->setFont(font);
    // Recorded even while the live sections hook is unset, so the setting does not depend on the
    // grid being there.
    settings.LiveSectionFont = AppearanceFontSettings(font, settings.LiveSectionFont);
    if (fastestSplits.setFont)
        fastestSplits.setFont(font);
    if (liveSections.setFont)
        liveSections.setFont(font);

    // 3. The texts over the track map.
    if (main_.pnlTrackMap)
        for (QLabel* label : main_.pnlTrackMap->findChildren<QLabel*>())
            label->setFont(font);

    // 4. Every other window and its grids.
    PushFontToOtherWindows(font);
}

void AppearanceCommands::PushFontToOtherWindows(const QFont& font)
{
    const int rowHeight = StringGridRowHeight(font);
    // Top-level widgets come first, without the main window and the menus. A QMainWindow that is a
    // child of the main window yet floats as its own window turns up in both searches, so the
    // contains check keeps it from being listed twice.
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &main_ && !qobject_cast<QMenu*>(widget))
            forms.append(widget);
    // Windows docked into the main window are forms too.
    for (QMainWindow* docked : main_.findChildren<QMainWindow*>())
        if (!forms.contains(docked))
            forms.append(docked);
    for (QWidget* form : forms) {
        form->setFont(font);
        for (QTableWidget* grid : form->findChildren<QTableWidget*>()) {
            if (InMainPanels(main_, grid))
                continue;
            // Set on the grid directly, because a grid that already has its own font would not
            // take the form's.
            grid->setFont(font);
            // The row header would keep rows as high as its own padded text.
            grid->verticalHeader()->setMinimumSectionSize(rowHeight);
            // The default height serves rows added later; the loop below sets the rows that
            // already exist.
            grid->verticalHeader()->setDefaultSectionSize(rowHeight);
            for (int row = 0; row < grid->rowCount(); ++row)
                grid->setRowHeight(row, rowHeight);
        }
        for (DBGrid* grid : form->findChildren<DBGrid*>())
            grid->setFont(font);
        if (form->isVisible())
            form->update();
    }
}

void AppearanceCommands::RetitleGrids()
{
    if (liveSections.rewriteTitles)
        liveSections.rewriteTitles();
    if (ResultsGridPart* results = FindResultsGrid(main_))
        results->Restyle();
    if (fastestSplits.rewriteTitles)
        fastestSplits.rewriteTitles();
}

bool AppearanceCommands::SetColour(ColourChoice choice)
{
    const ColourChoiceInfo& info = ColourChoiceOf(choice);
    // A reference into the settings, reached through the choice's member pointer, so assigning to
    // it changes the settings themselves. The value is stored signed and cast to unsigned for the
    // colour conversions.
    int32_t& value = main_.Settings().Colours.*info.Member;
    const std::optional<QColor> picked = PickColour(ColourToQColor(static_cast<uint32_t>(value)), &main_);
    if (picked)
        value = static_cast<int32_t>(QColorToColour(*picked));
    if (picked && choice == ColourChoice::Application)
        ApplyBackground();
    // The titles follow the title colour whether a colour was chosen or not.
    if (choice == ColourChoice::Title)
        RetitleGrids();
    // True also when the user confirms the colour that was already set.
    return picked.has_value();
}

void AppearanceCommands::ApplyBackground()
{
    // Works on a copy of the window's palette, so only the Window role changes.
    QPalette palette = main_.palette();
    palette.setColor(QPalette::Window, ColourToQColor(static_cast<uint32_t>(main_.Settings().Colours.Application)));
    main_.setPalette(palette);
}

void AppearanceCommands::toggleDarkTheme()
{
    // A checkable action flips before it emits triggered, so this reads the new state. Without the
    // item the theme counts as light.
    QAction* item = main_.Item(QStringLiteral("mnuDarkTheme"));
    const bool dark = item && item->isChecked();

    // 1. The car colours built anew, lightened in the dark theme.
    BuildThemeCarColourTable(main_.Model(), dark);

    // 2, 3. The style and palette, the main window's, shaded-row and title colours.
    main_.ApplyTheme();
    const ThemeColours theme = ThemeColoursFor(dark);
    ColourSettings& colours = main_.Settings().Colours;
    // These three replace whatever the user had chosen for them; the other colours in the settings
    // are left alone here. They must be stored before the two calls below, which work from the
    // settings.
    colours.Application = theme.Application;
    colours.Shaded = theme.Shaded;
    colours.Title = theme.Title;
    ApplyBackground();
    RetitleGrids();

    // 4. Written at once.
    QString error;
    // A failed write is only announced: the new theme stays on for this run.
    if (!WriteThemeState(ProgramSettingsFile(), colours, QStringLiteral("mnuDarkTheme"), dark, &error))
        main_.AddAnnouncement(error);
}

// Draws one vertical stripe for each colour of the table, in table order. An empty table returns
// an empty name without a message, while a failed write shows one.
QString AppearanceCommands::RenderColorList()
{
    const QList<int32_t>& table = main_.Model().CarColourTable;
    constexpr int kStripe = 5;
    constexpr int kHeight = 150;
    if (table.isEmpty())
        return {};
    // Four colours give an image 20 pixels wide, with the colour at index 2 covering x 10 to 14.
    // The stripes are 149 pixels high, so the bottom row stays white.
    QImage image(kStripe * int(table.size()), kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        for (int i = 0; i < table.size(); ++i)
            painter.fillRect(QRect(kStripe * i, 0, kStripe, kHeight - 1),
                             ColourToQColor(static_cast<uint32_t>(table[i])));
    }
    const QString file = DataFolder + QStringLiteral("ColorList.bmp");
    if (!image.save(file, "BMP")) {
        ShowMessageBox(QStringLiteral("Cannot write ") + file, MessageIcon::Error);
        return {};
    }
    return file;
}

// Call this once for a main window: a second call would add another object and connect the items
// again, so each command would run twice.
AppearanceCommands& InstallAppearanceCommands(TfrmMain& main)
{
    auto* commands = new AppearanceCommands(main);
    // A menu item that does not exist is passed over. The commands object is the connection's
    // context, so the handlers stop with it.
    const auto on = [&main, commands](const QString& name, auto handler) {
        if (QAction* item = main.Item(name))
            QObject::connect(item, &QAction::triggered, commands, handler);
    };
    on(QStringLiteral("mnuResultsFont"), [commands] { commands->setFont(); });
    on(QStringLiteral("mnuResetFonts"), [commands] { commands->ResetFonts(); });
    on(QStringLiteral("mnuDarkTheme"), [commands] { commands->toggleDarkTheme(); });
    on(QStringLiteral("mnuRenderColorList"), [commands] { commands->RenderColorList(); });
    return *commands;
}

AppearanceCommands* FindAppearanceCommands(const TfrmMain& main)
{
    // Looks only at direct children, which is where the constructor's parent argument puts the
    // object.
    return main.findChild<AppearanceCommands*>(QStringLiteral("AppearanceCommands"), Qt::FindDirectChildrenOnly);
}
