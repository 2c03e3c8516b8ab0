#pragma once

// A report table's value as the grids read it.

#include <QVariant>

#include <cstdint>
#include <optional>

// An integer column's value; nullopt for NULL (no value).
inline std::optional<int64_t> TableInteger(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toLongLong();
}
