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
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    name.remove(QLatin1Char(' '));
    return QStringLiteral("mnu") + SafeFileName(name);
}

QString ClassFilter::FileName()
{
    return DataFolder + QStringLiteral("ClassMenus.ini");
}

void ClassFilter::Fill(const RaceModel& model, const QString& file)
{
    const IniFile ini(file);
    for (const TClassLeader& leader : model.ClassTable) {
        if (leader.ClassName.isEmpty())
            continue;
        const bool known = std::any_of(items_.cbegin(), items_.cend(),
                                       [&](const ClassFilterItem& item) { return item.ClassName == leader.ClassName; });
        if (known)
            continue;
        ClassFilterItem item{leader.ClassName, ItemName(leader.ClassName), true};
        item.Checked = ini.ReadBool(MainWindowName, item.ItemName, true);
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
    for (ClassFilterItem& item : items_)
        Set(item, item.ClassName == className);
}

bool ClassFilter::AnyChecked() const
{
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
