// The column editor of the settings dialog's "Session Results" tab: the offered column codes and
// the results grid's columns, edited through the settings' column layout, which the grid shows at
// once.

#include "app/setup/setupdialog.h"

#include "app/core/appsettings.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

// Refills both widgets from columnLists_. The available list keeps its own current row if that
// still exists, while the selected list takes the row given by the caller; -1 leaves it without
// one.
void TfrmSetup::ShowColumnLists(int selectedRow)
{
    for (const auto& [list, items] :
         {std::pair{lbxFields_, &columnLists_.Available}, std::pair{lbxSelected_, &columnLists_.Selected}}) {
        // Clearing and refilling change the current row, and the blocker keeps those changes from
        // reaching the connected handlers.
        const QSignalBlocker blocker(list);
        // Read before clear(), which discards the current row.
        const int current = list->currentRow();
        list->clear();
        list->addItems(*items);
        if (list == lbxSelected_)
            list->setCurrentRow(selectedRow);
        else if (current >= 0 && current < list->count())
            list->setCurrentRow(current);
    }
}

void TfrmSetup::FillColumnLists()
{
    if (!services_.settings || !lbxFields_)
        return;
    ColumnLayout& layout = services_.settings->ResultsColumns;
    const int before = static_cast<int>(layout.size());
    columnEditor_.Refresh(layout, services_.editingColumn ? services_.editingColumn() : -1, columnLists_);
    // Refresh receives the layout itself and may alter it; the columns are applied again only when
    // their number has changed.
    if (layout.size() != before && services_.applyColumns)
        services_.applyColumns();
    ShowColumnLists(lbxSelected_->currentRow() < columnLists_.Selected.size() ? lbxSelected_->currentRow() : -1);
}

// The last step of each successful edit: the layout is applied first, then the lists are redrawn
// with the row the edit chose.
void TfrmSetup::ColumnsChanged(int selectedRow)
{
    if (services_.applyColumns)
        services_.applyColumns();
    ShowColumnLists(selectedRow);
}

void TfrmSetup::AddField()
{
    if (!services_.settings)
        return;
    if (columnEditor_.Add(services_.settings->ResultsColumns, columnLists_, lbxFields_->currentRow()))
        ColumnsChanged(lbxSelected_->currentRow());
}

void TfrmSetup::RemoveField()
{
    if (!services_.settings)
        return;
    const int row = lbxSelected_->currentRow();
    // Keeps the selection at the same place, or on the new last row: with row 4 removed and four
    // columns left, min(4, 3) gives 3. An emptied list gives -1, no selection.
    if (columnEditor_.Remove(services_.settings->ResultsColumns, columnLists_, row))
        ColumnsChanged(std::min(row, static_cast<int>(columnLists_.Selected.size()) - 1));
}

void TfrmSetup::MoveField(int by)
{
    if (!services_.settings)
        return;
    // Move returns the row where the column ended up, so the selection follows it; without a value
    // nothing is applied.
    if (const std::optional<int> to =
            ColumnEditor::Move(services_.settings->ResultsColumns, columnLists_, lbxSelected_->currentRow(), by))
        ColumnsChanged(*to);
}

void TfrmSetup::AddTopLaps()
{
    QLineEdit* box = edits_.value(QStringLiteral("edtTopLaps"));
    const std::optional<QString> code = TopLapsCode(box->text());
    if (!code || !services_.settings) {
        box->setFocus();
        return;
    }
    ColumnEditor::AddCode(services_.settings->ResultsColumns, columnLists_, *code);
    ColumnsChanged(lbxSelected_->currentRow());
}

void TfrmSetup::AddCustomField()
{
    const CustomFieldResult result = CustomFieldCode(cbxFieldType_->currentText(), cbxFieldSection_->currentText());
    // A filled message means refusal, and TypeRefused tells which of the two boxes gets the focus.
    if (!result.Message.isEmpty()) {
        (result.TypeRefused ? cbxFieldType_ : cbxFieldSection_)->setFocus();
        ShowMessageBox(result.Message);
        return;
    }
    if (!services_.settings)
        return;
    ColumnEditor::AddCode(services_.settings->ResultsColumns, columnLists_, result.Code);
    ColumnsChanged(lbxSelected_->currentRow());
}

void TfrmSetup::UpdateHint(QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // Without a current item the tooltip is emptied, so no hint of an earlier column remains.
    list->setToolTip(item ? ColumnHint(item->text()) : QString());
}
