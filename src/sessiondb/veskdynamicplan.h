#pragma once

// Compiled walk of a type layout for the typed binary serializer.
//
// A layout describes a value field by field through member accessors. Walking it field by field
// for every record would cost a call per field, so each layout is compiled once into a flat list
// of steps over the C++ value: runs of plain bytes that lie back to back both in the packed
// layout and in memory become one copy, nested records and static arrays are unrolled, and only
// texts, lists, booleans, object references and unsupported kinds remain as steps of their own.

#include "model/layout.h"

#include <cstdint>
#include <vector>

namespace veskdynamic_detail {

enum class StepKind : uint8_t {
    Raw,         // plain bytes copied as they are (little-endian memory)
    Bool,        // one byte, 0 or 1
    Object,      // object reference: 8 zero bytes in a file, empty after reading
    Text,        // QString
    List,        // QList, described by `type`
    Unsupported, // a kind that cannot be stored; raises when reached
};

// Lower bound of the encoded size of a value: plain bytes plus one count per text and list.
struct MinimumSize
{
    int64_t bytes = 0;
    int64_t texts = 0;
    int64_t lists = 0;
};

struct Step
{
    StepKind kind = StepKind::Raw;
    uint32_t offset = 0;              // byte offset in the C++ value
    uint32_t size = 0;                // Raw: number of bytes
    const TypeLayout* type = nullptr; // List: the list layout; Unsupported: the rejected type
    MinimumSize element;              // List: lower bound of one element's encoding
};

struct Plan
{
    std::vector<Step> steps;
    // The whole value is one run of plain bytes of this many bytes at offset 0 (0 when not).
    uint32_t rawSize = 0;
};

// The compiled walk of `type`, built from `instance` (any value of that type) the first time.
const Plan& PlanFor(const TypeLayout& type, const void* instance);

} // namespace veskdynamic_detail
