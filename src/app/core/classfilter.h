#pragma once

// The class filter of the results grid: one check state per class (the class items of the results
// popup's "Classes" sub-menu), kept in "ClassMenus.ini" under the main window's section with one
// key per item, named after the item ("mnu" and the class name made safe), default checked.
//
// The results grid shows a car when its class has no item or the item is checked. With no item
// checked the filter would hide the whole field, so it checks them all again ("All").

#include "model/classrecords.h"

#include <QList>
#include <QObject>
#include <QString>

class RaceModel;

struct ClassFilterItem
{
    QString ClassName;
    QString ItemName;
    bool Checked = true;
};

class ClassFilter : public QObject
{
    Q_OBJECT

public:
    explicit ClassFilter(QObject* parent = nullptr);

    // The item name of a class (also its key): "mnu" + the name with "-" made "_", blanks removed,
    // made safe; any character left that is no letter, digit or "_" is written as "_" + its code
    // in hex + "_".
    static QString ItemName(const QString& className);
    // The file the states are kept in: "ClassMenus.ini" in the data folder.
    static QString FileName();

    // Adds an item for every named class of the model's class table that has none yet, checked as
    // `file` says in `section`, or in the main window's section "frmMain" when the file has no
    // such section (default checked); existing items keep their state.
    void Fill(const RaceModel& model, const QString& file, const QString& section = QString());
    // The same from a class table (the one of the viewed cars).
    void Fill(const ArrayOfLeaders& classes, const QString& file, const QString& section = QString());
    const QList<ClassFilterItem>& Items() const { return items_; }
    bool IsEmpty() const { return items_.isEmpty(); }

    // Sets the item of that name or class; false when there is none.
    bool SetChecked(const QString& nameOrClass, bool checked);
    // "All": every item checked.
    void SelectAll();
    // "My Class": exactly the items whose class name equals `className` (exact comparison) checked.
    void SelectOnly(const QString& className);
    bool AnyChecked() const;
    // Whether cars of this class are shown: the class has no item, or its item is checked.
    bool IsShown(const QString& className) const;

    // Writes every item's state to `section` of `file` at once; false (with `error`) when the file
    // cannot be written.
    bool Save(const QString& file, const QString& section, QString* error = nullptr) const;

signals:
    // An item's state changed (the popup's class items follow it).
    void changed(const QString& itemName, bool checked);

private:
    void Set(ClassFilterItem& item, bool checked);

    QList<ClassFilterItem> items_;
};
