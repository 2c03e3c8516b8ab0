#pragma once

// TVexaWebSocketClient: the program's second feed input beside the input thread. It keeps a web
// socket to the timing web service open while the feed is wanted, logs what it receives, and
// applies every received JSON line to the live race model (VexaFeed).
//
// Life: start-up creates one, after the main window, and keeps it for the program's life.
//   - WebSocketServerURL is [WebSocketServer] URL of the program settings file, read at creation
//     and written back by the destructor (SaveSettings) unless SaveSettingsOnDestroy is cleared. There is no built-in
//     host: empty means none. A URL without a scheme ("//host/ws/zandor") is taken as ws://.
//   - SetActivate() is called by the connect command with the checked state of "Vexa WebSocket".
//     When the feed becomes wanted with no URL, the settings file is read again (the user may have
//     set the key meanwhile); still none, urlMissing() says once which key to set and where.
//     The health tick (every 10 s, running from creation) opens the socket while the feed is wanted
//     and the socket is closed (so a dropped connection is reopened at the next tick), and closes
//     it while the feed is not wanted. With no URL an activated tick logs
//     ", ERROR:no [WebSocketServer] URL set" once and connects nowhere.
//   - Logs (vexalogs.h) are opened at creation in LogFolder (none while LogFolder is empty).
//
// Signals (connect them once the windows exist; each is raised after the line that caused it was
// applied, with the input lock released, on the thread of the client):
//   OnNewSession   a "$R" names a new session: answer by clearing the session data (the "$R" is
//                  applied to the cleared session right after)
//   OnNewMessage   a new race-control message for the announcement display
//   OnNewLap       a car completed a lap (the lap dispatcher)
//   OnNewCrossing  a car crossed a timing line (the line-crossing dispatcher), always with -1
//   OnNewSectionTime  declared for its listeners; this feed never raises it
//
// The input lock: every JSON line is applied holding the lock given at creation (the program's
// InputLock); the lock is taken per line and released before any signal is raised.
//
// The replay hands its logged JSON lines to ProcessReplayLine() without holding the input lock.
// A caller that already holds the lock uses AppendInput() and ProcessInput() under it and calls
// RaisePendingEvents() after releasing it.

#include "feed/websocket/vexafeed.h"
#include "feed/websocket/vexalogs.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <mutex>

class QTimer;
class QWebSocket;
class RaceModel;

class TVexaWebSocketClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int HealthInterval = 10000;                  // ms
    static constexpr quint64 MaxMessageBytes = quint64(16) << 20; // 16 MiB

    // `clock` gives the local time of the log names and lines (tests set their own).
    TVexaWebSocketClient(RaceModel& model, std::mutex& inputLock, QObject* parent = nullptr,
                         std::function<QDateTime()> clock = {});
    ~TVexaWebSocketClient() override;
    TVexaWebSocketClient(const TVexaWebSocketClient&) = delete;
    TVexaWebSocketClient& operator=(const TVexaWebSocketClient&) = delete;

    // The URL of the timing service's web socket as the settings hold it.
    QString WebSocketServerURL;
    // The URL that is dialled for `text`: ws:// added when it has no scheme; empty for empty text.
    static QUrl ConnectionUrl(const QString& text);
    // Writes WebSocketServerURL to [WebSocketServer] URL of the program settings file; false when it
    // cannot (or when no settings file is set).
    bool SaveSettings() const;
    // The destructor writes the settings (SaveSettings) while this is set; cleared when the user
    // chose not to save the settings at shut-down.
    bool SaveSettingsOnDestroy = true;

    // --- Connection -----------------------------------------------------------------------------
    bool activate() const { return activate_; }
    void SetActivate(bool wanted);
    // The health timer (tmrHealth); tests shorten its interval.
    QTimer& HealthTimer() { return *tmrHealth_; }
    // One health tick.
    void tmrHealthTimer();
    QWebSocket& WebSocketClient() { return *socket_; }

    // --- Input ----------------------------------------------------------------------------------
    // A received text message: written to the received-message log as one write, then applied.
    void ReceiveText(const QString& message);
    // Appends one logged JSON line and a line end and applies it, taking the input lock per line.
    void ProcessReplayLine(QByteArrayView line);
    // Appends text to the unprocessed input (bounded; see VexaFeed).
    bool AppendInput(QByteArrayView text) { return feed_.AppendInput(text); }
    // Applies the unprocessed input; the caller holds the input lock. Stops at a "$R" that starts
    // a new session: RaisePendingEvents() (lock released) and then ProcessInput() again go on.
    void ProcessInput() { feed_.ProcessInput(); }
    // Raises the signals of the lines applied so far. Call it without the input lock.
    void RaisePendingEvents();
    QByteArrayView inputstream() const { return feed_.InputStream(); }
    VexaFeed& Feed() { return feed_; }

    // --- Logs -----------------------------------------------------------------------------------
    QString InputLogFileName() const { return inputlog_.FileName(); }
    QString ErrorLogFileName() const { return errorlog_.FileName(); }

signals:
    void OnNewSession();
    void OnNewMessage(const TRCMessage& message);
    void OnNewLap();
    void OnNewSectionTime(const TCompetitorInfo& competitor, const TSectionTimes& SectionData);
    void OnNewCrossing(int32_t lineIDX);
    // The feed became wanted and no URL is set: `notice` names the key and the settings file.
    void urlMissing(const QString& notice);

private:
    // Applies the unprocessed input line by line, each under the input lock, raising the signals
    // after each line.
    void ProcessUnlocked();
    // One time-stamped event line of the received-message log.
    void LogEvent(const QString& text);
    void OnConnected();
    void OnDisconnected();

    RaceModel& model_;
    std::mutex& inputLock_;
    std::function<QDateTime()> clock_;
    VexaFeed feed_;
    VexaLogFile inputlog_;
    VexaLogFile errorlog_;
    QWebSocket* socket_ = nullptr;
    QTimer* tmrHealth_ = nullptr;
    bool activate_ = false;
    bool missingUrlLogged_ = false;
};
