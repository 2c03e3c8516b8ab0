#pragma once

#include <QString>
#include <QStringList>

// Names and addresses of this computer and its user.

// The computer's host name; the empty text when the system reports none.
QString GetLocalComputerName();
// The name of the user the process runs as; the empty text when the system reports none.
QString GetLocalUserName();
// This host's IPv4 addresses in dotted form (loopback excluded), in the order the system lists
// its interfaces; empty when there are none.
QStringList GetLocalIPAddresses();
