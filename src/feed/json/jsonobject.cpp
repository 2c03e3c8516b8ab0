/*
 * Keeps the members of a JSON object in one flat list and finds names by scanning it. The setters
 * by name build or clone a value and hand it to StoreByName, which replaces the last member of
 * that name or appends one; the indexed operations pass CheckIndex before they touch the list. A
 * slot may hold an empty value, which the getters and writers turn into the shared null through
 * NullForEmpty. Pointers handed out remain owned by the object.
 */
#include "feed/json/jsonobject.h"

#include <utility>

#include "feed/json/jsonarray.h"
#include "feed/json/jsondatetime.h"
#include "feed/json/jsontextbuilder.h"

namespace {

TJson* NullForEmpty(const JsonPtr& value)
{
    return value ? value.get() : TJsonNull::Instance();
}

} // namespace

TJsonObject::~TJsonObject() = default;

// Scans backwards so that the last of several equal names wins: with members a, b, a, looking for
// a gives 2.
int TJsonObject::Find(QStringView Name) const
{
    for (int i = MemberCount() - 1; i >= 0; --i) {
        if (FMembers[size_t(i)].Name == Name)
            return i;
    }
    return -1;
}

TJson* TJsonObject::GetMember(QStringView Name) const
{
    const int index = Find(Name);
    return index < 0 ? nullptr : NullForEmpty(FMembers[size_t(index)].Value);
}

// The result points to the value itself, not to its slot, so it outlives growth of the list but
// not the replacement or deletion of the member. It is nullptr when an empty value was stored.
TJson* TJsonObject::StoreByName(const QString& Name, JsonPtr value)
{
    const int index = Find(Name);
    if (index >= 0) {
        FMembers[size_t(index)].Value = std::move(value);
        return FMembers[size_t(index)].Value.get();
    }
    FMembers.push_back(TJsonMember{Name, std::move(value)});
    return FMembers.back().Value.get();
}

void TJsonObject::SetNull(const QString& Name)
{
    StoreByName(Name, JsonPtr(TJsonNull::Instance()));
}

void TJsonObject::SetFalse(const QString& Name)
{
    StoreByName(Name, JsonPtr(TJsonFalse::Instance()));
}

void TJsonObject::SetTrue(const QString& Name)
{
    StoreByName(Name, JsonPtr(TJsonTrue::Instance()));
}

void TJsonObject::SetNumber(const QString& Name, double Value)
{
    StoreByName(Name, JsonPtr(new TJsonNumber(Value)));
}

void TJsonObject::SetString(const QString& Name, const QString& Value)
{
    StoreByName(Name, JsonPtr(new TJsonString(Value)));
}

void TJsonObject::SetDateTime(const QString& Name, double Value, int Offset)
{
    StoreByName(Name, JsonPtr(new TJsonString(FormatJsonDateTime(Value, Offset))));
}

TJsonArray* TJsonObject::SetArray(const QString& Name, int ElementCount)
{
    return static_cast<TJsonArray*>(StoreByName(Name, JsonPtr(new TJsonArray(ElementCount))));
}

TJsonObject* TJsonObject::SetObject(const QString& Name)
{
    return static_cast<TJsonObject*>(StoreByName(Name, JsonPtr(new TJsonObject)));
}

// The clone is complete before StoreByName frees the old value, so Value may be that old value or
// lie inside it.
TJson* TJsonObject::SetJson(const QString& Name, const TJson* Value)
{
    return StoreByName(Name, CloneOf(Value));
}

void TJsonObject::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= MemberCount())
        RaiseJsonIndex(Index);
}

const QString& TJsonObject::GetMemberName(int Index) const
{
    CheckIndex(Index);
    return FMembers[size_t(Index)].Name;
}

// Other members are not searched for the new name, so a rename can create duplicates.
void TJsonObject::SetMemberName(int Index, const QString& Name)
{
    CheckIndex(Index);
    FMembers[size_t(Index)].Name = Name;
}

TJson* TJsonObject::GetMemberValue(int Index) const
{
    CheckIndex(Index);
    return NullForEmpty(FMembers[size_t(Index)].Value);
}

TJson* TJsonObject::SetMemberValue(int Index, const TJson* Value)
{
    // Cloned before the slot is overwritten, since Value may be the slot's present value or a part
    // of it.
    JsonPtr copy = CloneOf(Value);
    CheckIndex(Index);
    FMembers[size_t(Index)].Value = std::move(copy);
    return FMembers[size_t(Index)].Value.get();
}

void TJsonObject::Delete(int Index)
{
    CheckIndex(Index);
    // Deleting index 1 of a, b, c, d leaves a, d, c. The last member is just popped, never moved
    // onto itself.
    if (size_t(Index) + 1 < FMembers.size())
        FMembers[size_t(Index)] = std::move(FMembers.back());
    FMembers.pop_back();
    // The list gives memory back once it is less than half used.
    if (FMembers.size() * 2 < FMembers.capacity())
        FMembers.shrink_to_fit();
}

void TJsonObject::Delete(QStringView Name)
{
    const int index = Find(Name);
    if (index >= 0)
        Delete(index);
}

void TJsonObject::DeleteAll()
{
    // Swapping with a temporary also frees the list's memory, which clear would keep.
    std::vector<TJsonMember>().swap(FMembers);
}

TJson* TJsonObject::GetItem(QStringView Name) const
{
    TJson* value = GetMember(Name);
    if (!value)
        throw EJsonError(QStringLiteral("Item '") + Name.toString() + QStringLiteral("' not found"));
    return value;
}

JsonPtr TJsonObject::Clone() const
{
    // A partly filled copy is freed if cloning a member throws.
    auto copy = std::make_unique<TJsonObject>();
    copy->FMembers.reserve(FMembers.size());
    for (const TJsonMember& member : FMembers)
        copy->FMembers.push_back(TJsonMember{member.Name, CloneOf(member.Value.get())});
    return JsonPtr(copy.release());
}

void TJsonObject::WriteTo(JsonTextBuilder& builder) const
{
    builder.Append(u'{');
    bool first = true;
    for (const TJsonMember& member : FMembers) {
        if (!first)
            builder.Append(u',');
        first = false;
        builder.AppendQuoted(member.Name);
        builder.Append(u':');
        NullForEmpty(member.Value)->WriteTo(builder);
    }
    builder.Append(u'}');
}

// Both level and TabSize count indent characters, not nesting depth: with TabSize 2, an object at
// level 2 puts its members at 4 and its closing brace at 2. The opening brace is not indented, as
// it may follow a member name on the same line.
void TJsonObject::WriteFormatted(JsonTextBuilder& builder, QChar indentChar, int TabSize, int level) const
{
    const int inner = level + TabSize;
    builder.AppendAscii("{\r\n");
    for (size_t i = 0; i < FMembers.size(); ++i) {
        builder.AppendRepeated(indentChar.unicode(), inner);
        builder.AppendQuoted(FMembers[i].Name);
        builder.AppendAscii(": ");
        NullForEmpty(FMembers[i].Value)->WriteFormatted(builder, indentChar, TabSize, inner);
        if (i + 1 < FMembers.size())
            builder.Append(u',');
        builder.AppendAscii("\r\n");
    }
    builder.AppendRepeated(indentChar.unicode(), level);
    builder.Append(u'}');
}
