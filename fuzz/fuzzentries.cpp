/*
 * Feeds arbitrary bytes to the program's readers and checks the promises their results must keep.
 * RunFuzzEntry maps a name to an entry function, which puts the input in memory or in a file under
 * one shared temporary folder and runs the reader on it. Exceptions a reader may throw count as a
 * normal answer, while a broken promise goes to Broken and ends the process. The entries share
 * that folder, the program's global folder settings and one in-memory session database, so two of
 * them must not run at the same time in one process.
 */
#include "fuzzentries.h"

#include "app/core/appsettings.h"
#include "app/core/programsettingsreader.h"
#include "app/core/programupdater.h"
#include "app/core/runmarker.h"
#include "app/core/settingsarchive.h"
#include "export/sheet/sheetdata.h"
#include "export/sheet/sheetnames.h"
#include "export/sheet/xlsxfile.h"
#include "feed/exchange/logupload.h"
#include "feed/feedbuffer.h"
#include "feed/json/json.h"
#include "feed/rawlogtail.h"
#include "feed/replay/replayarchive.h"
#include "feed/tallyrig.h"
#include "feed/websocket/vexafeed.h"
#include "model/competitor.h"
#include "model/entrylist.h"
#include "model/fueleconomyfile.h"
#include "model/lapceiling.h"
#include "model/racemodel.h"
#include "reports/live/core/customclocksetup.h"
#include "reports/live/core/fieldfile.h"
#include "reports/pitfuel/core/fueleconomycsv.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sessionsnapshot.h"
#include "sessiondb/telemetryfile.h"
#include "sessiondb/usersql.h"
#include "shared/apppaths.h"
#include "shared/csvreader.h"
#include "shared/httpsdownloader.h"
#include "shared/inifile.h"
#include "shared/unicodetextfile.h"
#include "shared/userprompts.h"
#include "trackmap/trackdefinitionfile.h"

#include "rmonitor2feed/rmonitorconverter.h"
#include "rmonitor2feed/rmonitorreader.h"
#include "rmonitor2feed/trackmapfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// One folder for the files the entries write.
const QTemporaryDir& Folder()
{
    // The object is never destroyed, so its path stays valid during static destruction, and the
    // folder itself is left on disk at exit.
    static const QTemporaryDir* folder = new QTemporaryDir;
    return *folder;
}

