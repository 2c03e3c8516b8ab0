/*
 * Fetches a session over TCP as a chain of socket signals and timers, without blocking. Command
 * connects, Connected holds the input and sends the request, ReadData takes the size line and then
 * the body, Complete renames the file and starts the load, and Processed finishes. A download that
 * breaks off ends in Fail or Abort; these, Processed and the destructor share EndDownload, which
 * stops the timers, drops a partial file and lets the input go. busyHeld_ tells whether a
 * connection was made and the input is held; ending_ tells that the outcome is settled, so late
 * socket events are ignored.
 */
#include "feed/exchange/getsessionclient.h"

#include "feed/exchange/relayserver.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/exchange/sessionfileload.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "shared/apppaths.h"

#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The most the socket reads ahead of the file.
constexpr qint64 kReadBuffer = qint64(1) << 20;
const QByteArray kSizeWord = QByteArrayLiteral("SIZE:");

// Counts 1000 bytes to the KB, so the three decimals show the exact byte count: 1234567 gives
// "1234.567".
QString Kb(qint64 bytes)
{
    return QString::number(double(bytes) / 1000.0, 'f', 3);
}

} // namespace

GetSessionClient::GetSessionClient(InputLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop), load_(new SessionFileLoad(loop, this))
{
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (socket_ && socket_->state() != QAbstractSocket::ConnectedState) {
            const QString reason = Address + QLatin1Char(':') + Port + QStringLiteral(" - no connection within ") +
                                   QString::number(ConnectTimeoutMs) + QStringLiteral(" ms");
            // The abort makes the socket report its state as well; calling ConnectFailed
            // afterwards leaves the reason as the last text shown.
            socket_->abort();
            ConnectFailed(reason);
        }
    });
    silenceTimer_.setSingleShot(true);
    connect(&silenceTimer_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("no data for ") + QString::number(SilenceTimeoutMs / 1000) + QStringLiteral(" s"));
    });
    // Unlike the silence timer, this one is not restarted by arriving data, so a server that keeps
    // sending other lines still runs into it.
    sizeLineTimer_.setSingleShot(true);
    connect(&sizeLineTimer_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("no size line within ") + QString::number(SizeLineTimeoutMs / 1000.0) +
             QStringLiteral(" s"));
    });
    progressTimer_.setInterval(500);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        // Without a size there is no percentage, so nothing is shown while the size line is
        // awaited.
        if (expected_ > 0)
            Status(QStringLiteral("Get Session - Receiving: ") + Figures() + QStringLiteral(" - ") +
                   QString::number(100.0 * double(BytesReceived()) / double(expected_), 'f', 0) + QLatin1Char('%'));
    });
}

GetSessionClient::~GetSessionClient()
{
    // The handlers use members of this object, so they are cut off before the socket is destroyed
    // along with them.
    if (socket_)
        socket_->disconnect(this);
    EndDownload();
}

bool GetSessionClient::Busy() const
{
    // The socket object stays after a download has ended, so its state decides, not its presence.
    return socket_ && socket_->state() != QAbstractSocket::UnconnectedState;
}

QString GetSessionClient::Figures() const
{
    // Before the first transfer the clock is invalid and counts as 0 s, and an unknown size of -1
    // shows as 0. For 1500 of 3000 bytes after a quarter of a second the text is "1.500/3.000 KB
    // (0.250 s)".
    const double seconds = transferStart_.isValid() ? double(transferStart_.nsecsElapsed()) / 1e9 : 0.0;
    return Kb(BytesReceived()) + QLatin1Char('/') + Kb(std::max<qint64>(expected_, 0)) + QStringLiteral(" KB (") +
           QString::number(seconds, 'f', 3) + QStringLiteral(" s)");
}

QString GetSessionClient::DateText() const
{
    return AnnouncementDateText(Clock());
}

void GetSessionClient::Status(const QString& text)
{
    if (hooks.statusText)
        hooks.statusText(text);
}

void GetSessionClient::Announce(const QString& text)
{
    loop_.Announcements().add(text);
}

