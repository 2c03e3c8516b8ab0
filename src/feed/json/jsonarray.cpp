/*
 * Holds the elements of a JSON array as owning pointers and routes new values through three
 * private helpers. The indexed setters go through Store, the appending methods through Put, and
 * the inserting ones through Insert, which hands over to Put at the end of the array. A value is
 * built complete before its helper runs, so a failed build or a wrong index leaves the array as it
 * was. Empty slots stay null pointers in FElements; reading and writing put the shared null in
 * their place.
 */
#include "feed/json/jsonarray.h"

#include <utility>

#include "feed/json/jsondatetime.h"
#include "feed/json/jsonobject.h"
#include "feed/json/jsontextbuilder.h"

namespace {

JsonPtr DateTimeString(double value, int offset)
{
    return JsonPtr(new TJsonString(FormatJsonDateTime(value, offset)));
}

} // namespace

TJsonArray::TJsonArray(int ElementCount)
{
    SetElementCount(ElementCount);
}

TJsonArray::~TJsonArray() = default;

void TJsonArray::SetElementCount(int Count)
{
    // Checked before the cast, since a negative count turned into size_t would ask for a huge
    // vector.
    if (Count < 0)
        throw EJsonError(QStringLiteral("Value can't be negative"));
    FElements.resize(size_t(Count));
}

void TJsonArray::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= ElementCount())
        RaiseJsonIndex(Index);
}

TJson* TJsonArray::Store(int Index, JsonPtr value)
{
    CheckIndex(Index);
    // The old element is freed here, so pointers handed out for this slot earlier become invalid.
    FElements[size_t(Index)] = std::move(value);
    return FElements[size_t(Index)].get();
}

TJson* TJsonArray::Put(JsonPtr value)
{
    // Growth moves only the owning pointers, so element addresses handed out earlier stay valid.
    FElements.push_back(std::move(value));
    return FElements.back().get();
}

TJson* TJsonArray::Insert(int Index, JsonPtr value)
{
    // Caught before CheckIndex, which would refuse it: with 3 elements, index 3 appends, while 4
    // and -1 raise the error.
    if (Index == ElementCount())
        return Put(std::move(value));
    CheckIndex(Index);
    return FElements.insert(FElements.begin() + Index, std::move(value))->get();
}

TJson* TJsonArray::GetElement(int Index) const
{
    CheckIndex(Index);
    TJson* element = FElements[size_t(Index)].get();
    // The shared null belongs to no slot, so filling an empty slot takes one of the setters.
    return element ? element : TJsonNull::Instance();
}

void TJsonArray::SetNull(int Index)
{
    Store(Index, JsonPtr(TJsonNull::Instance()));
}

void TJsonArray::SetFalse(int Index)
{
    Store(Index, JsonPtr(TJsonFalse::Instance()));
}

void TJsonArray::SetTrue(int Index)
{
    Store(Index, JsonPtr(TJsonTrue::Instance()));
}

void TJsonArray::SetNumber(int Index, double Value)
{
    Store(Index, JsonPtr(new TJsonNumber(Value)));
}

void TJsonArray::SetString(int Index, const QString& Value)
{
    Store(Index, JsonPtr(new TJsonString(Value)));
}

void TJsonArray::SetDateTime(int Index, double Value, int Offset)
{
    Store(Index, DateTimeString(Value, Offset));
}

TJsonArray* TJsonArray::SetArray(int Index, int ElementCount)
{
    return static_cast<TJsonArray*>(Store(Index, JsonPtr(new TJsonArray(ElementCount))));
}

TJsonObject* TJsonArray::SetObject(int Index)
{
    return static_cast<TJsonObject*>(Store(Index, JsonPtr(new TJsonObject)));
}

TJson* TJsonArray::SetJson(int Index, const TJson* Value)
{
    // The clone exists before Store frees the old element, so Value may be that element or a part
    // of it.
    return Store(Index, CloneOf(Value));
}

void TJsonArray::AppendNull()
{
    Put(JsonPtr(TJsonNull::Instance()));
}

void TJsonArray::AppendFalse()
{
    Put(JsonPtr(TJsonFalse::Instance()));
}

