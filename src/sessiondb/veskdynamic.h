#pragma once

// Typed binary serializer of the session files and telemetry files.
//
// A value of any race-model type is written as its packed record layout (model/layout.h): every
// plain field as its little-endian bytes at its packed width, with every text and list slot
// replaced in place by its expansion (a count, then the UTF-16 units or the elements). A 4-byte
// header of format, option flags and version goes in front (WriteTo); the "NH" forms leave it out.
//
// Reading is bounded by the stream: a count that is negative or larger than the bytes left fails
// before anything is allocated for it, and a short stream fails with "Stream read error". A read
// decodes into a fresh value and moves it into the destination only when it succeeded, so a
// failing or refused read leaves the destination as it was. Members of a type that its layout does
// not describe come back default-constructed.
//
// Object references carry no meaning in a file: they are written as 8 zero bytes, are empty after
// reading and are ignored by Compare, so a value written and read back compares equal to itself.
// A boolean is stored as one byte; any non-zero byte reads back as true.
//
// Reading needs a stream that can seek (a memory or file stream); writing takes any open stream.
// Type layouts must live as long as the program (they are function-local statics), because the
// serializer keeps its compiled walk of each layout.

#include "model/layout.h"

#include <QFlags>
#include <QIODevice>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

enum TVeskDynamicOption : uint8_t {
    vdoAnsiStringCodePage = 1,   // every non-empty 8-bit string is followed by its code page
    vdoUTF16ToUTF8 = 2,          // UTF-16 texts are stored as UTF-8
    vdoLimitToWordSize = 4,      // text and list counts in 2 bytes (at most 65535)
    vdoCPUArchCompatibility = 8, // list counts in 4 bytes instead of 8
};
Q_DECLARE_FLAGS(TVeskDynamicOptions, TVeskDynamicOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVeskDynamicOptions)

class EVeskDynamic : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A type the serializer cannot store was reached ("Unsupported field type tkVariant").
class EVeskDynamicInvalidType : public EVeskDynamic
{
public:
    explicit EVeskDynamicInvalidType(const TypeLayout& type);
    int TypeKind; // the kind's code, as TypeKindCode() gives it
};

// A count outside what the format can hold or what the stream can contain.
class EVeskDynamicLimit : public EVeskDynamic
{
public:
    EVeskDynamicLimit(int64_t len, int64_t maxLen);
    int64_t Len;
    int64_t MaxLen;
};

// The lists and texts of a value would take more memory than the read allows (ReadFrom's
// `decodedBudget`): raised before they are made.
class EVeskDynamicBudget : public EVeskDynamic
{
public:
    EVeskDynamicBudget(int64_t bytes, int64_t budget);
    int64_t Bytes;  // what the value would take with the list or text that passed the budget
    int64_t Budget; // what the read allowed
};

// A count above 65535 with vdoLimitToWordSize.
class EVeskDynamicWordLimit : public EVeskDynamicLimit
{
public:
    explicit EVeskDynamicWordLimit(int64_t len);
};

class TVeskDynamic
{
public:
    // Header and body. With preAllocSize a memory stream is grown once to its final size first.
    template <class T>
    static void WriteTo(QIODevice& stream, const T& value, quint16 version, TVeskDynamicOptions options = {},
                        bool preAllocSize = false)
    {
        WriteValue(stream, &value, LayoutOf<T>(), version, options, preAllocSize);
    }

    template <class T> static void WriteToNH(QIODevice& stream, const T& value, TVeskDynamicOptions options = {})
    {
        WriteBody(stream, &value, LayoutOf<T>(), options);
    }

    // Checks the header; on a match reads the body into value and returns true. On a mismatch
    // the stream goes back to where the header began, value is untouched and the result is false.
    // `decodedBudget` (when not negative) bounds the memory of the value's lists and texts (their
    // elements and characters, counted as they are made): EVeskDynamicBudget is raised before the
    // list or text that would pass it is made.
    template <class T>
    static bool ReadFrom(QIODevice& stream, T& value, quint16 version, bool forceCPUArchCompatibilityOnStreamV1 = false,
                         int64_t decodedBudget = -1)
    {
        T decoded{};
        if (!ReadValue(stream, &decoded, LayoutOf<T>(), version, forceCPUArchCompatibilityOnStreamV1, decodedBudget))
            return false;
        value = std::move(decoded);
        return true;
    }

    // The options of a 4-byte header that ReadFrom accepts for `version`; none for a header it
    // refuses (or fewer than 4 bytes).
    static std::optional<TVeskDynamicOptions> HeaderOptions(std::string_view header, quint16 version,
                                                            bool forceCPUArchCompatibilityOnStreamV1 = false);

    template <class T> static void ReadFromNH(QIODevice& stream, T& value, TVeskDynamicOptions options = {})
    {
        T decoded{};
        ReadBody(stream, &decoded, LayoutOf<T>(), options);
        value = std::move(decoded);
    }

    // Number of bytes WriteTo (GetSize) or WriteToNH (GetSizeNH) writes for value.
    template <class T> static int64_t GetSize(const T& value, TVeskDynamicOptions options = {})
    {
        return BodySize(&value, LayoutOf<T>(), options) + 4;
    }

    template <class T> static int64_t GetSizeNH(const T& value, TVeskDynamicOptions options = {})
    {
        return BodySize(&value, LayoutOf<T>(), options);
    }

    // Equal by content: texts by their characters, plain fields byte for byte, object references
    // ignored.
    template <class T> static bool Compare(const T& a, const T& b) { return CompareValues(&a, &b, LayoutOf<T>()); }

private:
    static void WriteValue(QIODevice& stream, const void* value, const TypeLayout& type, quint16 version,
                           TVeskDynamicOptions options, bool preAllocSize);
    static void WriteBody(QIODevice& stream, const void* value, const TypeLayout& type, TVeskDynamicOptions options);
    static bool ReadValue(QIODevice& stream, void* value, const TypeLayout& type, quint16 version, bool forceV1,
                          int64_t decodedBudget = -1);
    static void ReadBody(QIODevice& stream, void* value, const TypeLayout& type, TVeskDynamicOptions options,
                         int64_t decodedBudget = -1);
    static int64_t BodySize(const void* value, const TypeLayout& type, TVeskDynamicOptions options);
    static bool CompareValues(const void* a, const void* b, const TypeLayout& type);
};
