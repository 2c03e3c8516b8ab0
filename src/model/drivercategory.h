#pragma once

// The category (licence grade) of one of a car's drivers.

#include "model/competitor.h"

#include <QString>

// The Category of the car's driver whose FullName is exactly `driverName`; empty when the car has
// no such driver. The car is not changed.
QString GetDriverCategory(const QString& driverName, const TCompetitorInfo& car);
