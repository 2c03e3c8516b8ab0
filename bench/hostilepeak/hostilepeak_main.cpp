// Peak memory of the readers of hostile peers, measured in a process of its own (the figures are the
// kernel's peak resident set of this process, so each case runs alone):
//
//   corvalo_hostilepeak idle
//       the program's floor: a race model, the input loop and its session database, nothing read
//   corvalo_hostilepeak websocket FILE...
//       each line of each file handed to the web-socket feed as one message, applied as the client
//       applies it
//   corvalo_hostilepeak getsession PORT
//       File > "Get Session" from a server on 127.0.0.1:PORT, up to its end
//   corvalo_hostilepeak read FILE
//       the file's bytes read whole, nothing else: the floor of the readers below
//   corvalo_hostilepeak points|fuelcsv|fuelini|import|trackdef FILE
//       one reader of a file a user opens, as the program runs it: a map's point file read and
//       parsed; a fuel-economy CSV imported into the "Set Fuel Economy" list; FuelEconomy.ini read
//       for 60 new cars and a pit-window refresh; the CSV importer's read; a map's track definition
//       loaded beside its map
//   corvalo_hostilepeak sessionfile FILE
//       a ".bin" session file loaded as File > Load Session loads it (the line crossings not saved):
//       read on a thread of its own, then taken by the model on the window's thread
//   corvalo_hostilepeak writesession KIND FILE [--body]
//       writes a session file (with --body the snapshot body, uncompressed) of KIND:
//         race                 the generated 24-hour race (60 cars, 700 laps)
//         places               the same race with every lap at place 65535
//         cars:N               N cars that have not completed a lap
//         race:CARS:LAPS       a race of CARS cars and LAPS laps, with 2 sections and 3 timing lines
//         places:CARS:LAPS     a race of CARS cars and LAPS laps, one lap at place 65535
//         chart:CARS:LAPS      CARS cars of 2 laps, one of them with LAPS laps
//
// Prints one line: the case, what it did, and "peak N MiB" (VmHWM of /proc/self/status); the
// reader cases also the time taken.

#include "app/core/appsettings.h"
#include "export/importfile.h"
#include "feed/exchange/getsessionclient.h"
#include "feed/websocket/vexafeed.h"
#include "model/fueleconomyfile.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstopsform.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/programfolders.h"
#include "trackmap/trackdefinitionfile.h"
#include "trackmap/trackpointfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The peak resident set of this process in KiB, 0 when it cannot be read.
long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

int Report(const char* what, const QByteArray& figures)
{
    std::printf("%s: %s, peak %.1f MiB\n", what, figures.constData(), double(PeakKiB()) / 1024.0);
    return 0;
}

qsizetype LapRecords(const RaceModel& model)
{
    qsizetype records = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        records += car.LapTimes.size();
    return records;
}

