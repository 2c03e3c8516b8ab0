#pragma once

// The column editor of the settings dialog's "Session Results" tab: the two lists ("Available
// Fields", "Selected Fields") over the results grid's column layout, and the hint of each column
// code. The layout (AppSettings::ResultsColumns) is the only store of the columns: every operation
// changes it and the lists together, and the dialog puts it on the grid.

#include "app/core/appsettings.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ColumnLists
{
    QStringList Available; // catalogue codes that are not columns (never emptied by a refresh)
    QStringList Selected;  // the grid's column titles, left to right, each once
};

class ColumnEditor
{
public:
    // `catalogue`: the offered titles in their fixed order.
    explicit ColumnEditor(QStringList catalogue) : catalogue_(std::move(catalogue)) {}

    // The refresh: columns with an empty title leave the layout (scanning from the left while more
    // than one column is left), except the column under edit (`editing`, -1 none); Selected is
    // filled from the layout; catalogue codes in neither list are appended to Available.
    void Refresh(ColumnLayout& layout, int editing, ColumnLists& lists) const;

    // Appends the code of Available row `row` as the last column; false (nothing) for no row.
    bool Add(ColumnLayout& layout, ColumnLists& lists, int row) const;
    // Appends a generated code (TOP_, per-section) as the last column; Available is not touched.
    static void AddCode(ColumnLayout& layout, ColumnLists& lists, const QString& code);
    // Removes the column of Selected row `row`; a catalogue code goes back to Available at its
    // catalogue place among the codes there. False (nothing) for no row.
    bool Remove(ColumnLayout& layout, ColumnLists& lists, int row) const;
    // Moves Selected row `row` by -1 or +1: the first column of its title (the one the entry
    // stands for, with its width) goes to the place of the first column of the neighbour entry,
    // and Selected follows the columns. The entry's new row, or none when the move is not possible
    // (first up, last down, no row).
    static std::optional<int> Move(ColumnLayout& layout, ColumnLists& lists, int row, int by);

private:
    QStringList catalogue_;
};

// The code of the "TOP_" button for the box's text: "TOP_" + the trimmed text; none when empty.
std::optional<QString> TopLapsCode(const QString& boxText);

// The types of per-section columns.
const QStringList& SectionFieldTypes(); // "BL_", "BLD_", "BS_", "BSD_"
// The per-section code for the two combos' texts, or the message that refuses them ("Select Field
// Type", "Select Section").
struct CustomFieldResult
{
    QString Code;
    QString Message;
    bool TypeRefused = false;
};
CustomFieldResult CustomFieldCode(const QString& type, const QString& section);

// The section combo's items after a drop-down: the sections not yet listed are appended.
void AppendSections(QStringList& items, const QStringList& sections);

// The hint shown for a column code.
QString ColumnHint(const QString& code);
