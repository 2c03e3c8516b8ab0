#pragma once

// The member tests every handler of the web-socket JSON feed uses.
//
// - A member is present when the object has a member of that name (the last one counts when
//   several share it). Names are compared exactly, with regard to case.
// - A usable string (number, object, array) is a present member that is not null and is a string
//   (number, object, array).
// - Some members are read without a kind test (ReadString, ReadNumber): a member of another kind
//   raises the JSON library's error ("JSON string required", "JSON number required"), which fails
//   the line being applied.
// - The whole value of a number is the number truncated toward zero, saturated at the limits of
//   the field that receives it.

#include "feed/json/json.h"
#include "shared/rounding.h"

#include <QString>
#include <QStringView>

#include <cmath>
#include <cstdint>
#include <optional>

// The present member's value (the shared null for a null member), or nullptr when it is absent.
inline TJson* PresentMember(const TJsonObject& object, QStringView name)
{
    return object.GetMember(name);
}

// The present member's value when it is not null, else nullptr.
inline TJson* PresentNotNull(const TJsonObject& object, QStringView name)
{
    TJson* value = object.GetMember(name);
    return value && !value->IsNull() ? value : nullptr;
}

inline const QString* UsableString(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    return value && value->IsString() ? &value->AsString() : nullptr;
}

// A number too large for a double (1e400) reads as infinite; it is no usable number.
inline std::optional<double> UsableNumber(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    if (value && value->IsNumber() && std::isfinite(value->AsNumber()))
        return value->AsNumber();
    return std::nullopt;
}

inline const TJsonObject* UsableObject(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    return value && value->IsObject() ? static_cast<const TJsonObject*>(value) : nullptr;
}

inline const TJsonArray* UsableArray(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    return value && value->IsArray() ? static_cast<const TJsonArray*>(value) : nullptr;
}

// A present member read as a string without a kind test: nullopt when absent; raises when it
// holds another kind (null included).
inline std::optional<QString> ReadString(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    if (!value)
        return std::nullopt;
    return value->AsString();
}

// A present member read as a number without a kind test: nullopt when absent; raises when it
// holds another kind (null included).
inline std::optional<double> ReadNumber(const TJsonObject& object, QStringView name)
{
    const TJson* value = object.GetMember(name);
    if (!value)
        return std::nullopt;
    return value->AsNumber();
}

// The whole value of a number for a 64-bit or a 32-bit field.
inline int64_t WholeValue64(double value)
{
    return TruncToInt64(value);
}

inline int32_t WholeValue32(double value)
{
    return TruncToInt(value);
}
