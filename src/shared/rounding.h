#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// The one rounding rule of the program: to the nearest integer, an exact half to the even one.
// Truncation drops the fraction toward zero. The integer forms saturate at the limits of their type
// and give 0 for NaN, so a value out of range never becomes undefined behaviour.

// Nearest integer as a double, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline double RoundHalfEven(double x)
{
    if (!std::isfinite(x))
        return x;
    const double whole = std::floor(x);
    const double fraction = x - whole; // exact: whole is within one of x
    if (fraction > 0.5)
        return whole + 1.0;
    if (fraction < 0.5)
        return whole;
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

// A double that is already whole (or infinite, or NaN) as an integer of type Int, saturated.
template <typename Int> Int SaturatingIntegerCast(double whole)
{
    static_assert(std::is_signed_v<Int>);
    if (std::isnan(whole))
        return 0;
    // The limits as doubles: the lower one is exact (a power of two), the upper one rounds up to
    // the next power of two, so ">=" catches every value that does not fit.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double beyondHighest = -lowest;
    if (whole < lowest)
        return std::numeric_limits<Int>::min();
    if (whole >= beyondHighest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(whole);
}

// The integer forms take a short way for the values that fit (a map's thousands of points are
// rounded several times per layout): adding and taking away 2^52 leaves the magnitude rounded to
// the nearest whole number, an exact half to the even one, in the floating-point unit's default
// rounding, which the program never changes. The rest (large, infinite, NaN) goes the long way.
inline int64_t RoundToInt64(double x)
{
    const double magnitude = std::fabs(x);
    if (magnitude < 0x1p52) {
        const auto whole = static_cast<int64_t>((magnitude + 0x1p52) - 0x1p52);
        return x < 0 ? -whole : whole;
    }
    return SaturatingIntegerCast<int64_t>(RoundHalfEven(x));
}

inline int RoundToInt(double x)
{
    const double magnitude = std::fabs(x);
    if (magnitude < 2147483647.0) { // rounds to at most INT_MAX
        const auto whole = static_cast<int>((magnitude + 0x1p52) - 0x1p52);
        return x < 0 ? -whole : whole;
    }
    return SaturatingIntegerCast<int>(RoundHalfEven(x));
}

// Drops the fraction toward zero (2.7 -> 2, -2.7 -> -2).
inline int64_t TruncToInt64(double x)
{
    return SaturatingIntegerCast<int64_t>(std::trunc(x));
}

inline int TruncToInt(double x)
{
    return SaturatingIntegerCast<int>(std::trunc(x));
}

// A 64-bit integer clamped into the 32-bit range, for times kept in 32-bit record fields.
inline int32_t ClampToInt32(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
