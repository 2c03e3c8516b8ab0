/*
 * Moves the feed server's two address pairs, the local address and the idle time-out between an
 * ini file and a plain struct. Loading fills the struct; a rotation changes it in memory only,
 * until the addresses are saved.
 */
#include "feed/serverconnectionsettings.h"

#include "shared/apppaths.h"
#include "shared/inifile.h"

namespace {

const QString kPrimary = QStringLiteral("Primary");
const QString kSecondary = QStringLiteral("Secondary");
const QString kApplication = QStringLiteral("Application");
const QString kAddr = QStringLiteral("Addr");
const QString kPort = QStringLiteral("Port");
const QString kLocalAddr = QStringLiteral("LocalAddr");
const QString kIdleTimeout = QStringLiteral("Idletimeout");

} // namespace

void ServerConnectionSettings::load(const IniFile& ini)
{
    // The current value is passed as the fallback, so a missing key leaves the field as it was.
    PrimaryAddr = ini.ReadString(kPrimary, kAddr, PrimaryAddr);
    PrimaryPort = ini.ReadString(kPrimary, kPort, PrimaryPort);
    SecondaryAddr = ini.ReadString(kSecondary, kAddr, SecondaryAddr);
    SecondaryPort = ini.ReadString(kSecondary, kPort, SecondaryPort);
    LocalAddr = ini.ReadString(kPrimary, kLocalAddr, LocalAddr);
    IdleTimeout = ini.ReadInteger(kApplication, kIdleTimeout, IdleTimeout);
}

bool ServerConnectionSettings::saveAddresses(IniFile& ini) const
{
    bool ok = ini.WriteString(kPrimary, kAddr, PrimaryAddr);
    // The write stands left of && so that it still runs after an earlier one failed.
    ok = ini.WriteString(kPrimary, kPort, PrimaryPort) && ok;
    ok = ini.WriteString(kSecondary, kAddr, SecondaryAddr) && ok;
    ok = ini.WriteString(kSecondary, kPort, SecondaryPort) && ok;
    return ok;
}

void ServerConnectionSettings::rotateTo(const QString& address, const QString& port)
{
    if (address == PrimaryAddr && port == PrimaryPort)
        return;
    // The old pair must move first: with primary A:1 and secondary B:2, rotating to C:3 leaves C:3
    // and A:1, and B:2 is dropped.
    SecondaryAddr = PrimaryAddr;
    SecondaryPort = PrimaryPort;
    PrimaryAddr = address;
    PrimaryPort = port;
}

ServerConnectionSettings LoadServerConnectionSettings()
{
    ServerConnectionSettings settings;
    settings.load(IniFile(ProgramSettingsToRead()));
    return settings;
}

bool SaveServerAddresses(const ServerConnectionSettings& settings)
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    return settings.saveAddresses(ini) && ini.UpdateFile();
}
