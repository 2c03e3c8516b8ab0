#pragma once

// The graph window's popup menu "ppmChart" as plain state: every item with its caption, parent
// sub-menu, radio group, check, visibility and enabled state. The menu is the option store of a
// graph window (chart type, x axis, gap reference, compare and base laps, section, car selection
// and the display options); the window's QMenu mirrors it and hands every click to Click().
//
// Radio groups are exclusive among the items of one parent: checking an item of group n unchecks
// the other items of group n under the same parent (so the base laps and the gap references can
// both use group 3, the compare laps and the car selection group 4).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Who handles a click after the menu's own check handling.
enum class ChartItemHandler : uint8_t {
    None,      // the menu's own toggling only
    Toggle,    // toggleChartMenuItem
    TimeRange, // mnuTimeRangeClick
    Other,     // a command of the window (print, colours, car list editing, ...)
};

struct ChartMenuItem
{
    QString Name;
    QString Caption;
    QString Parent; // the sub-menu item holding it; empty: the menu itself
    int Group = 0;  // radio group; 0: not a radio item
    bool Checkable = false;
    bool AutoCheck = false; // the menu toggles (or, for a radio item, checks) it on a click
    bool SubMenu = false;
    ChartItemHandler Handler = ChartItemHandler::Toggle;
    bool Checked = false;
    bool Visible = true;
    bool Enabled = true;
    bool Section = false; // a run-time section item
};

class ChartMenu
{
public:
    // Every item of the form, in menu order, with its initial states.
    ChartMenu();

    const std::vector<ChartMenuItem>& Items() const { return items_; }
    // The item of that name, or null.
    const ChartMenuItem* Find(const QString& name) const;

    bool On(const QString& name) const;
    bool Shown(const QString& name) const;
    bool Enabled(const QString& name) const;
    QString Caption(const QString& name) const;
    // Checks or unchecks; a radio item checked unchecks its group's siblings.
    void Check(const QString& name, bool on);
    void Show(const QString& name, bool on);
    void Enable(const QString& name, bool on);
    void SetCaption(const QString& name, const QString& caption);

    // The menu's own part of a click: an auto item is toggled (a radio item checked). Unknown
    // names change nothing.
    void ApplyOwnClick(const QString& name);
    bool IsRadio(const QString& name) const;
    bool IsAutoCheck(const QString& name) const;

    // Adds a radio item of `group` under "Select Section" captioned `alias`, unless an item with
    // that caption is there already. Its name is "mnu" and the alias made safe for names. True
    // when one was added.
    bool AddSectionItem(const QString& alias, int group);
    // The section items in order of addition.
    std::vector<const ChartMenuItem*> SectionItems() const;
    // The alias of the checked section item (its caption without its first "&"); empty when none.
    QString CheckedSection() const;

    // The check states read from a settings section: `read` gives an item's saved state, none
    // when its key is absent (the item keeps its state). Items are taken in menu order, so the
    // last checked radio item of a group stays checked.
    void LoadChecks(const std::function<std::optional<bool>(const QString& name)>& read);

    // Changed since the last TakeChanged (the window mirrors its QMenu then).
    bool TakeChanged();

private:
    ChartMenuItem* Item(const QString& name);
    std::vector<ChartMenuItem> items_;
    bool changed_ = true;
};

// The name of a section item for a section alias: "mnu" + the alias with every "-" made "_", every
// blank removed, then made safe for file names.
QString SectionItemName(const QString& alias);
