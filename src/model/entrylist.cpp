#include "model/entrylist.h"

#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/inifile.h"
#include "shared/inivalues.h"
#include "shared/numberformat.h"
#include "shared/texttokens.h"
#include "shared/unicodetextfile.h"
#include "shared/urltext.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kPipe = QStringLiteral("|");
const QString kTab = QStringLiteral("\t");
const QString kComma = QStringLiteral(",");

// The class name a list is named after: the part before the first "/", trimmed.
QString ListClassName(const QString& className)
{
    const qsizetype slash = className.indexOf(QLatin1Char('/'));
    return slash < 0 ? className : className.left(slash).trimmed();
}

// Cuts the next field off the line with its double quotes removed.
QString TakeField(const QString& delimiter, QString& rest)
{
    return NextToken(delimiter, rest).remove(QLatin1Char('"'));
}

void ReadIniEntry(const IniFile& ini, const QString& section, TCompetitorInfo& car)
{
    car.TeamName = ini.ReadString(section, QStringLiteral("Team"), car.TeamName);
    car.Vehicle = ini.ReadString(section, QStringLiteral("Make"), car.Vehicle);
    car.Sponsor = ini.ReadString(section, QStringLiteral("Sponsor"), car.Sponsor);
    const int count = ini.ReadInteger(section, QStringLiteral("NumDrivers"), int(car.Drivers.size()));
    if (count < 0 || count > kMaxEntryListDrivers)
        return; // a damaged count: the drivers stay as they are
    car.Drivers.resize(count);
    for (int i = 0; i < count; ++i) {
        TTeamDriver& driver = car.Drivers[i];
        const QString prefix = QStringLiteral("Driver%1_").arg(i);
        driver.FullName = ini.ReadString(section, prefix + QStringLiteral("DisplayName"), driver.FullName);
        driver.HomeTown = ini.ReadString(section, prefix + QStringLiteral("Hometown"), driver.HomeTown);
        driver.Nationality = ini.ReadString(section, prefix + QStringLiteral("Nationality"), driver.Nationality);
        driver.Category = ini.ReadString(section, prefix + QStringLiteral("Grade"), driver.Category);
    }
}

// A tab- or comma-delimited line: number, seven unused fields, then make, nationality, team,
// sponsor, home town, chassis, engine and tyres. Fields the line does not reach stay as they are.
void ApplyDelimitedLine(const QString& delimiter, QString rest, TCompetitorInfo& car)
{
    QString* const targets[] = {&car.Vehicle,  &car.Nationality, &car.TeamName, &car.Sponsor,
                                &car.HomeTown, &car.Chassis,     &car.Engine,   &car.TireSupplier};
    for (int field = 2; field <= 8 && !rest.isEmpty(); ++field)
        TakeField(delimiter, rest);
    for (QString* target : targets) {
        if (rest.isEmpty())
            return;
        *target = TakeField(delimiter, rest).trimmed();
    }
}

// A "|"-delimited line: number, two unused fields, team, make, sponsor, number of drivers, then
// four fields per driver (display name, home town, nationality, grade).
void ApplyPipeLine(QString rest, TCompetitorInfo& car)
{
    for (int field = 2; field <= 3 && !rest.isEmpty(); ++field)
        TakeField(kPipe, rest);
    if (rest.isEmpty())
        return;
    car.TeamName = TakeField(kPipe, rest).trimmed();
    if (rest.isEmpty())
        return;
    const QString make = TakeField(kPipe, rest).trimmed();
    if (!make.isEmpty() && !car.Vehicle.contains(make))
        car.Vehicle = make;
    if (rest.isEmpty())
        return;
    car.Sponsor = TakeField(kPipe, rest).trimmed();
    if (rest.isEmpty())
        return;
    const QString countText = TakeField(kPipe, rest);
    // Only a one- or two-character count is read; anything else counts as no drivers.
    const int count = countText.size() < 3 ? ParseInt32Text(countText.trimmed()).value_or(0) : 0;
    if (count < 1 || count > 9)
        return;
    car.Drivers.resize(count);
    int read = 0;
    for (; read < count && !rest.isEmpty(); ++read) {
        TTeamDriver& driver = car.Drivers[read];
        driver.FullName = TakeField(kPipe, rest);
        QString* const trimmed[] = {&driver.HomeTown, &driver.Nationality, &driver.Category};
        for (QString* target : trimmed) {
            const QString value = TakeField(kPipe, rest).trimmed();
            if (!value.isEmpty())
                *target = value;
        }
    }
    car.Drivers.resize(read);
}

QString DelimiterOf(const QString& firstLine)
{
    if (firstLine.contains(kPipe))
        return kPipe;
    if (firstLine.contains(kTab))
        return kTab;
    return kComma;
}

// Reads the text form: true when the car's line was found and applied.
bool ReadTextEntry(const QStringList& lines, TCompetitorInfo& car)
{
    if (lines.isEmpty())
        return false;
    const QString delimiter = DelimiterOf(lines.first());
    const QString start =
        delimiter == kPipe ? car.ActiveNumber + kPipe : QLatin1Char('"') + car.ActiveNumber + QLatin1Char('"');
    for (const QString& line : lines) {
        if (!line.startsWith(start))
            continue;
        QString rest = line;
        if (TakeField(delimiter, rest) != car.ActiveNumber)
            return false;
        if (delimiter == kPipe)
            ApplyPipeLine(rest, car);
        else
            ApplyDelimitedLine(delimiter, rest, car);
        return true;
    }
    return false;
}

} // namespace

QString ImportEntryList(const RaceModel& model, TCompetitorInfo& car)
{
    if (car.ClassIndex >= 0 && car.ClassName.isEmpty() && car.ClassIndex < model.ClassTable.size())
        car.ClassName = model.ClassTable[car.ClassIndex].ClassName;
    if (car.ClassName.isEmpty())
        return QString();

    const QString baseName = SafeFileName(ListClassName(car.ClassName));
    const QString iniName = DataFolder + baseName + QStringLiteral(".ini");
    const QString textName = DataFolder + baseName + QStringLiteral(".txt");
    QString result = car.ActiveNumber + QStringLiteral(" not in ") + iniName;

    // A class name that cannot name a file inside the data folder has no list.
    const bool safeName = SafeDownloadName(baseName + QStringLiteral(".ini")).has_value();
    if (safeName && QFileInfo(iniName).isFile()) {
        const IniFile ini(iniName);
        if (ini.SectionExists(car.ActiveNumber))
            ReadIniEntry(ini, car.Number, car);
        return result;
    }
    if (!safeName || !QFileInfo(textName).isFile())
        return QStringLiteral("Entry List ") + iniName + QStringLiteral(" not found.");

    QFile file(textName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Entry List ") + textName + QStringLiteral(" could not be read.");
    const QStringList lines = SplitTextLines(DecodeIniText(file.readAll()));
    file.close();

    result = car.ActiveNumber + QStringLiteral(" not in ") + textName;
    if (ReadTextEntry(lines, car))
        result.clear();
    return result;
}
