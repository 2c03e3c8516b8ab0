#pragma once

#include <vector>

#include "feed/json/jsonvalue.h"

// A JSON array. It owns its elements; an empty slot reads as the shared null. Every indexed
// operation checks 0 <= Index < ElementCount and raises "Incorrect index " and the index otherwise.
// Every operation that stores a given value stores a clone of it: the caller keeps its value.
class TJsonArray final : public TJson
{
public:
    // An array of ElementCount empty slots.
    explicit TJsonArray(int ElementCount = 0);
    ~TJsonArray() override;

    int ElementCount() const { return static_cast<int>(FElements.size()); }
    // Shrinking frees the dropped elements, growing adds empty slots; a negative count raises
    // "Value can't be negative".
    void SetElementCount(int Count);

    // The element, or the shared null for an empty slot.
    TJson* GetElement(int Index) const;
    TJson* SetElement(int Index, const TJson* Element) { return SetJson(Index, Element); }

    // Replace the element at Index (the old one is freed).
    void SetNull(int Index);
    void SetFalse(int Index);
    void SetTrue(int Index);
    void SetNumber(int Index, double Value);
    void SetString(int Index, const QString& Value);
    // Stores the date-time text ("2023-05-01T14:05:00.250-05:00") as a string.
    void SetDateTime(int Index, double Value, int Offset);
    TJsonArray* SetArray(int Index, int ElementCount = 0);
    TJsonObject* SetObject(int Index);
    // Stores a clone of Value, or an empty slot for nullptr, and returns what it stored.
    TJson* SetJson(int Index, const TJson* Value);

    // Grow the array by one and set the new last element.
    void AppendNull();
    void AppendFalse();
    void AppendTrue();
    void AppendNumber(double Value);
    void AppendString(const QString& Value);
    void AppendDateTime(double Value, int Offset);
    TJsonArray* AppendArray(int ElementCount = 0);
    TJsonObject* AppendObject();
    TJson* AppendJson(const TJson* Value);

    // Insert at Index, the elements from Index on moving up by one; Index == ElementCount appends.
    void InsertNull(int Index);
    void InsertFalse(int Index);
    void InsertTrue(int Index);
    void InsertNumber(int Index, double Value);
    void InsertString(int Index, const QString& Value);
    void InsertDateTime(int Index, double Value, int Offset);
    TJsonArray* InsertArray(int Index, int ElementCount = 0);
    TJsonObject* InsertObject(int Index);
    TJson* InsertJson(int Index, const TJson* Value);

    // Frees the element and moves the following ones down by one.
    void Delete(int Index);
    void Swap(int Index1, int Index2);

    TJson* GetAt(int Index) const override { return GetElement(Index); }
    void SetAt(int Index, const TJson* Value) override { SetJson(Index, Value); }

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    void WriteFormatted(JsonTextBuilder& builder, QChar indentChar, int TabSize, int level) const override;
    bool IsArray() const override { return true; }

private:
    friend class TJsonCustomParser;

    void CheckIndex(int Index) const;
    TJson* Store(int Index, JsonPtr value);
    TJson* Put(JsonPtr value);
    TJson* Insert(int Index, JsonPtr value);

    std::vector<JsonPtr> FElements;
};