// The program's data and database folders point into the entries' folder while an entry runs;
// the session database the program opens there is closed afterwards.
class ProgramFoldersHere
{
public:
    // Both globals are saved before the body overwrites them. The destructor puts them back, so an
    // entry that leaves early still restores the caller's folders.
    ProgramFoldersHere() : data_(DataFolder), database_(DatabaseFolder)
    {
        DataFolder = Folder().path() + QStringLiteral("/");
        DatabaseFolder = DataFolder;
    }
    ~ProgramFoldersHere()
    {
        // The databases are closed first, while the globals still name the folder they were opened
        // in.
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

// Truncating matters because names are reused between inputs: a shorter input must not be followed
// by old bytes. The path is returned even when the open fails, so the caller cannot tell from it
// whether the bytes were written.
QString WriteFile(const QString& name, std::string_view bytes)
{
    const QString path = Folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// Copies the input with its size given explicitly, so zero bytes inside it do not end it early.
QByteArray Bytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Runs a reader; the exceptions it is documented to throw for bad input are its answer.
template <class Step> void Guarded(Step&& step)
{
    // Everything derived from std::exception is swallowed, including what the standard library
    // throws, such as std::bad_alloc. An exception of another type still escapes.
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

namespace {

// Session databases in the entries' folder: in memory (every open makes the tables afresh) or in
// files.
void PlaceEntryDatabase(SessionDatabase& db, bool inMemory)
{
    // Only fields are set here. CreateSessionDatabase is later given a bare file name, so the
    // folders have to be in place before it is called.
    db.DatabaseFolder = Folder().path() + QStringLiteral("/");
    db.DataFolder = db.DatabaseFolder;
    db.ProgramName = QStringLiteral("fuzz");
    db.InMemory = inMemory;
}

SessionDatabase& InMemoryDatabase()
{
    // The lambda runs on the first call only, and the object is never deleted. FuzzFeed and
    // FuzzMergeFile share it, and each calls CreateSessionDatabase on it again before reading its
    // input.
    static SessionDatabase* database = [] {
        auto* db = new SessionDatabase;
        PlaceEntryDatabase(*db, true);
        return db;
    }();
    return *database;
}

} // namespace

// Plays the bytes through the message decoder in pieces of growing size, draining the buffer after
// each, so that messages cut at many different places are tried. The model and the decoder are new
// for each input; the database object is shared.
void FuzzFeed(std::string_view bytes)
{
    SessionDatabase* database = &InMemoryDatabase();
    Guarded([&] { CreateSessionDatabase(*database, QStringLiteral("fuzz.abs"), true); });
    RaceModel model;
    model.Database = database;
    model.TeamCarIndex = -1;
    TTallyrig rig(model);
    rig.LocalClock = [] { return 45658.5; }; // a fixed clock: the same bytes decode the same way
    FeedBuffer buffer;
    // Pieces of 1, 2, 3, ... bytes up to 64, then the rest, each drained as the input tick would.
    size_t at = 0;
    // The pieces 1 to 64 add up to 2,080 bytes; after them the piece becomes the whole input size,
    // which the min below cuts to what is left. An input of 100 bytes goes in as 1 to 13 (91
    // bytes) and then 9.
    for (size_t piece = 1; at < bytes.size(); piece = piece < 64 ? piece + 1 : bytes.size()) {
        const size_t take = std::min(piece, bytes.size() - at);
        buffer.Append(bytes.substr(at, take));
        at += take;
        // Four bytes or fewer wait for the next piece. The loop also ends when the decoder answers
        // -1; after any other answer, or an exception, it tries again, so such calls have to use
        // up input for the loop to end.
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
    // Detaches the shared database before the rig and the model are destroyed at the end of the
    // scope.
    model.Database = nullptr;
}

void FuzzSnapshotBody(std::string_view bytes)
{
    // Declared first and so destroyed last: the databases are closed and the folders restored
    // after the stream and the model are gone.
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
    // The loader takes a path, so the bytes go through a real file instead of a memory stream.
    const QString path = WriteFile(QStringLiteral("session.bin"), bytes);
    Guarded([&] { LoadSessionFile(model, path); });
}

void FuzzTelemetryFile(std::string_view bytes)
{
    RaceModel model;
    // Three default cars are in the list before the load, so a part of the reader that works on
    // cars has some to work on.
    model.CompetitorList.resize(3);
    QByteArray data = Bytes(bytes);
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    Guarded([&] { LoadTelemetry(model, stream); });
}

// Reads every key the file lists through each typed reader, so the same value is tried as text,
// integer, float and boolean. The results are dropped; only a crash or an exception outside
// std::exception would show.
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

// The low bit of the first byte picks the file form and the remaining bytes are the content: '1'
// (0x31) is odd and gives GT.ini, '0' (0x30) gives GT.txt. An empty input writes an empty GT.txt.
void FuzzEntryList(std::string_view bytes)
{
    const ProgramFoldersHere folders;
    const bool asIni = !bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 1);
    // Both names are removed because the folder outlives the input. A GT.ini left by an earlier
    // input could otherwise stand beside the new GT.txt, and the result would depend on the order
    // of the inputs.
    QFile::remove(Folder().filePath(QStringLiteral("GT.ini")));
    QFile::remove(Folder().filePath(QStringLiteral("GT.txt")));
    WriteFile(asIni ? QStringLiteral("GT.ini") : QStringLiteral("GT.txt"), bytes.empty() ? bytes : bytes.substr(1));
    RaceModel model;
    // The cars' class is the base name of the file, GT. Each import has its own guard, so an
    // exception for car 7 does not keep 12 and 99 from being tried.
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
    // Reading and converting share one guard: when the reader throws there is no recording, and
    // the conversion is skipped.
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
        // A track is built only from points the reader accepted. The options merely hold it; no
        // conversion follows.
        if (ReadTrackMapPoints(bytes, points, error)) {
            RMonitorConversionOptions options;
            options.hasTrack = true;
            options.track = TrackFromMap(points, 10, "fuzz");
        }
    });
}

// --- Readers of settings, archives, JSON and the updater's files --------------------------------

namespace {

// A folder of the entries' folder, emptied (links removed, not followed) and made again.
QString FreshFolder(const QString& name)
{
    const QString path = Folder().filePath(name);
    // The System filter is needed to list links whose target does not exist, such as the one
    // FuzzReplayZip makes. Without the FollowSymlinks flag the iterator does not descend into
    // linked folders.
    QDirIterator links(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    QStringList found;
    while (links.hasNext()) {
        const QString entry = links.next();
        if (QFileInfo(entry).isSymLink())
            found << entry;
    }
    // The links are removed after the walk, so the folder does not change under the iterator.
    for (const QString& link : found)
        QFile::remove(link);
    // On the first use of a name there is nothing to remove, and mkpath simply makes the folder.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// A broken promise of a reader: ends the run so that libFuzzer keeps the input.
[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "fuzz entry: %s\n", what);
    // abort raises a signal instead of throwing, so a Guarded or a catch around the caller cannot
    // swallow the failure.
    std::abort();
}

} // namespace

// Checks the round trip: a document the parser accepts is written, parsed and written again, in
// compact and in pretty form, and both texts must be equal. Only written texts are compared, so
// the input's own spacing may differ from them.
void FuzzJson(std::string_view bytes)
{
    JsonPtr document;
    // Only EJsonError counts as a refusal here. Any other exception leaves the entry, unlike in
    // the entries that use Guarded.
    try {
        document = TJsonParser().ParseUtf8(Bytes(bytes));
    } catch (const EJsonError&) {
        return; // refused: the parser's answer
    }
    for (const bool pretty : {false, true}) {
        const QString text = document->ToString(pretty);
        try {
            const JsonPtr back = TJsonParser().Parse(text);
            if (back->ToString(pretty) != text)
                Broken("a written JSON text reads back as another text");
            // The UTF-8 writer and parser are a second path, held to the same text as the first.
            const JsonPtr fromUtf8 = TJsonParser().ParseUtf8(document->ToUtf8(pretty));
            if (fromUtf8->ToString(pretty) != text)
                Broken("written JSON UTF-8 reads back as another text");
        } catch (const EJsonError&) {
            Broken("the JSON parser refuses what its writer wrote");
        }
    }
}

// Applies the bytes as messages of growing length and checks three bounds: the length of each
// error-log line, the number of lap records in the model, and the total size of the log.
void FuzzWebSocketFeed(std::string_view bytes)
{
    RaceModel model;
    model.TeamCarIndex = -1;
    VexaFeed feed(model);
    qint64 logged = 0;
    // Adds up the logged bytes for the cap check at the end. The 64 bytes of allowance leave room
    // for the note of the full length that a cut line carries.
    feed.ErrorLog = [&](QByteArrayView line) {
        // A cut line keeps its first MaxErrorLineBytes and says how long it was.
        if (line.size() > VexaFeed::MaxErrorLineBytes + 64)
            Broken("a web-socket error-log line is longer than its bound");
        logged += line.size();
    };
    // With this cap of 65,536 bytes the last check allows 65,536 + 1,024 = 66,560 logged bytes for
    // each input line.
    feed.ErrorLogCap = 1 << 16;
    // Messages of 1, 2, 3, ... bytes up to 64, then the rest, each applied as the client does.
    size_t at = 0;
    // Starts at 1 so that an input without a newline, or the text after the last one, counts as a
    // line. The bounds below are multiplied by this number.
    qint64 lines = 1;
    for (size_t piece = 1; at < bytes.size(); piece = piece < 64 ? piece + 1 : bytes.size()) {
        const std::string_view text = bytes.substr(at, std::min(piece, bytes.size() - at));
        at += text.size();
        lines += std::count(text.begin(), text.end(), '\n');
        feed.AppendInput(QByteArrayView(text.data(), qsizetype(text.size())));
        // Each message gets at least one pass, and more until no input is left. The events are
        // taken on every pass, though their content is not looked at.
        do {
            feed.ProcessInput();
            feed.TakeEvents();
        } while (feed.HasInput());
    }
    // Comes before the totals are compared, so whatever it writes to the log is counted too.
    feed.FlushErrorRepeats();
    // A line grows a car by at most LapSlack laps, or the session up to its lap-record budget.
    qint64 records = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        records += car.LapTimes.size();
    const qint64 cars = qint64(model.CompetitorList.size());
    // For 10 lines and 2 cars the bound is the budget plus 12 times (LapSlack + 2).
    if (records > LapRecordBudget + (lines + cars) * (LapSlack + 2))
        Broken("web-socket lines made lap records far ahead of the cars");
    // The log stops at its cap (each new session starts it again; one line says it is full).
    if (logged > (feed.ErrorLogCap + 1024) * lines)
        Broken("the web-socket error log passed its cap");
}

// Imports the bytes as a settings zip into a folder that already holds one settings file, then
// inspects the folder. Everything in it must be a plain file with an accepted name and within the
// size caps, and after a refused import the earlier file must still give its old value.
void FuzzSettingsImport(std::string_view bytes)
{
    const QString data = FreshFolder(QStringLiteral("settings-data"));
    const QByteArray present = "[FTP]\nHostName=ftp.team.example\nUserName=teamuser\nPassword=pw\n";
    QFile config(QDir(data).filePath(QStringLiteral("logging.config")));
    if (config.open(QIODevice::WriteOnly))
        config.write(present);
    // Closing flushes the content to disk before the import looks at it.
    config.close();
    const QString archive = WriteFile(QStringLiteral("settings.zip"), bytes);
    const SettingsArchiveResult result = ImportSettingsArchive(data, archive);
    uint64_t total = 0;
    for (const QFileInfo& info :
         QDir(data).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // isFile follows links and is true for a link to a file, so links are asked about
        // separately. The listing is not recursive, but a subfolder is caught here because it is
        // no file.
        if (!info.isFile() || info.isSymLink() || !SettingsEntryProblem(info.fileName()).isEmpty())
            Broken("the settings import left something other than a plain settings file");
        if (uint64_t(info.size()) > SettingsArchiveMaxEntryBytes)
            Broken("the settings import left a file beyond its cap");
        total += uint64_t(info.size());
    }
    // The file placed beforehand is no part of the archive, so its size is added to the cap.
    if (total > SettingsArchiveMaxTotalBytes + uint64_t(present.size()))
        Broken("the settings import left more bytes than its cap");
    if (!result.Ok &&
        IniFile(config.fileName()).ReadString(QStringLiteral("FTP"), QStringLiteral("Password"), QString()) !=
            QLatin1String("pw"))
        Broken("a refused settings import changed the present file");
}

// Puts two links beside the archive before it is extracted, one to a sibling folder and one to a
// file in that folder. An entry named out/x.log or dangling.log would land in the sibling folder
// if the extraction followed them, so that folder has to stay empty.
void FuzzReplayZip(std::string_view bytes)
{
    const QString root = FreshFolder(QStringLiteral("replay"));
    const QString inside = root + QStringLiteral("/in");
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(inside);
    QDir().mkpath(outside);
    QFile::link(outside, inside + QStringLiteral("/out"));
    // A relative target is resolved from the link's own folder, so this one means
    // outside/file.log, which is not made here.
    QFile::link(QStringLiteral("../outside/file.log"), inside + QStringLiteral("/dangling.log"));
    const QString archive = inside + QStringLiteral("/archive.zip");
    QFile file(archive);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    // These limits bound what one input can write: 1 << 20 is 1 MiB for an entry and 4 << 20 is 4
    // MiB for all, so four entries of full size reach the total.
    ReplayArchiveLimits limits;
    limits.MaxEntries = 500;
    limits.MaxEntryBytes = 1 << 20;
    limits.MaxTotalBytes = 4 << 20;
    const ReplayArchiveExtraction result = ExtractReplayArchive(archive, limits);
    if (!QDir(outside).isEmpty())
        Broken("the replay zip wrote through a link out of its folder");
    // An empty name means that no replay file was found. Any other must be in one of the two
    // lists, written now or already there and reused.
    if (!result.replayFile.isEmpty() &&
        !(result.extracted.contains(result.replayFile) || result.reused.contains(result.replayFile)))
        Broken("the replay file is none the extraction wrote");
}

void FuzzProgramSettings(std::string_view bytes)
{
    const ProgramFoldersHere folders;
    // ProgramFoldersHere does not cover LogFolder, so it is saved here and put back by hand at the
    // end. The guarded step in between lets no std::exception skip that.
    const QString log = LogFolder;
    const QString path = WriteFile(QStringLiteral("corvalo.ini"), bytes);
    IniFile ini(path);
    // The folder keys name folders the reader makes: kept inside the entries' folder.
    for (const QString& section : {QStringLiteral("Log"), QStringLiteral("Database"), QStringLiteral("Playback")}) {
        // These writes replace whatever the input gave for the keys, so they have to come before
        // ReadProgramSettings.
        ini.WriteString(section, QStringLiteral("Path"), Folder().path());
        ini.WriteString(section, QStringLiteral("LoadPath"), Folder().path());
    }
    Guarded([&] {
        AppSettings settings;
        RaceModel model;
        ReadProgramSettings(ini, settings, model);
        ReadTemplateSettings(ini, settings, model, true);
        for (const ColumnRead rule : {ColumnRead::Positional, ColumnRead::Packed, ColumnRead::Sequential}) {
            // New settings for each rule, so the sizes checked come from that rule alone.
            AppSettings columns;
            ReadResultsColumns(ini, columns, rule);
            ReadLiveSectionColumns(ini, columns, rule);
            if (columns.ResultsColumns.size() > MaxLayoutColumns ||
                columns.LiveSectionColumns.size() > MaxLayoutColumns)
                Broken("a column list passed its cap");
        }
    });
    LogFolder = log;
}

void FuzzUploadConfig(std::string_view bytes)
{
    const QString path = WriteFile(QStringLiteral("logging.config"), bytes);
    // The file is read with the reader's default second argument and then with Support. One guard
    // covers both, so an exception in the first read skips the second.
    Guarded([&] {
        ReadUploadSettings(path);
        ReadUploadSettings(path, QStringLiteral("Support"));
    });
}

namespace {

// The downloader's network manager wants an application object; a harness has none of its own.
bool ApplicationMade()
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static here. An application object that already exists is used as it is.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    // The constant result lets FuzzUpdater call this as the initializer of its first member.
    return true;
}

// An updater whose files all stay in the entries' folder, with no server and no program start.
struct FuzzUpdater
{
    // Members are made in the order they are declared: the application object, then the downloader
    // that needs it, then the updater that is given the downloader. Moving this line down would
    // build the downloader without an application.
    bool application = ApplicationMade();
    HttpsDownloader http;
    ProgramUpdater updater{http};

    explicit FuzzUpdater(const QString& folder)
    {
        updater.SettingsFile = folder + QStringLiteral("/corvalo.ini");
        updater.CacheFolder = folder + QStringLiteral("/cache");
        updater.downloadpath = folder + QStringLiteral("/downloads");
        updater.ProgramFile = folder + QStringLiteral("/bin/corvalo");
        updater.ExecutableName = QStringLiteral("corvalo");
        updater.currentversion = QStringLiteral("2.1.0.7");
        // This hook reports a start that failed, the next does nothing and the last drops its
        // text, so an install can run through them without starting, ending or showing anything.
        updater.StartProgram = [](const QString&, const QStringList&) { return false; };
        updater.EndProgram = [] {};
        updater.ShowMessage = [](const QString&) {};
    }
};

} // namespace

// Reads the bytes as the updater's version file, then checks that the state, the label and the
// Download button agree with each other and with the version and address that were read.
void FuzzUpdaterVersionFile(std::string_view bytes)
{
    const QString folder = FreshFolder(QStringLiteral("updater"));
    FuzzUpdater fuzz(folder);
    ProgramUpdater& updater = fuzz.updater;
    updater.ReadVersionFile(WriteFile(QStringLiteral("corvalo.txt"), bytes));
    const bool numbers = ProgramUpdater::VersionNumbers(updater.updateversion).has_value();
    if (!numbers && (updater.State() != ProgramUpdater::VersionState::Unknown || updater.DownloadEnabled()))
        Broken("a version that is no number is not shown as unknown, or Download is enabled");
    // The check leans on the label's wording: if "up to date" is reworded there, the text here has
    // to follow.
    if (updater.VersionText().contains(QStringLiteral("up to date")) && updater.NeedUpdate())
        Broken("the version label says up to date for a newer version");
    if (updater.DownloadEnabled() && !HttpsDownloader::RefusalReason(QUrl(updater.updateurl)).isEmpty())
        Broken("Download is enabled for an address the downloader refuses");
}

// Runs an install from a zip made of the input bytes and then looks at which names exist. Nothing
// may appear beside the zip but the program, and nothing new may appear beside the two folders
// made here.
void FuzzUpdateZip(std::string_view bytes)
{
    const QString folder = FreshFolder(QStringLiteral("update"));
    FuzzUpdater fuzz(folder);
    ProgramUpdater& updater = fuzz.updater;
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QDir().mkpath(folder + QStringLiteral("/downloads"));
    QFile program(updater.ProgramFile);
    if (program.open(QIODevice::WriteOnly))
        program.write("old program");
    program.close();
    const QString zip = folder + QStringLiteral("/downloads/corvalo.zip");
    QFile file(zip);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    // The address ends in the name of the zip already placed in the download folder.
    updater.updateurl = QStringLiteral("https://updates.example/files/corvalo.zip");
    // The digest is taken from the file just written, so a comparison with it holds for any input
    // and does not stop the bytes before they are unpacked.
    updater.updatesha256 = ProgramUpdater::FileSha256(zip);
    updater.InstallUpdate();
    for (const QString& name : QDir(folder + QStringLiteral("/downloads"))
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name != QLatin1String("corvalo.zip") && name != QLatin1String("corvalo"))
            Broken("the update zip wrote a file other than the program");
    }
    // The updater's cache folder is not among the accepted names either, so an install that made
    // it would fail this check.
    const QStringList top =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : top) {
        if (name != QLatin1String("bin") && name != QLatin1String("downloads"))
            Broken("the update zip wrote outside the download folder");
    }
}

