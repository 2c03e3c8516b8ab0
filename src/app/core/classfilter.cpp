/*
 * Keeps one check state per class name and answers whether a class is shown. Fill adds items from
 * a class table with the states read from an ini file, the setters change them through Set, which
 * emits changed, and Save writes them back under the same item names. ItemName therefore decides
 * which saved state a class finds again.
 */
#include "app/core/classfilter.h"

#include "app/core/startupwindows.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/inifile.h"

#include <algorithm>

ClassFilter::ClassFilter(QObject* parent) : QObject(parent) {}

QString ClassFilter::ItemName(const QString& className)
{
    QString name = className;
    // These two replacements must precede the loop below, which would write "-" as "_2D_" and a
    // blank as "_20_" and so change the keys.
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    name.remove(QLatin1Char(' '));
    name = SafeFileName(name);
    // A character that no menu item name or ini key may hold becomes "_", its code in hex and "_",
    // so "GT3.Pro" and "GT3=Pro" keep keys of their own; a name that fits keeps its key.
    QString key;
    key.reserve(name.size());
    // Works on UTF-16 units: "é" becomes "_E9_", and a character outside the basic plane gives two
    // such groups.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')
            key.append(c);
        else
            key += QLatin1Char('_') + QString::number(u, 16).toUpper() + QLatin1Char('_');
    }
    return QStringLiteral("mnu") + key;
}

QString ClassFilter::FileName()
{
    return DataFolder + QStringLiteral("ClassMenus.ini");
}

void ClassFilter::Fill(const RaceModel& model, const QString& file, const QString& section)
{
    Fill(model.ClassTable, file, section);
}

void ClassFilter::Fill(const ArrayOfLeaders& classes, const QString& file, const QString& section)
{
    const IniFile ini(file);
    // The choice is made once for the whole section: a class whose key is missing from an existing
    // section starts checked, even if the main window's section has it unchecked.
    const QString from = !section.isEmpty() && ini.SectionExists(section) ? section : MainWindowName;
    for (const TClassLeader& leader : classes) {
        if (leader.ClassName.isEmpty())
            continue;
        const bool known = std::any_of(items_.cbegin(), items_.cend(),
                                       [&](const ClassFilterItem& item) { return item.ClassName == leader.ClassName; });
        // Skipping known classes lets Fill run again as the class table grows without losing the
        // user's choices, and drops duplicates within one table.
        if (known)
            continue;
        ClassFilterItem item{leader.ClassName, ItemName(leader.ClassName), true};
        // Stored directly and not through Set, so filling emits no changed signal.
        item.Checked = ini.ReadBool(from, item.ItemName, true);
        items_.append(item);
    }
}

void ClassFilter::Set(ClassFilterItem& item, bool checked)
{
    if (item.Checked == checked)
        return;
    item.Checked = checked;
    emit changed(item.ItemName, checked);
}

bool ClassFilter::SetChecked(const QString& nameOrClass, bool checked)
{
    for (ClassFilterItem& item : items_) {
        // The item name matches in any case, the class name only exactly. The first match ends the
        // search, and the result is true even if the state was already the wanted one.
        if (item.ItemName.compare(nameOrClass, Qt::CaseInsensitive) == 0 || item.ClassName == nameOrClass) {
            Set(item, checked);
            return true;
        }
    }
    return false;
}

void ClassFilter::SelectAll()
{
    for (ClassFilterItem& item : items_)
        Set(item, true);
}

void ClassFilter::SelectOnly(const QString& className)
{
    // A class name that no item has unchecks them all, after which AnyChecked returns false.
    for (ClassFilterItem& item : items_)
        Set(item, item.ClassName == className);
}

bool ClassFilter::AnyChecked() const
{
    // Also false for an empty list, although IsShown then lets every class through; IsEmpty tells
    // the two cases apart.
    return std::any_of(items_.cbegin(), items_.cend(), [](const ClassFilterItem& item) { return item.Checked; });
}

bool ClassFilter::IsShown(const QString& className) const
{
    for (const ClassFilterItem& item : items_) {
        if (item.ClassName == className)
            return item.Checked;
    }
    return true;
}

bool ClassFilter::Save(const QString& file, const QString& section, QString* error) const
{
    IniFile ini(file);
    for (const ClassFilterItem& item : items_)
        ini.WriteBool(section, item.ItemName, item.Checked);
    const bool written = ini.UpdateFile();
    if (!written && error)
        *error = ini.ErrorString();
    return written;
}
