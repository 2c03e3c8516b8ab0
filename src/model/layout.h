#pragma once

// Packed layouts of the race-model records.
//
// The race model keeps its records as ordinary C++ structs (texts as QString, lists as QList,
// embedded records inline). Their packed byte layout is a file format: a session file stores each
// record as its packed bytes, in field order, with every text and list slot expanded in place.
// Each record therefore carries a layout table: for every field its packed offset, its packed
// width, the layout of its type and an accessor to the C++ member. The serializer, the layout
// checks and the record comparison walk these tables; nothing else depends on them.
//
// A record declares `static const TypeLayout& Layout();` and defines it in its .cpp file with
// RecordLayout<T>(name, size, { LAYOUT_FIELD(T, offset, Member), ... }). The layout of a member
// type is deduced from its C++ type by LayoutOf<T>():
//
//   int8_t / uint8_t          1 byte            int16_t / uint16_t   2 bytes
//   bool                      1 byte (0 / 1)    char16_t             2 bytes (a UTF-16 character)
//   int32_t                   4 bytes           int64_t              8 bytes
//   double                    8 bytes (IEEE 754 binary64)
//   ReservedBytes<N>          N raw bytes that no operation uses
//   PooledReserved<N>         the reserved runs of a record kept out of line (4 bytes in memory);
//                             every run is a field of its own (LAYOUT_RESERVED_RUN)
//   std::array<T, N>          a static array of N elements of T
//   QString                   text: an 8-byte slot, expanded to a count and UTF-16 units
//   InternedText              text, the same in a file; kept once in memory (internedtext.h)
//   QList<T>                  list: an 8-byte slot, expanded to a count and the elements
//   ObjectHandle              object reference: 8 bytes, written as zeros, empty after reading
//   QVariant                  variant: a 24-byte slot that cannot be stored (the serializer rejects it)
//   a record type             the record inline (its own Layout())

#include "model/internedtext.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

enum class FieldKind : uint8_t {
    Int8,
    UInt8,
    Bool,
    Int16,
    UInt16,
    Char16,
    Int32,
    Int64,
    Double,
    Bytes,     // reserved raw bytes
    ObjectRef, // run-time object; no meaning in a file
    Text,      // UTF-16 string
    List,      // growable list
    Record,
    StaticArray,
    Variant,
};

// Run of reserved bytes in a record: kept as they are and carried by a snapshot unchanged.
template <int N> struct ReservedBytes {
    std::array<uint8_t, N> bytes{};
    friend bool operator==(const ReservedBytes&, const ReservedBytes&) = default;
};

// The reserved runs of a record that a long session keeps a million times over (a lap's sections
// and crossings), kept out of line: N bytes in all, every run a slice of them. Records read from a
// session file or made by the program nearly always hold zeros there, so the record keeps only
// the 4-byte id of its bytes in a process-wide pool of byte blocks, 0 for all zero. The pool keeps
// each distinct block once and never frees it, so copying a record copies the id and equal ids
// mean equal bytes.
template <int N> struct PooledReserved
{
    static_assert(N > 0 && N <= 256, "a pooled block holds 1 to 256 bytes");
    uint32_t id = 0; // 0: all N bytes are zero

    std::array<uint8_t, N> bytes() const;
    void setBytes(const std::array<uint8_t, N>& bytes);
    friend bool operator==(const PooledReserved&, const PooledReserved&) = default;
};

// A reference to a run-time object held by a record (a decoded car-number picture, say). It is
// never raw memory: it shares ownership of the object, is written to a file as 8 zero bytes and
// is empty after reading.
struct ObjectHandle {
    std::shared_ptr<void> object;
    explicit operator bool() const { return object != nullptr; }
    bool operator==(const ObjectHandle& other) const { return object == other.object; }
};

struct TypeLayout;

// Type-erased operations on a list member.
//
// A QList member keeps its elements back to back (`contiguous`), so walkers may step from element
// 0 by the layout's stride. A list that presents elements kept elsewhere (a car's laps ordered by
// time, held as lap numbers) is not contiguous: every element is reached through at() and
// atMutable(), and a reader calls finishRead() once it has filled every element.
struct ListOps {
    qsizetype (*size)(const void* list) = nullptr;
    void (*resize)(void* list, qsizetype n) = nullptr; // new elements are default-constructed
    const void* (*at)(const void* list, qsizetype i) = nullptr;
    void* (*atMutable)(void* list, qsizetype i) = nullptr;
    bool (*sharesData)(const void* a, const void* b) = nullptr; // same storage (implicit sharing)
    bool contiguous = true;
    void (*finishRead)(void* list) = nullptr; // may be null
};

