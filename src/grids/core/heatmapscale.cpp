/*
 * Grades a car's time against a reference time as an index into an ascending list of colour bands.
 * HeatMapBandOf turns the two times into a percentage, and HeatMapEntry finds its band in the
 * scale the caller passes in.
 */
#include "grids/core/heatmapscale.h"

#include "shared/colours.h"

#include <cmath>

ArrayOfHeatMap DefaultHeatMapScale()
{
    struct Band
    {
        double threshold;
        uint32_t colour;
    };
    // Must stay in ascending order, as HeatMapEntry stops at the first threshold not exceeded. The
    // -1e-7 entry catches equal times: 0 exceeds it but not the 0 after it.
    static constexpr Band bands[] = {
        {-100, RgbColour(255, 0, 0)},    {-10, RgbColour(255, 69, 0)},  {-5, RgbColour(255, 140, 0)},
        {-2, RgbColour(255, 165, 0)},    {-1, RgbColour(255, 215, 0)},  {-0.5, RgbColour(255, 255, 0)},
        {-1e-7, RgbColour(128, 0, 128)}, {0, RgbColour(152, 251, 152)}, {0.5, RgbColour(50, 205, 50)},
        {1, RgbColour(0, 255, 0)},       {2, RgbColour(0, 255, 127)},   {5, RgbColour(0, 250, 154)},
        {10, RgbColour(0, 128, 0)},      {100, RgbColour(0, 100, 0)},
    };
    ArrayOfHeatMap scale;
    scale.reserve(std::size(bands));
    for (const Band& band : bands) {
        THeatMap entry;
        entry.Threshold = band.threshold;
        entry.Colour = static_cast<int32_t>(band.colour);
        scale.append(entry);
    }
    return scale;
}

void FillHeatMapScale(RaceModel& model)
{
    model.HeatMaps = DefaultHeatMapScale();
}

int HeatMapEntry(const ArrayOfHeatMap& scale, double percent)
{
    if (scale.isEmpty())
        return -1;
    qsizetype i = 0;
    while (i + 1 < scale.size() && percent > scale[i + 1].Threshold)
        ++i;
    return static_cast<int>(i);
}

int HeatMapBandOf(const ArrayOfHeatMap& scale, double reference, double own)
{
    // Written as a negation so that a NaN reference is rejected along with zero and negatives,
    // before the division.
    if (!(reference > 0))
        return -1;
    // Rounding removes floating-point noise that would push equal times just above 0 into a
    // "faster" band. Example: reference 60, own 61 gives -1.67 %, which exceeds -2 but not -1, so
    // entry 3.
    const double difference = std::round((reference - own) * 1e10) / 1e10;
    return HeatMapEntry(scale, difference / reference * 100.0);
}
