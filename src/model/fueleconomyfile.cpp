/*
 * Reads go to a parsed copy of the file that is shared by all objects of the same file name and
 * guarded by one mutex. The first change made through an object loads a private copy, and from
 * then on that object reads and writes only this copy until it is destroyed. Storing writes the
 * private copy out and drops the shared one, so that the next object reads the disk again. Values
 * that cannot be used are collected while reading and logged by a separate function, once per
 * text.
 */
#include "model/fueleconomyfile.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

const QString kFuelSection = QStringLiteral("FuelEconomy");
const QString kGreen = QStringLiteral("Green");
const QString kYellow = QStringLiteral("Yellow");
const QString kCapacity = QStringLiteral("Capacity");

// The files as last read, by name, with the size and time they had.
struct SharedFuelFile
{
    qint64 Size = -1; // -1: the file did not exist
    QDateTime Modified;
    // The file had not changed for a while when it was read: a change since shows in its size or
    // time. One read within moments of a write is not kept (a second write in the same tick of the
    // file system's clock could leave both the same).
    bool Settled = false;
    std::shared_ptr<const IniFile> Ini;
};

constexpr qint64 kSettledMs = 2000;

// A function-local static is created on first use and its creation is thread-safe, so the lock is
// ready even for a caller that runs during static initialization.
std::mutex& SharedFuelFilesLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, SharedFuelFile>& SharedFuelFiles()
{
    static QHash<QString, SharedFuelFile> files;
    return files;
}

// The result shares ownership: an object that still holds an older copy keeps it alive and
// unchanged after the entry here is replaced.
std::shared_ptr<const IniFile> SharedFuelIni(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Size and time are taken before the file is read. If the file is written in between, the
    // entry holds the older stamp and the next call sees a difference and reads again.
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const std::lock_guard<std::mutex> lock(SharedFuelFilesLock());
    // A new name gets a default entry with Settled false, which forces the first read. The lock is
    // held through the read, so the reference stays valid and two threads do not parse the same
    // file at once.
    SharedFuelFile& shared = SharedFuelFiles()[fileName];
    if (!shared.Settled || shared.Size != size || shared.Modified != modified) {
        // A file modified 500 ms ago is used now but read again by the next call; one modified 5 s
        // ago is kept. A missing file counts as settled, since its appearance changes the size
        // from -1.
        const bool settled = size < 0 || modified.msecsTo(QDateTime::currentDateTimeUtc()) > kSettledMs;
        auto ini = std::make_shared<IniFile>(fileName, IniFile::Mode::Buffered, FuelEconomyFileMaxBytes);
        // Read from every thread that creates cars or refreshes the pit windows.
        ini->PrepareLookups();
        shared = SharedFuelFile{size, modified, settled, std::move(ini)};
    }
    return shared.Ini;
}

void ForgetSharedFuelIni(const QString& fileName)
{
    const std::lock_guard<std::mutex> lock(SharedFuelFilesLock());
    SharedFuelFiles().remove(fileName);
}

} // namespace

FuelEconomyFile::FuelEconomyFile(double defaultCapacity, const QString& fileName)
    : fileName_(fileName), read_(SharedFuelIni(fileName)), defaultCapacity_(defaultCapacity)
{
}

const IniFile& FuelEconomyFile::reader() const
{
    if (write_)
        return *write_;
    return *read_;
}

IniFile& FuelEconomyFile::writer()
{
    // Loaded from disk and not taken from the shared copy, which is const because other objects
    // and threads read it. Changes already on disk are thereby picked up before this object's own
    // are added.
    if (!write_)
        write_ = std::make_unique<IniFile>(fileName_, IniFile::Mode::Buffered, FuelEconomyFileMaxBytes);
    return *write_;
}

QString FuelEconomyFile::ReadError() const
{
    return reader().TooLarge() ? reader().ErrorString() : QString();
}

// Defined here, where IniFile is a complete type, as the unique_ptr member needs it for deletion.
FuelEconomyFile::~FuelEconomyFile() = default;

QString FuelEconomyFile::DefaultFileName()
{
    return DataFolder + QStringLiteral("FuelEconomy.ini");
}

QString FuelEconomyFile::CarSection(const QString& number)
{
    return QStringLiteral("Car_") + number;
}

double FuelEconomyFile::read(const QString& section, const QString& key, double fallback) const
{
    // NaN as the fallback marks "no usable number". The check below then tells an absent key,
    // which quietly takes the fallback, from a text that is present but has to be listed as
    // rejected.
    const double value = reader().ReadFloat(section, key, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value) && !reader().ValueExists(section, key))
        return fallback;
    if (std::isfinite(value) && value > 0)
        return value;
    // Not a positive number: it would divide the fuel of a lap by 0 or give a negative tank.
    const QString text = QStringLiteral("[%1] %2=%3").arg(section, key, reader().ReadString(section, key, QString()));
    if (!rejected_.contains(text)) // one file serves many cars: each value listed once
        rejected_ << text;
    return fallback;
}