struct FieldLayout {
    const char* name = nullptr;
    int offset = 0; // packed offset in the record
    const TypeLayout* type = nullptr;
    const void* (*member)(const void* record) = nullptr;
    void* (*memberMutable)(void* record) = nullptr;
};

struct TypeLayout {
    const char* name = nullptr;
    FieldKind kind = FieldKind::Bytes;
    int size = 0;                     // packed size in bytes (8 for a text, list or object slot)
    std::vector<FieldLayout> fields;  // Record: every field in offset order
    const TypeLayout* element = nullptr; // List, StaticArray: the element type
    int count = 0;                    // StaticArray: number of elements
    int stride = 0;                   // List, StaticArray: distance in memory between two elements
    ListOps list;                     // List
    bool interned = false;            // Text: the member is an InternedText, not a QString
    // Bytes kept out of line: the member is a PooledReserved of poolSize bytes, and this run is
    // its `size` bytes from poolStart on. -1: the bytes lie in the member itself.
    int poolStart = -1;
    int poolSize = 0;
    bool managed = false;             // holds a text, list or variant somewhere inside
};

template <class T> const TypeLayout& LayoutOf();

namespace layout_detail {

template <class T> struct IsQList : std::false_type {};
template <class T> struct IsQList<QList<T>> : std::true_type {
    using Element = T;
};
template <class T> struct IsStdArray : std::false_type {};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {
    using Element = T;
    static constexpr int Count = static_cast<int>(N);
};
template <class T> struct IsReserved : std::false_type {};
template <int N> struct IsReserved<ReservedBytes<N>> : std::true_type {
    static constexpr int Size = N;
};

const TypeLayout& PrimitiveLayout(FieldKind kind);
const TypeLayout& InternedTextLayout();
const TypeLayout& ReservedLayout(int size);
const TypeLayout& PooledRunLayout(int poolSize, int start, int size);

// The bytes of a pooled block (256 zeros for id 0); valid for the life of the process.
const uint8_t* PooledBytes(uint32_t id);
// The id of a block of `size` bytes, kept from now on; 0 when every byte is zero.
uint32_t PoolBytes(const uint8_t* bytes, int size);
bool ComputeManaged(const TypeLayout& layout);

template <class E> const TypeLayout& ListLayout()
{
    static const TypeLayout layout = [] {
        TypeLayout l;
        l.name = "list";
        l.kind = FieldKind::List;
        l.size = 8;
        l.element = &LayoutOf<E>();
        l.stride = static_cast<int>(sizeof(E));
        l.managed = true;
        l.list.size = [](const void* p) { return static_cast<const QList<E>*>(p)->size(); };
        l.list.resize = [](void* p, qsizetype n) { static_cast<QList<E>*>(p)->resize(n); };
        l.list.at = [](const void* p, qsizetype i) -> const void* {
            return &static_cast<const QList<E>*>(p)->at(i);
        };
        l.list.atMutable = [](void* p, qsizetype i) -> void* { return &(*static_cast<QList<E>*>(p))[i]; };
        l.list.sharesData = [](const void* a, const void* b) {
            const auto* la = static_cast<const QList<E>*>(a);
            const auto* lb = static_cast<const QList<E>*>(b);
            return la == lb || (!la->isEmpty() && la->constData() == lb->constData());
        };
        return l;
    }();
    return layout;
}

template <class E, int N> const TypeLayout& StaticArrayLayout()
{
    static const TypeLayout layout = [] {
        TypeLayout l;
        l.name = "array";
        l.kind = FieldKind::StaticArray;
        l.element = &LayoutOf<E>();
        l.count = N;
        l.stride = static_cast<int>(sizeof(E));
        l.size = l.element->size * N;
        l.managed = l.element->managed;
        return l;
    }();
    return layout;
}

} // namespace layout_detail

