#pragma once

// Opening a web page or a file with the desktop's handler, and starting another program, as the
// program's commands do them. Each goes through a replaceable handler so tests (and scripted runs)
// see the request instead of a browser or a new process; without a handler the desktop does it.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

struct PlatformServices
{
    // Opens the address with the desktop's handler (a web page in the browser, a folder or file in
    // its program); false when nothing could open it.
    std::function<bool(const QUrl& address)> openUrl;
    // Starts a program detached from this one; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> startProcess;
};

// Installs handlers (an unset member keeps the desktop's) and returns the ones they replace.
PlatformServices SetPlatformServices(PlatformServices services);

class ScopedPlatformServices
{
public:
    explicit ScopedPlatformServices(PlatformServices services) : previous_(SetPlatformServices(std::move(services))) {}
    ~ScopedPlatformServices() { SetPlatformServices(std::move(previous_)); }
    ScopedPlatformServices(const ScopedPlatformServices&) = delete;
    ScopedPlatformServices& operator=(const ScopedPlatformServices&) = delete;

private:
    PlatformServices previous_;
};

bool OpenUrl(const QUrl& address);
bool StartProcess(const QString& program, const QStringList& arguments = {});