int WebSocket(int count, char** files)
{
    RaceModel model;
    VexaFeed feed{model};
    qint64 errors = 0;
    feed.ErrorLog = [&](QByteArrayView) { ++errors; };
    qint64 lines = 0;
    for (int i = 0; i < count; ++i) {
        QFile file(QString::fromLocal8Bit(files[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", files[i]);
            return 2;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            ++lines;
            feed.AppendInput(line + "\r\n");
            do {
                feed.ProcessInput();
                feed.TakeEvents();
            } while (feed.HasInput());
        }
    }
    feed.FlushErrorRepeats();
    return Report("websocket", QByteArray::number(lines) + " lines, " +
                                   QByteArray::number(model.CompetitorList.size()) + " cars, " +
                                   QByteArray::number(LapRecords(model)) + " lap records, " +
                                   QByteArray::number(errors) + " error-log lines");
}

int GetSession(const char* port)
{
    QTemporaryDir root;
    const ScopedProgramFolders folders(root.path());
    if (!root.isValid() || !folders.IsValid())
        return 2;
    InputLoopKit kit;
    // The server's address and port are asked for: the values given are taken.
    kit.Loop.Prompts.input = [](const QString&, const QString&, const QString& value) {
        return std::optional<QString>(value);
    };
    GetSessionClient client(kit.Loop);
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = QString::fromLatin1(port);
    QString status;
    client.hooks.statusText = [&](const QString& text) { status = text; };
    bool loaded = false;
    QObject::connect(&client, &GetSessionClient::finished, [&](bool ok) {
        loaded = ok;
        QCoreApplication::quit();
    });
    client.Command();
    if (client.Busy())
        QCoreApplication::exec();
    return Report("getsession", QByteArray::number(client.BytesReceived()) + " of " +
                                    QByteArray::number(client.BytesExpected()) + " bytes received, " +
                                    (loaded ? "loaded" : "not loaded") + " (\"" + status.toUtf8() + "\")");
}

// Runs one reader on the file and reports its time and the process's peak.
int Reader(const char* kind, const char* path)
{
    const QString file = QString::fromLocal8Bit(path);
    QElapsedTimer timer;
    QByteArray figures;
    timer.start();
    if (std::strcmp(kind, "read") == 0) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 2;
        figures = QByteArray::number(in.readAll().size()) + " bytes";
    } else if (std::strcmp(kind, "points") == 0) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || in.size() > MapPointFileMaxBytes)
            return 2;
        const QByteArray bytes = in.readAll();
        int bad = 0;
        const TrackPointList points =
            ParsePointFile(std::string_view(bytes.constData(), size_t(bytes.size())), PointFileKind::Outline, &bad);
        figures = QByteArray::number(points.size()) + " points, bad line " + QByteArray::number(bad);
    } else if (std::strcmp(kind, "fuelcsv") == 0) {
        RaceModel model;
        AppSettings settings;
        PitStopsContext context;
        context.Model = &model;
        context.Settings = &settings;
        QStringList messages;
        context.Prompts.message = [&messages](const QString& text, PromptMessageKind) { messages << text; };
        PitStopsForm form(context);
        const bool imported = form.Import(file);
        figures = QByteArray(imported ? "imported " : "refused ") + QByteArray::number(form.Rows.size()) + " cars" +
                  (messages.isEmpty() ? QByteArray() : " (\"" + messages.last().left(80).toUtf8() + "\")");
    } else if (std::strcmp(kind, "fuelini") == 0) {
        RaceModel model;
        model.DefaultFuelCapacity = 18.5;
        model.CurrentSession.TrackLength = 2.5;
        model.CurrentSession.TotalLaps = 100;
        double green = 0;
        // 60 new cars of the feed, then one pit-window refresh of them.
        for (int car = 0; car < 60; ++car)
            green += FuelEconomyFile(model.DefaultFuelCapacity, file).OfCar(QString::number(car)).Green;
        std::optional<FuelEconomyFile> refresh;
        refresh.emplace(model.DefaultFuelCapacity, file);
        for (int car = 0; car < 60; ++car)
            green += refresh->OfCar(QString::number(car)).Green;
        figures =
            "121 reads, green sum " + QByteArray::number(green) +
            (refresh->ReadError().isEmpty() ? QByteArray() : " (\"" + refresh->ReadError().left(80).toUtf8() + "\")");
    } else if (std::strcmp(kind, "import") == 0) {
        const ImportFileText read = ReadImportFile(file);
        figures = read.Ok ? QByteArray::number(read.Text.size()) + " characters" : read.Error.toUtf8();
    } else if (std::strcmp(kind, "trackdef") == 0) {
        RaceModel model;
        std::mutex lock;
        QStringList messages;
        UserPrompts prompts;
        prompts.message = [&messages](const QString& text, PromptMessageKind) { messages << text; };
        // The map beside the definition: same name, ".csv".
        const QFileInfo info(file);
        model.MapFileName = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
        QFile map(model.MapFileName);
        if (!map.exists() && map.open(QIODevice::WriteOnly))
            map.close();
        TrackDefinitionFile::Services services;
        services.Model = &model;
        services.Lock = &lock;
        services.Prompts = &prompts;
        MapWindowDefinition window;
        TrackDefinitionFile(services).Load(window, true);
        figures = QByteArray::number(window.CustomLabels.size()) + " labels, " +
                  QByteArray::number(model.TrackModel.Sections.size()) + " sections" +
                  (messages.isEmpty() ? QByteArray() : " (\"" + messages.last().left(80).toUtf8() + "\")");
    } else {
        return -1;
    }
    figures += ", " + QByteArray::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) + " ms";
    return Report(kind, figures);
}