template <class T> const TypeLayout& LayoutOf()
{
    using namespace layout_detail;
    if constexpr (std::is_same_v<T, bool>)
        return PrimitiveLayout(FieldKind::Bool);
    else if constexpr (std::is_same_v<T, int8_t>)
        return PrimitiveLayout(FieldKind::Int8);
    else if constexpr (std::is_same_v<T, uint8_t>)
        return PrimitiveLayout(FieldKind::UInt8);
    else if constexpr (std::is_same_v<T, int16_t>)
        return PrimitiveLayout(FieldKind::Int16);
    else if constexpr (std::is_same_v<T, uint16_t>)
        return PrimitiveLayout(FieldKind::UInt16);
    else if constexpr (std::is_same_v<T, char16_t>)
        return PrimitiveLayout(FieldKind::Char16);
    else if constexpr (std::is_same_v<T, int32_t>)
        return PrimitiveLayout(FieldKind::Int32);
    else if constexpr (std::is_same_v<T, int64_t>)
        return PrimitiveLayout(FieldKind::Int64);
    else if constexpr (std::is_same_v<T, double>)
        return PrimitiveLayout(FieldKind::Double);
    else if constexpr (std::is_same_v<T, QString>)
        return PrimitiveLayout(FieldKind::Text);
    else if constexpr (std::is_same_v<T, InternedText>)
        return InternedTextLayout();
    else if constexpr (std::is_same_v<T, ObjectHandle>)
        return PrimitiveLayout(FieldKind::ObjectRef);
    else if constexpr (std::is_same_v<T, QVariant>)
        return PrimitiveLayout(FieldKind::Variant);
    else if constexpr (IsReserved<T>::value)
        return ReservedLayout(IsReserved<T>::Size);
    else if constexpr (IsQList<T>::value)
        return ListLayout<typename IsQList<T>::Element>();
    else if constexpr (IsStdArray<T>::value)
        return StaticArrayLayout<typename IsStdArray<T>::Element, IsStdArray<T>::Count>();
    else
        return T::Layout();
}

// Builds a record layout from its field list. The fields must be given in offset order.
template <class T>
TypeLayout RecordLayout(const char* name, int size, std::initializer_list<FieldLayout> fields)
{
    TypeLayout l;
    l.name = name;
    l.kind = FieldKind::Record;
    l.size = size;
    l.fields.assign(fields.begin(), fields.end());
    l.managed = layout_detail::ComputeManaged(l);
    return l;
}

template <int N> std::array<uint8_t, N> PooledReserved<N>::bytes() const
{
    std::array<uint8_t, N> out{};
    if (id != 0)
        std::memcpy(out.data(), layout_detail::PooledBytes(id), N);
    return out;
}

template <int N> void PooledReserved<N>::setBytes(const std::array<uint8_t, N>& bytes)
{
    id = layout_detail::PoolBytes(bytes.data(), N);
}

// A run of a record's reserved bytes, read or replaced the same way whether the record keeps it
// inline (ReservedBytes) or out of line (PooledReserved); `type` is the field's layout and
// `member` the member its accessor gives. `out` and `bytes` hold type.size bytes.
void ReadReservedRun(const TypeLayout& type, const void* member, uint8_t* out);
void WriteReservedRun(const TypeLayout& type, void* member, const uint8_t* bytes);

#define LAYOUT_FIELD(Record, Offset, Member)                                                                    \
    FieldLayout                                                                                                 \
    {                                                                                                           \
        #Member, (Offset), &LayoutOf<decltype(Record::Member)>(),                                               \
            [](const void* r) -> const void* { return &static_cast<const Record*>(r)->Member; },                \
            [](void* r) -> void* { return &static_cast<Record*>(r)->Member; }                                   \
    }

// Field `Name` at packed offset `Offset`: `Size` bytes from `Start` on of the PooledReserved
// member `Member`.
#define LAYOUT_RESERVED_RUN(Record, Offset, Name, Member, Start, Size)                                                 \
    FieldLayout                                                                                                        \
    {                                                                                                                  \
        Name, (Offset), &layout_detail::PooledRunLayout(PooledSizeOf(&Record::Member), (Start), (Size)),               \
            [](const void* r) -> const void* { return &static_cast<const Record*>(r)->Member; },                       \
            [](void* r) -> void* { return &static_cast<Record*>(r)->Member; }                                          \
    }

template <class Record, int N> constexpr int PooledSizeOf(PooledReserved<N> Record::*)
{
    return N;
}

// Problems of a record layout: a field that does not start where the one before it ends, a
// record size that differs from the end of its last field, nested records checked as well.
// Empty when the layout is sound.
QStringList CheckLayout(const TypeLayout& layout);

// Name of the type kind as the serializer's messages give it ("tkRecord", "tkVariant", ...).
const char* TypeKindName(const TypeLayout& layout);
int TypeKindCode(const TypeLayout& layout);
