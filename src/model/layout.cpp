/*
 * Supplies the type descriptions that record layouts are built from, checks such layouts for gaps,
 * and reads and writes the reserved bytes they describe. A reserved run lies either directly in
 * its record or in a shared block that the record names by a 32-bit id. Reading follows the id to
 * the pooled block; writing builds a changed copy, looks it up or adds it, and stores the
 * resulting id. Pooled blocks are never altered once added, which is why their bytes can be read
 * after the pool's lock is released.
 */
#include "model/layout.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace layout_detail {

// Each kind has one static layout, built on the first call and then shared, so the returned
// reference stays valid and can be kept in layout tables.
const TypeLayout& PrimitiveLayout(FieldKind kind)
{
    static const auto make = [](const char* name, FieldKind k, int size, bool managed) {
        TypeLayout l;
        l.name = name;
        l.kind = k;
        l.size = size;
        l.managed = managed;
        return l;
    };
    static const TypeLayout int8 = make("int8", FieldKind::Int8, 1, false);
    static const TypeLayout uint8 = make("uint8", FieldKind::UInt8, 1, false);
    static const TypeLayout boolean = make("boolean", FieldKind::Bool, 1, false);
    static const TypeLayout int16 = make("int16", FieldKind::Int16, 2, false);
    static const TypeLayout uint16 = make("uint16", FieldKind::UInt16, 2, false);
    static const TypeLayout char16 = make("char", FieldKind::Char16, 2, false);
    static const TypeLayout int32 = make("int32", FieldKind::Int32, 4, false);
    static const TypeLayout int64 = make("int64", FieldKind::Int64, 8, false);
    static const TypeLayout dbl = make("double", FieldKind::Double, 8, false);
    static const TypeLayout object = make("object", FieldKind::ObjectRef, 8, false);
    static const TypeLayout text = make("text", FieldKind::Text, 8, true);
    static const TypeLayout variant = make("variant", FieldKind::Variant, 24, true);
    switch (kind) {
    case FieldKind::Int8: return int8;
    case FieldKind::UInt8: return uint8;
    case FieldKind::Bool: return boolean;
    case FieldKind::Int16: return int16;
    case FieldKind::UInt16: return uint16;
    case FieldKind::Char16: return char16;
    case FieldKind::Int32: return int32;
    case FieldKind::Int64: return int64;
    case FieldKind::Double: return dbl;
    case FieldKind::ObjectRef: return object;
    case FieldKind::Text: return text;
    case FieldKind::Variant: return variant;
    default: break;
    }
    return int32; // not reached for the kinds above; records, lists and arrays have their own
}

// A separate copy of the text layout that differs only in its interned flag, so the plain text
// layout keeps its own setting.
const TypeLayout& InternedTextLayout()
{
    static const TypeLayout layout = [] {
        TypeLayout l = PrimitiveLayout(FieldKind::Text);
        l.interned = true;
        return l;
    }();
    return layout;
}

// One layout is made per size and reused. The lock covers the search and the insertion; the
// reference may outlive it because entries are neither changed nor removed.
const TypeLayout& ReservedLayout(int size)
{
    static std::mutex mutex;
    static std::map<int, TypeLayout> layouts;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = layouts.find(size);
    if (it == layouts.end()) {
        TypeLayout l;
        l.name = "reserved";
        l.kind = FieldKind::Bytes;
        l.size = size;
        it = layouts.emplace(size, l).first; // std::map never moves its nodes
    }
    return it->second;
}

