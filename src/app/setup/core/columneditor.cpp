/*
 * Keeps a column layout and the two lists that show it in step, and turns column codes into hint
 * texts. Refresh rebuilds the selected list from the layout and tops up the available one from the
 * catalogue; Add, AddCode, Remove and Move then change layout and lists within one call, so they
 * expect lists that already match the layout. Layout and lists belong to the caller, and the
 * editor itself holds just the catalogue. TopLapsCode and CustomFieldCode build codes in the form
 * AddCode takes. ColumnHint tries its rules in a fixed order and takes the first that fits.
 */
#include "app/setup/core/columneditor.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Searches from the left, so a title that stands on two columns gives the left one; -1 when no
// column has it. Remove and Move rely on this to pick the column an entry stands for.
int IndexOfTitle(const ColumnLayout& layout, const QString& title)
{
    for (int i = 0; i < layout.size(); ++i)
        if (layout.at(i).Title == title)
            return i;
    return -1;
}

// Hints of the codes the users know, looked up before the generated ones.
const std::pair<const char*, const char*> FixedHints[] = {
    {"CK", "CK - Check box to select competitor for other reports."},
    {"P", "P - Position"},
    {"Nr", "Nr - Car Number"},
    {"Name", "Name - Driver Name"},
    {"FL", "FL - Fast Lap"},
    {"FastTime", "FastTime - Fast Lap Time"},
    {"BestSpeed", "BestSpeed - Fast Lap Speed"},
    {"LapTime", "LapTime - Last Lap Time"},
    {"LastTime", "LastTime - Last Lap Time"},
    {"Laps", "Laps - Laps Completed"},
    {"LastSpeed", "LastSpeed - Last Lap Speed"},
    {"Pace", "Pace - Last Lap Delta to P1"},
    {"\xC2\xB1 FLT", " FLT - Delta to Fast Lap Time"},
    {"Gap", "Gap - Delta to preceding car"},
    {"Gap SPD", "Gap SPD - Delta in speed to preceding car"},
    {"GapOnTrack", "GapOnTrack - Delta to previous car on track, time behind previous car"},
    {"GapToNext", "GapToNext - Delta to next car on track, time ahead of next car"},
    {"ElapsedTime", "ElapsedTime - ElapsedTime of last S/F crossing"},
    {"PTS", "PTS - Points if race ended with current results"},
    {"PTime", "PTime - Previous Fast Lap Time"},
    {"\xC2\xB1 PT", " PT - Delta to Previous Fast Lap Time"},
    {"PIC", "PIC - Place In Class"},
    {"CLASS", "CLASS - Class Name"},
    {"STINT", "STINT - Elapsed Time of Current Stint"},
    {"Diff", "Diff - Delta to P1"},
    {"Diff SPD", "Diff SPD - Delta to P1 in speed"},
    {"Gap2Us", "Gap2Us - Gap to Team Car"},
    {"Pits", "Pits - Number of Pit Stops made"},
    {"LSP", "LSP - Laps Since Pit"},
    {"LapsDown", "LapsDown - Laps down to P1"},
    {"OR", "OR - Overall Rank"},
    {"BestTime", "BestTime - Best Overall Lap Time"},
    {"Status", "Status - Competitor Status"},
    {"St", "St - Start Position"},
    {"Led", "Led - Number of Laps Led"},
    {"MNT", "MNT - Number of Driving Moments"},
    {"P2P", "P2P - Push To Pass"},
    {"Tire", "Tire - Current Tire Type on Car"},
    {"TireLaps", "TireLaps - Laps Per Tire Type for Primary/Alternate/Wet"},
    {"LPit", "LPit - Lap of Last Pit Stop"},
    {"Outing Laps", "Outing Laps - Visual display of laps since last pit"},
    {"MSP", "MSP - Distance since Pit Stop"},
    {"ThisPit", "ThisPit - Pit Lane time for current or latest pit stop"},
    {"LastPit", "LastPit - Pit Lane time for previous pit stop"},
    {"QWU", "QWU - Oval Qualfying Warm Up Lap Time/Speed"},
    {"QL1", "QL1 - Oval Qualfiying Lap 1 Time/Speed"},
    {"QL2", "QL2 - Oval Qualfiying Lap 2 Time/Speed"},
    {"QL3", "QL3 - Oval Qualfiying Lap 3 Time/Speed"},
    {"QL4", "QL4 - Oval Qualfiying Lap 4 Time/Speed"},
    {"QTotal", "QTotal - Oval Qualifying Total Lap Times or Average Lap Speed"},
    {"QLTime", "QLTime - Oval Qualifying Average Lap Time"},
    {"QSpeed", "QSpeed - Oval Qualifying Average Lap Speed"},
    {"QStatus", "QStatus - Qualifying Status"},
    {"QLaps", "QLaps - Number of Qualifying Laps Completed"},
    {"QRank", "QRank - Qualfying Rank"},
    {"QAttempt", "QAttempt - Oval Qualifying Attempt Number"},
    {"QDay", "QDay - Oval Qualifying Day of attempt"},
    {"QTarget", "QTarget - Lap Time required to match each competitor for current qualifier"},
    {"QTotal+", "QTotal+ - Projected Qualifying Total Time or Average Speed"},
    {"Tow FL", "Tow FL - minimum Gap On Track for Fast Lap, used to guage tow factor of Fast Lap"},
    {"Tow LL", "Tow LL - minimum Gap On Track for Last Lap, used to guage tow factor of Last Lap"},
    {"Proj.", "Proj. - Projected Lap Time/Speed"},
    {"P+", "P+ - Projected Rank based on Projected Lap Time/Speed"},
    {"NTFLap", "NTFLap - Non-Tow Fast Lap"},
    {"NTFTime", "NTFTime - Non-Tow Fast Lap Time"},
    {"NTFSpeed", "NTFSpeed - Non-Tow Fast Lap Speed"},
    {"NTR", "NTR - Non-Tow Rank"},
    {"Team", "Team - Team Name"},
    {"Engine", "Engine - Engine Supplier"},
    {"MaxL", "MaxL - Maximum Laps possible for competitor based on Time Remaining/Leader Laps"},
    {"L2G", "L2G - Maximum Laps To Go for competitor based on Time Remaining/Leader Laps"},
    {"RollAvg", "RollAvg - Rolling Lap Average, average of last x number of laps"},
    {"BP", "BP - Best Position in session"},
    {"WP", "WP - Worst Position in session"},
    {"CLSDiff", "CLSDiff - Gap to class leader"},
    {"CLSGap", "CLSGap - Gap to previous car in class"},
    {"Optimal", "Optimal - Optimal Lap Time"},
    {"LP+", "LP+ - Live Projected Rank, including Projected Lap Times of active competitors"},
    {"TrackGap2Us", "TackGap2Us - Gap to team car on track"},
    {"BehindUs", "BehindUs - time ahead of team car on track"},
    {"AheadUs", "AheadUs - time behind of team car on track"},
    {"LTR", "LTR - Lap Time Remaining, time remaining in current lap compared to selected base lap"},
};

