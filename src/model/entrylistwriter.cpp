/*
 * Saves the cars of CompetitorList as entry lists: one text file and one ini file for the whole
 * field, and such a pair for each class file name, all in the folder of the given text file.
 * SaveEntryList first moves old files aside and assigns every class a slot, then goes through the
 * cars once, adding each to the main pair and to its class's pair. Text is gathered in memory by
 * TextOut and reaches the disk only after that pass. EntryListLine and WriteIniEntry lay the data
 * out as the import in entrylist.cpp expects it.
 */
#include "model/entrylistwriter.h"

#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>
#include <vector>

namespace {

// Takes the name from ClassTable, not from the car's own ClassName; an index outside the table
// gives an empty name.
QString ClassNameOf(const RaceModel& model, const TCompetitorInfo& car)
{
    if (car.ClassIndex >= 0 && car.ClassIndex < model.ClassTable.size())
        return model.ClassTable[car.ClassIndex].ClassName;
    return QString();
}

QString DriverText(const TCompetitorInfo& car)
{
    // With both separators present, Nation stands alone as the whole text; otherwise the result is
    // "First Last,Nation". The comma is added even when all three are empty, which leaves ",".
    if (car.Nation.contains(QLatin1Char(';')) && car.LastName.contains(QLatin1Char('/')))
        return car.Nation.trimmed();
    return (car.FirstName + QLatin1Char(' ') + car.LastName + QLatin1Char(',') + car.Nation).trimmed();
}

void WriteIniEntry(IniFile& ini, const RaceModel& model, const TCompetitorInfo& car)
{
    // The section name and the keys from Team onwards, with drivers numbered from 0, must match
    // those ReadIniEntry looks up.
    const QString& section = car.Number;
    ini.WriteString(section, QStringLiteral("ClassName"), ClassNameOf(model, car));
    ini.WriteString(section, QStringLiteral("Residence"), car.Nation.trimmed());
    ini.WriteString(section, QStringLiteral("Driver"), (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed());
    ini.WriteString(section, QStringLiteral("Team"), car.TeamName);
    ini.WriteString(section, QStringLiteral("Make"), car.Vehicle);
    ini.WriteString(section, QStringLiteral("Sponsor"), car.Sponsor);
    ini.WriteInteger(section, QStringLiteral("NumDrivers"), int(car.Drivers.size()));
    for (qsizetype n = 0; n < car.Drivers.size(); ++n) {
        const TTeamDriver& driver = car.Drivers[n];
        const QString prefix = QStringLiteral("Driver%1_").arg(n);
        ini.WriteString(section, prefix + QStringLiteral("DisplayName"), driver.FullName);
        ini.WriteString(section, prefix + QStringLiteral("Hometown"), driver.HomeTown);
        ini.WriteString(section, prefix + QStringLiteral("Nationality"), driver.Nationality);
        ini.WriteString(section, prefix + QStringLiteral("Grade"), driver.Category);
    }
}

// Moves an existing file to its backup; a failed move leaves it to be overwritten.
void BackUp(const QString& fileName, const QDateTime& now)
{
    if (!QFileInfo::exists(fileName))
        return;
    const QString backup = EntryListBackupName(fileName, now);
    // QFile::rename does not replace an existing file, so a backup of the same name, from a save
    // within the same second, has to go first.
    QFile::remove(backup);
    QFile::rename(fileName, backup);
}

// The lines of one text file, written out at the end.
struct TextOut
{
    QString FileName;
    QByteArray Bytes;
    void Add(const QString& line) { Bytes += line.toUtf8() + "\r\n"; }
    bool Write(QString* error) const
    {
        QFile file(FileName);
        // The flush is part of the test because buffered bytes may fail only when they are handed
        // to the system.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size() && file.flush())
            return true;
        if (error)
            *error = QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
};

} // namespace

QString EntryListLine(const RaceModel& model, const TCompetitorInfo& car)
{
    // The order is fixed by ApplyPipeLine, which skips the second and third fields and uses the
    // seventh as the driver count. Two drivers give 7 + 2 * 4 = 15 fields.
    QStringList fields{car.Number,
                       ClassNameOf(model, car),
                       DriverText(car),
                       car.TeamName,
                       car.Vehicle,
                       car.Sponsor,
                       QString::number(car.Drivers.size())};
    for (const TTeamDriver& driver : car.Drivers)
        fields << driver.FullName << driver.HomeTown << driver.Nationality << driver.Category;
    return fields.join(QLatin1Char('|'));
}

QString EntryListBackupName(const QString& fileName, const QDateTime& now)
{
    return ChangeFileExt(fileName, QString()) + QLatin1Char('_') + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
           QStringLiteral(".bak");
}

bool SaveEntryList(const RaceModel& model, const QString& textFile, const QDateTime& now, QString* error)
{
    const QString folder = QFileInfo(textFile).absolutePath() + QLatin1Char('/');
    const QString closing = QStringLiteral("Entry List saved at ") + now.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));

    BackUp(textFile, now);
    TextOut main{textFile, {}};
    IniFile mainIni(ChangeFileExt(textFile, QStringLiteral(".ini")));

    // Per class of ClassTable, in table order (two classes of the same file name share its files).
    std::vector<TextOut> classTexts;
    std::vector<std::unique_ptr<IniFile>> classInis;
    // Maps a ClassTable index to a slot in classTexts and classInis. If the first and third of
    // three classes share a file name, it holds 0, 1, 0.
    std::vector<size_t> slotOfClass;
    QHash<QString, size_t> slotOfFile;
    for (const TClassLeader& leader : model.ClassTable) {
        const QString base = folder + DashedFileName(leader.ClassName);
        if (!slotOfFile.contains(base)) {
            // The size before the push_back below is the index the new pair will get.
            slotOfFile.insert(base, classTexts.size());
            BackUp(base + QStringLiteral(".ini"), now);
            classTexts.push_back(TextOut{base + QStringLiteral(".txt"), {}});
            classInis.push_back(std::make_unique<IniFile>(base + QStringLiteral(".ini")));
        }
        slotOfClass.push_back(slotOfFile.value(base));
    }

    for (const TCompetitorInfo& car : model.CompetitorList) {
        // The number is both the ini section and the field a line is found by, so a car without
        // one cannot be listed.
        if (car.Number.isEmpty())
            continue;
        const QString line = EntryListLine(model, car);
        main.Add(line);
        WriteIniEntry(mainIni, model, car);
        // A car whose class index is outside the table appears in the main list only.
        if (car.ClassIndex >= 0 && size_t(car.ClassIndex) < slotOfClass.size()) {
            const size_t slot = slotOfClass[car.ClassIndex];
            classTexts[slot].Add(line);
            WriteIniEntry(*classInis[slot], model, car);
        }
    }

    // The closing line has no "|", so the import never takes it for a car's line.
    main.Add(closing);
    // A failure here returns before any class text is written; one in the loop below leaves the
    // earlier slots' files already written.
    if (!main.Write(error))
        return false;
    mainIni.UpdateFile();
    for (size_t i = 0; i < classTexts.size(); ++i) {
        classTexts[i].Add(closing);
        if (!classTexts[i].Write(error))
            return false;
        if (classInis[i]->IsModified())
            classInis[i]->UpdateFile();
    }
    return true;
}