const TypeLayout& PooledRunLayout(int poolSize, int start, int size)
{
    // The run has to lie wholly inside its pool: with 8 pooled bytes, start 4 and size 4 fit,
    // while start 6 and size 4 would end at 10 and abort. The limit of 256 matches the zero block
    // and the buffer in WriteReservedRun.
    if (start < 0 || size <= 0 || start + size > poolSize || poolSize > 256) {
        std::fprintf(stderr, "reserved run %d+%d outside its %d pooled bytes\n", start, size, poolSize);
        std::abort(); // a wrong layout table: caught by the layout checks before anything runs
    }
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, TypeLayout> layouts;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = layouts.find({poolSize, start, size});
    if (it == layouts.end()) {
        TypeLayout l;
        l.name = "reserved";
        l.kind = FieldKind::Bytes;
        l.size = size;
        l.poolStart = start;
        l.poolSize = poolSize;
        it = layouts.emplace(std::tuple(poolSize, start, size), l).first; // std::map never moves its nodes
    }
    return it->second;
}

namespace {

// The distinct non-zero blocks of pooled reserved bytes, by id - 1. A deque never moves its
// elements, so the bytes of a block stay where they are; blocks are never removed.
struct BlockPool
{
    std::mutex mutex;
    std::deque<std::string> blocks;
    // The keys are views into the strings held by blocks, so those strings must neither move nor
    // change while the map refers to them.
    std::unordered_map<std::string_view, uint32_t> ids;
};

BlockPool& Blocks()
{
    static BlockPool* pool = new BlockPool; // never destroyed: records may outlive static destruction
    return *pool;
}

constexpr int MaxPooledSize = 256;
const uint8_t ZeroBlock[MaxPooledSize] = {};

} // namespace

// Id 0 stands for a block of zeros and needs no lock. Another id is one more than its index in the
// pool; one that was never handed out makes at() throw.
const uint8_t* PooledBytes(uint32_t id)
{
    if (id == 0)
        return ZeroBlock;
    BlockPool& pool = Blocks();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return reinterpret_cast<const uint8_t*>(pool.blocks.at(id - 1).data());
}

// Equal bytes of equal length always get the same id, so records with the same reserved content
// share one block. A block of zeros takes no room in the pool. The size may not exceed
// MaxPooledSize, the length of the zero block compared here.
uint32_t PoolBytes(const uint8_t* bytes, int size)
{
    if (std::memcmp(bytes, ZeroBlock, static_cast<size_t>(size)) == 0)
        return 0;
    const std::string_view key(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    BlockPool& pool = Blocks();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (auto it = pool.ids.find(key); it != pool.ids.end())
        return it->second;
    const std::string& kept = pool.blocks.emplace_back(key);
    const auto id = static_cast<uint32_t>(pool.blocks.size());
    // The map key must view the pool's own copy, since the lookup key above points at the caller's
    // bytes, which may be gone after the call.
    pool.ids.emplace(std::string_view(kept), id);
    return id;
}

// Looks only at the direct fields and trusts the flag of a nested record's layout, so nested
// layouts need their flag set before the one that contains them.
bool ComputeManaged(const TypeLayout& layout)
{
    for (const FieldLayout& f : layout.fields)
        if (f.type->managed)
            return true;
    return false;
}

} // namespace layout_detail

// A negative poolStart means the member holds the bytes themselves; otherwise it holds the id of a
// block in which this run begins at poolStart.
void ReadReservedRun(const TypeLayout& type, const void* member, uint8_t* out)
{
    const auto size = static_cast<size_t>(type.size);
    if (type.poolStart < 0) {
        std::memcpy(out, member, size);
        return;
    }
    const uint32_t id = *static_cast<const uint32_t*>(member);
    std::memcpy(out, layout_detail::PooledBytes(id) + type.poolStart, size);
}

