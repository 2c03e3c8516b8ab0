/*
 * Pins down the packed layout of the car records: total sizes, field offsets, and that a new
 * record is zero and empty throughout. Records() lists the types behind a common, type-free
 * interface, and the first two tests walk that list using each type's layout description. The last
 * test looks up single fields by name. The sizes and offsets are those of the packed form, not of
 * the C++ objects.
 */
#include <gtest/gtest.h>

#include "model/competitor.h"
#include "model/laprecords.h"
#include "model/telemetry.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace {

// Hides the record type behind void pointers so that different records fit in one list. A pointer
// from make may only go to the destroy of the same case, which casts it back to the right type.
struct RecordCase
{
    const TypeLayout& (*layout)();
    int size;
    std::function<void*()> make; // a default-constructed record
    std::function<void(void*)> destroy;
};

// T() value-initializes the record; size is the expected packed size in bytes.
template <class T> RecordCase Case(int size)
{
    return {&T::Layout, size, [] { return static_cast<void*>(new T()); }, [](void* p) { delete static_cast<T*>(p); }};
}

// The numbers are written out by hand rather than taken from the layouts, so a field that is
// added, dropped or resized shows up as a difference.
std::vector<RecordCase> Records()
{
    return {
        Case<TSectionTimes>(129),       Case<TCrossingInfo>(121),    Case<TLapTimes>(318),
        Case<TTeamDriver>(92),          Case<TStint>(132),           Case<TTelemetryData>(590),
        Case<ArrayOfTelemetryData>(20), Case<TCompetitorInfo>(6998),
    };
}

// Offset of a named field, -1 when the record has no such field.
int OffsetOf(const TypeLayout& layout, const char* name)
{
    // Names are compared exactly, including case.
    for (const FieldLayout& f : layout.fields)
        if (qstrcmp(f.name, name) == 0)
            return f.offset;
    return -1;
}

// Fields of a value that are not zero, empty or none, by path.
void CollectNonZero(const TypeLayout& type, const void* value, const QString& path, QStringList& out)
{
    switch (type.kind) {
    case FieldKind::Record:
        // The member function finds the field inside the C++ object; the packed offset would be
        // wrong here, as the object has its own alignment. The path grows with each level, so a
        // failure names the exact field.
        for (const FieldLayout& f : type.fields)
            CollectNonZero(*f.type, f.member(value), path + QLatin1Char('.') + QLatin1String(f.name), out);
        return;
    case FieldKind::StaticArray: {
        // The arrays of these records hold numbers, whose C++ size is their packed width.
        const auto* bytes = static_cast<const char*>(value);
        for (int i = 0; i < type.count; ++i)
            CollectNonZero(*type.element, bytes + i * type.element->size, path + QStringLiteral("[%1]").arg(i), out);
        return;
    }
    case FieldKind::Text:
        // The two kinds of text are different C++ types, so the flag has to be checked before the
        // cast.
        if (type.interned ? !static_cast<const InternedText*>(value)->isEmpty()
                          : !static_cast<const QString*>(value)->isEmpty())
            out << path;
        return;
    case FieldKind::List:
        if (type.list.size(value) != 0)
            out << path;
        return;
    case FieldKind::ObjectRef:
        if (*static_cast<const ObjectHandle*>(value))
            out << path;
        return;
    case FieldKind::Double:
        if (*static_cast<const double*>(value) != 0.0)
            out << path;
        return;
    case FieldKind::Variant:
        // A variant is reported whatever it holds, so a record that contains one cannot pass as
        // empty.
        out << path;
        return;
    case FieldKind::Bytes: {
        // Reserved runs, inline or kept out of line.
        std::vector<uint8_t> bytes(static_cast<size_t>(type.size));
        ReadReservedRun(type, value, bytes.data());
        for (uint8_t b : bytes)
            if (b != 0) {
                // One byte is enough, and returning here lists the path only once.
                out << path;
                return;
            }
        return;
    }
    default: {
        // Integers, booleans and characters: their C++ storage is their packed width of plain
        // bytes.
        const auto* bytes = static_cast<const uint8_t*>(value);
        for (int i = 0; i < type.size; ++i)
            if (bytes[i] != 0) {
                out << path;
                return;
            }
    }
    }
}

} // namespace

// CheckLayout returns its findings as text, and an empty list means that the layout is sound.
TEST(CarRecords, LayoutsAreContiguousAndHaveTheirPackedSizes)
{
    for (const RecordCase& c : Records()) {
        const TypeLayout& layout = c.layout();
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(layout.size, c.size);
        const QStringList problems = CheckLayout(layout);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    }
}

TEST(CarRecords, NewRecordIsAllZeroAndEmpty)
{
    for (const RecordCase& c : Records()) {
        const TypeLayout& layout = c.layout();
        SCOPED_TRACE(layout.name);
        void* record = c.make();
        QStringList nonZero;
        CollectNonZero(layout, record, QLatin1String(layout.name), nonZero);
        // EXPECT lets the loop go on after a failure, so the record is still destroyed below.
        EXPECT_TRUE(nonZero.isEmpty()) << nonZero.join(", ").toStdString();
        c.destroy(record);
    }
}

// The total size would stay the same if two fields of equal width changed places, so chosen fields
// are checked one by one.
TEST(CarRecords, FieldsThatFilesDependOnSitAtTheirOffsets)
{
    struct Spot
    {
        const TypeLayout& layout;
        const char* field;
        int offset;
    };
    const Spot spots[] = {
        // A section keeps TimesPassed before PassesMade, a lap the other way round.
        {TSectionTimes::Layout(), "TimesPassed", 84},
        {TSectionTimes::Layout(), "PassesMade", 88},
        {TLapTimes::Layout(), "PassesMade", 52},
        {TLapTimes::Layout(), "TimesPassed", 56},
        // A one-byte flag moves the push-to-pass counters of a section to odd offsets.
        {TSectionTimes::Layout(), "PushToPassInSection", 92},
        {TSectionTimes::Layout(), "PushToPassLeft", 93},
        {TLapTimes::Layout(), "Sections", 286},
        {TLapTimes::Layout(), "Crossings", 294},
        {TTelemetryData::Layout(), "BiometricValues", 221},
        {TTelemetryData::Layout(), "CurrentSection", 354},
        {ArrayOfTelemetryData::Layout(), "Samples", 12},
        {TCompetitorInfo::Layout(), "BestLap", 718},
        {TCompetitorInfo::Layout(), "Selected", 4216},
        {TCompetitorInfo::Layout(), "NumberPicture", 4266},
        {TCompetitorInfo::Layout(), "Telemetry", 4476},
        {TCompetitorInfo::Layout(), "DriverIndex", 6982},
    };
    // A renamed or removed field gives -1, which matches none of the offsets above, so it fails
    // too.
    for (const Spot& s : spots)
        EXPECT_EQ(OffsetOf(s.layout, s.field), s.offset) << s.layout.name << "." << s.field;
}
