#pragma once

// Units of the fuel figures: the race model keeps fuel in US gallons and distances in miles; the
// displays show litres and kilometres under the session's Metric flag (KilometresPerMile is in
// lapspeed.h).

// Litres in one US gallon.
inline constexpr double LitresPerUsGallon = 3.7854118;

// Litres per 100 km x miles per US gallon: the one rule that turns either economy into the other.
inline constexpr double EconomyConversion = 235.21458432752723;

// An economy in litres per 100 km from miles per gallon, or back; 0 (no economy) stays 0.
inline double ConvertEconomy(double value)
{
    return value == 0 ? 0.0 : EconomyConversion / value;
}