// Finds the entry by an exact, case-sensitive match and runs it on the calling thread. True says
// only that the entry ran, not that the reader accepted the bytes; an unknown name gives false and
// runs nothing.
bool RunFuzzEntry(std::string_view name, std::string_view bytes)
{
    using Entry = void (*)(std::string_view);
    // An entry can be reached by name only through a line in this table. Those defined further
    // down can stand here because they are already declared.
    static const std::pair<std::string_view, Entry> entries[] = {{"feed", FuzzFeed},
                                                                 {"snapshot", FuzzSnapshotBody},
                                                                 {"sessionfile", FuzzSessionFile},
                                                                 {"telemetry", FuzzTelemetryFile},
                                                                 {"ini", FuzzIniFile},
                                                                 {"entrylist", FuzzEntryList},
                                                                 {"textfile", FuzzTextFile},
                                                                 {"rmonitor", FuzzRMonitorRecording},
                                                                 {"trackmap", FuzzTrackMap},
                                                                 {"json", FuzzJson},
                                                                 {"websocket", FuzzWebSocketFeed},
                                                                 {"settingsimport", FuzzSettingsImport},
                                                                 {"replayzip", FuzzReplayZip},
                                                                 {"programsettings", FuzzProgramSettings},
                                                                 {"uploadconfig", FuzzUploadConfig},
                                                                 {"updaterversion", FuzzUpdaterVersionFile},
                                                                 {"updatezip", FuzzUpdateZip},
                                                                 {"trackdefinition", FuzzTrackDefinition},
                                                                 {"fueleconomy", FuzzFuelEconomy},
                                                                 {"csvimport", FuzzCsvImport},
                                                                 {"fieldfile", FuzzFieldFile},
                                                                 {"customwindow", FuzzCustomWindowTexts},
                                                                 {"sheetwriter", FuzzSheetWriter},
                                                                 {"userstatement", FuzzUserStatement},
                                                                 {"mergefile", FuzzMergeFile},
                                                                 {"rawlogtail", FuzzRawLogTail},
                                                                 {"runmark", FuzzRunMark}};
    for (const auto& [entryName, entry] : entries) {
        if (entryName == name) {
            entry(bytes);
            return true;
        }
    }
    return false;
}