void GetSessionClient::Command()
{
    if (load_->Running())
        return; // the session fetched is being loaded: it ends by itself
    if (Busy()) {
        const QString text = QStringLiteral("Get Session in progress. Downloading current session from server: ") +
                             Address + QStringLiteral("\r\n") +
                             QStringLiteral("OK to continue download, ABORT to stop download.");
        if (hooks.confirmContinue && hooks.confirmContinue(text))
            return;
        Abort();
        return;
    }
    const std::optional<QString> address =
        AskInput(loop_.Prompts, QStringLiteral("Get Session"), QStringLiteral("Session Server IP Address"), Address);
    if (!address)
        return;
    // Stored and reported at once, so a new address is kept even when the port prompt is then
    // cancelled.
    Address = address->trimmed();
    if (hooks.serverChanged)
        hooks.serverChanged();
    const std::optional<QString> port =
        AskInput(loop_.Prompts, QStringLiteral("Get Session"), QStringLiteral("Session Server Port"), Port);
    if (!port)
        return;
    Port = port->trimmed();
    if (hooks.serverChanged)
        hooks.serverChanged();

    bool ok = false;
    // Text that is no unsigned number fails in toUInt; "0" and "70000" parse but fail the range
    // test. The cast to quint16 below therefore loses nothing.
    const uint number = Port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
        Status(QStringLiteral("Get Session - Invalid State"));
        return;
    }
    // Clears what the previous download left behind. ending_ matters most: it stays true after a
    // finished run, and Fail would then return without doing anything.
    expected_ = -1;
    lines_.clear();
    lineBytes_ = 0;
    body_.reset();
    received_ = 0;
    ending_ = false;
    // The old socket is destroyed by the assignment below; its last signals must not be taken for
    // those of the new connection.
    if (socket_)
        socket_->disconnect(this);
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setReadBufferSize(kReadBuffer);
    // Cleared before the new socket can change state, since the handler below would show the old
    // reason, and ConnectFailed would ignore a new one.
    connectError_.clear();
    connect(socket_.get(), &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        // A connection that failed keeps its reason on show once the socket has closed.
        Status(state == QAbstractSocket::UnconnectedState && !connectError_.isEmpty()
                   ? connectError_
                   : GetSessionStateText(int(state)));
    });
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this] {
        const QString reason = Address + QLatin1Char(':') + Port + QStringLiteral(" - ") + socket_->errorString();
        // After the connection was made an error is only shown here. Ending the download is left
        // to the disconnected handler and the timers.
        if (busyHeld_) {
            Status(QStringLiteral("Get Session - Error: ") + reason);
            return;
        }
        // No connection was made: the download never started.
        ConnectFailed(reason);
    });
    connect(socket_.get(), &QTcpSocket::connected, this, &GetSessionClient::Connected);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &GetSessionClient::ReadData);
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] {
        // A close is a failure only while the body is still incomplete; after Complete, or once
        // the input was let go, it is expected.
        if (busyHeld_ && !ending_)
            Fail(QStringLiteral("the server closed the connection after ") + QString::number(BytesReceived()) +
                 QStringLiteral(" bytes"));
    });
    socket_->connectToHost(Address, quint16(number));
    connectTimer_.start(ConnectTimeoutMs);
}

void GetSessionClient::ConnectFailed(const QString& reason)
{
    // The timer and the socket error can both report the same attempt; the first reason stands.
    if (!connectError_.isEmpty())
        return;
    connectTimer_.stop();
    // Kept as a member because the stateChanged handler shows it again when the socket becomes
    // unconnected. finished() is not emitted on this path, as no download had begun.
    connectError_ = QStringLiteral("Get Session - Error: ") + reason;
    loop_.Model().DebugLog.writeLine(QStringLiteral("*** ") + connectError_);
    Status(connectError_);
    Announce(connectError_ + QStringLiteral(" @ ") + DateText());
}

void GetSessionClient::Connected()
{
    connectTimer_.stop();
    expected_ = -1;
    // The input is held before the request goes out, and busyHeld_ records it so that EndDownload
    // releases it exactly once.
    loop_.Input().HoldBusy();
    busyHeld_ = true;
    Announce(QStringLiteral("Get Session Requested from server ") + Address + QLatin1Char(':') + Port +
             QStringLiteral(" @ ") + DateText());
    socket_->write("$GETSESSION COMPRESSED\r\n");
    transferStart_.start();
    silenceTimer_.start(SilenceTimeoutMs);
    sizeLineTimer_.start(SizeLineTimeoutMs);
    progressTimer_.start();
}

