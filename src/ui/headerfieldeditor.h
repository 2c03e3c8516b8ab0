#pragma once

// The column editor of a grid's title row: an editable list of column codes placed over a title
// cell. The edit ends when Enter is pressed, when a code is picked from the list or when the
// focus goes elsewhere for good (not while the list itself is open); Escape ends it with the
// title it started with. The grid's owner decides what the text means (committed).

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QWidget;

class HeaderFieldEditor : public QObject
{
    Q_OBJECT

public:
    // The list is a child of `host` (the grid's title row) named "cbxFieldList".
    HeaderFieldEditor(QWidget* host, QObject* parent);

    QComboBox& Combo() { return *combo_; }
    bool Editing() const;
    // Shows the list with `codes` and the text `title`, at `left` of the host, `width` wide or as
    // wide as its longest code, inside the host, and gives it the focus.
    void Start(const QStringList& codes, const QString& title, int left, int width);
    // Ends the edit now: hides the list and hands its text (trimmed) to `committed`. Nothing
    // happens while no edit runs, or inside `committed`.
    void Commit();
    // The text of the ended edit.
    std::function<void(const QString& typed)> committed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* combo_ = nullptr;
    QString startTitle_;
    bool committing_ = false;
};
