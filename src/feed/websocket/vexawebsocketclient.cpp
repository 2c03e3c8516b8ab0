/*
 * Feeds JSON text from a web socket or a replay into the race model and reports the results as Qt
 * signals. Text from either source is appended to the feed's buffer, and ProcessUnlocked then
 * takes it line by line, holding the input lock for the model change and releasing it before the
 * signals go out. SetActivate merely records the wish; the health timer compares it with the
 * socket's state and opens or closes the connection. Socket events go to the same log as the
 * received messages, so that log shows both in sequence.
 */
#include "feed/websocket/vexawebsocketclient.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QTimer>
#include <QWebSocket>

#include <exception>

namespace {

const QString kWebSocketSection = QStringLiteral("WebSocketServer");
const QString kUrl = QStringLiteral("URL");

} // namespace

TVexaWebSocketClient::TVexaWebSocketClient(RaceModel& model, std::mutex& inputLock, QObject* parent,
                                           std::function<QDateTime()> clock)
    : QObject(parent), model_(model), inputLock_(inputLock),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); }), feed_(model)
{
    WebSocketServerURL = IniFile(ProgramSettingsToRead()).ReadString(kWebSocketSection, kUrl, QString());

    const QString program = ProgramFilePath();
    if (!LogFolder.isEmpty()) {
        const QDateTime start = clock_();
        // Name and header of a log share one reading of the clock, so they agree with each other;
        // the error log takes its own reading.
        inputlog_.Open(LogFolder + VexaLogName(program, start, QStringLiteral("_WS.log")),
                       VexaInputLogHeader(program, start));
        const QDateTime again = clock_();
        errorlog_.Open(LogFolder + VexaLogName(program, again, QStringLiteral("_Errors.log")),
                       VexaErrorLogHeader(program, again));
    }
    feed_.ErrorLog = [this](QByteArrayView line) { errorlog_.WriteLine(line); };

    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Qt closes the connection when a message exceeds this limit; OnDisconnected then logs the
    // reason.
    socket_->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    connect(socket_, &QWebSocket::connected, this, &TVexaWebSocketClient::OnConnected);
    connect(socket_, &QWebSocket::disconnected, this, &TVexaWebSocketClient::OnDisconnected);
    // The overload has to be named because QWebSocket has both a signal and a getter called error.
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { LogEvent(QStringLiteral(", ERROR:") + socket_->errorString()); });
    // The errors are logged but not ignored, so Qt does not go on with a connection whose
    // certificate fails.
    connect(socket_, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            LogEvent(QStringLiteral(", ERROR:") + error.errorString());
    });
    connect(socket_, &QWebSocket::textMessageReceived, this, &TVexaWebSocketClient::ReceiveText);
    // Binary messages leave a log entry and do not reach the feed.
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray&) { LogEvent(QStringLiteral(", Binary.")); });

    tmrHealth_ = new QTimer(this);
    tmrHealth_->setInterval(HealthInterval);
    connect(tmrHealth_, &QTimer::timeout, this, &TVexaWebSocketClient::tmrHealthTimer);
    // The first tick comes one interval after creation, so switching the feed on can take up to
    // that long to open the socket.
    tmrHealth_->start();
}

TVexaWebSocketClient::~TVexaWebSocketClient()
{
    tmrHealth_->stop();
    // abort() can emit disconnected, which would run OnDisconnected on an object being destroyed,
    // so the connections to this object are cut first.
    socket_->disconnect(this);
    socket_->abort();
    // Held-back error repeats are written through errorlog_. Members are destroyed in reverse
    // order, errorlog_ before feed_, so this must happen here while both exist.
    feed_.FlushErrorRepeats();
    if (SaveSettingsOnDestroy)
        SaveSettings();
}

QUrl TVexaWebSocketClient::ConnectionUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    const QUrl url(trimmed);
    if (!url.scheme().isEmpty())
        return url;
    return QUrl(QStringLiteral("ws:") +
                (trimmed.startsWith(QLatin1String("//")) ? trimmed : QStringLiteral("//") + trimmed));
}

bool TVexaWebSocketClient::SaveSettings() const
{
    if (SettingsPath.isEmpty())
        return false;
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    // The file is updated only if the key could be set, and the result is true only if both steps
    // succeed.
    return ini.WriteString(kWebSocketSection, kUrl, WebSocketServerURL) && ini.UpdateFile();
}

void TVexaWebSocketClient::SetActivate(bool wanted)
{
    // Only the change from unwanted to wanted does the work below, so repeated calls with true do
    // not repeat the notice.
    const bool becomesWanted = wanted && !activate_;
    activate_ = wanted;
    if (!becomesWanted)
        return;
    missingUrlLogged_ = false;
    const QString file = ProgramSettingsToRead();
    // A URL already set is kept; the file is read only to fill a blank one.
    if (WebSocketServerURL.trimmed().isEmpty())
        WebSocketServerURL = IniFile(file).ReadString(kWebSocketSection, kUrl, QString());
    // The feed stays wanted after the notice. The ticks look at WebSocketServerURL and not at the
    // file, so a key added to the file is picked up when the feed is switched off and on again.
    if (ConnectionUrl(WebSocketServerURL).isEmpty())
        emit urlMissing(QStringLiteral("Vexa WebSocket: no web-socket server is set. Set its address "
                                       "(ws://host/path) as ") +
                        IniKeyPlace(kWebSocketSection, kUrl, file) +
                        QStringLiteral(", then check Vexa WebSocket again."));
}

