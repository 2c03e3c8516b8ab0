/*
 * Tests the JSON value classes by building, editing and cloning documents in memory and comparing
 * their compact text. Containers own their elements and store clones of the containers they are
 * given, while null, false and true are single shared instances that clones and parsed documents
 * point to. Objects keep duplicate names, and access by name works on the last one. Failures
 * arrive as EJsonError, whose message the tests compare through a small helper.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "feed/json/json.h"

namespace {

// Runs the step and hands back the message of the EJsonError it throws. Another kind of exception
// passes through and fails the test.
QString ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EJsonError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

// Joins the names in index order, so one comparison shows both which members are left and how they
// are ordered.
QString MemberNames(const TJsonObject& object)
{
    QString names;
    for (int i = 0; i < object.MemberCount(); ++i)
        names += object.GetMemberName(i);
    return names;
}

} // namespace

TEST(JsonModelTest, SharedNullSurvivesTheArrayThatHeldIt)
{
    {
        // The inner blocks end the life of the array, its clone and the parsed document before the
        // literals are used again. A container that freed its literals would leave the shared
        // instances dangling.
        auto array = std::make_unique<TJsonArray>();
        array->AppendNull();
        array->AppendJson(TJsonNull::Instance());
        array->AppendTrue();
        auto copy = array->Clone();
        // The clone holds the same instance, since cloning a literal gives back the literal
        // itself.
        EXPECT_EQ(copy->GetAt(0), TJsonNull::Instance());
    }
    {
        JsonPtr parsed = TJsonParser().Parse(u"[null,false,true,{\"a\":null}]");
        EXPECT_EQ(parsed->GetAt(1), TJsonFalse::Instance());
    }
    JsonPtr null(TJsonNull::Instance());
    null.reset(); // freeing a literal leaves it
    EXPECT_TRUE(TJsonNull::Instance()->IsNull());
    EXPECT_EQ(TJsonNull::Instance()->ToString(), QStringLiteral("null"));
    EXPECT_EQ(TJsonFalse::Instance()->ToString(), QStringLiteral("false"));
    EXPECT_EQ(TJsonTrue::Instance()->Clone().get(), TJsonTrue::Instance());
}

TEST(JsonModelTest, DeleteByIndexMovesTheLastMemberIntoTheGap)
{
    TJsonObject object;
    object.SetNumber(QStringLiteral("a"), 1);
    object.SetNumber(QStringLiteral("b"), 2);
    object.SetNumber(QStringLiteral("c"), 3);
    // With a, b, c the last member c takes slot 0, which gives c, b. A loop that deletes by index
    // must therefore look at the same index again.
    object.Delete(0);
    EXPECT_EQ(MemberNames(object), QStringLiteral("cb"));
    object.Delete(1);
    EXPECT_EQ(MemberNames(object), QStringLiteral("c"));
    // Deleting by name accepts a name that is missing, while a wrong index throws.
    object.Delete(u"c");
    object.Delete(u"missing");
    EXPECT_EQ(object.MemberCount(), 0);
}

TEST(JsonModelTest, NamedOperationsWorkOnTheLastMemberOfTheName)
{
    const JsonPtr document = TJsonParser().Parse(u"{\"a\":1,\"b\":0,\"a\":2}");
    auto& object = *static_cast<TJsonObject*>(document.get());
    // Find returns the last of the two members called a, at index 2, and tells upper from lower
    // case.
    EXPECT_EQ(object.Find(u"a"), 2);
    EXPECT_EQ(object.Find(u"A"), -1);
    object.SetString(QStringLiteral("a"), QStringLiteral("x"));
    EXPECT_EQ(object.ToString(), QStringLiteral("{\"a\":1,\"b\":0,\"a\":\"x\"}"));
    // Only the last a goes. The first one, hidden until now, is then what the name finds.
    object.Delete(u"a");
    EXPECT_EQ(object.ToString(), QStringLiteral("{\"a\":1,\"b\":0}"));
    object.SetTrue(QStringLiteral("c"));
    EXPECT_EQ(object.ToString(), QStringLiteral("{\"a\":1,\"b\":0,\"c\":true}"));
    // GetMember answers a missing name with null, GetItem with an error.
    EXPECT_EQ(object.GetMember(u"z"), nullptr);
    EXPECT_EQ(ErrorOf([&] { object.GetItem(u"z"); }), QStringLiteral("Item 'z' not found"));
}

TEST(JsonModelTest, EditsObjectMembers)
{
    TJsonObject object;
    object.SetNull(QStringLiteral("n"));
    object.SetFalse(QStringLiteral("f"));
    object.SetNumber(QStringLiteral("x"), 1.5);
    object.SetDateTime(QStringLiteral("d"), 45047.5, 120);
    // SetArray and SetObject return the new container, so it can be filled in the same statement.
    // The array starts with 2 null elements, and the 7 replaces the second.
    object.SetArray(QStringLiteral("a"), 2)->SetNumber(1, 7);
    object.SetObject(QStringLiteral("o"))->SetString(QStringLiteral("s"), QStringLiteral("t"));
    // A null pointer is stored as JSON null, so the member still has a value that can be asked for
    // its kind.
    object.SetJson(QStringLiteral("e"), nullptr);
    EXPECT_EQ(object.ToString(), QStringLiteral("{\"n\":null,\"f\":false,\"x\":1.5,\"d\":\"2023-05-01T12:00:00+02:00\","
                                                "\"a\":[null,7],\"o\":{\"s\":\"t\"},\"e\":null}"));
    EXPECT_TRUE(object.GetMemberValue(6)->IsNull());
    object.SetMemberName(0, QStringLiteral("m"));
    object.SetMemberValue(0, object.GetMember(u"o"));
    EXPECT_EQ(object.GetMemberName(0), QStringLiteral("m"));
    EXPECT_EQ(object.GetObjectItem(u"m")->GetStringItem(u"s")->Value(), QStringLiteral("t"));
    object.SetMemberValue(1, nullptr);
    EXPECT_TRUE(object.GetMemberValue(1)->IsNull());
    object.SetItem(QStringLiteral("x"), TJsonTrue::Instance());
    EXPECT_TRUE(object.GetTrueItem(u"x")->AsBoolean());
    object.DeleteAll();
    EXPECT_EQ(object.ToString(), QStringLiteral("{}"));
}

TEST(JsonModelTest, StoresClonesOfGivenValues)
{
    TJsonObject inner;
    inner.SetNumber(QStringLiteral("v"), 1);
    TJsonArray array;
    // AppendJson returns the stored clone, not its argument, so later edits must go through the
    // returned pointer.
    TJson* stored = array.AppendJson(&inner);
    EXPECT_NE(stored, &inner);
    inner.SetNumber(QStringLiteral("v"), 2);
    EXPECT_EQ(array.ToString(), QStringLiteral("[{\"v\":1}]"));

    // Storing a container inside itself stores a copy of what it held before.
    array.AppendJson(&array);
    EXPECT_EQ(array.ToString(), QStringLiteral("[{\"v\":1},[{\"v\":1}]]"));
    array.SetJson(0, array.GetAt(1));
    EXPECT_EQ(array.ToString(), QStringLiteral("[[{\"v\":1}],[{\"v\":1}]]"));

    TJsonObject object;
    // The first call stores a copy of the empty object, giving {"self":{}}. The second must copy
    // that whole object before it replaces the member, which nests it once more.
    object.SetJson(QStringLiteral("self"), &object);
    object.SetItem(QStringLiteral("self"), &object);
    EXPECT_EQ(object.ToString(), QStringLiteral("{\"self\":{\"self\":{}}}"));
}

TEST(JsonModelTest, EditsArrayElements)
{
    TJsonArray array(2);
    EXPECT_EQ(array.ToString(), QStringLiteral("[null,null]"));
    EXPECT_EQ(array.GetElement(0), TJsonNull::Instance());
    array.SetTrue(0);
    array.SetString(1, QStringLiteral("s"));
    array.AppendNumber(3);
    array.AppendFalse();
    array.AppendDateTime(45047.0, 0);
    array.AppendArray()->AppendNull();
    array.AppendObject()->SetNumber(QStringLiteral("k"), 4);
    EXPECT_EQ(array.ToString(), QStringLiteral("[true,\"s\",3,false,\"2023-05-01T00:00:00+00:00\",[null],{\"k\":4}]"));

    // Each insert shifts the later elements up, so an index refers to the array as it stands at
    // that call. An index equal to ElementCount is allowed and appends.
    array.InsertNumber(0, -1);
    array.InsertNull(array.ElementCount());
    array.InsertString(2, QStringLiteral("i"));
    array.InsertTrue(1);
    array.InsertFalse(1);
    array.InsertObject(0);
    array.InsertArray(0, 1);
    array.InsertDateTime(0, 45047.0, -60);
    array.InsertJson(0, TJsonNull::Instance());
    EXPECT_EQ(array.ToString(), QStringLiteral("[null,\"2023-05-01T00:00:00-01:00\",[null],{},-1,false,true,true,\"i\","
                                               "\"s\",3,false,\"2023-05-01T00:00:00+00:00\",[null],{\"k\":4},null]"));

    // Delete keeps the order here, unlike the object's delete by index. Swap then exchanges the
    // date-time and the empty object, and the smaller count drops everything from index 3 on.
    array.Delete(0);
    array.Swap(0, 2);
    array.SetElementCount(3);
    EXPECT_EQ(array.ToString(), QStringLiteral("[{},[null],\"2023-05-01T00:00:00-01:00\"]"));
    array.SetNull(0);
    array.SetFalse(1);
    array.SetNumber(2, 0.5);
    array.SetElementCount(5);
    array.SetArray(3, 0);
    array.SetObject(4);
    array.SetElement(0, TJsonTrue::Instance());
    array.SetAt(1, nullptr);
    EXPECT_EQ(array.ToString(), QStringLiteral("[true,null,0.5,[],{}]"));
    // Value 0 is the start of the day count, 1899-12-30 at midnight.
    array.SetDateTime(1, 0, 0);
    EXPECT_EQ(array.GetStringAt(1)->Value(), QStringLiteral("1899-12-30T00:00:00+00:00"));
}

TEST(JsonModelTest, RaisesTheMessagesOfWrongIndexesAndKinds)
{
    TJsonArray array;
    array.AppendNumber(1);
    array.AppendString(QStringLiteral("s"));
    TJsonObject object;
    object.SetNumber(QStringLiteral("n"), 1);
    TJsonNumber number(5);

    // The wording tells two failures apart: a typed getter says "expected" when the element is of
    // another kind, and a call on a value that lacks the operation says "required". Inserting
    // fails at 3 and not at 2, since the array holds 2 elements and its count is still a valid
    // place to insert.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { array.GetAt(2); }, "Incorrect index 2"},
        {[&] { array.GetElement(-1); }, "Incorrect index -1"},
        {[&] { array.SetNumber(5, 1); }, "Incorrect index 5"},
        {[&] { array.InsertNull(3); }, "Incorrect index 3"},
        {[&] { array.Delete(2); }, "Incorrect index 2"},
        {[&] { array.Swap(0, 2); }, "Incorrect index 2"},
        {[&] { array.SetElementCount(-1); }, "Value can't be negative"},
        {[&] { TJsonArray bad(-3); }, "Value can't be negative"},
        {[&] { object.GetMemberName(1); }, "Incorrect index 1"},
        {[&] { object.SetMemberValue(-1, nullptr); }, "Incorrect index -1"},
        {[&] { object.Delete(1); }, "Incorrect index 1"},
        {[&] { array.GetNullAt(0); }, "Value 'null' expected"},
        {[&] { array.GetFalseAt(0); }, "Value 'false' expected"},
        {[&] { array.GetTrueAt(0); }, "Value 'true' expected"},
        {[&] { array.GetObjectAt(0); }, "JSON object expected"},
        {[&] { array.GetStringAt(0); }, "JSON string expected"},
        {[&] { array.GetArrayAt(0); }, "JSON array expected"},
        {[&] { array.GetNumberAt(1); }, "JSON number expected"},
        {[&] { object.GetStringItem(u"n"); }, "JSON string expected"},
        {[&] { object.GetNumberItem(u"x"); }, "Item 'x' not found"},
        {[&] { number.GetAt(0); }, "JSON array required"},
        {[&] { number.SetAt(0, nullptr); }, "JSON array required"},
        {[&] { array.GetItem(u"n"); }, "JSON object required"},
        {[&] { number.SetItem(QStringLiteral("n"), nullptr); }, "JSON object required"},
        {[&] { number.AsString(); }, "JSON string required"},
        {[&] { array.GetAt(1)->AsNumber(); }, "JSON number required"},
        {[&] { number.AsBoolean(); }, "JSON boolean required"},
        {[&] { TJsonNull::Instance()->AsBoolean(); }, "JSON boolean required"},
        {[&] { number.AsDateTime(); }, "JSON date/time required"},
        {[&] { array.GetAt(1)->AsDateTimeOffset(); }, "JSON date/time required"},
    };
    for (const auto& [step, message] : cases)
        EXPECT_EQ(ErrorOf(step), QString::fromLatin1(message));
    // None of the failed steps may have changed the array.
    EXPECT_EQ(array.ToString(), QStringLiteral("[1,\"s\"]"));
}

TEST(JsonModelTest, TellsTheKindOfEveryValue)
{
    const JsonPtr document = TJsonParser().Parse(u"[null,false,true,1,\"s\",\"2023-05-01T14:05:00Z\",[],{}]");
    QString kinds;
    for (int i = 0; i < 8; ++i) {
        const TJson* v = document->GetAt(i);
        // Each value yields 8 digits in the order of this list. A date-time text gives 00100001,
        // being both date-time and string, and null gives 00011000, a literal but no boolean.
        for (bool is : {v->IsArray(), v->IsBoolean(), v->IsDateTime(), v->IsLiteral(), v->IsNull(), v->IsNumber(),
                        v->IsObject(), v->IsString()})
            kinds += is ? u'1' : u'0';
        kinds += u' ';
    }
    EXPECT_EQ(kinds, QStringLiteral("00011000 01010000 01010000 00000100 00000001 00100001 10000000 00000010 "));
    EXPECT_FALSE(document->GetAt(2)->IsNull());
    EXPECT_TRUE(document->GetTrueAt(2)->AsBoolean());
    EXPECT_FALSE(document->GetFalseAt(1)->AsBoolean());
    EXPECT_EQ(document->GetNullAt(0), TJsonNull::Instance());
}

TEST(JsonModelTest, ClonesWholeDocuments)
{
    const JsonPtr document = TJsonParser().Parse(u"{\"a\":[1,{\"b\":\"c\"},null],\"a\":true}");
    JsonPtr copy = document->Clone();
    EXPECT_EQ(copy->ToString(), document->ToString());
    EXPECT_EQ(static_cast<TJsonObject*>(copy.get())->MemberCount(), 2);
    // Access by index is needed, as the name a would find the last member, true. The edit reaches
    // two levels down, so a clone that shared inner containers would change the document as well.
    static_cast<TJsonObject*>(copy.get())->GetMemberValue(0)->GetObjectAt(1)->SetNumber(QStringLiteral("b"), 2);
    EXPECT_EQ(document->ToString(), QStringLiteral("{\"a\":[1,{\"b\":\"c\"},null],\"a\":true}"));
}
