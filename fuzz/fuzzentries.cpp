#include "fuzzentries.h"

#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "model/competitor.h"
#include "model/entrylist.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "sessiondb/telemetryfile.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/unicodetextfile.h"

#include "rmonitor2feed/rmonitorconverter.h"
#include "rmonitor2feed/rmonitorreader.h"
#include "rmonitor2feed/trackmapfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

// One folder for the files the entries write.
const QTemporaryDir& Folder()
{
    static const QTemporaryDir* folder = new QTemporaryDir;
    return *folder;
}

// The program's data and database folders point into the entries' folder while an entry runs;
// the session database the program opens there is closed afterwards.
class ProgramFoldersHere
{
public:
    ProgramFoldersHere() : data_(DataFolder), database_(DatabaseFolder)
    {
        DataFolder = Folder().path() + QStringLiteral("/");
        DatabaseFolder = DataFolder;
    }
    ~ProgramFoldersHere()
    {
        TheSessionDatabase().Session.close();
        TheSessionDatabase().Weather.close();
        DataFolder = data_;
        DatabaseFolder = database_;
    }
    ProgramFoldersHere(const ProgramFoldersHere&) = delete;
    ProgramFoldersHere& operator=(const ProgramFoldersHere&) = delete;

private:
    QString data_;
    QString database_;
};

QString WriteFile(const QString& name, std::string_view bytes)
{
    const QString path = Folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

QByteArray Bytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Runs a reader; the exceptions it is documented to throw for bad input are its answer.
template <class Step> void Guarded(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

void FuzzFeed(std::string_view bytes)
{
    static SessionDatabase* database = [] {
        auto* db = new SessionDatabase;
        db->DatabaseFolder = Folder().path() + QStringLiteral("/");
        db->DataFolder = db->DatabaseFolder;
        db->ProgramName = QStringLiteral("fuzz");
        db->InMemory = true; // every call makes the tables afresh
        return db;
    }();
    Guarded([&] { CreateSessionDatabase(*database, QStringLiteral("fuzz.abs"), true); });
    RaceModel model;
    model.Database = database;
    model.TeamCarIndex = -1;
    TTallyrig rig(model);
    rig.LocalClock = [] { return 45658.5; }; // a fixed clock: the same bytes decode the same way
    FeedBuffer buffer;
    // Pieces of 1, 2, 3, ... bytes up to 64, then the rest, each drained as the input tick would.
    size_t at = 0;
    for (size_t piece = 1; at < bytes.size(); piece = piece < 64 ? piece + 1 : bytes.size()) {
        const size_t take = std::min(piece, bytes.size() - at);
        buffer.Append(bytes.substr(at, take));
        at += take;
        while (buffer.Size() > 4) {
            int32_t result = 0;
            try {
                result = rig.ProcessMessage(buffer);
            } catch (const std::exception&) {
                result = 0; // the input loop reports it and goes on
            }
            if (result == -1)
                break;
        }
    }
    model.Database = nullptr;
}

void FuzzSnapshotBody(std::string_view bytes)
{
    const ProgramFoldersHere folders;
    RaceModel model;
    QByteArray body = Bytes(bytes);
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    Guarded([&] { ApplySessionSnapshot(model, stream); });
}

void FuzzSessionFile(std::string_view bytes)
{
    const ProgramFoldersHere folders;
    RaceModel model;
    const QString path = WriteFile(QStringLiteral("session.bin"), bytes);
    Guarded([&] { LoadSessionFile(model, path); });
}

void FuzzTelemetryFile(std::string_view bytes)
{
    RaceModel model;
    model.CompetitorList.resize(3);
    QByteArray data = Bytes(bytes);
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    Guarded([&] { LoadTelemetry(model, stream); });
}

void FuzzIniFile(std::string_view bytes)
{
    const QString path = WriteFile(QStringLiteral("fuzz.ini"), bytes);
    Guarded([&] {
        const IniFile ini(path);
        for (const QString& section : ini.ReadSections()) {
            for (const QString& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, QString());
                ini.ReadInteger(section, key, 0);
                ini.ReadFloat(section, key, 0);
                ini.ReadBool(section, key, false);
            }
            ini.ReadSectionValues(section);
        }
    });
}

void FuzzEntryList(std::string_view bytes)
{
    const ProgramFoldersHere folders;
    const bool asIni = !bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 1);
    QFile::remove(Folder().filePath(QStringLiteral("GT.ini")));
    QFile::remove(Folder().filePath(QStringLiteral("GT.txt")));
    WriteFile(asIni ? QStringLiteral("GT.ini") : QStringLiteral("GT.txt"), bytes.empty() ? bytes : bytes.substr(1));
    RaceModel model;
    for (const char* number : {"7", "12", "99"}) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.ActiveNumber = car.Number;
        car.ClassName = QStringLiteral("GT");
        Guarded([&] { ImportEntryList(model, car); });
    }
}

void FuzzTextFile(std::string_view bytes)
{
    const QString path = WriteFile(QStringLiteral("text.txt"), bytes);
    QStringList lines;
    Guarded([&] { LoadUnicodeTextFile(path, lines); });
}

void FuzzRMonitorRecording(std::string_view bytes)
{
    Guarded([&] {
        const RMonitorRecording recording = ReadRMonitorRecording(bytes);
        RMonitorConversionReport report;
        ConvertRMonitorRecording(recording, RMonitorConversionOptions(), report);
    });
}

void FuzzTrackMap(std::string_view bytes)
{
    Guarded([&] {
        std::vector<MapPoint> points;
        std::string error;
        if (ReadTrackMapPoints(bytes, points, error)) {
            RMonitorConversionOptions options;
            options.hasTrack = true;
            options.track = TrackFromMap(points, 10, "fuzz");
        }
    });
}

bool RunFuzzEntry(std::string_view name, std::string_view bytes)
{
    using Entry = void (*)(std::string_view);
    static const std::pair<std::string_view, Entry> entries[] = {{"feed", FuzzFeed},
                                                                 {"snapshot", FuzzSnapshotBody},
                                                                 {"sessionfile", FuzzSessionFile},
                                                                 {"telemetry", FuzzTelemetryFile},
                                                                 {"ini", FuzzIniFile},
                                                                 {"entrylist", FuzzEntryList},
                                                                 {"textfile", FuzzTextFile},
                                                                 {"rmonitor", FuzzRMonitorRecording},
                                                                 {"trackmap", FuzzTrackMap}};
    for (const auto& [entryName, entry] : entries) {
        if (entryName == name) {
            entry(bytes);
            return true;
        }
    }
    return false;
}
