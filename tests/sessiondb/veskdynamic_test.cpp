/*
 * Checks a binary serializer that walks records through layout tables giving each field's packed
 * offset. WriteTo puts a four-byte header before the value and ReadFrom checks it against the
 * version asked for, while the calls ending in NH work without a header. GetSize foretells the
 * length and Compare matches two values, and the tests hold both against the bytes really written.
 * Expected bytes are put together by hand with PackedBytes, so a mistake shared by writer and
 * reader still shows. The records at the top are the common test values, and the last tests feed
 * damaged streams that must fail without touching the destination.
 */
#include <gtest/gtest.h>

#include "sessiondb/veskdynamic.h"
#include "support/packedbytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// 13 packed bytes: Id at 0, Name at 4, Flag at 12.
struct Item
{
    int32_t Id = 0;
    QString Name;
    bool Flag = false;
    static const TypeLayout& Layout()
    {
        // Offsets are those of the packed form, not of the C++ struct, which may have padding. A
        // text takes an 8-byte slot whatever its length, so Name runs from 4 to 12. Inserting a
        // field means moving every later offset and the total size.
        static const TypeLayout l = RecordLayout<Item>(
            "Item", 13, {LAYOUT_FIELD(Item, 0, Id), LAYOUT_FIELD(Item, 4, Name), LAYOUT_FIELD(Item, 12, Flag)});
        return l;
    }
};

// 83 packed bytes with every kind of slot.
struct Sample
{
    QString Name;
    int32_t Count = 0;
    ReservedBytes<3> Spare;
    double Speed = 0;
    QList<Item> Items;
    QList<int32_t> Laps;
    ObjectHandle Picture;
    int16_t Small = 0;
    std::array<Item, 2> Pair{};
    int64_t Big = 0;
    static const TypeLayout& Layout()
    {
        // Each slot begins where the last one ends: the three spare bytes put Speed at the odd
        // offset 15, lists and the object handle take 8 bytes each, and Pair takes 2 * 13 = 26,
        // from 49 to 75. Big then ends at 83.
        static const TypeLayout l = RecordLayout<Sample>(
            "Sample", 83,
            {LAYOUT_FIELD(Sample, 0, Name), LAYOUT_FIELD(Sample, 8, Count), LAYOUT_FIELD(Sample, 12, Spare),
             LAYOUT_FIELD(Sample, 15, Speed), LAYOUT_FIELD(Sample, 23, Items), LAYOUT_FIELD(Sample, 31, Laps),
             LAYOUT_FIELD(Sample, 39, Picture), LAYOUT_FIELD(Sample, 47, Small), LAYOUT_FIELD(Sample, 49, Pair),
             LAYOUT_FIELD(Sample, 75, Big)});
        return l;
    }
};

// A record without texts or lists.
struct Plain
{
    int32_t A = 0;
    double B = 0;
    bool C = false;
    static const TypeLayout& Layout()
    {
        // 4 + 8 + 1 bytes with no padding, although the double would normally be aligned in
        // memory.
        static const TypeLayout l = RecordLayout<Plain>(
            "Plain", 13, {LAYOUT_FIELD(Plain, 0, A), LAYOUT_FIELD(Plain, 4, B), LAYOUT_FIELD(Plain, 12, C)});
        return l;
    }
};

// Holds a field type the serializer does not support, so it can be described by a layout but not
// written.
struct WithVariant
{
    int32_t A = 0;
    QVariant V;
    static const TypeLayout& Layout()
    {
        static const TypeLayout l =
            RecordLayout<WithVariant>("WithVariant", 4 + LayoutOf<QVariant>().size,
                                      {LAYOUT_FIELD(WithVariant, 0, A), LAYOUT_FIELD(WithVariant, 4, V)});
        return l;
    }
};

// Puts the unsupported type behind a list, so that whether it is ever reached depends on the list
// having elements.
struct VariantHolder
{
    int32_t Tag = 0;
    QList<WithVariant> Items;
    static const TypeLayout& Layout()
    {
        static const TypeLayout l = RecordLayout<VariantHolder>(
            "VariantHolder", 12, {LAYOUT_FIELD(VariantHolder, 0, Tag), LAYOUT_FIELD(VariantHolder, 4, Items)});
        return l;
    }
};

