/*
 * Implements the parts the JSON value classes have in common. The base class throws from its
 * accessors until a derived class overrides them, and the literals, numbers and strings fill in
 * what they support. Typed getters go through the virtual GetAt or GetItem and then test the class
 * of what comes back. Text output runs through Write, which picks the compact or the indented
 * form, and the file output takes its bytes from ToUtf8. The literals null, false and true are
 * shared instances, so they are compared by address and cloned without making a new object.
 */
#include "feed/json/jsonvalue.h"

#include <QSaveFile>

#include "feed/json/jsonarray.h"
#include "feed/json/jsondatetime.h"
#include "feed/json/jsonobject.h"
#include "feed/json/jsontextbuilder.h"

namespace {

// Marked noreturn so that accessors with a return type can end in this call without a return
// statement.
[[noreturn]] void ThrowJsonError(const char* message)
{
    throw EJsonError(QString::fromLatin1(message));
}

[[noreturn]] void RaiseArrayRequired()
{
    ThrowJsonError("JSON array required");
}

[[noreturn]] void RaiseObjectRequired()
{
    ThrowJsonError("JSON object required");
}

// The class tests of the typed getters: the value itself when it is of the class.
TJsonNull* ExpectJsonNull(TJson* value)
{
    // Comparing addresses is enough, since the private constructor leaves Instance() as the one
    // source of such objects. The pointer is not dereferenced, so nullptr gets the same error as a
    // wrong class.
    if (value != TJsonNull::Instance())
        ThrowJsonError("Value 'null' expected");
    return TJsonNull::Instance();
}

TJsonFalse* ExpectJsonFalse(TJson* value)
{
    if (value != TJsonFalse::Instance())
        ThrowJsonError("Value 'false' expected");
    return TJsonFalse::Instance();
}

TJsonTrue* ExpectJsonTrue(TJson* value)
{
    if (value != TJsonTrue::Instance())
        ThrowJsonError("Value 'true' expected");
    return TJsonTrue::Instance();
}

TJsonObject* ExpectJsonObject(TJson* value)
{
    // Unlike the literal tests, this calls a method on the value, so it must not be null. The
    // static_cast below checks nothing itself and relies on this test; the string, array and
    // number versions work the same way.
    if (!value->IsObject())
        ThrowJsonError("JSON object expected");
    return static_cast<TJsonObject*>(value);
}

TJsonString* ExpectJsonString(TJson* value)
{
    if (!value->IsString())
        ThrowJsonError("JSON string expected");
    return static_cast<TJsonString*>(value);
}

TJsonArray* ExpectJsonArray(TJson* value)
{
    if (!value->IsArray())
        ThrowJsonError("JSON array expected");
    return static_cast<TJsonArray*>(value);
}

TJsonNumber* ExpectJsonNumber(TJson* value)
{
    if (!value->IsNumber())
        ThrowJsonError("JSON number expected");
    return static_cast<TJsonNumber*>(value);
}

} // namespace

// The destructor of TJson is protected, so an owned value is freed through the virtual Free: it
// deletes ordinary values and does nothing for a literal.
void JsonFree::operator()(TJson* value) const noexcept
{
    if (value)
        value->Free();
}

// Reached for a value whose class does not override it. The typed getters by index call GetAt
// first, so GetNumberAt on a string reports "JSON array required", not "JSON number expected".
TJson* TJson::GetAt(int) const
{
    RaiseArrayRequired();
}
TJsonNull* TJson::GetNullAt(int Index) const
{
    return ExpectJsonNull(GetAt(Index));
}
TJsonFalse* TJson::GetFalseAt(int Index) const
{
    return ExpectJsonFalse(GetAt(Index));
}
TJsonTrue* TJson::GetTrueAt(int Index) const
{
    return ExpectJsonTrue(GetAt(Index));
}
TJsonObject* TJson::GetObjectAt(int Index) const
{
    return ExpectJsonObject(GetAt(Index));
}
TJsonString* TJson::GetStringAt(int Index) const
{
    return ExpectJsonString(GetAt(Index));
}
TJsonArray* TJson::GetArrayAt(int Index) const
{
    return ExpectJsonArray(GetAt(Index));
}
TJsonNumber* TJson::GetNumberAt(int Index) const
{
    return ExpectJsonNumber(GetAt(Index));
}
void TJson::SetAt(int, const TJson*)
{
    RaiseArrayRequired();
}

TJson* TJson::GetItem(QStringView) const
{
    RaiseObjectRequired();
}
TJsonNull* TJson::GetNullItem(QStringView Name) const
{
    return ExpectJsonNull(GetItem(Name));
}
TJsonFalse* TJson::GetFalseItem(QStringView Name) const
{
    return ExpectJsonFalse(GetItem(Name));
}
TJsonTrue* TJson::GetTrueItem(QStringView Name) const
{
    return ExpectJsonTrue(GetItem(Name));
}
TJsonObject* TJson::GetObjectItem(QStringView Name) const
{
    return ExpectJsonObject(GetItem(Name));
}
TJsonString* TJson::GetStringItem(QStringView Name) const
{
    return ExpectJsonString(GetItem(Name));
}
TJsonArray* TJson::GetArrayItem(QStringView Name) const
{
    return ExpectJsonArray(GetItem(Name));
}
TJsonNumber* TJson::GetNumberItem(QStringView Name) const
{
    return ExpectJsonNumber(GetItem(Name));
}
void TJson::SetItem(const QString&, const TJson*)
{
    RaiseObjectRequired();
}

