#pragma once

#include <QListWidget>

// A list of texts, each with a check box; the form settings keep its items and their checked
// states in a section of its own.
class CheckListBox : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

    // Appends an item with a check box.
    QListWidgetItem* AddItem(const QString& text, bool checked = false);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
};