// The values are chosen to expose narrow handling: the name has characters of one to four UTF-8
// bytes and a surrogate pair, one item has an empty name, Laps ends at the largest 32-bit integer
// and Big needs more than 32 bits. Pair[0] keeps its defaults. Picture is set so that the tests
// can show it is not carried over.
Sample MakeSample()
{
    Sample s;
    s.Name = QStringLiteral("Zürich 12 \u2713 \U0001D11E");
    s.Count = -7;
    s.Spare.bytes = {1, 2, 3};
    s.Speed = 123.25;
    s.Items = {Item{5, QStringLiteral("first"), true}, Item{-6, QString(), false}};
    s.Laps = {1, 2, 3, 2147483647};
    s.Picture.object = std::make_shared<int>(42);
    s.Small = -2;
    s.Pair[1] = Item{9, QStringLiteral("pair"), true};
    s.Big = int64_t(1) << 40;
    return s;
}

// Gives the whole stream including the four header bytes, which is why callers that care only for
// the body take mid(4).
template <class T> QByteArray Written(const T& value, quint16 version = 1, TVeskDynamicOptions options = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteTo(buffer, value, version, options);
    return buffer.data();
}

// Returns false for a header that does not match and lets the serializer's exceptions through. No
// options are passed, as the reader takes them from the header.
template <class T> bool ReadBack(const QByteArray& bytes, T& value, quint16 version = 1)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return TVeskDynamic::ReadFrom(buffer, value, version);
}

// Builds an item's bytes without the serializer, so the expected side of a comparison does not
// depend on the code under test.
QByteArray ItemBytes(const Item& item)
{
    return PackedBytes().i32(item.Id).utf16(item.Name).u8(item.Flag ? 1 : 0).bytes;
}

} // namespace

TEST(TypedSerializer, WritesPackedLayoutWithTextsAndListsExpandedInPlace)
{
    const Sample s = MakeSample();
    PackedBytes expected;
    expected.raw(QByteArray::fromHex("02010100")); // header: format 2, flags bit 0, version 1
    expected.utf16(s.Name).i32(-7).u8(1).u8(2).u8(3).f64(123.25);
    // A list is its count in 8 bytes followed by the elements, each with its text in place, so
    // elements differ in length.
    expected.i64(2).raw(ItemBytes(s.Items[0])).raw(ItemBytes(s.Items[1]));
    expected.i64(4).i32(1).i32(2).i32(3).i32(2147483647);
    expected.zeros(8); // object reference
    // The length of a fixed array is part of its type, so no count stands before its two items.
    expected.i16(-2).raw(ItemBytes(s.Pair[0])).raw(ItemBytes(s.Pair[1])).i64(int64_t(1) << 40);
    EXPECT_EQ(Written(s), expected.bytes);
}

TEST(TypedSerializer, RecordWithoutTextsOrListsIsItsSizeInBytes)
{
    Plain p{-1, 2.5, true};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteToNH(buffer, p);
    EXPECT_EQ(buffer.data(), PackedBytes().i32(-1).f64(2.5).u8(1).bytes);
    // Without texts or lists the size is the layout's 13 bytes, and without a header nothing is
    // added to it.
    EXPECT_EQ(TVeskDynamic::GetSizeNH(p), 13);
}