// --- Files a user opens: map definitions, fuel files, CSV imports, field files, set-up texts, workbooks

void FuzzTrackDefinition(std::string_view bytes)
{
    const QString folder = FreshFolder(QStringLiteral("trackdefinition"));
    RaceModel model;
    model.CurrentSession.TimeDivisor = 1;
    // The model names the map, Ring.csv, which stays empty. The input goes into Ring.ini, the file
    // with the same base name beside it.
    model.MapFileName = folder + QStringLiteral("/Ring.csv");
    QFile map(model.MapFileName);
    if (map.open(QIODevice::WriteOnly))
        map.close();
    QFile ini(folder + QStringLiteral("/Ring.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(bytes.data(), qint64(bytes.size()));
    ini.close();
    std::mutex lock;
    UserPrompts prompts;
    // "Use supplied track definition?" is answered Yes: only layout messages may reach the decoder.
    prompts.timedQuestion = [](const QString&, const QString&, std::chrono::milliseconds) { return PromptAnswer::Yes; };
    // The remaining prompts are answered at once or dropped as well, so none can hold up a run.
    prompts.question = [](const QString&, const QString&, PromptButtons) { return PromptAnswer::Yes; };
    prompts.message = [](const QString&, PromptMessageKind) {};
    prompts.log = [](const QString&) {};
    TrackDefinitionFile::Services services;
    services.Model = &model;
    services.Lock = &lock;
    services.Prompts = &prompts;
    // Lines meant for the decoder are only checked here, not decoded, so the track changes only by
    // what Load itself does.
    services.InjectFeedLine = [](const QString& line) {
        if (!TrackDefinitionFile::IsSuppliedLayoutMessage(line))
            Broken("a supplied track definition that is no layout message reached the decoder");
    };
    const TrackDefinitionFile file(services);
    MapWindowDefinition window;
    Guarded([&] { file.Load(window, true); });
    // The bound leaves room for one section beyond the cap: for a cap of N, N + 1 sections pass
    // and N + 2 fail.
    if (model.TrackModel.Sections.size() > TrackDefinitionMaxEntries + 1)
        Broken("the track holds more sections than a definition file is read with");
}

void FuzzFuelEconomy(std::string_view bytes)
{
    // The first byte picks the form: odd, FuelEconomy.ini; even, the fuel-economy CSV import.
    const bool asIni = !bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 1);
    const std::string_view rest = bytes.empty() ? bytes : bytes.substr(1);
    if (asIni) {
        const QString path = WriteFile(QStringLiteral("FuelEconomy.ini"), rest);
        Guarded([&] {
            const FuelEconomyFile file(18.5, path);
            // The tests are written as !(x > 0) and not x <= 0 so that NaN fails too: each ordered
            // comparison with NaN is false, and NaN <= 0 would let it through.
            for (const FuelEconomy& economy : {file.Defaults(), file.OfCar(QStringLiteral("7"))})
                if (!(economy.Green > 0) || !(economy.Yellow > 0) || !(economy.Capacity > 0))
                    Broken("a fuel economy read as zero, negative or not a number");
            file.PaceLaps();
        });
        return;
    }
    // The CSV form runs without Guarded, so an exception from it leaves the entry and does not
    // count as an answer.
    const CsvImportText text = ReadCsvImportFile(WriteFile(QStringLiteral("fuel.csv"), rest));
    const FuelImport import = ParseFuelEconomyCsv(text.Lines);
    for (const FuelImportRow& row : import.Rows)
        if (!FuelEconomyFile::IsValidCarNumber(row.Number))
            Broken("the fuel CSV import took a car number that cannot name a section");
}

void FuzzCsvImport(std::string_view bytes)
{
    const CsvImportText text = ReadCsvImportFile(WriteFile(QStringLiteral("import.csv"), bytes));
    // An error and lines exclude each other: lines read before the trouble was found must be
    // dropped. A file that gives neither passes.
    if (!text.Error.isEmpty() && !text.Lines.isEmpty())
        Broken("a refused CSV file gave lines");
    for (const QString& line : text.Lines)
        SplitCsvLine(line);
}

void FuzzFieldFile(std::string_view bytes)
{
    const QString folder = FreshFolder(QStringLiteral("fields"));
    const QString path = folder + QStringLiteral("/RunningOrder.fields");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    FieldFile read;
    // A file the reader refuses ends the entry here, with nothing to compare.
    if (!read.Read(path, FieldFile::TimingWindowColumns))
        return;
    if (read.Titles.size() > FieldFile::TimingWindowColumns)
        Broken("a field file gave more titles than the window takes");
    // What was read is written and read back the same: a title row survives its own file.
    const QString copy = folder + QStringLiteral("/Copy.fields");
    if (!read.Write(copy))
        return;
    FieldFile again;
    // The second object starts with the encoding of the first, so the comparison is about the
    // titles and not about a differing default.
    again.FileEncoding = read.FileEncoding;
    if (!again.Read(copy, FieldFile::TimingWindowColumns) || again.Titles != read.Titles)
        Broken("a title row read from a field file does not read back the same from the file it writes");
}

void FuzzCustomWindowTexts(std::string_view bytes)
{
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    for (const QString& answer : text.split(QLatin1Char('\n'))) {
        // Like PenaltyProposal below, this is called only to see that it copes with the text; the
        // answer is dropped.
        NamesTimeOfDay(answer);
        if (const std::optional<double> when = ReadClockDateTime(answer); when && !std::isfinite(*when))
            Broken("a typed time of day read as no number");
        // The range is half open: 86,399 seconds pass and 86,400, a full day, fail. Putting the
        // range inside the negation makes NaN fail as well.
        if (const std::optional<double> duration = ReadCountdownDuration(answer);
            duration && !(*duration >= 0 && *duration < 86400))
            Broken("a typed duration read as negative, a day or more");
        PenaltyProposal(answer);
        // toInt gives 0 for text that is no number or does not fit an int, so such lines try 0
        // percent. Values such as -5 or 1000 go in as they are and must still give an alpha in
        // range.
        const int alpha = ClockAlphaFromPercent(answer.toInt());
        if (alpha < MinClockAlpha || alpha > 255)
            Broken("a transparency gave an alpha outside 10..255");
    }
}

void FuzzSheetWriter(std::string_view bytes)
{
    // Each line of the bytes is a cell's text; the bytes of the first, read as UTF-16 (where a
    // surrogate may stand alone), are the sheet's name.
    const QString folder = FreshFolder(QStringLiteral("sheet"));
    // Without a newline, find gives npos and the min takes up to 62 bytes, which make at most 31
    // UTF-16 units. An odd last byte is left out: 5 bytes give 2 units.
    const std::string_view head = bytes.substr(0, std::min<size_t>(bytes.find('\n'), 62));
    std::u16string units(head.size() / 2, u'\0');
    // Each pair is read low byte first: 0x41 0x00 gives 0x0041, the letter A. The casts to uint8_t
    // keep bytes of 0x80 and above from being sign-extended into the other half.
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(head[2 * i]) | uint16_t(uint8_t(head[2 * i + 1])) << 8);
    QStringList lines = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QLatin1Char('\n'));
    if (lines.size() > 200)
        lines.resize(200);
    SheetWorkbookSnapshot book;
    SheetWorkbookSnapshot::Sheet sheet;
    sheet.Name = ValidSheetName(QString::fromUtf16(units.data(), qsizetype(units.size())));
    sheet.Data = new SheetData;
    QStringList written;
    // The row is the number of texts kept so far plus one, so a line the cell refuses leaves no
    // gap and the next line takes its row. The cell's own text is kept for the comparison, since
    // it may differ from the line it was set from.
    for (const QString& line : std::as_const(lines)) {
        try {
            sheet.Data->SetText(int(written.size()) + 1, 1, line.toStdString());
            written << sheet.Data->CellText(int(written.size()) + 1, 1);
        } catch (const std::exception&) {
        }
    }
    book.Sheets.push_back(sheet);
    const QString path = folder + QStringLiteral("/book.xlsx");
    // A refusal (with its reason) is the writer's answer; what it writes must read back.
    if (const QString error = WriteXlsxFile(book, path); !error.isEmpty()) {
        std::fprintf(stderr, "fuzz entry: the workbook writer refused: %s\n", qPrintable(error));
        return;
    }
    // The file is well-formed: it reads back with every text and the sheet's name.
    try {
        bool ours = false;
        const SheetWorkbookSnapshot back = ReadXlsxFile(path, uint64_t(64) << 20, &ours);
        if (!ours || back.Sheets.size() != 1 || back.Sheets.front().Name != sheet.Name)
            Broken("the workbook written does not read back with its sheet");
        // Rows count from 1 in the sheet and from 0 in the list of written texts.
        for (qsizetype row = 0; row < written.size(); ++row)
            if (back.Sheets.front().Data->CellText(int(row) + 1, 1) != written.at(row))
                Broken("a text written does not read back the same");
    } catch (const std::exception&) {
        Broken("the workbook written cannot be read back");
    }
}

