#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// The text buffer the JSON writers append to, with the number and string forms of JSON text.
class JsonTextBuilder
{
public:
    explicit JsonTextBuilder(qsizetype capacity = 65536);

    void Append(char16_t c)
    {
        if (FLength == FCapacity)
            Grow(1);
        FData[FLength++] = c;
    }
    void Append(QChar c) { Append(c.unicode()); }
    // ASCII text.
    void AppendAscii(const char* text, qsizetype length);
    template <qsizetype N> void AppendAscii(const char (&text)[N]) { AppendAscii(text, N - 1); }
    void Append(QStringView text);
    void AppendRepeated(char16_t c, qsizetype count);

    // The general decimal form of the number with up to 15 significant digits, "." as decimal
    // separator whatever the locale: 0.5, 100, 1E21, 1.5E-7.
    void AppendNumber(double value);
    // The text between double quotes: backspace, tab, line feed, form feed and carriage return as
    // \b \t \n \f \r, the quote and the backslash escaped, other characters below 32 as \u00XX;
    // everything else, the slash and non-ASCII characters included, unchanged.
    void AppendQuoted(QStringView text);

    qsizetype Length() const { return FLength; }
    QStringView View() const { return QStringView(FData, FLength); }
    QString Text() const { return View().toString(); }
    QByteArray Utf8() const { return View().toUtf8(); }

private:
    void Grow(qsizetype extra);
    char16_t* Reserve(qsizetype extra)
    {
        if (FCapacity - FLength < extra)
            Grow(extra);
        return FData + FLength;
    }

    QString FBuffer;
    char16_t* FData = nullptr;
    qsizetype FLength = 0;
    qsizetype FCapacity = 0;
};
