#pragma once

#include <QString>

// The series a session holds while no message has named one.
inline const QString NoSeries = QStringLiteral("Series");
