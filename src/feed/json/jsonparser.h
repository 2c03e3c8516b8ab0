#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "feed/json/jsonobject.h"

class QIODevice;

// The reading machinery of the JSON parser: one value of RFC 8259 text into a document, with
// errors raised as EJsonError "Error at <row>, <column>: <message>". Rows and columns start at 1;
// CR, LF and CR LF each end a row and a TAB moves to the next of the columns 1, 9, 17, ...
class TJsonCustomParser
{
public:
    // Deepest nesting of arrays and objects a text may have; the bracket that passes it fails with
    // "Nesting too deep". Parsing, writing, cloning and freeing recurse once per level, so the bound
    // keeps a hostile text from exhausting the stack.
    int MaxDepth = 512;
    // Longest text accepted, in bytes of the encoded input (UTF-16 code units for Parse); a longer
    // one fails with "Error at 1, 1: Text too large" before anything is read.
    int64_t MaxSize = int64_t(64) * 1024 * 1024;

protected:
    TJsonCustomParser() = default;
    ~TJsonCustomParser() = default;

    // Raises "Text too large" when `size` is above MaxSize.
    void CheckSize(int64_t size) const;
    JsonPtr ParseText(QStringView text);

private:
    JsonPtr ReadValue();
    // The comma-separated items of an array or object after its opening bracket, up to `closing`.
    template <class ReadItem> void ReadItems(char16_t closing, ReadItem readItem);
    JsonPtr ReadArray();
    JsonPtr ReadObject();
    JsonPtr ReadNumber();
    JsonPtr ReadLiteral();
    QString ReadString();
    void SkipWhiteSpace();
    void Expect(char16_t c);
    bool At(char16_t c) const { return FPosition < FLength && FData[FPosition] == c; }
    void Enter();
    [[noreturn]] void Fail(qsizetype position, const QString& message);
    [[noreturn]] void Fail(qsizetype position, const char* message);

    const char16_t* FData = nullptr;
    qsizetype FLength = 0;
    qsizetype FPosition = 0; // 0-based index of the current character
    qsizetype FLastPosition = -1;
    qint64 FLastRow = 1;
    qint64 FLastColumn = 1;
    int FDepth = 0;
    QString FStringBuilder;
    // Elements and members of the containers being read, innermost last; a container takes its
    // own when it closes, so each gets one allocation of its final size.
    std::vector<JsonPtr> FElementStack;
    std::vector<TJsonMember> FMemberStack;
};

// Parses JSON text into a document owned by the caller. A parser may be reused; every parse starts
// afresh, and a failed one leaves nothing allocated.
class TJsonParser : public TJsonCustomParser
{
public:
    TJsonParser() = default;

    JsonPtr Parse(QStringView Text);
    // UTF-8 bytes; a leading byte-order mark is skipped. Input that is not valid UTF-8 raises
    // "Incorrect UTF-8 encoding".
    JsonPtr ParseUtf8(QByteArrayView Utf8);
    // The bytes from the stream's current position to its end.
    JsonPtr ParseUtf8(QIODevice& Stream);
    // 8-bit text in Latin-1.
    JsonPtr ParseAnsi(QByteArrayView Ansi);
    JsonPtr ParseAnsi(QIODevice& Stream);
    // A whole file.
    JsonPtr ParseUtf8File(const QString& FileName);
    JsonPtr ParseAnsiFile(const QString& FileName);

private:
    QByteArray ReadStream(QIODevice& Stream) const;
    QByteArray ReadFile(const QString& FileName) const;
};