// --- Session databases, raw logs and the run mark of a run that ended uncleanly

void FuzzUserStatement(std::string_view bytes)
{
    // A session database of the program's own, made once.
    static const QString file = [] {
        // Runs for the first input only. The writes are finished and both databases closed before
        // the name is handed out, so later connections find the inserted row in the file.
        SessionDatabase db;
        PlaceEntryDatabase(db, false);
        Guarded([&] {
            CreateSessionDatabase(db, QStringLiteral("user.abs"), true);
            db.Session.exec("INSERT INTO SessionInfo (SessionCode, EventName) VALUES ('R1', 'Fuzz')");
            db.Session.finishWrites();
        });
        const QString name = db.Session.fileName();
        db.Session.close();
        db.Weather.close();
        return name;
    }();
    // A new connection for each input, so what one statement leaves set on it does not reach the
    // next.
    UserSqlConnection connection;
    Guarded([&] {
        connection.open(file);
        // A statement that runs long is stopped as Cancel stops it.
        int asked = 0;
        // The check counts its own calls and answers true from the 101st on. Stopping by count and
        // not by the clock keeps the outcome independent of the machine's speed.
        connection.setStopCheck([&asked] { return ++asked > 100; });
        UserSqlQuery query = connection.prepareUser(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        // The row limit is tested before step, so no row beyond the hundredth is computed. Reading
        // each column also tries the conversion of its value.
        for (int row = 0; row < 100 && query.Statement.step(); ++row)
            for (int column = 0; column < query.Statement.columnCount(); ++column)
                query.Statement.value(column);
    });
}

void FuzzMergeFile(std::string_view bytes)
{
    SessionDatabase* database = &InMemoryDatabase();
    const QString folder = FreshFolder(QStringLiteral("merge"));
    const QString file = folder + QStringLiteral("/merge.abs");
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes.data(), qint64(bytes.size()));
    out.close();
    Guarded([&] { CreateSessionDatabase(*database, QStringLiteral("merge-target.abs"), true); });
    // A failed creation was swallowed above, so this test is what keeps the merge from running on
    // a closed target.
    if (!database->Session.isOpen())
        return;
    // The answer is dropped on purpose of coverage only: the merge below is tried even on a file
    // this call finds a problem with.
    SessionDatabaseFileProblem(file);
    Guarded([&] { MergeSessionDatabase(database->Session, file); });
    // The merge may only read its source. The file is compared byte for byte with the input, also
    // when the merge threw half way.
    QFile merged(file);
    if (!merged.open(QIODevice::ReadOnly) || merged.readAll() != Bytes(bytes))
        Broken("the merged file was changed");
}

