#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <memory>

#include "feed/json/jsonerror.h"

// The document model of the JSON library: every JSON value is an object of a class derived from
// TJson. Arrays own their elements and objects their member values; the three literals (null,
// false, true) exist once each and are shared by every document, so a container never frees them.

class TJson;
class TJsonArray;
class TJsonFalse;
class TJsonNull;
class TJsonNumber;
class TJsonObject;
class TJsonString;
class TJsonTrue;
class JsonTextBuilder;

// Frees a value that is not one of the shared literals.
struct JsonFree
{
    void operator()(TJson* value) const noexcept;
};

// An owned value: documents returned by the parser and values held by containers.
using JsonPtr = std::unique_ptr<TJson, JsonFree>;

class TJson
{
public:
    TJson(const TJson&) = delete;
    TJson& operator=(const TJson&) = delete;

    // A deep copy; the literals give their shared instance.
    virtual JsonPtr Clone() const = 0;

    // The element at Index (0-based) of an array; any other value raises "JSON array required".
    virtual TJson* GetAt(int Index) const;
    // The member of that name of an object; any other value raises "JSON object required".
    virtual TJson* GetItem(QStringView Name) const;

    // GetAt and GetItem with a class test: the value when it is of the class, else "Value 'null'
    // expected", "Value 'false' expected", "Value 'true' expected", "JSON object expected", "JSON
    // string expected", "JSON array expected" or "JSON number expected".
    TJsonNull* GetNullAt(int Index) const;
    TJsonFalse* GetFalseAt(int Index) const;
    TJsonTrue* GetTrueAt(int Index) const;
    TJsonObject* GetObjectAt(int Index) const;
    TJsonString* GetStringAt(int Index) const;
    TJsonArray* GetArrayAt(int Index) const;
    TJsonNumber* GetNumberAt(int Index) const;
    TJsonNull* GetNullItem(QStringView Name) const;
    TJsonFalse* GetFalseItem(QStringView Name) const;
    TJsonTrue* GetTrueItem(QStringView Name) const;
    TJsonObject* GetObjectItem(QStringView Name) const;
    TJsonString* GetStringItem(QStringView Name) const;
    TJsonArray* GetArrayItem(QStringView Name) const;
    TJsonNumber* GetNumberItem(QStringView Name) const;

    // Store a clone of Value (nullptr: an empty slot, read as null).
    virtual void SetAt(int Index, const TJson* Value);
    virtual void SetItem(const QString& Name, const TJson* Value);

    // The compact text of the value.
    virtual void WriteTo(JsonTextBuilder& builder) const = 0;
    // The indented text: containers put each element on a line of its own, indented by `level`
    // + TabSize indent characters; other values write as WriteTo.
    virtual void WriteFormatted(JsonTextBuilder& builder, QChar indentChar, int TabSize, int level) const;

    virtual bool AsBoolean() const;
    // The written local date and time as days since 30 December 1899.
    virtual double AsDateTime() const;
    // The date-time's offset from UTC in minutes.
    virtual int AsDateTimeOffset() const;
    virtual double AsNumber() const;
    virtual const QString& AsString() const;

    virtual bool IsArray() const { return false; }
    virtual bool IsBoolean() const { return false; }
    virtual bool IsDateTime() const { return false; }
    virtual bool IsLiteral() const { return false; }
    virtual bool IsNull() const { return false; }
    virtual bool IsNumber() const { return false; }
    virtual bool IsObject() const { return false; }
    virtual bool IsString() const { return false; }

    // The text of the value: compact, or indented by TabSize tabs (UseTabChar) or blanks per level
    // with CR LF line breaks.
    QString ToString(bool PrettyPrint = false, bool UseTabChar = false, int TabSize = 2) const;
    // The same text as UTF-8 bytes, without a byte-order mark.
    QByteArray ToUtf8(bool PrettyPrint = false, bool UseTabChar = false, int TabSize = 2) const;
    // Writes ToUtf8 to a file, created or replaced; the old file stays whole when writing fails.
    void ToUtf8File(const QString& FileName, bool PrettyPrint = false, bool UseTabChar = false, int TabSize = 2) const;

protected:
    TJson() = default;
    virtual ~TJson() = default;

private:
    friend struct JsonFree;
    // Frees the value; the shared literals stay.
    virtual void Free() noexcept { delete this; }
    void Write(JsonTextBuilder& builder, bool PrettyPrint, bool UseTabChar, int TabSize) const;
};

// A deep copy of `value`; none for none.
inline JsonPtr CloneOf(const TJson* value)
{
    return value ? value->Clone() : JsonPtr();
}

// Base of the three literals. There is one instance of each, never freed.
class TJsonLiteral : public TJson
{
public:
    bool IsLiteral() const override { return true; }

protected:
    TJsonLiteral() = default;
    ~TJsonLiteral() override = default;

private:
    void Free() noexcept override {}
};

class TJsonNull final : public TJsonLiteral
{
public:
    static TJsonNull* Instance();

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    bool IsNull() const override { return true; }

private:
    TJsonNull() = default;
    ~TJsonNull() override = default;
};

class TJsonFalse final : public TJsonLiteral
{
public:
    static TJsonFalse* Instance();

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    bool AsBoolean() const override { return false; }
    bool IsBoolean() const override { return true; }

private:
    TJsonFalse() = default;
    ~TJsonFalse() override = default;
};

class TJsonTrue final : public TJsonLiteral
{
public:
    static TJsonTrue* Instance();

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    bool AsBoolean() const override { return true; }
    bool IsBoolean() const override { return true; }

private:
    TJsonTrue() = default;
    ~TJsonTrue() override = default;
};

class TJsonNumber final : public TJson
{
public:
    explicit TJsonNumber(double Value) : FValue(Value) {}
    ~TJsonNumber() override = default;

    double Value() const { return FValue; }
    void SetValue(double Value) { FValue = Value; }

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    double AsNumber() const override { return FValue; }
    bool IsNumber() const override { return true; }

private:
    double FValue;
};

class TJsonString final : public TJson
{
public:
    explicit TJsonString(QString Value) : FValue(std::move(Value)) {}
    ~TJsonString() override = default;

    const QString& Value() const { return FValue; }
    void SetValue(const QString& Value) { FValue = Value; }
    // The date-time and its offset in minutes when the text is one, else 0.
    double DateTime() const;
    int DateTimeOffset() const;

    JsonPtr Clone() const override;
    void WriteTo(JsonTextBuilder& builder) const override;
    double AsDateTime() const override;
    int AsDateTimeOffset() const override;
    const QString& AsString() const override { return FValue; }
    bool IsDateTime() const override;
    bool IsString() const override { return true; }

private:
    QString FValue;
};
