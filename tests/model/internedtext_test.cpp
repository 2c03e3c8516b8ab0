/*
 * Checks that texts assigned to InternedText objects end up in one stored copy per distinct text,
 * while the objects still read, compare and hash like a QString. Sharing is shown by comparing
 * constData() pointers, because equal contents alone would not prove it. KeptCount() is static and
 * not tied to one object, so the tests compare it with an earlier reading and not with a fixed
 * number.
 */
#include <gtest/gtest.h>

#include "model/internedtext.h"

#include <QHash>

#include <ostream>
#include <thread>
#include <vector>

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of InternedText. The quotes make an empty text visible in a failure message.
void PrintTo(const InternedText& text, std::ostream* out)
{
    *out << '"' << text.text().toStdString() << '"';
}

TEST(InternedText, EqualTextsShareOneKeptCopy)
{
    InternedText a;
    InternedText b;
    // QString::number allocates at run time and QStringLiteral refers to static data, so the two
    // sources start with different storage.
    a = QString::number(4711);
    b = QStringLiteral("4711");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.text().constData(), b.text().constData());

    const qsizetype kept = InternedText::KeptCount();
    for (int i = 0; i < 100; ++i)
        b = QString::number(4711);
    EXPECT_EQ(InternedText::KeptCount(), kept);
}

TEST(InternedText, NullAndEmptyStayApartButCompareEqual)
{
    InternedText null;
    InternedText empty;
    empty = QString(QLatin1StringView(""));
    ASSERT_FALSE(QString(QLatin1StringView("")).isNull());

    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.text().isNull());
    EXPECT_EQ(null, empty);
    EXPECT_EQ(null, QString());
    EXPECT_EQ(empty, QString());

    // The null QString compares equal to the empty text held here, so an assignment that skipped
    // equal values would leave the object non-null.
    empty = QString();
    EXPECT_TRUE(empty.isNull());

    InternedText cleared;
    cleared = QStringLiteral("G");
    cleared.clear();
    EXPECT_TRUE(cleared.isNull());
}

TEST(InternedText, ReadsLikeTheQStringItHolds)
{
    InternedText flag;
    flag = QLatin1StringView("Y");
    const QString& asText = flag;
    EXPECT_EQ(asText, QStringLiteral("Y"));
    EXPECT_TRUE(flag == QLatin1String("Y"));
    EXPECT_TRUE(flag != QLatin1String("G"));
    EXPECT_TRUE(QStringLiteral("Y") == flag);
    EXPECT_TRUE(flag == u"Y");
    EXPECT_TRUE(flag == QChar(u'Y'));
    EXPECT_EQ(QStringLiteral("Flag ") + flag, QStringLiteral("Flag Y"));
    EXPECT_EQ(flag.size(), 1);
    EXPECT_EQ(flag.at(0), QChar(u'Y'));
    EXPECT_TRUE(flag.startsWith(QLatin1Char('Y')));

    QHash<QString, int> counts;
    counts[flag] = 2;
    EXPECT_EQ(counts.value(flag), 2);

    InternedText line;
    line = QStringLiteral("SF");
    const bool pit = false;
    const QString chosen = pit ? QStringLiteral("PIT") : line.text();
    EXPECT_EQ(chosen, QStringLiteral("SF"));
    EXPECT_LT(line, flag.text());
    EXPECT_LT(line, flag);
}

TEST(InternedText, KeepsItsOwnCopyOfRawData)
{
    char16_t buffer[] = u"77";
    InternedText number;
    // fromRawData copies nothing: the QString points into buffer, and its length of 2 leaves out
    // the terminator. Had the object kept that storage, the write below would turn its text into
    // "97".
    number = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 2);
    buffer[0] = u'9';
    EXPECT_EQ(number, QStringLiteral("77"));
}

TEST(InternedText, OtherCharactersAtAPlaceSeenBeforeFindTheirOwnText)
{
    // The characters' place is the first key of a look-up: a place that held one text and then
    // holds another gives the other.
    char16_t buffer[] = u"41";
    const QChar* place = reinterpret_cast<const QChar*>(buffer);
    InternedText first;
    first = QString::fromRawData(place, 2);
    buffer[1] = u'2';
    InternedText second;
    // Address and length are the same as for "41", so the contents have to be compared as well.
    second = QString::fromRawData(place, 2);
    EXPECT_EQ(first, QStringLiteral("41"));
    EXPECT_EQ(second, QStringLiteral("42"));
    InternedText shorter;
    // The address is the same again and the length is 1, which gives "4" out of "42".
    shorter = QString::fromRawData(place, 1);
    EXPECT_EQ(shorter, QStringLiteral("4"));
}

TEST(InternedText, KeptOrGivenHandsOutTheKeptStorageAndKeepsNothingNew)
{
    const QString unknown = QStringLiteral("never kept %1").arg(17);
    const qsizetype kept = InternedText::KeptCount();
    const QString given = InternedText::KeptOrGiven(unknown);
    // No copy was made: the result shares the argument's storage.
    EXPECT_EQ(given.constData(), unknown.constData());
    EXPECT_EQ(InternedText::KeptCount(), kept);

    InternedText number;
    number = QString::number(318);
    const QString shared = InternedText::KeptOrGiven(QString::number(318));
    EXPECT_EQ(shared, QStringLiteral("318"));
    EXPECT_EQ(shared.constData(), number.text().constData());
}

TEST(InternedText, ManyTextsEachKeepTheirOwnCopy)
{
    // More texts than a thread keeps at hand, so that recent look-ups collide and fall back to the
    // pool, and more than one block of the table of kept texts holds.
    constexpr int count = 70000;
    std::vector<InternedText> first(count);
    for (int i = 0; i < count; ++i)
        first[size_t(i)] = QStringLiteral("T%1").arg(i);
    for (int i = count - 1; i >= 0; --i) {
        InternedText again;
        again = QStringLiteral("T%1").arg(i);
        ASSERT_EQ(again.text(), QStringLiteral("T%1").arg(i));
        ASSERT_EQ(again.text().constData(), first[size_t(i)].text().constData());
    }
}

TEST(InternedText, ThreadsShareTheKeptCopies)
{
    InternedText here;
    here = QStringLiteral("car 31");
    const QChar* there = nullptr;
    std::thread other([&there] {
        InternedText text;
        text = QString::number(31).prepend(QStringLiteral("car "));
        there = text.text().constData();
    });
    // The join orders the thread's write to there before the read below.
    other.join();
    EXPECT_EQ(there, here.text().constData());
}
