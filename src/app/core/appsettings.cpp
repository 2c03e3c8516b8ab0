/*
 * Supplies the two start values of the settings that come from functions, and builds the menu
 * captions that set a current value into fixed text, such as a speed followed by "x".
 */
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
    return QStringLiteral("Speed [") + PlainDecimalText(speed) + QStringLiteral("x]");
}

QString RelayServerCaption(const QString& port)
{
    return QStringLiteral("Relay Server (") + port + QLatin1Char(')');
}
