/*
 * Wraps the check state of QListWidget items so that rows read and write it as a bool.
 */
#include "ui/checklistbox.h"

QListWidgetItem* CheckListBox::AddItem(const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool CheckListBox::Checked(int row) const
{
    const QListWidgetItem* it = item(row);
    // item() gives null for a row outside the list, which therefore reads as unchecked.
    return it && it->checkState() == Qt::Checked;
}

void CheckListBox::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* it = item(row))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
