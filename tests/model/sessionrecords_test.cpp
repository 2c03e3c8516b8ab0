/*
 * Pins the binary shape of the session, track and replay records through the field tables their
 * Layout() calls return. One test compares total sizes and runs CheckLayout on each listed record,
 * another compares the offsets of chosen fields, and the last looks at a variant-typed field. The
 * two helpers look fields up by name, so reordering a table matters here only when it moves an
 * offset.
 */
#include <gtest/gtest.h>

#include "model/classrecords.h"
#include "model/crossinglogs.h"
#include "model/orderings.h"
#include "model/replaystate.h"
#include "model/sessionrecords.h"
#include "model/trackrecords.h"

#include <QStringList>

namespace {

// Names are compared exactly, case included, and the first match wins. The result points at the
// layout's own entry, not a copy, and is null when no name matches.
const FieldLayout* FieldNamed(const TypeLayout& layout, const char* name)
{
    for (const FieldLayout& f : layout.fields)
        if (qstrcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

int OffsetOf(const TypeLayout& layout, const char* name)
{
    const FieldLayout* f = FieldNamed(layout, name);
    // The expected offsets below are all positive, so -1 for a missing or renamed field fails the
    // comparison instead of crashing the test.
    return f ? f->offset : -1;
}

} // namespace

TEST(SessionRecords, LayoutsAreContiguousAndHaveTheirPackedSizes)
{
    const struct
    {
        const TypeLayout& layout;
        int size;
    } records[] = {
        {TSessionInfo::Layout(), 1161}, {TTrackData::Layout(), 223},    {TSectionData::Layout(), 109},
        {TTimeLine::Layout(), 94},      {TClassLeader::Layout(), 1022}, {TFlagInfo::Layout(), 88},
        {TAnnouncements::Layout(), 36}, {TScoreboard::Layout(), 8},     {TValuePair::Layout(), 32},
        {THeatMap::Layout(), 16},       {TLapInfo::Layout(), 44},       {TLineCrossings::Layout(), 40},
        {TLapDetails::Layout(), 16},    {TReplayState::Layout(), 9210},
    };
    for (const auto& r : records) {
        // Both checks below report the record's name on failure, and the loop still goes on to the
        // remaining records.
        SCOPED_TRACE(r.layout.name);
        EXPECT_EQ(r.layout.size, r.size);
        const QStringList problems = CheckLayout(r.layout);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    }
}

TEST(SessionRecords, FieldsThatFilesDependOnSitAtTheirOffsets)
{
    const struct
    {
        const TypeLayout& layout;
        const char* field;
        int offset;
    } spots[] = {
        // A single UTF-16 pit state moves the time divisor to an odd offset.
        {TSessionInfo::Layout(), "PitState", 293},
        {TSessionInfo::Layout(), "TimeDivisor", 311},
        {TSessionInfo::Layout(), "GreenTime", 233},
        {TSessionInfo::Layout(), "Metric", 459},
        {TSessionInfo::Layout(), "ProjectedFinish", 460},
        {TSessionInfo::Layout(), "ManufacturerPoints", 1113},
        {TSessionInfo::Layout(), "SafetyCarIndex", 1145},
        {TSessionInfo::Layout(), "FirstCarCheckerIndex", 1149},
        {TTrackData::Layout(), "Sections", 175},
        {TTrackData::Layout(), "TimeLines", 215},
        {TTimeLine::Layout(), "LastCrossingTimeOfDay", 30},
        {TSectionData::Layout(), "Kind", 69},
        {TClassLeader::Layout(), "DefaultLap", 672},
        {TValuePair::Layout(), "Value", 8},
        {TReplayState::Layout(), "Competitors", 1162},
        {TReplayState::Layout(), "LeaderTrackOrder", 8232},
        {TReplayState::Layout(), "SessionAverageSections", 8892},
    };
    for (const auto& s : spots)
        EXPECT_EQ(OffsetOf(s.layout, s.field), s.offset) << s.layout.name << "." << s.field;
    // Stops the test here when the field is missing, since the next line dereferences the pointer.
    ASSERT_NE(FieldNamed(TSessionInfo::Layout(), "PitState"), nullptr);
    EXPECT_EQ(FieldNamed(TSessionInfo::Layout(), "PitState")->type->kind, FieldKind::Char16);
}

// The variant fills the rest of its pair: offset 8 plus 24 bytes gives the 32 expected for
// TValuePair above.
TEST(SessionRecords, ManufacturerPointsHoldAVariantTheSerializerCannotStore)
{
    const FieldLayout* value = FieldNamed(TValuePair::Layout(), "Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type->size, 24);
    EXPECT_STREQ(TypeKindName(*value->type), "tkVariant");
    EXPECT_TRUE(TSessionInfo::Layout().managed);
}