void WriteReservedRun(const TypeLayout& type, void* member, const uint8_t* bytes)
{
    const auto size = static_cast<size_t>(type.size);
    if (type.poolStart < 0) {
        std::memcpy(member, bytes, size);
        return;
    }
    auto& id = *static_cast<uint32_t*>(member);
    const uint8_t* old = layout_detail::PooledBytes(id) + type.poolStart;
    // Unchanged bytes leave the id alone and skip the copy and the pool lookup.
    if (std::memcmp(old, bytes, size) == 0)
        return;
    // Other records may hold the same id, so the change goes into a copy. Writing 1, 2 at start 4
    // of an 8-byte zero block gives 0 0 0 0 1 2 0 0 under a non-zero id; writing zeros back
    // returns the member to id 0. Runs sharing this id keep their bytes, as the whole block is
    // copied first.
    uint8_t block[256];
    std::memcpy(block, layout_detail::PooledBytes(id), static_cast<size_t>(type.poolSize));
    std::memcpy(block + type.poolStart, bytes, size);
    id = layout_detail::PoolBytes(block, type.poolSize);
}

namespace {

// Fields must follow one another without gaps or overlaps, so padding has to be listed as a field.
// An int32 at 0 followed by an int64 at 8 is reported as offset 8, expected 4. The depth limit
// ends the descent for layouts that contain themselves through a list.
void CheckRecord(const TypeLayout& layout, const QString& path, QStringList& problems, int depth)
{
    if (depth > 16)
        return;
    int position = 0;
    for (const FieldLayout& f : layout.fields) {
        const QString where = path + QLatin1Char('.') + QLatin1String(f.name);
        if (f.offset != position)
            problems << QStringLiteral("%1 at offset %2, expected %3").arg(where).arg(f.offset).arg(position);
        // Continues from the field's actual offset, so one gap is reported once and not again for
        // each later field.
        position = f.offset + f.type->size;
        if (f.type->kind == FieldKind::Record)
            CheckRecord(*f.type, where, problems, depth + 1);
        else if ((f.type->kind == FieldKind::List || f.type->kind == FieldKind::StaticArray) && f.type->element &&
                 f.type->element->kind == FieldKind::Record)
            CheckRecord(*f.type->element, where + QStringLiteral("[]"), problems, depth + 1);
    }
    if (position != layout.size)
        problems << QStringLiteral("%1 ends at %2, size is %3").arg(path).arg(position).arg(layout.size);
}

} // namespace

QStringList CheckLayout(const TypeLayout& layout)
{
    // A layout that is not a record yields an empty list, just as a record without problems does.
    QStringList problems;
    if (layout.kind == FieldKind::Record)
        CheckRecord(layout, QLatin1String(layout.name), problems, 0);
    return problems;
}

// The codes are indexes into the name table of TypeKindName, so a code and its name have to change
// together.
int TypeKindCode(const TypeLayout& layout)
{
    switch (layout.kind) {
    case FieldKind::Int8:
    case FieldKind::UInt8:
    case FieldKind::Int16:
    case FieldKind::UInt16:
    case FieldKind::Int32: return 1;    // tkInteger
    case FieldKind::Bool: return 3;     // tkEnumeration
    case FieldKind::Double: return 4;   // tkFloat
    case FieldKind::ObjectRef: return 7; // tkClass
    case FieldKind::Char16: return 9;   // tkWChar
    case FieldKind::Variant: return 12; // tkVariant
    case FieldKind::Bytes:
    case FieldKind::StaticArray: return 13; // tkArray
    case FieldKind::Record: return 14;  // tkRecord
    case FieldKind::Int64: return 16;   // tkInt64
    case FieldKind::List: return 17;    // tkDynArray
    case FieldKind::Text: return 18;    // tkUString
    }
    // A kind without a case gets 0, which TypeKindName shows as tkUnknown.
    return 0;
}

const char* TypeKindName(const TypeLayout& layout)
{
    static const char* const names[] = {"tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat",
                                        "tkString", "tkSet", "tkClass", "tkMethod", "tkWChar",
                                        "tkLString", "tkWString", "tkVariant", "tkArray", "tkRecord",
                                        "tkInterface", "tkInt64", "tkDynArray", "tkUString", "tkClassRef",
                                        "tkPointer", "tkProcedure", "tkMRecord"};
    const int code = TypeKindCode(layout);
    return names[code];
}