int SessionFile(const char* path)
{
    QTemporaryDir root;
    const ScopedProgramFolders folders(root.path());
    if (!root.isValid() || !folders.IsValid())
        return 2;
    RaceModel model;
    QElapsedTimer timer;
    timer.start();
    // As the commands load it: read on a thread of their own, then taken on the window's thread.
    StagedSession staged = StageSessionFile(model.StagingCopy(), QString::fromLocal8Bit(path));
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const SessionSnapshotResult result = AdoptStagedSession(model, std::move(staged));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return Report("sessionfile", (result.Ok ? QByteArray("loaded ") : "refused (\"" + result.Reason.toUtf8() + "\") ") +
                                     QByteArray::number(model.CompetitorList.size()) + " cars, " +
                                     QByteArray::number(LapRecords(model)) + " lap records, " +
                                     QByteArray::number(ms, 'f', 1) + " ms (read " +
                                     QByteArray::number(readMs, 'f', 1) + " ms, taken on the window's thread " +
                                     QByteArray::number(ms - readMs, 'f', 1) + " ms)");
}

// The session of one of the kinds of writesession, in `model`; false for an unknown kind.
bool HostileSession(RaceModel& model, const QByteArray& kind)
{
    const QList<QByteArray> parts = kind.split(':');
    const int first = parts.value(1).toInt();
    const int second = parts.value(2).toInt();
    if (kind == "race" || kind == "places") {
        BuildRaceModel(model, DayLongRaceParams(1));
        if (kind == "places")
            for (TCompetitorInfo& car : model.CompetitorList)
                for (TLapTimes& lap : car.LapTimes)
                    lap.Position = 65535;
        return true;
    }
    ModelBuildParams params;
    params.sections = 2;
    params.lines = 3;
    params.driversPerCar = 1;
    if (parts.value(0) == "cars" && first > 0) {
        params.cars = first;
        params.laps = 0;
        BuildRaceModel(model, params);
        return true;
    }
    if (parts.value(0) == "race" && first > 0 && second > 1) {
        params.cars = first;
        params.laps = second;
        BuildRaceModel(model, params);
        return true;
    }
    if (parts.value(0) == "places" && first > 0 && second > 1) {
        params.cars = first;
        params.laps = second;
        BuildRaceModel(model, params);
        model.CompetitorList[0].LapTimes[1].Position = 65535;
        return true;
    }
    if (parts.value(0) == "chart" && first > 0 && second > 0) {
        params.cars = first;
        params.laps = 2;
        BuildRaceModel(model, params);
        model.CompetitorList[0].LapTimes.resize(qsizetype(second) + 1);
        return true;
    }
    return false;
}

int WriteSession(const char* kind, const char* path, bool body)
{
    RaceModel model;
    if (!HostileSession(model, QByteArray(kind)))
        return -1;
    const QString file = QString::fromLocal8Bit(path);
    QString reason;
    bool written = false;
    if (body) {
        QFile out(file);
        written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && WriteSessionSnapshot(model, out, &reason);
    } else {
        written = SaveSessionFile(model, file, &reason);
    }
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 2;
    }
    std::printf("%s: %lld bytes, %lld cars, %lld lap records\n", path, qlonglong(QFileInfo(file).size()),
                qlonglong(model.CompetitorList.size()), qlonglong(LapRecords(model)));
    return 0;
}

int Idle()
{
    QTemporaryDir root;
    const ScopedProgramFolders folders(root.path());
    InputLoopKit kit;
    return Report("idle", "nothing read");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0)
        return Idle();
    if (argc >= 3 && std::strcmp(argv[1], "websocket") == 0)
        return WebSocket(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "getsession") == 0)
        return GetSession(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "sessionfile") == 0)
        return SessionFile(argv[2]);
    if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "--body") == 0)) &&
        std::strcmp(argv[1], "writesession") == 0) {
        const int written = WriteSession(argv[2], argv[3], argc == 5);
        if (written >= 0)
            return written;
    }
    if (argc == 3) {
        const int read = Reader(argv[1], argv[2]);
        if (read >= 0)
            return read;
    }
    std::fprintf(stderr,
                 "usage: %s idle | websocket FILE... | getsession PORT | read|points|fuelcsv|fuelini|import|trackdef "
                 "FILE | sessionfile FILE | writesession KIND FILE [--body]\n",
                 argv[0]);
    return 2;
}
