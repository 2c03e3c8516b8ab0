/*
 * Checks the byte layout of section and crossing records, as well as how equality and a whole lap
 * survive a round trip. A record appears here twice, as a filled struct and as the bytes expected
 * for it, so a change to one needs the same change to the other. The expected bytes start as a
 * fixed-size record with 8-byte text slots, which are then replaced by the packed texts. The tests
 * run the encoder in both directions and compare bytes, values and a second write of what was
 * read.
 */
#include <gtest/gtest.h>

#include "model/laprecords.h"
#include "sessiondb/veskdynamic.h"
#include "support/packedbytes.h"

#include <QBuffer>

// The section and crossing records keep their members in an order of their own (against padding)
// and their texts interned; in a file every field still lies at its packed offset. The expected
// bytes are built from the packed field tables, with every field holding a value of its own.

namespace {

// The record's packed bytes with the text slots at `texts` (ascending) expanded.
QByteArray Expand(const PackedRecord& record, std::initializer_list<std::pair<int, QString>> texts)
{
    QByteArray out;
    int position = 0;
    // Copies the fixed bytes up to a slot, appends the text and resumes 8 bytes after the slot's
    // start. In the section record the first slot is at 4, so bytes 0 to 3 go out, then S3, and
    // copying resumes at 12. Offsets must ascend, or a span would end before it begins.
    for (const auto& [offset, text] : texts) {
        out += record.span(position, offset);
        out += PackedText(text);
        position = offset + 8;
    }
    return out + record.span(position, static_cast<int>(record.bytes.size()));
}

// Bytes `start` to `start + count` of the record's reserved bytes counted up from `first`.
template <int N> void Fill(PooledReserved<N>& reserved, int start, int count, uint8_t first)
{
    // The pool is read and set as a whole, so bytes outside the run keep their values and several
    // runs can be filled one after another.
    std::array<uint8_t, N> bytes = reserved.bytes();
    for (int i = 0; i < count; ++i)
        bytes[size_t(start + i)] = static_cast<uint8_t>(first + i);
    reserved.setBytes(bytes);
}

// N must be given in the call, since no argument tells it.
template <int N> void Fill(PackedRecord& record, int offset, uint8_t first)
{
    for (int i = 0; i < N; ++i)
        record.at(offset + i, static_cast<uint8_t>(first + i), 1);
}

TSectionTimes FullSection()
{
    TSectionTimes s;
    s.Lap = 7;
    s.SectionName = QStringLiteral("S3");
    s.SectionTime = 31234;
    s.ElapsedTime = 412345;
    s.TimeOfDay = 0x123456789A;
    s.EntryTime = 50001;
    s.ExitTime = 81235;
    s.EntryDateTime = 46000.25;
    s.ExitDateTime = 46000.5;
    s.GapOnTrack = 1500;
    s.PriorCar = QStringLiteral("44");
    s.Status = QStringLiteral("T");
    s.TrackStatus = QStringLiteral("Y");
    s.SectionRank = 3;
    s.TimesPassed = 2;
    s.PassesMade = 1;
    s.PushToPassInSection = true;
    s.PushToPassLeft = 9;
    s.PushToPassUsed = 4;
    Fill(s.Reserved, 0, 28, 0x40);
    return s;
}

QByteArray FullSectionBytes()
{
    PackedRecord r(129);
    r.at(0, 7, 4).at(12, 31234, 4).at(16, 412345, 4).at(20, 0x123456789A, 8).at(28, 50001, 4).at(32, 81235, 4);
    r.f64(36, 46000.25).f64(44, 46000.5).at(52, 1500, 4).at(80, 3, 4).at(84, 2, 4).at(88, 1, 4).at(92, 1, 1);
    r.at(93, 9, 4).at(97, 4, 4);
    // 28 bytes from 101 end the record at 129; they count from 0x40 to 0x5B, as in FullSection.
    Fill<28>(r, 101, 0x40);
    return Expand(
        r,
        {{4, QStringLiteral("S3")}, {56, QStringLiteral("44")}, {64, QStringLiteral("T")}, {72, QStringLiteral("Y")}});
}

TCrossingInfo FullCrossing()
{
    TCrossingInfo c;
    c.Number = QStringLiteral("12");
    c.ElapsedTime = 0x1122334455;
    c.TimeOfDay = 0x2233445566;
    c.TrackStatus = QStringLiteral("G");
    c.CrossingStatus = QStringLiteral("P");
    c.Source = QStringLiteral("L");
    c.Lap = 17;
    c.PriorCar = QStringLiteral("5");
    c.GapOnTrack = 0x3344556677;
    // The pool holds 29 bytes in three runs of 5, 16 and 8. The packed record has them apart, at
    // 68, 85 and 105, so pool bytes 5 to 20 land at 85 to 100.
    Fill(c.Reserved, 0, 5, 0x10);
    c.PushToPass = 6;
    c.TimeLine = QStringLiteral("SF");
    Fill(c.Reserved, 5, 16, 0x20);
    c.TrackPosition = 8;
    Fill(c.Reserved, 21, 8, 0x30);
    c.CrossingTime = 46001.125;
    return c;
}

// `reserved85` is the first of the counted-up bytes of the run Reserved85.
QByteArray FullCrossingBytes(uint8_t reserved85 = 0x20)
{
    PackedRecord r(121);
    r.at(8, 0x1122334455, 8).at(16, 0x2233445566, 8).at(48, 17, 4).at(60, 0x3344556677, 8).at(73, 6, 4);
    r.at(101, 8, 4).f64(113, 46001.125);
    Fill<5>(r, 68, 0x10);
    Fill<16>(r, 85, reserved85);
    Fill<8>(r, 105, 0x30);
    return Expand(r, {{0, QStringLiteral("12")},
                      {24, QStringLiteral("G")},
                      {32, QStringLiteral("P")},
                      {40, QStringLiteral("L")},
                      {52, QStringLiteral("5")},
                      {77, QStringLiteral("SF")}});
}

template <class T> QByteArray Written(const T& value)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteToNH(buffer, value);
    return buffer.data();
}

