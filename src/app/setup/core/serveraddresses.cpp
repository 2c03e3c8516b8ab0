/*
 * Checks a typed port and server address, and keeps the recent-address list through its round trip
 * to disk. The reader turns the file into a list, the update moves a used address to the top, and
 * the writer stores the whole list again with the same line ends. Nothing is shared between the
 * functions, so the caller carries the list from one to the next.
 */
#include "app/setup/core/serveraddresses.h"

#include "shared/numberformat.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

std::optional<int> ReadServerPort(const QString& text)
{
    // Blanks around the number are dropped, but a sign or an inner blank is not a digit, so "+80"
    // and "8 0" give none.
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed)
        if (!c.isDigit())
            return std::nullopt;
    const std::optional<int> port = ParseInt32Text(trimmed);
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

bool IsServerAddress(const QString& text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(text).hasMatch()) {
        QHostAddress address;
        return text.count(QLatin1Char('.')) == 3 && address.setAddress(text) &&
               address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    static const QRegularExpression host(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(text).hasMatch();
}

QStringList UpdateRecentAddresses(QStringList items, const QString& address)
{
    if (address.isEmpty())
        return items;
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).compare(address, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    // Already on top, so the order stays and no cleanup runs.
    if (at == 0)
        return items;
    items.prepend(address);
    if (at < 0)
        return items;
    // One pass over the list: every copy of the address below the top and every empty line go.
    qsizetype kept = 1;
    // Compacts in place: using "b" on a, b, empty, b gives b, a, b, empty, b after the prepend,
    // and b, a at the end.
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (items.at(i) == address || items.at(i).isEmpty())
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
    return items;
}

std::optional<QStringList> ReadRecentAddresses(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is enough to tell a file that is too large from one of exactly
    // 65536 bytes.
    const QByteArray bytes = file.read(std::min<qint64>(file.size(), RecentAddressesMaxBytes) + 1);
    if (bytes.size() > RecentAddressesMaxBytes) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 KiB and is not read; the list starts anew when an "
                                    "address is used.")
                         .arg(QString::fromLatin1(RecentAddressesFileName))
                         .arg(RecentAddressesMaxBytes >> 10);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty file splits into one empty string, dropped below, so it yields an empty list and
    // not none.
    QStringList items = text.split(QLatin1Char('\n'));
    // The last line end closes the last line.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

bool WriteRecentAddresses(const QString& path, const QStringList& items)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& item : items)
        bytes += item.toUtf8() + "\r\n";
    // After a short write the commit is skipped, and the unfinished data is discarded when the
    // file object goes.
    return file.write(bytes) == bytes.size() && file.commit();
}