TEST(TypedSerializer, EmptyListIsEightZeroBytesAndItsElementTypeIsNeverVisited)
{
    VariantHolder holder;
    holder.Tag = 3;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteToNH(buffer, holder);
    EXPECT_EQ(buffer.data(), PackedBytes().i32(3).zeros(8).bytes);
    EXPECT_TRUE(TVeskDynamic::Compare(holder, VariantHolder{3, {}}));

    VariantHolder read;
    buffer.seek(0);
    TVeskDynamic::ReadFromNH(buffer, read);
    EXPECT_EQ(read.Tag, 3);

    // A single element is enough to reach the variant. Sizing, writing and comparing must then all
    // refuse it in the same way.
    holder.Items.append(WithVariant{});
    try {
        (void)TVeskDynamic::GetSize(holder);
        FAIL() << "a list holding a variant was sized";
    } catch (const EVeskDynamicInvalidType& e) {
        EXPECT_STREQ(e.what(), "Unsupported field type tkVariant");
        EXPECT_EQ(e.TypeKind, 12);
    }
    EXPECT_THROW(Written(holder), EVeskDynamicInvalidType);
    VariantHolder other = holder;
    // Copying a QList shares its data. Detaching gives the copy its own, so equal pointers cannot
    // settle the comparison and the elements have to be looked at.
    other.Items.detach();
    EXPECT_THROW((void)TVeskDynamic::Compare(holder, other), EVeskDynamicInvalidType);
}

TEST(TypedSerializer, PlainTopLevelTypeIsRejected)
{
    const int32_t n = 5;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        TVeskDynamic::WriteTo(buffer, n, 1);
        FAIL() << "a bare integer was written";
    } catch (const EVeskDynamicInvalidType& e) {
        EXPECT_STREQ(e.what(), "Unsupported field type tkInteger");
    }
    // The type is refused before the header goes out, so the stream stays empty. Texts and lists,
    // unlike a bare number, are accepted at the top level in the tests below.
    EXPECT_EQ(buffer.size(), 0);
}

