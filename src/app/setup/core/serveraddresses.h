#pragma once

// The timing server's address and port as the settings dialog takes them, and the list of recent
// server addresses ("ServerAddress.txt" in the data folder: UTF-8, one address a line, CR LF, the
// most recent first).

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr const char* RecentAddressesFileName = "ServerAddress.txt";
// The largest list file read: some thousands of addresses.
inline constexpr qint64 RecentAddressesMaxBytes = qint64(64) << 10;

// A port typed as a whole number from 1 to 65535; none otherwise.
std::optional<int> ReadServerPort(const QString& text);
// An IPv4 address in dotted form or a host name (letters, digits, hyphens, dots; at most 253
// characters); a text of digits and dots must be a valid IPv4 address.
bool IsServerAddress(const QString& text);

// The list after `address` was used: a new address goes to the top (nothing else changes); the
// first one leaves the list as it is; one further down goes to the top and every other copy of it
// (exact) and every empty line below goes. An empty address changes nothing.
QStringList UpdateRecentAddresses(QStringList items, const QString& address);

// The list from the file; none when the file does not exist, cannot be read or is larger than
// RecentAddressesMaxBytes (then `error`, when given, says so).
std::optional<QStringList> ReadRecentAddresses(const QString& path, QString* error = nullptr);
// Writes the list whole (a half-written file never replaces the old one); false when it failed.
bool WriteRecentAddresses(const QString& path, const QStringList& items);
