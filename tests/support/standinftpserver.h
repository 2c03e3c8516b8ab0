#pragma once

// A stand-in FTP server for the log upload tests: tests/support/ftpserver.py (python3-pyftpdlib)
// in a process of its own, listening on 127.0.0.1 with a port of the system's choice, with one
// account and a temporary home folder. It may refuse the first uploads.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class StandInFtpServer
{
public:
    StandInFtpServer(const QString& user, const QString& password, int refuseFirst = 0);
    ~StandInFtpServer();
    StandInFtpServer(const StandInFtpServer&) = delete;
    StandInFtpServer& operator=(const StandInFtpServer&) = delete;

    // 0 when the server did not start (its error in StartError()).
    quint16 Port() const { return port_; }
    QString StartError() const { return error_; }
    // "127.0.0.1:<port>", as the upload settings name it.
    QString HostName() const;
    // The server's root folder.
    QString Home() const { return home_.path(); }
    // Connections the server accepted so far (reads what the server printed).
    int Connections();

private:
    QTemporaryDir home_;
    QProcess process_;
    quint16 port_ = 0;
    int connections_ = 0;
    QString error_;
};
