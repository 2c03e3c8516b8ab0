/*
 * Runs the Python FTP server as a child process and follows it through its standard output. The
 * constructor blocks until the child prints its port line or a failure is recorded in error_.
 * Later, Connections() reads on in the same output and counts the CONNECTED lines.
 */
#include "support/standinftpserver.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

QString ScriptPath()
{
    return QStringLiteral(CORVALO_TEST_DATA_DIR "/../support/ftpserver.py");
}

} // namespace

StandInFtpServer::StandInFtpServer(const QString& user, const QString& password, int refuseFirst)
{
    // The system's python carries the Debian package python3-pyftpdlib.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(python, {ScriptPath(), QStringLiteral("--home"), home_.path(), QStringLiteral("--user"), user,
                            QStringLiteral("--password"), password, QStringLiteral("--refuse-first"),
                            QString::number(refuseFirst)});
    if (!process_.waitForStarted(30000)) {
        error_ = process_.errorString();
        return;
    }
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // A line is taken only once its newline has arrived, so a port number cut short by
        // buffering is not read as a whole one.
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                port_ = quint16(line.mid(5).toUInt());
                return;
            }
        }
        if (process_.state() != QProcess::Running) {
            error_ = QStringLiteral("the FTP server ended (python3-pyftpdlib missing?)");
            return;
        }
        // Returns early when output arrives; otherwise the half second lets the loop look again at
        // the process state and the deadline.
        process_.waitForReadyRead(500);
    }
    error_ = QStringLiteral("the FTP server did not start listening");
}

StandInFtpServer::~StandInFtpServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString StandInFtpServer::HostName() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

int StandInFtpServer::Connections()
{
    // A zero wait takes in what has already arrived without blocking; lines still on their way are
    // counted by a later call.
    process_.waitForReadyRead(0);
    while (process_.canReadLine()) {
        if (process_.readLine().trimmed() == "CONNECTED")
            ++connections_;
    }
    return connections_;
}
