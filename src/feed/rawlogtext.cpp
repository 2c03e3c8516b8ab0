#include "feed/rawlogtext.h"

#include "model/sessionrecords.h"
#include "shared/filenames.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QChar kSeparator(0xA6);

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// A file name may hold 255 bytes; "_99" of a numbered log must still fit after it.
constexpr qsizetype kLogNameBytes = 255 - 3;

qsizetype NameBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

// `head` + `tail` made safe, with the end of `head` cut off as far as the whole fits in a file
// name. The run time that File > New > "Logfile" adds to the run name ("(2024-05-26_140309)")
// is kept at the end of `head` where it stands there, as the tail (date and extension) is.
QString FittedLogName(const QString& head, const QString& tail)
{
    const QString whole = SafeFileName(head + tail);
    if (NameBytes(whole) <= kLogNameBytes)
        return whole;
    const QString safeHead = SafeFileName(head);
    const QString safeTail = SafeFileName(tail);
    static const QRegularExpression runTime(QStringLiteral("\\(\\d{4}-\\d{2}-\\d{2}_\\d{5,6}\\)$"));
    const QRegularExpressionMatch match = runTime.match(safeHead);
    const QString kept = match.hasMatch() ? match.captured() + safeTail : safeTail;
    QString front = match.hasMatch() ? safeHead.left(match.capturedStart()) : safeHead;
    const qsizetype room = kLogNameBytes - NameBytes(kept);
    while (!front.isEmpty() && NameBytes(front) > room) {
        front.chop(1);
        // A character outside the basic plane is not split.
        if (!front.isEmpty() && front.back().isHighSurrogate())
            front.chop(1);
    }
    return front + kept;
}

QString ProgramText(const RawLogStamp& stamp)
{
    return stamp.Title + QLatin1Char(' ') + stamp.Version;
}

QString ServerText(const RawLogStamp& stamp)
{
    return QLatin1String(" (") + stamp.Address + QLatin1Char(':') + stamp.Port + QLatin1String(") : ");
}

const char* ConnectionEventText(ConnectionEvent event)
{
    switch (event) {
    case ConnectionEvent::StartLog:
        return "Start Log";
    case ConnectionEvent::Connected:
        return "Connected";
    case ConnectionEvent::Closed:
        return "Closed";
    case ConnectionEvent::IdleReset:
        return "Reset Input Connection (idle)";
    }
    return "";
}

const char* SessionNotePrefix(SessionNote note)
{
    switch (note) {
    case SessionNote::NewSession:
        return "*** New Session - ";
    case SessionNote::NewSessionAppendFailed:
        return "*** New Session (append failed) - ";
    case SessionNote::NewSessionSecondAttempt:
        return "*** New Session (2nd attempt) - ";
    case SessionNote::CloseSecondAttempt:
        return "*** CloseFile in NewSession (2nd attempt)- ";
    case SessionNote::CloseFromThreadStart:
        return "*** Close Session from Thread.Execute - ";
    }
    return "";
}

} // namespace

RawLogSession RawLogSessionOf(const TSessionInfo& session)
{
    return RawLogSession{session.EventName, session.SessionCode, session.RunName,
                         session.TrackName, session.Series,      session.TrackStatus};
}

QString RawLogFileNameFor(const RawLogSession& session, const QString& title, const QDate& date)
{
    if (session.EventName.isEmpty())
        return IntersessionLogFileName(title, date);
    // Feed texts of any length name the log: the event, track and run part is cut to fit, the
    // series or session code, the date and ".log" stay whole.
    const QString head =
        session.EventName + QLatin1Char('(') + session.TrackName + QLatin1String(")-") + session.RunName;
    QString tail;
    if (session.SessionCode.isEmpty() || session.SessionCode == QLatin1String("new"))
        tail = QLatin1Char('_') + session.Series.left(40) + QLatin1Char('_');
    else
        tail = QLatin1String("_(") + session.SessionCode.left(40) + QLatin1String(")_");
    return FittedLogName(head, tail + DateText(date) + QLatin1String(".log"));
}

QString IntersessionLogFileName(const QString& title, const QDate& date)
{
    return SafeFileName(title + QLatin1Char('_') + DateText(date) + QLatin1String(".log"));
}

QString LocaleDateTimeText(const QDateTime& local)
{
    const QLocale locale = QLocale::system();
    // The locale's long time form with seconds, without the time zone that Qt adds to it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), timeFormat.trimmed());
}

QString IsoDateTimeText(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString SyntheticFeedLine(const QString& sessionCode, const QString& text)
{
    return QLatin1String("$V") + kSeparator + QLatin1Char('N') + kSeparator + QLatin1Char('1') + kSeparator +
           sessionCode + kSeparator + QLatin1Char('0') + kSeparator + QLatin1Char('0') + kSeparator + text;
}

namespace {

QString ConnectionTextLine(const QString& what, const QString& sessionCode, const RawLogStamp& stamp)
{
    const QString text =
        what + ServerText(stamp) + ProgramText(stamp) + QLatin1Char(' ') + LocaleDateTimeText(stamp.Now);
    return SyntheticFeedLine(sessionCode, text);
}

} // namespace

QString ConnectionLine(ConnectionEvent event, const QString& sessionCode, const RawLogStamp& stamp)
{
    return ConnectionTextLine(QLatin1String(ConnectionEventText(event)), sessionCode, stamp);
}

QString ReconnectedLine(int64_t seconds, int attempts, const QString& sessionCode, const RawLogStamp& stamp)
{
    return ConnectionTextLine(QStringLiteral("reconnected after %1 s, %2 attempts").arg(seconds).arg(attempts),
                              sessionCode, stamp);
}

QString SessionNoteLine(SessionNote note, const RawLogSession& session, const RawLogStamp& stamp)
{
    return QLatin1String(SessionNotePrefix(note)) + session.EventName + QLatin1String(" (") + session.SessionCode +
           QLatin1Char(')') + ServerText(stamp) + ProgramText(stamp) + QLatin1String(" @") +
           LocaleDateTimeText(stamp.Now);
}

QString NewLogfileLine(const RawLogSession& session, const RawLogStamp& stamp)
{
    return QLatin1String("*** CloseFile in NewLogFile - ") + session.EventName + QLatin1String(" (") +
           session.SessionCode + QLatin1String(") Track:") + session.TrackStatus + QLatin1Char(' ') +
           ProgramText(stamp) + QLatin1String(" @") + LocaleDateTimeText(stamp.Now);
}

QString CommentLine(const QString& text, const QDateTime& now)
{
    return QLatin1String("*** Comment - ") + text + QLatin1String(" @") + IsoDateTimeText(now) + QLatin1String(" ***");
}

QByteArray RawLogLineBytes(const QString& line)
{
    QByteArray bytes = line.toLatin1();
    bytes.append("\r\n", 2);
    return bytes;
}