// Takes the input as two control bytes, a mark and the text of a log. The log is written to a
// file, the text past the mark is asked for, and the answer is checked against the log's own feed
// text.
void FuzzRawLogTail(std::string_view bytes)
{
    if (bytes.size() < 2)
        return;
    const QString folder = FreshFolder(QStringLiteral("rawlog"));
    const bool linked = uint8_t(bytes[1]) & 0x80;
    // The mark's length has 11 bits, eight from the first byte and the low three of the second,
    // and is cut to what the input holds. Bytes 0x05 0x81 ask for a link (the top bit) and a mark
    // of 5 + 256 = 261 bytes.
    const size_t markBytes = std::min<size_t>(uint8_t(bytes[0]) | (uint8_t(bytes[1]) & 0x07) << 8, bytes.size() - 2);
    const std::string mark(bytes.substr(2, markBytes));
    const std::string_view log = bytes.substr(2 + markBytes);
    const QString written = folder + QStringLiteral("/written.log");
    QFile file(written);
    if (file.open(QIODevice::WriteOnly))
        file.write(log.data(), qint64(log.size()));
    file.close();
    const QString path = linked ? folder + QStringLiteral("/session.log") : written;
    if (linked)
        QFile::link(QStringLiteral("written.log"), path);
    const RawLogTail tail = RawLogTextPastMark(path, mark);
    if (linked) {
        if (tail.Problem.isEmpty() || !tail.Text.empty())
            Broken("a raw log that is a link was read");
        return;
    }
    const std::string feedText = FeedTextOfRawLog(log);
    // An empty mark has to be answered with zero places: find succeeds at once for an empty
    // string, so the check further down would fail for it.
    if (tail.Places == 0) {
        if (!tail.Text.empty())
            Broken("text past a mark that was not found");
        return;
    }
    // The two conditions pin down the last place of the mark. For the feed text abXcdXef and the
    // mark X, only the tail ef passes: cdXef also follows a mark but holds another one.
    if (!std::string_view(feedText).ends_with(mark + tail.Text) || tail.Text.find(mark) != std::string::npos)
        Broken("the text past the mark is not what follows its last place");
    // The result is a position in the tail, so the tail's size is the largest value allowed.
    if (LogTailNotFedAgain(tail.Text, log) > tail.Text.size())
        Broken("the lines placed reach past the log's tail");
}

