#pragma once

// The popup menus of the analysis windows F1 to F4: every item in menu order with its caption, its
// state when no setting restores it, its shortcut and how a click acts. An option item's checked
// state is the window's option; its name is its key in the window's settings section.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

struct AnalysisMenuItem
{
    enum class Kind : uint8_t {
        Separator,
        Command, // runs a command of the window
        Option,  // a check item that runs the window's option toggle
        SubMenu, // owns the items that name it as their parent
    };
    Kind kind = Kind::Separator;
    const char* name = "";
    const char* caption = "";
    bool checked = false;      // the state at creation
    const char* shortcut = ""; // portable key text ("Ctrl+P")
    const char* parent = "";   // the sub-menu that owns the item; empty: the popup itself
    bool checksItself = true;  // false: the click leaves the state to the toggle
    bool runsToggle = true;    // an option item whose click runs another command (or none)
    int radioGroup = 0;        // items of group 1 check one another out
    bool hidden = false;       // hidden and disabled at creation
    bool defaultItem = false;  // the menu's default item
};

// The items of "F1" to "F4" in menu order; empty for any other name.
std::span<const AnalysisMenuItem> AnalysisMenuItems(QStringView window);

// F1's "Average Times" count as its input box shows it: a fraction (0 < count <= 1) as a whole
// percentage ("50%"), any other count rounded to a whole number.
QString AverageCountText(double count);
// An answer of that input box: "50%" is 0.5, "7" is 7 (decimal numbers in the user's locale); no
// number: none.
std::optional<double> ParseAverageCount(const QString& answer);
