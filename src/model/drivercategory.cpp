#include "model/drivercategory.h"

#include "model/competitorregistry.h"

QString GetDriverCategory(const QString& driverName, const TCompetitorInfo& car)
{
    // The look-up appends a missing driver; it does so to a copy only.
    TCompetitorInfo copy = car;
    const int index = FindTeamDriver(driverName, copy);
    if (index < 0 || index >= copy.Drivers.size())
        return {};
    return copy.Drivers.at(index).Category;
}