FuelEconomy FuelEconomyFile::Defaults() const
{
    return {read(kFuelSection, kGreen, BuiltInGreen), read(kFuelSection, kYellow, BuiltInYellow),
            read(kFuelSection, kCapacity, defaultCapacity_)};
}

FuelEconomy FuelEconomyFile::OfCar(const QString& number) const
{
    return OfCar(number, Defaults());
}

FuelEconomy FuelEconomyFile::OfCar(const QString& number, const FuelEconomy& fallback) const
{
    const QString section = CarSection(number);
    // Each key falls back on its own: a car section that holds only Green takes Yellow and
    // Capacity from the values given.
    return {read(section, kGreen, fallback.Green), read(section, kYellow, fallback.Yellow),
            read(section, kCapacity, fallback.Capacity)};
}

QString FuelEconomyFile::DefaultEconomyText(bool green, const QString& fallback) const
{
    return reader().ReadString(kFuelSection, green ? kGreen : kYellow, fallback);
}

int FuelEconomyFile::PaceLaps() const
{
    return reader().ReadInteger(kFuelSection, QStringLiteral("PaceLaps"), BuiltInPaceLaps);
}

bool FuelEconomyFile::WriteDefaults(double green, double yellow)
{
    // Store runs only when both keys were accepted, so a refused value leaves the file on disk as
    // it was.
    return SetDefaults(green, yellow) && Store();
}

bool FuelEconomyFile::WritePaceLaps(int laps)
{
    return SetPaceLaps(laps) && Store();
}

bool FuelEconomyFile::WriteCar(const QString& number, const FuelEconomy& economy)
{
    return SetCar(number, economy) && Store();
}

bool FuelEconomyFile::SetDefaults(double green, double yellow)
{
    return writer().WriteFloat(kFuelSection, kGreen, green) && writer().WriteFloat(kFuelSection, kYellow, yellow);
}

bool FuelEconomyFile::SetDefaultTexts(const QString& green, const QString& yellow)
{
    return writer().WriteString(kFuelSection, kGreen, green) && writer().WriteString(kFuelSection, kYellow, yellow);
}

bool FuelEconomyFile::SetPaceLaps(int laps)
{
    return writer().WriteInteger(kFuelSection, QStringLiteral("PaceLaps"), laps);
}

bool FuelEconomyFile::SetCar(const QString& number, const FuelEconomy& economy)
{
    const QString section = CarSection(number);
    IniFile& ini = writer();
    return ini.WriteFloat(section, kGreen, economy.Green) && ini.WriteFloat(section, kYellow, economy.Yellow) &&
           ini.WriteFloat(section, kCapacity, economy.Capacity);
}

bool FuelEconomyFile::Store()
{
    if (!write_)
        return true; // nothing changed
    const bool stored = write_->UpdateFile();
    // The next reader reads the file as it is now, also within the time stamp's resolution.
    ForgetSharedFuelIni(fileName_);
    return stored;
}

QString FuelEconomyFile::ErrorString() const
{
    return reader().ErrorString();
}

bool FuelEconomyFile::IsValidCarNumber(const QString& number)
{
    if (number.trimmed().isEmpty())
        return false;
    // Brackets delimit a section name and a line break, which is a control character, would split
    // its line. The untrimmed text is checked because the section is named after the number
    // exactly as given.
    for (const QChar c : number) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void ReportRejectedFuelValues(RaceModel& model, const FuelEconomyFile& file)
{
    static std::mutex mutex;
    static QSet<QString> reported;
    QStringList lines;
    if (const QString error = file.ReadError(); !error.isEmpty())
        lines << QStringLiteral("*** ") + error + QStringLiteral(" The built-in fuel economies are used.");
    for (const QString& value : file.Rejected())
        lines << QStringLiteral("FuelEconomy.ini: ") + value +
                     QStringLiteral(" is not a positive number; the default is used");
    for (const QString& line : lines) {
        {
            // The lock covers only the set, not the log write. Inserting before writing means that
            // two threads with the same line log it once.
            const std::lock_guard<std::mutex> lock(mutex);
            // The whole line is the key, so a bad value changed from 0 to -1 is reported again.
            if (reported.contains(line))
                continue;
            reported.insert(line);
        }
        model.DebugLog.writeLine(line);
    }
}