template <class T> T ReadBack(const QByteArray& bytes)
{
    // QBuffer needs a pointer to a modifiable array, hence the copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    T value;
    TVeskDynamic::ReadFromNH(buffer, value);
    return value;
}

} // namespace

TEST(LapRecordEncoding, SectionFieldsLieAtTheirPackedOffsets)
{
    const QByteArray bytes = Written(FullSection());
    EXPECT_EQ(bytes.toHex(), FullSectionBytes().toHex());
    EXPECT_EQ(ReadBack<TSectionTimes>(bytes), FullSection());
    EXPECT_EQ(Written(ReadBack<TSectionTimes>(bytes)).toHex(), bytes.toHex());
}

TEST(LapRecordEncoding, CrossingFieldsLieAtTheirPackedOffsets)
{
    const QByteArray bytes = Written(FullCrossing());
    EXPECT_EQ(bytes.toHex(), FullCrossingBytes().toHex());
    EXPECT_EQ(ReadBack<TCrossingInfo>(bytes), FullCrossing());
    EXPECT_EQ(Written(ReadBack<TCrossingInfo>(bytes)).toHex(), bytes.toHex());
}

TEST(LapRecordEncoding, ChangedReservedRunLeavesTheOtherRunsAndTheCopies)
{
    const TCrossingInfo original = FullCrossing();
    // Read from the hand-built bytes, with the middle run at 0x70 to 0x7F instead of 0x20 to 0x2F.
    TCrossingInfo changed = ReadBack<TCrossingInfo>(FullCrossingBytes(0x70));
    EXPECT_NE(changed, original);
    EXPECT_FALSE(TVeskDynamic::Compare(changed, original));
    EXPECT_EQ(Written(changed).toHex(), FullCrossingBytes(0x70).toHex());
    EXPECT_EQ(Written(original).toHex(), FullCrossingBytes().toHex());

    // Restoring the middle run alone must make the records equal again, which shows that the other
    // two runs were read intact.
    Fill(changed.Reserved, 5, 16, 0x20);
    EXPECT_EQ(changed, original);
    EXPECT_TRUE(TVeskDynamic::Compare(changed, original));
}

TEST(LapRecordEncoding, LapOfSectionsAndCrossingsReadsBackEqual)
{
    TLapTimes lap;
    lap.Lap = 3;
    // A default record stands between two full ones, so a record read with a wrong length would
    // shift those after it.
    lap.Sections = {FullSection(), TSectionTimes{}, FullSection()};
    lap.Crossings = {TCrossingInfo{}, FullCrossing()};
    lap.Crossings[0].Number = QStringLiteral("99");
    const TLapTimes read = ReadBack<TLapTimes>(Written(lap));
    EXPECT_EQ(read, lap);
    EXPECT_TRUE(TVeskDynamic::Compare(read, lap));
    lap.Crossings[1].TimeLine = QStringLiteral("I1");
    EXPECT_FALSE(TVeskDynamic::Compare(read, lap));
}