// The text goes between the whole code and what follows the prefix: "BL_X" becomes "BL_X - Best
// Lap Sector time/speed for X". A null text marks the prefix whose sentence ColumnHint builds
// itself. No prefix here begins with another one, so their order is free.
const std::pair<const char*, const char*> PrefixHints[] = {
    {"TOP_", nullptr}, // "TOP_5 - Average of top 5 lap"
    {"BL_", " - Best Lap Sector time/speed for "},
    {"BLD_", " - Best Lap Sector time/speed delta to leader for "},
    {"BS_", " - Best Sector time/speed for "},
    {"BSD_", " - Best Sector time/speed delta to leader for "},
};

// Matched against the whole code, with the text appended to it. These are looked up before the
// FTime rule of ColumnHint.
const std::pair<const char*, const char*> ComposedBeforeFTime[] = {
    {"LLR", " - Last Lap Rank"},
    {"TSP", " - Time Since Pit"},
    {"BRollLap", " - Best Rolling Lap Time"},
    {"TopSpeed", " - Top Speed of any speed trap in session"},
    {"LastTrap", " - Top Speed of any speed trap on last lap"},
};

// Same form as the table above, but reached after the FTime rule: a code with "FTime" past its
// first character would never get here.
const std::pair<const char*, const char*> ComposedAfterFTime[] = {
    {"Imp", " - Positions improved since start of race"},
    {"Passes", " - Passes on track"},
    {"LST", " - Laps Since Tires"},
    {"TCL", " - Tire Change Lap"},
    {"GLSP", " - Green Laps Since Pit"},
    {"LSP_MAX", " - Maximum Laps Since Pit"},
    {"LSP_LAST", " - Previous Laps Since Pit"},
    {"%LED", " - % Laps Led"},
    {"%COMP", " - % Laps Completed"},
    {"ARank", " - Average Rank"},
    {"\xC2\xB1 LastStop", " - Change in position since last stop"},
    {"\xC2\xB1 Restart", " - Total Change in position on Restarts"},
};