void TJson::WriteFormatted(JsonTextBuilder& builder, QChar, int, int) const
{
    // The indent settings are dropped: a value without elements has nothing to spread over several
    // lines.
    WriteTo(builder);
}

// These defaults refuse instead of converting: AsNumber on the string "12" throws, and so does
// AsString on a number.
bool TJson::AsBoolean() const
{
    ThrowJsonError("JSON boolean required");
}
double TJson::AsDateTime() const
{
    ThrowJsonError("JSON date/time required");
}
int TJson::AsDateTimeOffset() const
{
    ThrowJsonError("JSON date/time required");
}
double TJson::AsNumber() const
{
    ThrowJsonError("JSON number required");
}
const QString& TJson::AsString() const
{
    ThrowJsonError("JSON string required");
}

void TJson::Write(JsonTextBuilder& builder, bool PrettyPrint, bool UseTabChar, int TabSize) const
{
    // Nesting starts at level 0. The tab settings have no effect on the compact form.
    if (PrettyPrint)
        WriteFormatted(builder, UseTabChar ? QChar(u'\t') : QChar(u' '), TabSize, 0);
    else
        WriteTo(builder);
}

QString TJson::ToString(bool PrettyPrint, bool UseTabChar, int TabSize) const
{
    JsonTextBuilder builder;
    Write(builder, PrettyPrint, UseTabChar, TabSize);
    return builder.Text();
}

QByteArray TJson::ToUtf8(bool PrettyPrint, bool UseTabChar, int TabSize) const
{
    JsonTextBuilder builder;
    Write(builder, PrettyPrint, UseTabChar, TabSize);
    return builder.Utf8();
}

void TJson::ToUtf8File(const QString& FileName, bool PrettyPrint, bool UseTabChar, int TabSize) const
{
    // The whole text is built before the file is opened, so an exception while writing the values
    // leaves the disk untouched.
    const QByteArray bytes = ToUtf8(PrettyPrint, UseTabChar, TabSize);
    QSaveFile file(FileName);
    // Where no new file can be made beside the old one (a folder without write access), the old file
    // is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw EJsonError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    // write gives -1 or a short count on failure, and commit is then skipped. When a temporary
    // file is in use, commit is the step that puts it in place of the old one; without it,
    // QSaveFile discards the new content.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EJsonError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

TJsonNull* TJsonNull::Instance()
{
    // Never freed: containers and documents on any thread may still hold it while the program ends.
    static TJsonNull* const instance = new TJsonNull;
    return instance;
}

JsonPtr TJsonNull::Clone() const
{
    // Many JsonPtr objects may hold this one instance at a time, because Free does nothing for a
    // literal.
    return JsonPtr(Instance());
}

void TJsonNull::WriteTo(JsonTextBuilder& builder) const
{
    builder.AppendAscii("null");
}

TJsonFalse* TJsonFalse::Instance()
{
    // Made on the first call. C++ guards the initialisation of a local static, so threads calling
    // at the same moment get the same object.
    static TJsonFalse* const instance = new TJsonFalse;
    return instance;
}

JsonPtr TJsonFalse::Clone() const
{
    return JsonPtr(Instance());
}

void TJsonFalse::WriteTo(JsonTextBuilder& builder) const
{
    builder.AppendAscii("false");
}

TJsonTrue* TJsonTrue::Instance()
{
    static TJsonTrue* const instance = new TJsonTrue;
    return instance;
}

JsonPtr TJsonTrue::Clone() const
{
    return JsonPtr(Instance());
}

void TJsonTrue::WriteTo(JsonTextBuilder& builder) const
{
    builder.AppendAscii("true");
}

JsonPtr TJsonNumber::Clone() const
{
    return JsonPtr(new TJsonNumber(FValue));
}

void TJsonNumber::WriteTo(JsonTextBuilder& builder) const
{
    builder.AppendNumber(FValue);
}

JsonPtr TJsonString::Clone() const
{
    return JsonPtr(new TJsonString(FValue));
}

void TJsonString::WriteTo(JsonTextBuilder& builder) const
{
    builder.AppendQuoted(FValue);
}

// A result of 0 is ambiguous: it stands for text that is no date-time, but also for midnight of 30
// December 1899. Use IsDateTime to tell them apart, or AsDateTime to get an error instead.
double TJsonString::DateTime() const
{
    const auto value = ReadJsonDateTime(FValue);
    return value ? value->DateTime : 0;
}

int TJsonString::DateTimeOffset() const
{
    const auto value = ReadJsonDateTime(FValue);
    return value ? value->Offset : 0;
}

double TJsonString::AsDateTime() const
{
    // The text is parsed again on each call and nothing is cached, so SetValue has no stored date
    // to bring up to date.
    const auto value = ReadJsonDateTime(FValue);
    // The base version is called for its exception; it does not return.
    if (!value)
        return TJson::AsDateTime();
    return value->DateTime;
}

int TJsonString::AsDateTimeOffset() const
{
    const auto value = ReadJsonDateTime(FValue);
    if (!value)
        return TJson::AsDateTimeOffset();
    return value->Offset;
}

bool TJsonString::IsDateTime() const
{
    return ReadJsonDateTime(FValue).has_value();
}