void TJsonArray::AppendTrue()
{
    Put(JsonPtr(TJsonTrue::Instance()));
}

void TJsonArray::AppendNumber(double Value)
{
    Put(JsonPtr(new TJsonNumber(Value)));
}

void TJsonArray::AppendString(const QString& Value)
{
    Put(JsonPtr(new TJsonString(Value)));
}

void TJsonArray::AppendDateTime(double Value, int Offset)
{
    Put(DateTimeString(Value, Offset));
}

TJsonArray* TJsonArray::AppendArray(int ElementCount)
{
    return static_cast<TJsonArray*>(Put(JsonPtr(new TJsonArray(ElementCount))));
}

TJsonObject* TJsonArray::AppendObject()
{
    return static_cast<TJsonObject*>(Put(JsonPtr(new TJsonObject)));
}

TJson* TJsonArray::AppendJson(const TJson* Value)
{
    // Cloning comes before the growth, so an array can even be appended to itself: the copy holds
    // the elements from before.
    return Put(CloneOf(Value));
}

void TJsonArray::InsertNull(int Index)
{
    Insert(Index, JsonPtr(TJsonNull::Instance()));
}

void TJsonArray::InsertFalse(int Index)
{
    Insert(Index, JsonPtr(TJsonFalse::Instance()));
}

void TJsonArray::InsertTrue(int Index)
{
    Insert(Index, JsonPtr(TJsonTrue::Instance()));
}

void TJsonArray::InsertNumber(int Index, double Value)
{
    Insert(Index, JsonPtr(new TJsonNumber(Value)));
}

void TJsonArray::InsertString(int Index, const QString& Value)
{
    Insert(Index, JsonPtr(new TJsonString(Value)));
}

void TJsonArray::InsertDateTime(int Index, double Value, int Offset)
{
    Insert(Index, DateTimeString(Value, Offset));
}

TJsonArray* TJsonArray::InsertArray(int Index, int ElementCount)
{
    return static_cast<TJsonArray*>(Insert(Index, JsonPtr(new TJsonArray(ElementCount))));
}

TJsonObject* TJsonArray::InsertObject(int Index)
{
    return static_cast<TJsonObject*>(Insert(Index, JsonPtr(new TJsonObject)));
}

TJson* TJsonArray::InsertJson(int Index, const TJson* Value)
{
    return Insert(Index, CloneOf(Value));
}

void TJsonArray::Delete(int Index)
{
    CheckIndex(Index);
    FElements.erase(FElements.begin() + Index);
}

void TJsonArray::Swap(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FElements[size_t(Index1)], FElements[size_t(Index2)]);
}

JsonPtr TJsonArray::Clone() const
{
    // The local owner frees a half-filled copy if cloning an element raises; ownership passes to
    // the JsonPtr only at the end.
    auto copy = std::make_unique<TJsonArray>();
    copy->FElements.reserve(FElements.size());
    for (const JsonPtr& element : FElements)
        copy->FElements.push_back(CloneOf(element.get()));
    return JsonPtr(copy.release());
}

void TJsonArray::WriteTo(JsonTextBuilder& builder) const
{
    builder.Append(u'[');
    bool first = true;
    for (const JsonPtr& element : FElements) {
        if (!first)
            builder.Append(u',');
        first = false;
        (element ? element.get() : TJsonNull::Instance())->WriteTo(builder);
    }
    builder.Append(u']');
}

void TJsonArray::WriteFormatted(JsonTextBuilder& builder, QChar indentChar, int TabSize, int level) const
{
    // Levels count indent characters, not depth: with level 0 and TabSize 2 the elements start
    // after 2 characters, those of a nested array after 4, and the closing bracket is back at 0.
    const int inner = level + TabSize;
    builder.AppendAscii("[\r\n");
    for (size_t i = 0; i < FElements.size(); ++i) {
        builder.AppendRepeated(indentChar.unicode(), inner);
        (FElements[i] ? FElements[i].get() : TJsonNull::Instance())
            ->WriteFormatted(builder, indentChar, TabSize, inner);
        if (i + 1 < FElements.size())
            builder.Append(u',');
        builder.AppendAscii("\r\n");
    }
    builder.AppendRepeated(indentChar.unicode(), level);
    builder.Append(u']');
}
