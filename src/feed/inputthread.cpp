#include "feed/inputthread.h"

#include "feed/rawfeedlog.h"
#include "model/debuglog.h"
#include "shared/apppaths.h"
#include "shared/version.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// Received bytes the socket holds while nobody reads (the thread is suspended); beyond that the
// data waits in the system's socket and the server is held back.
constexpr qint64 kReadBufferSize = 4 * 1024 * 1024;
// Text without a CR LF longer than this is passed on as it is rather than waited on.
constexpr qsizetype kLongestLine = 1024 * 1024;

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

} // namespace

// The part of the input thread that lives on its own thread: the step timer, the socket and its
// handlers.
class InputConnection : public QObject
{
public:
    explicit InputConnection(InputThread& owner) : owner_(owner) {}

    void Begin()
    {
        if (owner_.step <= std::chrono::milliseconds::zero())
            return;
        timer_ = new QTimer(this);
        timer_->setInterval(owner_.step);
        connect(timer_, &QTimer::timeout, this, &InputConnection::Step);
        timer_->start();
    }

    // One step of the loop.
    void Step()
    {
        if (owner_.IsSuspended())
            return;
        SetIdle(idleSteps_ + 1);
        const int timeout = owner_.Settings().IdleTimeout;
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
            if (idleSteps_ > timeout) {
                WriteIdleDebugLine();
                CloseNow();
            }
            return;
        }
        if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState) {
            Redial();
            return;
        }
        // A connect (or a host look-up) that hangs.
        if (idleSteps_ > 2 * timeout) {
            socket_->abort();
            if (failedDials_ <= 1)
                WriteConnectionLine(ConnectionEvent::IdleReset);
        }
    }

    // Takes every complete line the socket holds (nothing while suspended).
    void ReadAvailable()
    {
        if (!socket_ || owner_.IsSuspended() || !socket_->isOpen())
            return;
        pending_ += socket_->readAll();
        const qsizetype end = pending_.lastIndexOf(kLineEnd);
        if (end < 0) {
            if (pending_.size() >= kLongestLine)
                DeliverPending(false);
            return;
        }
        const qsizetype length = end + kLineEnd.size();
        Deliver(QByteArrayView(pending_).first(length));
        pending_.remove(0, length);
    }

    void CloseNow()
    {
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
            return;
        ReadAvailable(); // closing drops what the socket holds
        socket_->close();
    }

    // The change-server step: closed, the new primary server set, the owner told.
    void ChangeServer(const QString& address, const QString& port)
    {
        CloseNow();
        if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
        owner_.RotateServer(address, port);
        emit owner_.serverChanged();
    }

    // Ends the loop's work: the connection is closed (its "Closed" line written) and the socket freed.
    void Shutdown()
    {
        if (timer_)
            timer_->stop();
        CloseNow();
        DropSocket();
    }

