#include "model/layout.h"

#include <QStringList>

#include <map>
#include <mutex>

namespace layout_detail {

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

const TypeLayout& InternedTextLayout()
{
    static const TypeLayout layout = [] {
        TypeLayout l = PrimitiveLayout(FieldKind::Text);
        l.interned = true;
        return l;
    }();
    return layout;
}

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

bool ComputeManaged(const TypeLayout& layout)
{
    for (const FieldLayout& f : layout.fields)
        if (f.type->managed)
            return true;
    return false;
}

} // namespace layout_detail

namespace {

void CheckRecord(const TypeLayout& layout, const QString& path, QStringList& problems, int depth)
{
    if (depth > 16)
        return;
    int position = 0;
    for (const FieldLayout& f : layout.fields) {
        const QString where = path + QLatin1Char('.') + QLatin1String(f.name);
        if (f.offset != position)
            problems << QStringLiteral("%1 at offset %2, expected %3").arg(where).arg(f.offset).arg(position);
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
    QStringList problems;
    if (layout.kind == FieldKind::Record)
        CheckRecord(layout, QLatin1String(layout.name), problems, 0);
    return problems;
}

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
