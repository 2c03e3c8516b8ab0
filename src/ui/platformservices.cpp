/*
 * Sends requests to open an address or start a program to one process-wide set of handlers, and to
 * Qt's desktop services or a detached process where the member is unset.
 */
#include "ui/platformservices.h"

#include <QDesktopServices>
#include <QProcess>

namespace {

PlatformServices& Services()
{
    static PlatformServices services;
    return services;
}

} // namespace

PlatformServices SetPlatformServices(PlatformServices services)
{
    PlatformServices previous = std::move(Services());
    Services() = std::move(services);
    return previous;
}

bool OpenUrl(const QUrl& address)
{
    if (Services().openUrl)
        return Services().openUrl(address);
    // An invalid address fails here without the desktop being asked.
    return address.isValid() && QDesktopServices::openUrl(address);
}

bool StartProcess(const QString& program, const QStringList& arguments)
{
    if (Services().startProcess)
        return Services().startProcess(program, arguments);
    return QProcess::startDetached(program, arguments);
}