TEST(TypedSerializer, HeaderCarriesFormatOptionFlagsAndVersion)
{
    struct Case
    {
        TVeskDynamicOptions options;
        quint16 version;
        const char* hex;
    };
    // The bytes are format, flags, then the version with its low byte first, so 0x1234 ends in
    // 3412. Bit 0 of the flags is always set here and the options add 02, 04, 08 and 10, which
    // together make 1f. The compatibility option also changes the format from 2 to 1.
    const Case cases[] = {
        {{vdoAnsiStringCodePage}, 1, "02090100"},
        {{}, 0x1234, "02013412"},
        {{vdoUTF16ToUTF8}, 2, "02030200"},
        {{vdoLimitToWordSize}, 2, "02050200"},
        {{vdoCPUArchCompatibility}, 2, "01110200"},
        {{vdoUTF16ToUTF8, vdoLimitToWordSize, vdoAnsiStringCodePage, vdoCPUArchCompatibility}, 65535, "011fffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(QString(), c.version, c.options).left(4).toHex(), QByteArray(c.hex)) << c.hex;
}

TEST(TypedSerializer, RoundTripsUnderEveryOptionSet)
{
    const TVeskDynamicOptions optionSets[] = {
        {},
        {vdoUTF16ToUTF8},
        {vdoLimitToWordSize},
        {vdoCPUArchCompatibility},
        {vdoUTF16ToUTF8, vdoLimitToWordSize, vdoAnsiStringCodePage},
        {vdoCPUArchCompatibility, vdoUTF16ToUTF8},
    };
    const Sample original = MakeSample();
    for (TVeskDynamicOptions options : optionSets) {
        SCOPED_TRACE(options.toInt());
        const QByteArray bytes = Written(original, 7, options);
        // GetSize has to count the header and follow the same options, since UTF-8 and narrower
        // counts change the length.
        EXPECT_EQ(TVeskDynamic::GetSize(original, options), bytes.size());
        Sample read;
        ASSERT_TRUE(ReadBack(bytes, read, 7));
        EXPECT_TRUE(TVeskDynamic::Compare(original, read));
        // Some fields are checked directly, so the test does not rest on Compare alone.
        EXPECT_EQ(read.Name, original.Name);
        EXPECT_EQ(read.Pair[1].Name, QStringLiteral("pair"));
        EXPECT_FALSE(read.Picture); // object references are empty after reading
        // Writing the copy gives the same bytes although its object handle is now empty, as a
        // reference is stored as zeros either way.
        EXPECT_EQ(Written(read, 7, options), bytes);
    }
}

TEST(TypedSerializer, Utf8OptionStoresUtf8ByteCounts)
{
    const QString text = QStringLiteral("é\u2713");
    // The count is in bytes, not characters: é takes two and the check mark three, making 5, where
    // the UTF-16 form would count 2 units.
    EXPECT_EQ(Written(text, 1, {vdoUTF16ToUTF8}).mid(4), PackedBytes().i32(5).raw("\xc3\xa9\xe2\x9c\x93").bytes);
    EXPECT_EQ(Written(text, 1, {vdoUTF16ToUTF8, vdoLimitToWordSize}).mid(4),
              PackedBytes().i16(5).raw("\xc3\xa9\xe2\x9c\x93").bytes);
    QString read;
    ASSERT_TRUE(ReadBack(Written(text, 1, {vdoUTF16ToUTF8}), read));
    EXPECT_EQ(read, text);
}

// The count of a list takes 8 bytes by default, 4 with the compatibility option and 2 when the
// word limit is added to that. The elements keep their width.
TEST(TypedSerializer, ListCountWidthFollowsTheOptions)
{
    const QList<int32_t> laps = {7};
    EXPECT_EQ(Written(laps).mid(4), PackedBytes().i64(1).i32(7).bytes);
    EXPECT_EQ(Written(laps, 1, {vdoCPUArchCompatibility}).mid(4), PackedBytes().i32(1).i32(7).bytes);
    EXPECT_EQ(Written(laps, 1, {vdoCPUArchCompatibility, vdoLimitToWordSize}).mid(4),
              PackedBytes().i16(1).i32(7).bytes);
}

TEST(TypedSerializer, WordLimitAllows65535AndRejects65536)
{
    const QString fits(65535, QLatin1Char('x'));
    // Header, a 2-byte count and two bytes for each UTF-16 unit. 65535 is the largest count that
    // 16 bits can hold.
    EXPECT_EQ(Written(fits, 1, {vdoLimitToWordSize}).size(), 4 + 2 + 2 * 65535);

    const QString tooLong(65536, QLatin1Char('x'));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        TVeskDynamic::WriteTo(buffer, tooLong, 1, {vdoLimitToWordSize});
        FAIL() << "a text of 65536 units was written";
    } catch (const EVeskDynamicWordLimit& e) {
        EXPECT_STREQ(e.what(), "Invalid dynamic array size 65536 (max 65535)");
        EXPECT_EQ(e.Len, 65536);
        EXPECT_EQ(e.MaxLen, 65535);
    }
    EXPECT_EQ(buffer.size(), 4); // nothing of the failing text reached the stream
    EXPECT_THROW((void)TVeskDynamic::GetSize(tooLong, {vdoLimitToWordSize}), EVeskDynamicWordLimit);

    const QList<int32_t> longList(65536);
    EXPECT_THROW((void)TVeskDynamic::GetSize(longList, {vdoLimitToWordSize}), EVeskDynamicLimit);
    // Without the option the same list is fine: 4 for the header, 8 for the count and 4 for each
    // element make 262156 bytes.
    EXPECT_EQ(TVeskDynamic::GetSize(longList), 4 + 8 + 4 * 65536);
}

TEST(TypedSerializer, VersionMismatchRewindsAndLeavesTheValueAlone)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Two foreign bytes come first, so a reader that rewound to the start of the stream instead of
    // to where it began would be caught.
    buffer.write("xy");
    TVeskDynamic::WriteTo(buffer, MakeSample(), 3);
    buffer.seek(2);

    Sample value;
    value.Count = 99;
    EXPECT_FALSE(TVeskDynamic::ReadFrom(buffer, value, 4));
    EXPECT_EQ(buffer.pos(), 2);
    EXPECT_EQ(value.Count, 99);
    // No seek is needed before this second try. That is the use of the rewind: a caller can offer
    // one version after another.
    EXPECT_TRUE(TVeskDynamic::ReadFrom(buffer, value, 3));
    EXPECT_TRUE(TVeskDynamic::Compare(value, MakeSample()));
    EXPECT_TRUE(buffer.atEnd());
}

