#include "app/core/appsettings.h"

#include "shared/numberformat.h"
#include "shared/version.h"

QString DefaultTimingServerHost()
{
    return QStringLiteral("127.0.0.1");
}

AppSettings::AppSettings() : ProgramVersion(ProgramVersionText()), ClientAddress(DefaultTimingServerHost()) {}

QString TeamCarMenuCaption(const QString& teamCars)
{
    return QStringLiteral("Set Team Car [") + teamCars + QLatin1Char(']');
}

QString PlaybackSpeedCaption(double speed)
{
    // A plain decimal number: no exponent, no trailing zeros, the program's separator.
    QString text = QString::number(speed, 'f', 6);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return QStringLiteral("Speed [") + text + QStringLiteral("x]");
}

QString RelayServerCaption(const QString& port)
{
    return QStringLiteral("Relay Server (") + port + QLatin1Char(')');
}
