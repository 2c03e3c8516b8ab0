#include <benchmark/benchmark.h>

#include "feed/exchange/relayserver.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/optionset.h"
#include "support/modelbuilder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

// A session request to the relay server while a 24-hour race (60 cars × 700 laps) is the live
// model: what the request costs the main thread (the copy of the model under InputLock, the slot,
// the announcement) and what the worker spends writing and compressing the snapshot. The whole
// exchange runs over a loopback socket as a peer would ask.

namespace {

void BM_RelaySnapshotDayLong(benchmark::State& state)
{
    RaceModel model;
    BuildRaceModel(model, DayLongRaceParams(3));
    FeedInput input;
    TTallyrig rig(model);
    OptionSet options;
    InputLoop loop(input, rig, model, options);
    RelayServer relay(loop);
    relay.settings.Port = QStringLiteral("0");
    relay.hooks.isChecked = [] { return true; };
    relay.Toggle(false);
    if (!relay.IsListening()) {
        state.SkipWithError("the relay does not listen");
        return;
    }
    double requestMs = 0, sendMs = 0, writeS = 0, compressS = 0;
    for (auto _ : state) {
        QTcpSocket client;
        QByteArray received;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), relay.ListeningPort());
        client.write("$GETSESSION COMPRESSED\r\n");
        const QDeadlineTimer deadline(600000);
        while (!received.endsWith("TRANSFER COMPLETE.\r\n") && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const RelayServer::SnapshotTimes times = relay.LastSnapshotTimes();
        requestMs = std::max(requestMs, double(times.RequestNs) / 1e6);
        sendMs = std::max(sendMs, double(times.SendNs) / 1e6);
        writeS = double(times.WriteNs) / 1e9;
        compressS = double(times.CompressNs) / 1e9;
        state.counters["snapshot_bytes"] = double(times.Bytes);
        state.counters["sent_bytes"] = double(times.Compressed);
    }
    state.counters["request_ms"] = requestMs;
    state.counters["hand_over_ms"] = sendMs;
    state.counters["write_s"] = writeS;
    state.counters["compress_s"] = compressS;
}

} // namespace

BENCHMARK(BM_RelaySnapshotDayLong)->Unit(benchmark::kSecond)->Iterations(3);