TEST(TypedSerializer, FormatOneNeedsItsFlagOrForcing)
{
    const QList<int32_t> laps = {4, 5};
    QByteArray bytes = Written(laps, 1, {vdoCPUArchCompatibility});
    bytes[1] = 0x01; // a format-1 stream whose flags lack the compatibility bit

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<int32_t> read;
    EXPECT_FALSE(TVeskDynamic::ReadFrom(buffer, read, 1));
    EXPECT_EQ(buffer.pos(), 0);
    // The last argument forces the read despite the missing flag. The 4-byte count must still be
    // used, or the two laps would not come back.
    EXPECT_TRUE(TVeskDynamic::ReadFrom(buffer, read, 1, true));
    EXPECT_EQ(read, laps);
}

TEST(TypedSerializer, ValuesFollowEachOtherInOneStream)
{
    // Larger than the reader's read-ahead, so the second value starts inside what it read ahead.
    QList<Item> many;
    for (int i = 0; i < 30000; ++i)
        many.append(Item{i, QString::number(i), i % 2 == 0});
    const Sample second = MakeSample();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("values.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The last argument reserves room ahead of writing. The second value must follow the first
    // directly, with no unused bytes between them.
    TVeskDynamic::WriteTo(file, many, 1, {}, true);
    TVeskDynamic::WriteTo(file, second, 2);
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<Item> readMany;
    Sample readSecond;
    ASSERT_TRUE(TVeskDynamic::ReadFrom(file, readMany, 1));
    // The position must be the end of the first value however far the reader read ahead. Here that
    // is 4 + 8 for header and count, 9 fixed bytes for each of 30000 items and 2 for each of
    // 138890 digits: 547792.
    EXPECT_EQ(file.pos(), TVeskDynamic::GetSize(many));
    ASSERT_TRUE(TVeskDynamic::ReadFrom(file, readSecond, 2));
    EXPECT_TRUE(file.atEnd());
    EXPECT_TRUE(TVeskDynamic::Compare(many, readMany));
    EXPECT_TRUE(TVeskDynamic::Compare(second, readSecond));
}

TEST(TypedSerializer, PreallocatingWritesTheSameBytes)
{
    const Sample s = MakeSample();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteTo(buffer, s, 1, {}, true);
    EXPECT_EQ(buffer.data(), Written(s));
}

TEST(TypedSerializer, CompareFindsEveryKindOfDifferenceButIgnoresObjects)
{
    const Sample a = MakeSample();
    // Changes one thing in a copy and tells whether Compare notices. The original is captured by
    // reference and never altered, so the checks do not affect each other.
    const auto differs = [&a](auto change) {
        Sample b = a;
        change(b);
        return !TVeskDynamic::Compare(a, b);
    };
    EXPECT_TRUE(differs([](Sample& b) { b.Name += QLatin1Char('!'); }));
    EXPECT_TRUE(differs([](Sample& b) { b.Spare.bytes[2] = 9; }));
    EXPECT_TRUE(differs([](Sample& b) { b.Items[1].Name = QStringLiteral("x"); }));
    EXPECT_TRUE(differs([](Sample& b) { b.Items[0].Flag = false; }));
    EXPECT_TRUE(differs([](Sample& b) { b.Items.removeLast(); }));
    EXPECT_TRUE(differs([](Sample& b) { b.Laps[3] = 0; }));
    EXPECT_TRUE(differs([](Sample& b) { b.Pair[0].Id = 1; }));
    EXPECT_TRUE(differs([](Sample& b) { b.Big = 0; }));
    EXPECT_FALSE(differs([](Sample& b) { b.Picture.object.reset(); }));
    // Detaching changes where the items are stored but not what they hold, so this must not count
    // as a difference.
    EXPECT_FALSE(differs([](Sample& b) { b.Items.detach(); }));
}

TEST(TypedSerializer, NonZeroBooleanByteReadsAsTrue)
{
    QByteArray bytes = Written(Item{1, QString(), false});
    // The index skips the header, the Id and the count of the empty name, four bytes each, and
    // lands on Flag at 12.
    bytes[4 + 4 + 4] = 7;
    Item read;
    ASSERT_TRUE(ReadBack(bytes, read));
    EXPECT_TRUE(read.Flag);
}

// Hostile streams: each fails with an error of the serializer before anything large is
// allocated, and the destination keeps its value.
TEST(TypedSerializer, TruncatedStreamFailsAndLeavesTheValueAlone)
{
    const QByteArray bytes = Written(MakeSample());
    // Every length short of the whole is tried, from an empty stream up, so the cut falls in the
    // header, in counts, in texts and between fields. In the later cuts Name and Count could
    // already be decoded, yet the destination must show neither.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Sample value;
        value.Count = 99;
        EXPECT_THROW(ReadBack(bytes.left(cut), value), EVeskDynamic);
        EXPECT_EQ(value.Count, 99);
        EXPECT_TRUE(value.Name.isEmpty());
    }
}

