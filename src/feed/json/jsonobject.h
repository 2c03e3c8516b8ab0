#pragma once

#include <vector>

#include "feed/json/jsonvalue.h"

// One member of an object: its name and its owned value (empty reads as the shared null).
struct TJsonMember
{
    QString Name;
    JsonPtr Value;
};

// A JSON object. Members keep their insertion order; several members may share a name, and
// lookups by name see the last of them. Names are compared exactly, with regard to case. Indexed
// operations raise "Incorrect index " and the index outside 0 <= Index < MemberCount. Every
// operation that stores a given value stores a clone of it.
class TJsonObject final : public TJson
{
public:
    TJsonObject() = default;
    ~TJsonObject() override;

    int MemberCount() const { return static_cast<int>(FMembers.size()); }

    // The index of the last member of that name, or -1.
    int Find(QStringView Name) const;
    // The last member's value, the shared null for an empty value, nullptr when there is no member
    // of that name.
    TJson* GetMember(QStringView Name) const;
    TJson* SetMember(const QString& Name, const TJson* Value) { return SetJson(Name, Value); }

    // Replace the value of the last member of that name (the old one is freed), or append a member.
    void SetNull(const QString& Name);
    void SetFalse(const QString& Name);
    void SetTrue(const QString& Name);
    void SetNumber(const QString& Name, double Value);
    void SetString(const QString& Name, const QString& Value);
    // Stores the date-time text ("2023-05-01T14:05:00.250-05:00") as a string.
    void SetDateTime(const QString& Name, double Value, int Offset);
    TJsonArray* SetArray(const QString& Name, int ElementCount = 0);
    TJsonObject* SetObject(const QString& Name);
    // Stores a clone of Value, or an empty value for nullptr, and returns what it stored.
    TJson* SetJson(const QString& Name, const TJson* Value);

    const QString& GetMemberName(int Index) const;
    void SetMemberName(int Index, const QString& Name);
    // The member's value, the shared null for an empty value.
    TJson* GetMemberValue(int Index) const;
    TJson* SetMemberValue(int Index, const TJson* Value);

    // Frees the member and moves the last member into its place (member order changes).
    void Delete(int Index);
    // Deletes the last member of that name, if any.
    void Delete(QStringView Name);
    void DeleteAll();

    // As GetMember, but a missing member raises "Item '" Name "' not found".
    TJson* GetItem(QStringView Name) const override;
    void SetItem(const QString& Name, const TJson* Value) override { SetJson(Name, Value); }

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    void WriteFormatted(JsonTextBuilder& builder, QChar indentChar, int TabSize, int level) const override;
    bool IsObject() const override { return true; }

private:
    friend class TJsonCustomParser;

    void CheckIndex(int Index) const;
    TJson* StoreByName(const QString& Name, JsonPtr value);

    std::vector<TJsonMember> FMembers;
};
