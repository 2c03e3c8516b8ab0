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
//
// Prints one line: the case, what it did, and "peak N MiB" (VmHWM of /proc/self/status).

#include "feed/exchange/getsessionclient.h"
#include "feed/websocket/vexafeed.h"
#include "model/racemodel.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"

#include <QCoreApplication>
#include <QFile>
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
    std::fprintf(stderr, "usage: %s idle | websocket FILE... | getsession PORT\n", argv[0]);
    return 2;
}
