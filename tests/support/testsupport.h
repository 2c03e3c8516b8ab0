#pragma once

#include <QString>

// Path of a fixture under tests/data.
QString TestDataPath(const QString& name);