// Takes a run marker through its whole life, Begin, Update and End, over a mark left at its name.
// An odd first byte makes that mark a link to another file, which must be neither read nor
// written.
void FuzzRunMark(std::string_view bytes)
{
    const QString folder = FreshFolder(QStringLiteral("runmark"));
    const bool linked = !bytes.empty() && (uint8_t(bytes.front()) & 1);
    const QString path = folder + QStringLiteral("/corvalo.running");
    const QString precious = folder + QStringLiteral("/precious.txt");
    // The bytes become the mark itself or, in the linked case, the file the link made below points
    // to.
    QFile file(linked ? precious : path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    if (linked)
        QFile::link(QStringLiteral("precious.txt"), path);
    ApplicationMade();
    RunMarker marker(path);
    const std::optional<RunRecord> previous = marker.Begin();
    if (linked && previous)
        Broken("a run mark that is a link was read");
    marker.Update(QStringLiteral("session.abs"), QStringLiteral("session.log"));
    marker.End();
    // exists follows links and is false for one whose target is gone, so a link left behind is
    // asked about separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        Broken("the clean end left something at the mark's name");
    // All three calls have had their chance to write through the link by now, so one comparison
    // covers them.
    if (linked) {
        QFile behind(precious);
        if (!behind.open(QIODevice::ReadOnly) || behind.readAll() != Bytes(bytes))
            Broken("the file behind a run mark that is a link was written");
    }
}
