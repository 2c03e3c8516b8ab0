#pragma once

// Flags and statuses are compared by their first letter ("G", "GREEN", "Y", "YELLOW", ...).

#include <QString>

// Whether a flag's first letter is one of `letters`.
inline bool FlagIn(const QString& flag, const char* letters)
{
    if (flag.isEmpty())
        return false;
    const char16_t first = flag.front().unicode();
    for (const char* l = letters; *l; ++l)
        if (first == char16_t(*l))
            return true;
    return false;
}