// The table size is deduced from the array, so entries can be added without a count to maintain.
// Names are read as UTF-8 because some hold the two-byte plus-minus sign, which a Latin-1 reading
// would turn into two characters.
template <size_t N>
std::optional<QString> Composed(const std::pair<const char*, const char*> (&table)[N], const QString& code)
{
    for (const auto& [name, text] : table)
        if (code == QString::fromUtf8(name))
            return code + QString::fromUtf8(text);
    return std::nullopt;
}

} // namespace

void ColumnEditor::Refresh(ColumnLayout& layout, int editing, ColumnLists& lists) const
{
    lists.Selected.clear();
    // Empty titles go, from the left, while more than one column is left; the column the user is
    // editing keeps its place (its title comes with the edit).
    for (int i = 0; i < layout.size() && layout.size() > 1;) {
        // With titles "", "P", "" and editing 2, the first column goes and editing drops to 1, so
        // the last column is still recognised as the edited one and stays. The shift is local: the
        // caller's own index is not changed.
        if (layout.at(i).Title.isEmpty() && i != editing) {
            layout.removeAt(i);
            if (editing > i)
                --editing;
        } else {
            // The index advances past kept columns alone, since a removal brings the next column
            // to the same index.
            ++i;
        }
    }
    // An empty title can still be in the layout here, as the edited column or the last one left,
    // and must not become a list entry.
    for (const ColumnSetting& column : std::as_const(layout))
        if (!column.Title.isEmpty() && !lists.Selected.contains(column.Title))
            lists.Selected.append(column.Title);
    // An Available list that starts empty comes out in catalogue order; codes added to a filled
    // one go to its end.
    for (const QString& code : catalogue_)
        if (!lists.Selected.contains(code) && !lists.Available.contains(code))
            lists.Available.append(code);
}

void ColumnEditor::AddCode(ColumnLayout& layout, ColumnLists& lists, const QString& code)
{
    lists.Selected.append(code);
    // Everything but the title keeps the defaults of ColumnSetting.
    ColumnSetting column;
    column.Title = code;
    layout.append(column);
}

bool ColumnEditor::Add(ColumnLayout& layout, ColumnLists& lists, int row) const
{
    if (row < 0 || row >= lists.Available.size())
        return false;
    const QString code = lists.Available.at(row);
    AddCode(layout, lists, code);
    lists.Available.removeAt(row);
    return true;
}

bool ColumnEditor::Remove(ColumnLayout& layout, ColumnLists& lists, int row) const
{
    if (row < 0 || row >= lists.Selected.size())
        return false;
    const QString code = lists.Selected.at(row);
    // A generated code is not in the catalogue and gives -1: it leaves Selected without going to
    // Available.
    const qsizetype place = catalogue_.indexOf(code);
    if (place >= 0 && !lists.Available.contains(code)) {
        // Back after the nearest catalogue code before it that is listed, or at the top.
        qsizetype at = 0;
        // Catalogue A, B, C, D with A and D available: removing C finds B unlisted, then A at 0,
        // so C goes in at 1 and the list reads A, C, D. With D alone available nothing is found
        // and C goes to the top.
        for (qsizetype k = place; k >= 0; --k) {
            const qsizetype listed = lists.Available.indexOf(catalogue_.at(k));
            if (listed >= 0) {
                at = listed + 1;
                break;
            }
        }
        lists.Available.insert(at, code);
    }
    // An entry without a column is accepted: the list entry still goes.
    const int column = IndexOfTitle(layout, code);
    if (column >= 0)
        layout.removeAt(column);
    lists.Selected.removeAt(row);
    return true;
}

