#pragma once

// Units of the fuel figures: the race model keeps fuel in US gallons and distances in miles; the
// displays show litres and kilometres under the session's Metric flag (KilometresPerMile is in
// lapspeed.h).

// Litres in one US gallon.
inline constexpr double LitresPerUsGallon = 3.7854118;