private:
    void Redial()
    {
        SetIdle(0);
        DropSocket();
        const ServerConnectionSettings settings = owner_.Settings();
        socket_ = new QTcpSocket(this);
        socket_->setReadBufferSize(kReadBufferSize);
        // The local address the user chose is bound first ("0.0.0.0": any).
        const QHostAddress local(settings.LocalAddr.trimmed());
        if (!local.isNull() && local != QHostAddress(QHostAddress::AnyIPv4))
            socket_->bind(local);
        connect(socket_, &QTcpSocket::readyRead, this, &InputConnection::ReadAvailable);
        connect(socket_, &QAbstractSocket::stateChanged, this, &InputConnection::StateChanged);
        address_ = settings.PrimaryAddr;
        port_ = settings.PrimaryPort;
        {
            const std::lock_guard lock(owner_.settingsMutex_);
            owner_.socketAddress_ = address_;
            owner_.socketPort_ = port_;
        }
        owner_.hasSocket_ = true;
        // While the server stays away only the first failed dial is written ("Start Log", then
        // "Closed"); the others are counted, and the line of the connection's return says how many.
        if (dials_++ == 0)
            down_.start();
        connectedThisDial_ = false;
        if (failedDials_ == 0)
            WriteConnectionLine(ConnectionEvent::StartLog);
        bool valid = false;
        const quint16 port = port_.trimmed().toUShort(&valid);
        // A server that cannot be dialled (no address, no port) is tried again at the next step.
        if (valid && port != 0 && !address_.trimmed().isEmpty())
            socket_->connectToHost(address_.trimmed(), port);
        else
            ++failedDials_; // failed at once: no state change follows
    }

    // Reads what the old socket still holds, then frees it.
    void DropSocket()
    {
        if (!socket_)
            return;
        if (!owner_.IsSuspended()) {
            ReadAvailable();
            DeliverPending(true);
        }
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
        pending_.clear();
        owner_.connected_ = false;
        owner_.hasSocket_ = false;
    }

    // The flags change after the lines are written, so whoever sees them sees the log up to date.
    void StateChanged(QAbstractSocket::SocketState state)
    {
        if (state == QAbstractSocket::ConnectedState) {
            if (failedDials_ > 0) {
                RawLogStamp stamp = owner_.Stamp();
                stamp.Address = address_;
                stamp.Port = port_;
                owner_.log_.WriteLine(
                    ReconnectedLine(down_.elapsed() / 1000, dials_, owner_.Session().SessionCode, stamp));
            }
            WriteConnectionLine(ConnectionEvent::Connected);
            connectedThisDial_ = true;
            failedDials_ = 0;
            dials_ = 0;
            owner_.connectionUp_ = true;
        } else if (state == QAbstractSocket::UnconnectedState) {
            // What arrived before the close goes into the log before the "Closed" line.
            if (!owner_.IsSuspended()) {
                ReadAvailable();
                DeliverPending(true);
            }
            if (!connectedThisDial_)
                ++failedDials_;
            if (failedDials_ <= 1)
                WriteConnectionLine(ConnectionEvent::Closed);
            owner_.connectionUp_ = false;
        }
        owner_.connected_ = state == QAbstractSocket::ConnectedState;
        if (state == QAbstractSocket::UnconnectedState)
            emit owner_.connectionClosed();
    }

    // Received lines: the log first, then the input buffer, then the relay.
    void Deliver(QByteArrayView lines)
    {
        SetIdle(0);
        owner_.connectionUp_ = true;
        owner_.log_.WriteRaw(lines);
        if (owner_.appendToInput_)
            owner_.appendToInput_(lines);
        if (owner_.relayLines)
            owner_.relayLines(lines);
    }

    // Text without its CR LF. At a close (`closing`) the connection cut the line short: it is
    // ended with CR LF so that it stands on a line of its own in the log and in the input buffer
    // (the decoder treats it as the damaged line it is) instead of running into the next line.
    void DeliverPending(bool closing)
    {
        if (pending_.isEmpty())
            return;
        if (closing) {
            if (owner_.debugLog)
                owner_.debugLog->writeLine(QStringLiteral("*** Incomplete line at connection close (%1 bytes) @ %2")
                                               .arg(pending_.size())
                                               .arg(IsoDateTimeText(QDateTime::currentDateTime())));
            pending_ += kLineEnd;
        }
        Deliver(pending_);
        pending_.clear();
    }

    void WriteConnectionLine(ConnectionEvent event)
    {
        RawLogStamp stamp = owner_.Stamp();
        stamp.Address = address_;
        stamp.Port = port_;
        owner_.log_.WriteLine(ConnectionLine(event, owner_.Session().SessionCode, stamp));
    }

    void WriteIdleDebugLine()
    {
        if (!owner_.debugLog)
            return;
        const RawLogSession session = owner_.Session();
        const QDateTime now = QDateTime::currentDateTime();
        // The text says 5 seconds whatever the time-out is: readers of old logs search for it.
        owner_.debugLog->writeLine(QStringLiteral("SocketClosing @ ") + now.toString(QStringLiteral("h:mm:ss.zzz")) +
                                   QStringLiteral(" - no data for 5 seconds  - ") + session.EventName +
                                   QStringLiteral(" - ") + session.RunName + QStringLiteral(" (") +
                                   session.SessionCode + QStringLiteral(") @") + IsoDateTimeText(now));
    }

    // The steps without a line, seen by the owner's IdleSeconds() as well.
    void SetIdle(int steps)
    {
        idleSteps_ = steps;
        owner_.idleSeconds_ = steps;
    }

    InputThread& owner_;
    QTimer* timer_ = nullptr;
    QTcpSocket* socket_ = nullptr;
    QByteArray pending_; // received text after the last CR LF
    int idleSteps_ = 0;  // steps since the last received line or the last dial
    QString address_;    // the server dialled last
    QString port_;
    // The dials since the connection was last up, those of them that failed, and the time since
    // the first of them.
    int dials_ = 0;
    int failedDials_ = 0;
    bool connectedThisDial_ = false;
    QElapsedTimer down_;
};