std::optional<int> ColumnEditor::Move(ColumnLayout& layout, ColumnLists& lists, int row, int by)
{
    const int to = row + by;
    if (row < 0 || row >= lists.Selected.size() || to < 0 || to >= lists.Selected.size())
        return std::nullopt;
    // An entry stands for the first column of its title (a code may be a column twice, the list
    // holds it once): that column goes to the place of the neighbour entry's first column.
    const int moved = IndexOfTitle(layout, lists.Selected.at(row));
    const int neighbour = IndexOfTitle(layout, lists.Selected.at(to));
    // Without a column for both entries there is nothing to move in the layout, so the list alone
    // is reordered.
    if (moved < 0 || neighbour < 0) {
        lists.Selected.move(row, to);
        return to;
    }
    // Columns P, Name, P, Gap and row 2 (Gap) by -1: column 3 goes to index 1, giving P, Gap,
    // Name, P, and the list becomes P, Gap, Name.
    layout.move(moved, neighbour);
    // The list as the columns now stand.
    lists.Selected.clear();
    for (const ColumnSetting& column : std::as_const(layout))
        if (!column.Title.isEmpty() && !lists.Selected.contains(column.Title))
            lists.Selected.append(column.Title);
    // The new row is looked up because repeated titles can keep it from being `to`: columns A, A,
    // B with row 0 moved by +1 become A, B, A, and the entry for A is still at row 0.
    const qsizetype now = lists.Selected.indexOf(layout.at(neighbour).Title);
    return now >= 0 ? int(now) : to;
}

std::optional<QString> TopLapsCode(const QString& boxText)
{
    // Only blankness is checked, not whether the text is a number: " 5 " gives "TOP_5", and spaces
    // alone give no code.
    const QString text = boxText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return QStringLiteral("TOP_") + text;
}

const QStringList& SectionFieldTypes()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList types = {QStringLiteral("BL_"), QStringLiteral("BLD_"), QStringLiteral("BS_"),
                                      QStringLiteral("BSD_")};
    return types;
}

CustomFieldResult CustomFieldCode(const QString& type, const QString& section)
{
    CustomFieldResult result;
    // The type is checked first, so when both choices are missing the message asks for the type.
    // The result carries either a code or a message, never both, and TypeRefused tells which
    // choice was refused.
    if (!SectionFieldTypes().contains(type)) {
        result.Message = QStringLiteral("Select Field Type");
        result.TypeRefused = true;
    } else if (section == QLatin1String("Select") || section.isEmpty()) {
        result.Message = QStringLiteral("Select Section");
    } else {
        result.Code = type + section;
    }
    return result;
}

void AppendSections(QStringList& items, const QStringList& sections)
{
    // Existing items keep their place and stay even when `sections` no longer has them; a section
    // repeated within `sections` is added once.
    for (const QString& section : sections)
        if (!items.contains(section))
            items.append(section);
}

QString ColumnHint(const QString& code)
{
    // The fixed hints must come first: "NTFTime" contains "FTime" and would otherwise be described
    // as "NT fastest lap time".
    for (const auto& [name, text] : FixedHints)
        if (code == QString::fromUtf8(name))
            return QString::fromUtf8(text);
    for (const auto& [prefix, text] : PrefixHints) {
        const QString start = QString::fromLatin1(prefix);
        if (!code.startsWith(start))
            continue;
        const QString rest = code.mid(start.size());
        if (!text)
            return code + QStringLiteral(" - Average of top ") + rest + QStringLiteral(" lap");
        return code + QString::fromLatin1(text) + rest;
    }
    if (const std::optional<QString> hint = Composed(ComposedBeforeFTime, code))
        return *hint;
    // At least one character must stand before "FTime", as it becomes the ordinal: "2ndFTime"
    // gives "2ndFTime - 2nd fastest lap time". A bare "FTime" is found at 0 and falls through.
    if (code.indexOf(QLatin1String("FTime")) >= 1) {
        QString ordinal = code;
        ordinal.remove(QStringLiteral("FTime"));
        return code + QStringLiteral(" - ") + ordinal + QStringLiteral(" fastest lap time");
    }
    if (const std::optional<QString> hint = Composed(ComposedAfterFTime, code))
        return *hint;
    // A code that no rule knows is its own hint, so the result is empty only for an empty code.
    return code;
}
