#pragma once

// Builds expected serializer output by hand: little-endian integers and doubles, counted UTF-16
// and UTF-8 texts, and plain values placed at fixed offsets of a zeroed record.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

struct PackedBytes
{
    QByteArray bytes;

    PackedBytes& le(int64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.append(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    PackedBytes& i16(int64_t v) { return le(v, 2); }
    PackedBytes& i32(int64_t v) { return le(v, 4); }
    PackedBytes& i64(int64_t v) { return le(v, 8); }
    PackedBytes& u8(int v) { return le(v, 1); }
    PackedBytes& f64(double v)
    {
        int64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    PackedBytes& zeros(int n)
    {
        bytes.append(QByteArray(n, '\0'));
        return *this;
    }
    // A text: its count of UTF-16 units (countWidth bytes), then the units.
    PackedBytes& utf16(const QString& s, int countWidth = 4)
    {
        le(s.size(), countWidth);
        for (QChar c : s)
            le(c.unicode(), 2);
        return *this;
    }
    PackedBytes& utf8(const QString& s, int countWidth = 4)
    {
        const QByteArray u = s.toUtf8();
        le(u.size(), countWidth);
        bytes.append(u);
        return *this;
    }
    PackedBytes& raw(const QByteArray& b)
    {
        bytes.append(b);
        return *this;
    }
};

// A zeroed record of a given size with plain values written at their offsets.
struct PackedRecord
{
    QByteArray bytes;

    explicit PackedRecord(int size) : bytes(size, '\0') {}
    PackedRecord& at(int offset, int64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    PackedRecord& f64(int offset, double v)
    {
        int64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return at(offset, bits, 8);
    }
    // The bytes from `from` up to `to`, for splicing expanded slots between them.
    QByteArray span(int from, int to) const { return bytes.mid(from, to - from); }
};

// A text as the serializer writes it: counted UTF-16.
inline QByteArray PackedText(const QString& s = QString())
{
    return PackedBytes().utf16(s).bytes;
}
