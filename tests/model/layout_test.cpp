/*
 * Sample records declare their fields with hand-written offsets and sizes, and CheckLayout
 * compares these for gaps and a wrong total. The offsets describe the declared layout, not where
 * the compiler puts the members, so members are reached through the accessors of each field
 * instead.
 */
#include <gtest/gtest.h>

#include "model/layout.h"

namespace {

struct Inner
{
    int32_t A = 0;
    QString Name;
    static const TypeLayout& Layout()
    {
        static const TypeLayout l =
            RecordLayout<Inner>("Inner", 12, {LAYOUT_FIELD(Inner, 0, A), LAYOUT_FIELD(Inner, 4, Name)});
        return l;
    }
};

struct Outer
{
    bool Flag = false;
    // Fills bytes 1 to 3, so that Nested at offset 4 follows Flag without a gap.
    ReservedBytes<3> Reserved1;
    Inner Nested;
    QList<Inner> Items;
    std::array<double, 2> Pair{};
    static const TypeLayout& Layout()
    {
        static const TypeLayout l = RecordLayout<Outer>(
            "Outer", 40,
            {LAYOUT_FIELD(Outer, 0, Flag), LAYOUT_FIELD(Outer, 1, Reserved1), LAYOUT_FIELD(Outer, 4, Nested),
             LAYOUT_FIELD(Outer, 16, Items), LAYOUT_FIELD(Outer, 24, Pair)});
        return l;
    }
};

struct Broken
{
    int32_t A = 0;
    int64_t B = 0;
    static const TypeLayout& Layout()
    {
        static const TypeLayout l =
            RecordLayout<Broken>("Broken", 16, {LAYOUT_FIELD(Broken, 0, A), LAYOUT_FIELD(Broken, 6, B)});
        return l;
    }
};

} // namespace

TEST(RecordLayout, SoundLayoutHasNoProblems)
{
    EXPECT_TRUE(CheckLayout(Outer::Layout()).isEmpty()) << CheckLayout(Outer::Layout()).join("; ").toStdString();
    EXPECT_TRUE(Outer::Layout().managed);
    ASSERT_GT(Outer::Layout().fields.size(), 4);
    EXPECT_EQ(Outer::Layout().fields[3].type->kind, FieldKind::List);
    // Compares addresses, which holds because Layout() returns a reference to one static object.
    EXPECT_EQ(Outer::Layout().fields[3].type->element, &Inner::Layout());
    EXPECT_EQ(Outer::Layout().fields[4].type->size, 16);
}

TEST(RecordLayout, ReportsGapsAndWrongSize)
{
    const QStringList problems = CheckLayout(Broken::Layout());
    // A is 4 bytes at 0, so B belongs at 4, not 6; B's 8 bytes then end at 14, short of 16. Both
    // are reported, so checking goes on after the first problem.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains("Broken.B at offset 6, expected 4"));
    EXPECT_TRUE(problems[1].contains("ends at 14, size is 16"));
}

TEST(RecordLayout, MemberAccessorsReachTheCppMembers)
{
    Outer o;
    ASSERT_GT(Outer::Layout().fields.size(), 3);
    const FieldLayout& items = Outer::Layout().fields[3];
    // The list is resized through an untyped pointer, and o.Items must show the two new elements.
    items.type->list.resize(items.memberMutable(&o), 2);
    ASSERT_EQ(o.Items.size(), 2);
    auto* second = static_cast<Inner*>(items.type->list.atMutable(items.memberMutable(&o), 1));
    second->Name = "x";
    EXPECT_EQ(o.Items[1].Name, "x");
    EXPECT_STREQ(TypeKindName(*items.type), "tkDynArray");
}
