/*
 * Reads one telemetry block per competitor into a copy of the model's log and moves that copy into
 * the model once at least one block is in.
 */
#include "sessiondb/telemetryfile.h"

#include "sessiondb/veskdynamic.h"

namespace {

constexpr quint16 kTelemetryVersion = 1;

} // namespace

bool LoadTelemetry(RaceModel& model, QIODevice& stream, QString* reason)
{
    ArrayOfTelemLog log = model.TelemetryLog;
    log.resize(model.CompetitorList.size());
    qsizetype read = 0;
    try {
        while (read < log.size() && !stream.atEnd()) {
            if (!TVeskDynamic::ReadFrom(stream, log[read], kTelemetryVersion)) {
                // `read` counts finished blocks from 0, so a failure on the third block (read ==
                // 2) is reported as block 3.
                if (reason)
                    *reason = QStringLiteral("Telemetry block %1 has an unsupported header").arg(read + 1);
                break;
            }
            ++read;
        }
    } catch (const EVeskDynamic& e) {
        if (reason)
            *reason =
                QStringLiteral("Telemetry block %1 is damaged: %2").arg(read + 1).arg(QString::fromUtf8(e.what()));
    }
    if (read == 0) {
        if (reason && reason->isEmpty())
            *reason = QStringLiteral("The telemetry file holds no block for the competitors");
        return false;
    }
    model.TelemetryLog = std::move(log);
    return true;
}
