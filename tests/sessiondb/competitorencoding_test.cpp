/*
 * Holds TVeskDynamic's binary form of a competitor to an expected byte string, then writes a list
 * of two cars and reads it back. SmallCompetitor fills one car with a driver and a lap that itself
 * holds a section and a crossing. ExpectedSmallCompetitor builds the same car by hand from the
 * inside out, since a nested record's bytes must be complete before they are spliced into its
 * parent. The two functions have to stay in step: a value changed in one must change in the other.
 */
#include <gtest/gtest.h>

#include "model/competitor.h"
#include "sessiondb/veskdynamic.h"
#include "support/packedbytes.h"

#include <QBuffer>

#include <algorithm>
#include <vector>

// The expected bytes are built from the packed field tables of the records, independently of
// their layout descriptors: plain values go at their offsets into a zeroed record, and the text,
// list and embedded-record parts are spliced in, each replaced by its expansion.

namespace {

// Offset and width are measured in the packed record, before expansion, so bytes may be longer or
// shorter than width.
struct Slot
{
    int offset;
    int width; // 8 for a text or list slot, the record size for an embedded record
    QByteArray bytes;
};

// Copies the gaps between slots as they are and puts each slot's bytes in place of its width
// bytes. A slot at 4 of width 8 gives bytes 0 to 3, the expansion, then the record from 12 on.
// Slots must not overlap, because the next gap starts where the last slot ends.
QByteArray Splice(const PackedRecord& record, std::vector<Slot> parts)
{
    // Callers append list slots after text slots, so the parts arrive out of offset order.
    std::sort(parts.begin(), parts.end(), [](const Slot& a, const Slot& b) { return a.offset < b.offset; });
    QByteArray out;
    int position = 0;
    for (const Slot& s : parts) {
        out += record.span(position, s.offset);
        out += s.bytes;
        position = s.offset + s.width;
    }
    return out + record.span(position, static_cast<int>(record.bytes.size()));
}

QByteArray EmptyList()
{
    return PackedBytes().i64(0).bytes;
}

// An element count as a 64-bit integer, then the elements back to back without separators; an
// empty vector gives the same bytes as EmptyList.
QByteArray List(const std::vector<QByteArray>& elements)
{
    PackedBytes b;
    b.i64(static_cast<int64_t>(elements.size()));
    for (const QByteArray& e : elements)
        b.raw(e);
    return b.bytes;
}

// Text parts of each record with the value they hold in the test (empty unless given).
std::vector<Slot> Texts(std::initializer_list<int> offsets, std::initializer_list<std::pair<int, QString>> values = {})
{
    std::vector<Slot> parts;
    // A value whose offset is missing from offsets is dropped without notice, so it has to be
    // listed in both.
    for (int offset : offsets) {
        QString value;
        for (const auto& [at, text] : values)
            if (at == offset)
                value = text;
        parts.push_back({offset, 8, PackedText(value)});
    }
    return parts;
}

const std::initializer_list<int> LapTextOffsets = {36, 44, 60, 68, 76, 96, 104, 156, 222};
const std::initializer_list<int> TelemetryTextOffsets = {165, 173, 181, 189, 285, 366, 374, 518};

QByteArray EmptyLap()
{
    std::vector<Slot> parts = Texts(LapTextOffsets);
    parts.push_back({286, 8, EmptyList()});
    parts.push_back({294, 8, EmptyList()});
    return Splice(PackedRecord(318), parts);
}

QByteArray EmptyTelemetry()
{
    return Splice(PackedRecord(590), Texts(TelemetryTextOffsets));
}

TCompetitorInfo SmallCompetitor()
{
    TCompetitorInfo c;
    c.Number = QStringLiteral("12");
    c.ActiveNumber = QStringLiteral("12");
    c.TransponderID = 4711;
    // Four distinct bytes show the order: they are expected as 0x04030201, the little-endian
    // integer of 1, 2, 3, 4.
    c.Reserved20.bytes = {1, 2, 3, 4};
    c.DriverName = QStringLiteral("Ann Lee");
    c.ClassIndex = -1;
    c.Laps = 1;
    c.ElapsedTime = 95000;
    c.FastTime = 95000;
    c.Status = QStringLiteral("Active");
    c.LastLapSpeed = 101.5;
    c.LapHighlight = true;
    c.Marker = -1;
    c.StintStartElapsed = -1;
    // A non-null object in memory, there to show that the written slot is zero all the same and
    // that reading gives none back.
    c.NumberPicture.object = std::make_shared<int>(1);
    c.Telemetry.Speed = 88.25;
    c.Telemetry.CurrentSection = 2;
    c.DriverIndex = 0;
    c.ZorvikEntryId = 77;

    TTeamDriver driver;
    driver.DriverId = 7;
    driver.Slot = 1;
    driver.FirstName = QStringLiteral("Ann");
    driver.LastName = QStringLiteral("Lee");
    driver.FullName = QStringLiteral("Ann Lee");
    c.Drivers = {driver};

    TSectionTimes section;
    section.Lap = 1;
    section.SectionName = QStringLiteral("S1");
    section.SectionTime = 30000;
    section.PushToPassInSection = true;
    section.PushToPassLeft = 3;

    TCrossingInfo crossing;
    crossing.Number = QStringLiteral("12");
    crossing.ElapsedTime = 95000;
    crossing.PushToPass = 3;
    crossing.TimeLine = QStringLiteral("SF");
    crossing.CrossingTime = 45000.5;

    TLapTimes lap;
    lap.Lap = 1;
    lap.LapTime = 95000;
    lap.ElapsedTime = 95000;
    lap.Status = QStringLiteral("T");
    lap.TrackStatus = QStringLiteral("G");
    lap.FuelUsed = 1.25;
    lap.Sections = {section};
    lap.Crossings = {crossing};
    lap.Reserved302.object = std::make_shared<int>(2);
    c.LapTimes = {lap};
    return c;
}

QByteArray ExpectedSmallCompetitor()
{
    PackedRecord driver(92);
    driver.at(0, 7, 4).at(4, 1, 4);
    const QByteArray driverBytes = Splice(
        driver, Texts({8, 16, 24, 32, 40, 48, 56, 64},
                      {{8, QStringLiteral("Ann")}, {24, QStringLiteral("Lee")}, {40, QStringLiteral("Ann Lee")}}));

    PackedRecord section(129);
    // Offsets are packed without alignment: the flag at 92 takes one byte, so the count after it
    // starts at 93.
    section.at(0, 1, 4).at(12, 30000, 4).at(92, 1, 1).at(93, 3, 4);
    const QByteArray sectionBytes = Splice(section, Texts({4, 56, 64, 72}, {{4, QStringLiteral("S1")}}));

    PackedRecord crossing(121);
    crossing.at(8, 95000, 8).at(73, 3, 4).f64(113, 45000.5);
    const QByteArray crossingBytes =
        Splice(crossing, Texts({0, 24, 32, 40, 52, 77}, {{0, QStringLiteral("12")}, {77, QStringLiteral("SF")}}));

    PackedRecord lap(318);
    lap.at(8, 1, 4).at(12, 95000, 8).at(20, 95000, 8).f64(140, 1.25);
    std::vector<Slot> lapParts = Texts(LapTextOffsets, {{60, QStringLiteral("T")}, {68, QStringLiteral("G")}});
    lapParts.push_back({286, 8, List({sectionBytes})});
    lapParts.push_back({294, 8, List({crossingBytes})});
    const QByteArray lapBytes = Splice(lap, lapParts); // the object slot at 302 stays zero

    PackedRecord telemetry(590);
    telemetry.f64(45, 88.25).at(354, 2, 4);
    const QByteArray telemetryBytes = Splice(telemetry, Texts(TelemetryTextOffsets));

    PackedRecord car(6998);
    car.at(16, 4711, 4).at(20, 0x04030201, 4).at(88, -1, 4).at(100, 1, 4).at(144, 95000, 8).at(160, 95000, 8);
    car.f64(332, 101.5).at(380, 1, 1).at(690, -1, 4).at(4290, -1, 4).at(6982, 0, 4).at(6986, 77, 4);
    std::vector<Slot> parts =
        Texts({0,   8,   24,  32,  40,  48,  56,  64,  72,  244, 252, 260, 268, 300,  308,  316,  324,  382,
               419, 427, 435, 443, 451, 459, 467, 475, 483, 491, 499, 570, 578, 4390, 4414, 4435, 4464, 6970},
              {{0, QStringLiteral("12")},
               {8, QStringLiteral("12")},
               {72, QStringLiteral("Ann Lee")},
               {260, QStringLiteral("Active")}});
    parts.push_back({80, 8, List({driverBytes})});
    parts.push_back({694, 8, List({lapBytes})});
    for (int emptyList : {614, 702, 710, 4241, 4302, 4402})
        parts.push_back({emptyList, 8, EmptyList()});
    // The width stays 318, the size in the packed record, while the inserted bytes have the lap's
    // own slots expanded. Eleven laps lie 318 apart from 718 to 3898 and four more from 5674 to
    // 6628.
    for (int embeddedLap : {718, 1036, 1354, 1672, 1990, 2308, 2626, 2944, 3262, 3580, 3898, 5674, 5992, 6310, 6628})
        parts.push_back({embeddedLap, 318, EmptyLap()});
    parts.push_back({4476, 590, telemetryBytes});
    parts.push_back({5068, 590, EmptyTelemetry()}); // the object parts at 4266, 5658 and 5666 stay zero
    return Splice(car, parts);
}

} // namespace