InputThread::InputThread(RawFeedLog& log, std::function<void(QByteArrayView lines)> appendToInput, QObject* parent)
    : QObject(parent), title(ApplicationTitle), version(ProgramVersionText()), log_(log),
      appendToInput_(std::move(appendToInput)), settings_(LoadServerConnectionSettings())
{
}

InputThread::~InputThread()
{
    Stop();
}

ServerConnectionSettings InputThread::Settings() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

QString InputThread::SocketAddress() const
{
    std::lock_guard lock(settingsMutex_);
    return socketAddress_;
}

QString InputThread::SocketPort() const
{
    std::lock_guard lock(settingsMutex_);
    return socketPort_;
}

void InputThread::SetSettings(const ServerConnectionSettings& settings)
{
    std::lock_guard lock(settingsMutex_);
    settings_ = settings;
}

void InputThread::SaveAddresses(const QString& address, const QString& port)
{
    ServerConnectionSettings settings;
    {
        std::lock_guard lock(settingsMutex_);
        settings_.rotateTo(address, port);
        settings = settings_;
    }
    SaveServerAddresses(settings);
}

void InputThread::RotateServer(const QString& address, const QString& port)
{
    std::lock_guard lock(settingsMutex_);
    settings_.rotateTo(address, port);
}

void InputThread::ChangeServer(const QString& address, const QString& port)
{
    if (!connection_) {
        RotateServer(address, port);
        emit serverChanged();
        return;
    }
    QMetaObject::invokeMethod(
        connection_, [connection = connection_, address, port] { connection->ChangeServer(address, port); },
        Qt::QueuedConnection);
}

RawLogStamp InputThread::Stamp() const
{
    const ServerConnectionSettings settings = Settings();
    return RawLogStamp{settings.PrimaryAddr, settings.PrimaryPort, title, version, QDateTime::currentDateTime()};
}

RawLogSession InputThread::Session() const
{
    return sessionProvider ? sessionProvider() : RawLogSession{};
}

QString InputThread::Start()
{
    if (started_)
        return {};
    started_ = true;
    const RawLogSession session = Session();
    const RawLogStamp stamp = Stamp();
    if (log_.IsOpen())
        log_.WriteLine(SessionNoteLine(SessionNote::CloseFromThreadStart, session, stamp));
    const SessionLogResult opened = OpenSessionLog(log_, session, stamp);

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("InputThread"));
    connection_ = new InputConnection(*this);
    connection_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, connection_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(
        connection_, [connection = connection_] { connection->Begin(); }, Qt::QueuedConnection);
    return opened.FailureMessage;
}

void InputThread::Stop()
{
    if (thread_) {
        QMetaObject::invokeMethod(
            connection_, [connection = connection_] { connection->Shutdown(); }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        thread_.reset();
        connection_ = nullptr;
        log_.Close();
    }
    started_ = false;
    connectionUp_ = false;
    connected_ = false;
}

void InputThread::RunStep()
{
    if (connection_)
        QMetaObject::invokeMethod(
            connection_, [connection = connection_] { connection->Step(); }, Qt::BlockingQueuedConnection);
}

void InputThread::Suspend()
{
    ++suspendCount_;
}

void InputThread::Resume()
{
    int count = suspendCount_.load();
    while (count > 0 && !suspendCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1 && connection_)
        QMetaObject::invokeMethod(
            connection_, [connection = connection_] { connection->ReadAvailable(); }, Qt::QueuedConnection);
}

void InputThread::CloseConnection()
{
    if (connection_)
        QMetaObject::invokeMethod(
            connection_, [connection = connection_] { connection->CloseNow(); }, Qt::QueuedConnection);
}