TEST(TypedSerializer, ImpossibleCountsFailBeforeAllocating)
{
    struct Case
    {
        const char* what;
        bool text; // the body holds a text, else a list of items
        QByteArray body;
    };
    // The cases that are only just too long test the arithmetic. An item takes at least 4 + 4 + 1
    // = 9 bytes, so 8 items need 72 where 65 are left, and 33 UTF-16 units need 66 bytes where 64
    // are left.
    const Case cases[] = {
        {"huge list", false, PackedBytes().i64(int64_t(1) << 40).zeros(64).bytes},
        {"negative list", false, PackedBytes().i64(-1).zeros(64).bytes},
        {"list longer than the bytes left", false, PackedBytes().i64(8).zeros(65).bytes},
        {"huge text", true, PackedBytes().i32(0x7fffffff).zeros(64).bytes},
        {"negative text", true, PackedBytes().i32(-2).zeros(64).bytes},
        {"text longer than the bytes left", true, PackedBytes().i32(33).zeros(64).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.body);
        buffer.open(QIODevice::ReadOnly);
        if (c.text) {
            QString text = QStringLiteral("kept");
            EXPECT_THROW(TVeskDynamic::ReadFromNH(buffer, text), EVeskDynamicLimit);
            EXPECT_EQ(text, QStringLiteral("kept"));
        } else {
            QList<Item> list{Item{1, QStringLiteral("kept"), true}};
            EXPECT_THROW(TVeskDynamic::ReadFromNH(buffer, list), EVeskDynamicLimit);
            ASSERT_EQ(list.size(), 1);
            EXPECT_EQ(list[0].Name, QStringLiteral("kept"));
        }
    }
}

TEST(TypedSerializer, ManyRepeatedAndDistinctShortTextsReadBackExactly)
{
    // More distinct short texts than a decoder keeps at hand, repeated and interleaved, around
    // the length where texts stop being shared.
    QList<Item> items;
    for (int i = 0; i < 6000; ++i) {
        // 7919 has no factor in common with 2500, so k runs through all 2500 values in scattered
        // order before repeating, and 6000 steps meet each at least twice. For i = 1, k is 419 and
        // the name is "419é".
        const int k = (i * 7919) % 2500;
        QString name = QString::number(k) + QStringLiteral("é");
        // One k in five gives a name of 16 equal letters and another one in five a name of 17, so
        // both sides of the length limit occur among the shorter names.
        if (k % 5 == 0)
            name = QString(16, QChar(u'a' + k % 26));
        if (k % 5 == 1)
            name = QString(17, QChar(u'a' + k % 26));
        items.append(Item{k, name, false});
    }
    // Both encodings are read back, since a text reaches the decoder as different bytes and with a
    // different count in each.
    for (TVeskDynamicOptions options : {TVeskDynamicOptions{}, TVeskDynamicOptions{vdoUTF16ToUTF8}}) {
        QList<Item> read;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        TVeskDynamic::WriteTo(buffer, items, 1, options);
        buffer.seek(0);
        ASSERT_TRUE(TVeskDynamic::ReadFrom(buffer, read, 1));
        ASSERT_EQ(read.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            ASSERT_EQ(read[i].Name, items[i].Name) << i;
    }
}