TEST(CompetitorEncoding, SmallCompetitorIsItsPackedBytesWithSlotsExpanded)
{
    const TCompetitorInfo car = SmallCompetitor();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteTo(buffer, car, 1);

    const QByteArray expected = QByteArray::fromHex("02010100") + ExpectedSmallCompetitor();
    // Sizes are compared first so that the loop can't index past the end of the buffer; it then
    // stops at the first differing byte.
    ASSERT_EQ(buffer.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(buffer.data()[i], expected[i]) << "first difference at byte " << i;
    EXPECT_EQ(TVeskDynamic::GetSize(car), expected.size());
}

// The second car gets another number and an extra empty crossing, so a mix-up between list
// elements or a lost default record would show.
TEST(CompetitorEncoding, CompetitorListReadsBackEqualWithoutPictures)
{
    ArrayOfCompetitors cars = {SmallCompetitor(), SmallCompetitor()};
    cars[1].Number = QStringLiteral("7");
    cars[1].LapTimes[0].Crossings.append(TCrossingInfo{});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteTo(buffer, cars, 1);

    // Writing leaves the position at the end, so reading has to go back to the start.
    buffer.seek(0);
    ArrayOfCompetitors read;
    ASSERT_TRUE(TVeskDynamic::ReadFrom(buffer, read, 1));
    ASSERT_EQ(read.size(), 2);
    // The cars written still hold their picture objects and those read have none, so Compare must
    // pass over them to return true.
    EXPECT_TRUE(TVeskDynamic::Compare(cars, read));
    EXPECT_FALSE(read[0].NumberPicture);
    ASSERT_FALSE(read[0].LapTimes.isEmpty());
    ASSERT_FALSE(read[1].LapTimes.isEmpty());
    EXPECT_FALSE(read[0].LapTimes[0].Reserved302);
    EXPECT_EQ(read[1].LapTimes[0].Crossings.size(), 2);
    EXPECT_EQ(read[0].Reserved20.bytes, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}
