#pragma once

// Internals of the typed binary serializer shared by its writing, reading and comparing halves:
// the compiled walk of a type layout, and the options as the body encoding uses them.
//
// A layout describes a value field by field through member accessors. Walking it field by field
// for every record would cost a call per field, so each layout is compiled once into a flat list
// of steps over the C++ value: runs of plain bytes that lie back to back both in the packed
// layout and in memory become one copy, nested records and static arrays are unrolled, and only
// texts, lists, booleans, object references and unsupported kinds remain as steps of their own.

#include "model/layout.h"
#include "sessiondb/veskdynamic.h"

#include <bit>
#include <cstddef>

#include <cstdint>
#include <vector>

// Plain fields are copied as they lie in memory, which is their file form only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "the packed encoding copies little-endian memory");

namespace veskdynamic_detail {

inline constexpr int64_t WordMax = 65535;
inline constexpr int64_t IntMax = 2147483647;
inline constexpr size_t Chunk = 256 * 1024; // block size of stream reads and writes

enum class StepKind : uint8_t {
    Raw,         // plain bytes copied as they are (little-endian memory)
    Bool,        // one byte, 0 or 1
    Object,      // object reference: 8 zero bytes in a file, empty after reading
    Text,        // QString
    Interned,    // InternedText: a text in a file, like Text
    Pooled,      // a run of reserved bytes kept out of line (PooledReserved), described by `type`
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
    uint32_t size = 0;                // Raw, Pooled: number of bytes
    const TypeLayout* type = nullptr; // List: the list layout; Pooled: the run; Unsupported: the rejected type
    MinimumSize element;              // List: lower bound of one element's encoding
};

struct Plan
{
    std::vector<Step> steps;
    // The whole value is one run of plain bytes of this many bytes at offset 0 (0 when not).
    uint32_t rawSize = 0;
};

// The options that shape the body.
struct Format
{
    bool utf8 = false;
    bool word = false;
    bool cpu = false;

    explicit Format(TVeskDynamicOptions o)
        : utf8(o.testFlag(vdoUTF16ToUTF8)), word(o.testFlag(vdoLimitToWordSize)),
          cpu(o.testFlag(vdoCPUArchCompatibility))
    {
    }
    int textCountWidth() const { return word ? 2 : 4; }
    int listCountWidth() const { return word ? 2 : cpu ? 4 : 8; }
    int64_t minimum(const MinimumSize& m) const
    {
        return m.bytes + m.texts * textCountWidth() + m.lists * listCountWidth();
    }
};

// Raises EVeskDynamicInvalidType unless a value of this type can be stored on its own.
void CheckTopLevel(const TypeLayout& type);

// The compiled walk of `type`, built from `instance` (any value of that type) the first time.
const Plan& PlanFor(const TypeLayout& type, const void* instance);

} // namespace veskdynamic_detail