void TVexaWebSocketClient::tmrHealthTimer()
{
    // The error log is written in the file's buffer and handed on here, not per line.
    feed_.FlushErrorRepeats();
    errorlog_.Flush();
    // A socket that is still connecting or closing counts as open, so a tick does not dial a
    // second time over an attempt in progress.
    const bool open = socket_->state() != QAbstractSocket::UnconnectedState;
    if (activate_ && !open) {
        const QUrl url = ConnectionUrl(WebSocketServerURL);
        if (url.isEmpty()) {
            if (!missingUrlLogged_)
                LogEvent(QStringLiteral(", ERROR:no [WebSocketServer] URL set"));
            missingUrlLogged_ = true;
            return;
        }
        socket_->open(url);
    } else if (!activate_ && open) {
        socket_->close();
    }
}

void TVexaWebSocketClient::ReceiveText(const QString& message)
{
    const QByteArray text = message.toUtf8();
    inputlog_.WriteLine(text);
    // Flushed for each message and before it is applied, so the log already holds a message whose
    // processing fails.
    inputlog_.Flush();
    feed_.AppendInput(text);
    ProcessUnlocked();
}

void TVexaWebSocketClient::ProcessReplayLine(QByteArrayView line)
{
    QByteArray text;
    // Two bytes more than the line leave room for the line end without a second allocation.
    text.reserve(line.size() + 2);
    text.append(line);
    text.append("\r\n");
    feed_.AppendInput(text);
    ProcessUnlocked();
}

void TVexaWebSocketClient::ProcessUnlocked()
{
    try {
        for (;;) {
            VexaFeed::Step step;
            {
                // The inner block releases the lock before the signals are raised. std::mutex is
                // not recursive, so a directly connected slot that takes the lock would otherwise
                // hang.
                const std::lock_guard lock(inputLock_);
                model_.assertWriter();
                step = feed_.ProcessNextLine();
            }
            // Events are raised before the step is tested, so those of the last step are not left
            // waiting. For a new session this lets the listeners clear the data before the next
            // step applies the "$R".
            RaisePendingEvents();
            if (step == VexaFeed::Step::None)
                return;
        }
    } catch (const std::exception& error) {
        // An exception ends the loop and is logged; unwinding has released the lock by then.
        LogEvent(QStringLiteral(", EXCEPTION:") + QString::fromUtf8(error.what()));
    }
}

void TVexaWebSocketClient::RaisePendingEvents()
{
    for (VexaEvent& event : feed_.TakeEvents()) {
        switch (event.kind) {
        case VexaEvent::Kind::NewSession:
            emit OnNewSession();
            break;
        case VexaEvent::Kind::NewMessage:
            emit OnNewMessage(event.Message);
            break;
        case VexaEvent::Kind::NewLap:
            emit OnNewLap();
            break;
        case VexaEvent::Kind::NewCrossing:
            emit OnNewCrossing(event.LineIndex);
            break;
        }
    }
}

void TVexaWebSocketClient::LogEvent(const QString& text)
{
    inputlog_.WriteLine((VexaLogTime(clock_()) + text).toUtf8());
    inputlog_.Flush();
}

void TVexaWebSocketClient::OnConnected()
{
    // Qt does not hand out the server's handshake headers; the line names what was negotiated.
    const QString protocol = socket_->subprotocol();
    QStringList headers{QStringLiteral("Sec-WebSocket-Version: %1").arg(int(socket_->version()))};
    if (!protocol.isEmpty())
        headers << QStringLiteral("Sec-WebSocket-Protocol: ") + protocol;
    // The headers are joined with line ends, so this one event can take two lines of the log.
    LogEvent(QStringLiteral(", Handshake Headers:") + headers.join(QStringLiteral("\r\n")));
    LogEvent(QStringLiteral(", connected to ") + socket_->peerAddress().toString() + socket_->requestUrl().toString() +
             QStringLiteral(" Protocol:") + protocol);
}

void TVexaWebSocketClient::OnDisconnected()
{
    const QWebSocketProtocol::CloseCode code = socket_->closeCode();
    // The close reason is logged as an error for this code alone; the ordinary line with the
    // numeric code follows in each case.
    if (code == QWebSocketProtocol::CloseCodeTooMuchData)
        LogEvent(QStringLiteral(", ERROR:") + socket_->closeReason());
    // Nothing is reopened here; if the feed is still wanted, the next health tick dials again.
    LogEvent(QStringLiteral(", disconnected from ") + socket_->requestUrl().toString() + QStringLiteral(" Protocol:") +
             socket_->subprotocol() + QStringLiteral(" Code:") + QString::number(int(code)));
}