void GetSessionClient::ReadData()
{
    if (!socket_)
        return;
    if (!busyHeld_ || ending_) {
        socket_->readAll(); // after the download: "TRANSFER COMPLETE." and whatever follows
        return;
    }
    // Data of either phase counts as a sign of life, skipped lines included.
    silenceTimer_.start(SilenceTimeoutMs);
    QByteArray data = socket_->readAll();
    // expected_ below 1 means the size line is still to come. When ReadSizeLine finds it, `data`
    // is cut down to the bytes after it, and these go on to be written below.
    if (expected_ < 1 && !ReadSizeLine(data))
        return;
    // Never takes more than was announced: with 1000 bytes expected and 900 received, a packet of
    // 150 adds 100 and the other 50 are dropped.
    const qint64 missing = expected_ - received_;
    const qint64 take = std::min<qint64>(missing, data.size());
    if (take > 0) {
        if (body_->write(data.constData(), take) != take) {
            Fail(QStringLiteral("could not write ") + body_->fileName() + QStringLiteral(": ") + body_->errorString());
            return;
        }
        received_ += take;
    }
    if (received_ == expected_)
        Complete();
}

// The line phase: skips lines up to the one that begins with "SIZE:". True once it is read, with
// `data` holding the bytes after it; false while it is awaited or when the download failed.
bool GetSessionClient::ReadSizeLine(QByteArray& data)
{
    // Counts everything that arrived, while lines_ shrinks as lines are skipped. The limit below
    // thus holds for the whole phase and not just for one long line.
    lineBytes_ += data.size();
    lines_ += data;
    data.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = lines_.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArrayView line = QByteArrayView(lines_).sliced(start, end - start);
        start = end + 1;
        if (!line.startsWith(kSizeWord))
            continue; // the banner and relayed feed lines ("SIZE:" inside one is no answer)
        // Trimming removes the "\r" before the line end: "SIZE:2048\r" gives "2048".
        const QByteArray count = line.sliced(kSizeWord.size()).toByteArray().trimmed();
        // Digits only, because toLongLong alone would also accept a sign. The conversion below
        // then clears ok when the number overflows.
        bool ok =
            !count.isEmpty() && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 size = ok ? count.toLongLong(&ok) : 0;
        if (!ok || size < 1 || size > MaxSessionDownload) {
            Fail(QStringLiteral("size \"") + QString::fromLatin1(count.left(40)) +
                 QStringLiteral("\" is not a number from 1 to ") + QString::number(MaxSessionDownload));
            return false;
        }
        body_ = std::make_unique<QFile>(DataFolder + QStringLiteral("instream.bin.part"));
        // Unbuffered: each packet reaches the file as it arrives (and a full disk shows at once).
        if (!body_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            Fail(QStringLiteral("could not write ") + body_->fileName() + QStringLiteral(": ") + body_->errorString());
            return false;
        }
        sizeLineTimer_.stop();
        // Set only once the file is open: ReadData writes to body_ without a check as soon as
        // expected_ is at least 1.
        expected_ = size;
        received_ = 0;
        Status(QStringLiteral("Get Session - Size:") + QString::fromLatin1(count));
        // The bytes after the size line are snapshot data, also in the same packet.
        data = lines_.sliced(start);
        lines_ = QByteArray();
        return true;
    }
    // Drops the complete lines and keeps the unfinished tail, so a size line split into "SI" and
    // "ZE:100\n" is recognised when its second packet comes.
    lines_.remove(0, start);
    if (lineBytes_ > MaxLinePhaseBytes) {
        Fail(QStringLiteral("no size line in the first ") + QString::number(MaxLinePhaseBytes) +
             QStringLiteral(" bytes"));
        return false;
    }
    return false;
}

