#pragma once

// File > "Get Session" (Ctrl+G): fetches the whole session from the relay server of another
// instance and loads it here, so an instance started late holds the complete race model before it
// goes on with the live feed.
//
// The command asks for the server ([ClientSocket] Addr and Port), connects within one second (a
// timer, no nested event loop), holds InputBusy (received lines wait in the input buffer), sends
// "$GETSESSION COMPRESSED", skips lines (the banner, relayed feed lines) until one begins with
// "SIZE:", receives exactly that many bytes (those that came in the size line's packet included),
// writing them to "instream.bin.part" in DataFolder as they arrive (renamed "instream.bin" once
// whole), and loads that file as a session file (SessionFileLoad: the inflation is bounded, the
// file read on a thread of its own while the window goes on), then selects the team car again and
// lets InputBusy go. A second "Get Session" while a download
// runs offers OK (go on) or Abort.
//
// Every download ends: an early close, no size line within SizeLineTimeoutMs of the request or
// within MaxLinePhaseBytes, a size that is not a number from 1 to MaxSessionDownload, 30 s without
// data, or a body that cannot be written, inflated or loaded frees the buffers, lets InputBusy go
// and says "Get Session Failed: " + reason; the model stays as it was and an earlier
// "instream.bin" is kept.

#include "shared/coreaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class InputLoop;
class QFile;
class SessionFileLoad;
struct SessionSnapshotResult;
class QTcpSocket;

inline constexpr qint64 MaxSessionDownload = qint64(1) << 30;
// What may come before the size line: a banner and a few relayed feed lines.
inline constexpr qint64 MaxLinePhaseBytes = qint64(1) << 20;

class GetSessionClient : public QObject
{
    Q_OBJECT

public:
    explicit GetSessionClient(InputLoop& loop, QObject* parent = nullptr);
    ~GetSessionClient() override;
    GetSessionClient(const GetSessionClient&) = delete;
    GetSessionClient& operator=(const GetSessionClient&) = delete;

    // The server, kept by the shell in [ClientSocket] Addr and Port.
    QString Address;
    QString Port = QStringLiteral("50003");

    struct Hooks
    {
        // "Get Session in progress ..." with OK and Abort: true for OK. Unset: Abort.
        std::function<bool(const QString& text)> confirmContinue;
        // Selects the team car again without asking (after a load).
        std::function<void()> setTeamCar;
        // The one-line status text of the main window.
        std::function<void(const QString& text)> statusText;
        // The address or port was entered: the settings keep them.
        std::function<void()> serverChanged;
    };
    Hooks hooks;

    // The local time of the announcements; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // How long the connect may take and how long the server may stay silent (tests shorten them).
    int ConnectTimeoutMs = 1000;
    int SilenceTimeoutMs = 30000;
    // How long after the request the size line may take, however much else arrives meanwhile.
    int SizeLineTimeoutMs = 60000;

    // mnuGetSessionClick: starts a download, or offers to abort the running one.
    void Command();
    // A download is under way (connecting or connected).
    bool Busy() const;
    // Bytes expected (-1 while the size line is awaited) and received.
    qint64 BytesExpected() const { return expected_; }
    qint64 BytesReceived() const { return received_; }

    // "Get Session" (Ctrl+G) in the File menu.
    CoreAction Action();

signals:
    // The download ended: loaded, or failed (also aborted).
    void finished(bool loaded);

private:
    void Connected();
    // The connection could not be made: the status text and the announcement name the server's
    // address and port and the reason.
    void ConnectFailed(const QString& reason);
    void ReadData();
    bool ReadSizeLine(QByteArray& data);
    void Complete();
    // The fetched session was loaded, or could not be.
    void Processed(const SessionSnapshotResult& result);
    void Fail(const QString& reason);
    void Abort();
    void EndDownload();
    QString Figures() const;
    QString DateText() const;
    void Status(const QString& text);
    void Announce(const QString& text);

    InputLoop& loop_;
    std::unique_ptr<QTcpSocket> socket_;
    QTimer connectTimer_;
    QTimer silenceTimer_;
    QTimer sizeLineTimer_;
    QTimer progressTimer_;
    QElapsedTimer transferStart_;
    QByteArray lines_;            // the line phase's unread bytes
    qint64 lineBytes_ = 0;        // bytes of the line phase so far
    std::unique_ptr<QFile> body_; // "instream.bin.part" being written
    qint64 received_ = 0;         // snapshot bytes written to it
    qint64 expected_ = -1;
    bool busyHeld_ = false;
    QString connectError_; // the failed connection's text, empty while none failed
    bool ending_ = false;
    SessionFileLoad* load_ = nullptr; // loads "instream.bin" once the download is whole
};
