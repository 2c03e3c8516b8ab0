#pragma once

// The timing server connection's settings in the program settings file: the primary server
// (dialled by every connect), the secondary one (the primary before the last change of address),
// the local address and the idle time-out.
//
//   [Primary]     Addr, Port (default "50003"), LocalAddr (default "0.0.0.0")
//   [Secondary]   Addr, Port
//   [Application] Idletimeout (seconds, default 10)

#include <QString>

class IniFile;

struct ServerConnectionSettings
{
    static inline const QString DefaultPort = QStringLiteral("50003");
    static constexpr int DefaultIdleTimeout = 10;

    QString PrimaryAddr;
    QString PrimaryPort = DefaultPort;
    QString SecondaryAddr;
    QString SecondaryPort;
    QString LocalAddr = QStringLiteral("0.0.0.0");
    int IdleTimeout = DefaultIdleTimeout; // seconds without a line before the connection is closed

    void load(const IniFile& ini);
    // Writes the four address keys (the local address and the time-out are only read); false when
    // a write was refused.
    bool saveAddresses(IniFile& ini) const;

    // The address and port the user entered become the primary pair; the previous primary pair
    // becomes the secondary one. Nothing changes when both equal the primary pair.
    void rotateTo(const QString& address, const QString& port);
};

// Reads the settings from the program settings file (ProgramSettingsToRead()).
ServerConnectionSettings LoadServerConnectionSettings();

// Writes the four address keys to the program settings file and saves it; false when it cannot.
bool SaveServerAddresses(const ServerConnectionSettings& settings);
