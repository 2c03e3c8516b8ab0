#include "sessiondb/sessionfile.h"

#include "model/racemodel.h"
#include "model/sessionbounds.h"
#include "sessiondb/veskdynamic.h"
#include "shared/compression.h"
#include "shared/filenames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

int64_t SessionFileInflationCap(int64_t fileSize)
{
    const int64_t byRatio = std::max<int64_t>(fileSize, 0) > MaxInflatedSize / SessionFileMaxRatio
                                ? MaxInflatedSize
                                : fileSize * SessionFileMaxRatio;
    return std::clamp<int64_t>(byRatio, SessionFileInflationFloor, MaxInflatedSize);
}

InflateLimits SessionFileInflateLimits(int64_t fileSize)
{
    InflateLimits limits;
    // No more than a session can hold, whatever the file's size.
    limits.maxInflatedSize = std::min(SessionFileInflationCap(fileSize), SessionSnapshotMaxBytes);
    // The body begins with the track block's header: a stream that inflates to anything else is
    // refused as soon as its first bytes exist.
    limits.headBytes = 4;
    limits.checkHead = [](std::string_view head) {
        if (!TVeskDynamic::HeaderOptions(head, SessionSnapshotVersion))
            throw EDecompressionError("track block: unsupported header " +
                                      QByteArray(head.data(), qsizetype(head.size())).toHex(' ').toStdString());
    };
    return limits;
}

bool SaveSessionFile(const RaceModel& model, const QString& path, QString* reason, SessionFileFailure* failure)
{
    if (failure)
        *failure = SessionFileFailure::None;
    // The snapshot is compressed into the file as it is written: the session is never held a
    // second time, as a whole snapshot in memory.
    QSaveFile file(path);
    try {
        if (!file.open(QIODevice::WriteOnly))
            throw ECompressionError(file.errorString().toStdString());
        DeflateDevice deflater(file, SessionFileCompressionLevel);
        QString snapshotReason;
        const bool written = WriteSessionSnapshot(model, deflater, &snapshotReason);
        deflater.Finish(); // a failure of the file itself comes first
        if (!written) {
            file.cancelWriting();
            if (failure)
                *failure = SessionFileFailure::Snapshot;
            if (reason)
                *reason = snapshotReason;
            return false;
        }
        if (!file.commit())
            throw ECompressionError(file.errorString().toStdString());
        return true;
    } catch (const std::exception& e) {
        file.cancelWriting();
        if (failure)
            *failure = SessionFileFailure::File;
        if (reason)
            *reason = QStringLiteral("Could not write ") + path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return false;
    }
}

SessionSnapshotResult LoadSessionFile(RaceModel& model, const QString& path, const SnapshotLoadHooks& hooks)
{
    return AdoptStagedSession(model, StageSessionFile(model.StagingCopy(), path), hooks);
}

StagedSession StageSessionFile(std::unique_ptr<RaceModel> staged, const QString& path)
{
    StagedSession result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Result.Reason = QStringLiteral("Could not open ") + path;
        result.Result.Detail = file.errorString();
        return result;
    }
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    try {
        DecompressStream(file, body, SessionFileInflateLimits(file.size()));
    } catch (const EInflatedTooLarge& e) {
        // More than any session's snapshot holds, or more than the file's size can hold.
        result.Result.Reason = SessionFileInflationCap(file.size()) > SessionSnapshotMaxBytes
                                   ? SessionBeyondBoundsReason(QStringLiteral("the session file inflates to more than "
                                                                              "%1 MiB")
                                                                   .arg(SessionSnapshotMaxBytes >> 20))
                                   : DamagedSessionFileReason();
        result.Result.Detail = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return result;
    } catch (const std::exception& e) {
        result.Result.Reason = DamagedSessionFileReason();
        result.Result.Detail = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return result;
    }
    file.close();
    // The body's bytes are not needed once the blocks are read: the recomputation runs without them.
    return StageSessionSnapshot(std::move(staged), body, [&body] {
        body.close();
        body.setData(QByteArray());
    });
}

QString AutomaticSessionFileName(const RaceModel& model, const QString& databaseFile)
{
    QString name;
    if (!model.CurrentSession.EventName.isEmpty())
        name += model.CurrentSession.EventName + QLatin1Char('_');
    if (!model.TrackModel.Venue.isEmpty())
        name += model.TrackModel.Venue + QLatin1Char('_');
    name += model.CurrentSession.RunName.isEmpty() ? model.CurrentSession.SessionCode : model.CurrentSession.RunName;
    name += QStringLiteral(".bin");
    const QString folder = QFileInfo(databaseFile).absolutePath();
    return folder + QLatin1Char('/') + SafeFileName(name);
}