void GetSessionClient::Complete()
{
    // From here the server may close the connection, and further bytes are read and discarded.
    ending_ = true;
    silenceTimer_.stop();
    sizeLineTimer_.stop();
    progressTimer_.stop();
    Status(QStringLiteral("Get Session - Receiving: ") + Figures());
    const QString file = DataFolder + QStringLiteral("instream.bin");
    // The whole body takes the file's name in one step (an earlier download is replaced only now).
    const bool flushed = body_->flush();
    body_->close();
    // A failed flush skips the rename, so an incomplete body cannot take the place of the earlier
    // file. body_ is still set in that case, and Fail removes the part file through EndDownload.
    if (!flushed ||
        std::rename(QFile::encodeName(body_->fileName()).constData(), QFile::encodeName(file).constData()) != 0) {
        const QString error = flushed ? QString::fromLocal8Bit(std::strerror(errno)) : body_->errorString();
        ending_ = false;
        Fail(QStringLiteral("could not write ") + file + QStringLiteral(": ") + error);
        return;
    }
    // Let go after the rename, so EndDownload finds no unfinished body to delete.
    body_.reset();
    Status(QStringLiteral("Get Session - Received: ") + Figures());
    Announce(QStringLiteral("Session Received from: ") + Address + QLatin1Char(':') + Port + QStringLiteral(" - ") +
             Figures() + QStringLiteral(" @ ") + DateText());

    SnapshotLoadHooks hooks;
    hooks.Caption = [this](const QString& caption) { emit loop_.captionRequested(caption); };
    // The file is read on a thread of its own while the window goes on; InputBusy stays held.
    if (!load_->Start(file, hooks, [this](const SessionSnapshotResult& result) { Processed(result); })) {
        // The outcome is open again, otherwise Fail would return at once.
        ending_ = false;
        Fail(QStringLiteral("another session is loading"));
    }
}

void GetSessionClient::Processed(const SessionSnapshotResult& result)
{
    if (!result.Ok) {
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Get Session: ") + result.Reason + QStringLiteral(" - ") +
                                         result.Detail);
        ending_ = false;
        Fail(result.Reason);
        return;
    }
    for (const QString& message : result.Messages)
        ShowPromptMessage(loop_.Prompts, message, PromptMessageKind::Warning);
    // The fetched session's track: the live sections show its section columns, as after Load Session.
    loop_.LayOutLiveSections();
    // Runs before EndDownload, while the input is still held, so the waiting lines are taken up
    // only after the layout and the team car are in place.
    if (this->hooks.setTeamCar)
        this->hooks.setTeamCar();
    Status(QStringLiteral("Get Session - Processed: ") + Figures());
    const QString figures = Figures();
    EndDownload();
    Announce(QStringLiteral("Session Processed: ") + figures + QStringLiteral(" @ ") + DateText());
    // Closes in an orderly way rather than with abort(). The disconnected handler stays quiet
    // because busyHeld_ is already false.
    if (socket_)
        socket_->disconnectFromHost();
    emit finished(true);
}

void GetSessionClient::Fail(const QString& reason)
{
    // Lets only the first failure through. Complete and Processed run with ending_ set, so they
    // clear it before they call this.
    if (ending_)
        return;
    ending_ = true;
    loop_.Model().DebugLog.writeLine(QStringLiteral("*** Get Session Failed: ") + reason);
    if (socket_) {
        // Disconnected first, since abort() would otherwise call the handlers of this object in
        // the middle of the cleanup.
        socket_->disconnect(this);
        socket_->abort();
    }
    EndDownload();
    Status(QStringLiteral("Get Session - Failed"));
    Announce(QStringLiteral("Get Session Failed: ") + reason + QStringLiteral(" @ ") + DateText());
    emit finished(false);
}

// Ends the download at the user's wish, also while it is still connecting, when there is no input
// hold to release. Command does not get here while the fetched file is being loaded.
void GetSessionClient::Abort()
{
    ending_ = true;
    const QString figures = Figures();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    EndDownload();
    Status(QStringLiteral("Get Session - Aborted: ") + figures);
    Announce(QStringLiteral("Get Session Aborted @ ") + DateText());
    emit finished(false);
}

// Can be called in any phase and more than once, since each step acts only on what is still there.
// received_ and expected_ are left alone, so Figures() still works afterwards.
void GetSessionClient::EndDownload()
{
    connectTimer_.stop();
    silenceTimer_.stop();
    sizeLineTimer_.stop();
    progressTimer_.stop();
    lines_ = QByteArray();
    if (body_) {
        // An unfinished body is dropped; an earlier download stays.
        body_->close();
        body_->remove();
        body_.reset();
    }
    if (busyHeld_) {
        // Cleared before the release, so a call that comes back here during it does not release a
        // second time.
        busyHeld_ = false;
        loop_.Input().ReleaseBusy();
    }
}

CoreAction GetSessionClient::Action()
{
    CoreAction action;
    action.objectName = QStringLiteral("mnuGetSession");
    action.caption = QStringLiteral("Get Session");
    action.shortcut = QStringLiteral("Ctrl+G");
    action.menu = QStringLiteral("File");
    // The action refers to this client, which has to live as long as the action can be triggered.
    action.trigger = [this] { Command(); };
    return action;
}
