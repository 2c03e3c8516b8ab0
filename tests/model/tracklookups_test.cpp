#include <gtest/gtest.h>

#include "model/tracklookups.h"

#include <functional>

namespace {

TSectionData Section(const QString& name, const QString& alias)
{
    TSectionData section;
    section.Name = name;
    section.Alias = alias;
    return section;
}

} // namespace

TEST(TrackLookups, SectionByNameWithoutCaseThenByExactAlias)
{
    RaceModel model;
    EXPECT_EQ(FindSection(model, "PIT"), -1);
    model.TrackModel.Sections = {Section("S1", "Turn 1"), Section("PIT", "Pit Lane"), Section("Pit Lane", "")};
    EXPECT_EQ(FindSection(model, "pit"), 1);
    EXPECT_EQ(FindSection(model, "PIT LANE"), 2);
    EXPECT_EQ(FindSection(model, " PIT"), -1);
    EXPECT_EQ(FindSection(model, "Turn 1"), 0);
    EXPECT_EQ(FindSection(model, "TURN 1"), -1);
    EXPECT_EQ(FindSectionByAlias(model, "Pit Lane"), 1);
    EXPECT_EQ(FindSectionByAlias(model, "PIT LANE"), -1);
    EXPECT_EQ(FindSectionByAlias(model, "S1"), -1);
    EXPECT_EQ(FindSectionByAlias(model, ""), 2);
}

TEST(TrackLookups, SectionNameBeyondAsciiMatchesByItsUpperCase)
{
    RaceModel model;
    model.TrackModel.Sections = {Section("S1", ""), Section(QString::fromUtf8("Straße"), ""),
                                 Section(QString::fromUtf8("Épingle"), "")};
    EXPECT_EQ(FindSection(model, "STRASSE"), 1);
    EXPECT_EQ(FindSection(model, QString::fromUtf8("strasse")), 1);
    EXPECT_EQ(FindSection(model, QString::fromUtf8("ÉPINGLE")), 2);
    EXPECT_EQ(FindSection(model, QString::fromUtf8("épingle")), 2);
    EXPECT_EQ(FindSection(model, "EPINGLE"), -1);
    EXPECT_EQ(FindSection(model, "s1"), 0);
}

// The look-up of a stem and a suffix finds what the look-up of the whole name finds, on tracks
// with names and aliases in either case, beyond ASCII and of other lengths.
TEST(TrackLookups, SectionByStemAndSuffixFindsTheWholeName)
{
    const QList<QList<TSectionData>> tracks = {
        {},
        {Section("S1", ""), Section("S1A", ""), Section("S10", "S1B"), Section("s1b", "")},
        {Section("S1", "T1a"), Section("PIT", "S1B"), Section("s1", "S1A"), Section("S1AA", "")},
        {Section(QString::fromUtf8("Straße"), ""), Section(QString::fromUtf8("ÉPA"), "S1a"),
         Section(QString::fromUtf8("S1ß"), ""), Section("T1", QString::fromUtf8("Tß"))},
    };
    const QStringList stems = {"S1", "s1", "T1", "", "PI", "S1A", QString::fromUtf8("ÉP"), QString::fromUtf8("Straß"),
                               "T"};
    const QList<QChar> suffixes = {u'A', u'a', u'B', u'b', u'E', u'0', QChar(0xDF), QChar(0x00DF + 1)};
    for (const QList<TSectionData>& track : tracks) {
        RaceModel model;
        model.TrackModel.Sections = track;
        for (const QString& stem : stems)
            for (const QChar suffix : suffixes)
                EXPECT_EQ(FindSection(model, stem, suffix), FindSection(model, stem + suffix))
                    << stem.toStdString() << " " << int(suffix.unicode()) << " " << track.size();
    }
}

// The split sections marked for the whole track are those the look-up of each two-character
// name followed by "A" or "B" finds, with names and aliases in either case and beyond ASCII.
TEST(TrackLookups, SplitSectionsAreThoseTheNameLookUpFinds)
{
    const QList<QList<TSectionData>> tracks = {
        {},
        {Section("S1", ""), Section("S1A", ""), Section("S2", ""), Section("s2b", ""), Section("S3", ""),
         Section("S3C", ""), Section("S10", "")},
        {Section("t1", ""), Section("T1", "x"), Section("PIT", "t1B"), Section("S4", "S4a"), Section("S5", "S5A"),
         Section("IL", ""), Section("ILA", "")},
        {Section("S1", ""), Section(QString::fromUtf8("Straße"), ""), Section("s1a", "")},
        {Section(QString::fromUtf8("Éa"), ""), Section(QString::fromUtf8("ÉAB"), ""), Section("ab", "")},
        {Section("A", ""), Section("AA", ""), Section("AAA", ""), Section("AAB", "")},
    };
    for (const QList<TSectionData>& track : tracks) {
        RaceModel model;
        model.TrackModel.Sections = track;
        QVarLengthArray<bool, 32> marks;
        MarkSplitSections(model, marks);
        ASSERT_EQ(marks.size(), track.size());
        for (qsizetype i = 0; i < track.size(); ++i) {
            const QString& name = track.at(i).Name;
            const bool expected = name.size() == 2 && (FindSection(model, name + QLatin1Char('A')) >= 0 ||
                                                       FindSection(model, name + QLatin1Char('B')) >= 0);
            EXPECT_EQ(marks[i], expected) << name.toStdString();
        }
    }
}

// The look-up by name keeps its answers while the sections are unchanged. After each way of
// changing them it answers as for a list of the same sections never looked at, and a change to a
// copy of the list leaves the answers of the original alone.
TEST(TrackLookups, SectionByNameFollowsEveryChangeOfTheSections)
{
    using Sections = QList<TSectionData>;
    const Sections start = {Section("S1", "Turn 1"), Section("S2", ""), Section("PIT", "Pit Lane")};
    const QStringList names = {"S1", "s2", "PIT", "Turn 1", "Pit Lane", "S7", "S4", "X9", "", "s1"};
    const auto answers = [&](const RaceModel& model) {
        QList<int> found;
        for (const QString& name : names)
            found.append(FindSection(model, name));
        return found;
    };
    // The answers for the same sections in a list of its own, which the look-up has not seen.
    const auto unseen = [&](const Sections& sections) {
        RaceModel model;
        for (const TSectionData& section : sections)
            model.TrackModel.Sections.append(section);
        return answers(model);
    };
    struct Change
    {
        const char* what;
        std::function<void(Sections&)> apply;
    };
    const Change changes[] = {
        {"a name written through operator[]", [](Sections& s) { s[1].Name = QStringLiteral("X9"); }},
        {"a name edited in place", [](Sections& s) { s[0].Name[1] = u'7'; }},
        {"an alias written", [](Sections& s) { s[2].Alias = QStringLiteral("S4"); }},
        {"a section appended", [](Sections& s) { s.append(Section("S4", "")); }},
        {"the first section removed", [](Sections& s) { s.removeFirst(); }},
        {"sections written through iterators",
         [](Sections& s) {
             for (TSectionData& section : s)
                 section.Alias = section.Name + QLatin1Char('x');
         }},
        {"the list replaced",
         [](Sections& s) {
             s = {Section("X9", "S1"), Section("s7", "")};
         }},
        {"the list cleared", [](Sections& s) { s.clear(); }},
    };
    for (const Change& change : changes) {
        RaceModel model;
        model.TrackModel.Sections = start;
        const QList<int> before = answers(model);
        EXPECT_EQ(before, (QList<int>{0, 1, 2, 0, 2, -1, -1, -1, 1, 0})) << change.what;

        RaceModel copy;
        copy.TrackModel.Sections = model.TrackModel.Sections;
        change.apply(copy.TrackModel.Sections);
        EXPECT_EQ(answers(model), before) << change.what;

        change.apply(model.TrackModel.Sections);
        const QList<int> after = answers(model);
        EXPECT_EQ(after, unseen(model.TrackModel.Sections)) << change.what;
        EXPECT_EQ(answers(model), after) << change.what;
        EXPECT_NE(after, before) << change.what;
    }
}

// A name given in storage that is written over between look-ups is found by its characters of
// the moment.
TEST(TrackLookups, SectionByNameReadsTheNameNotItsStorage)
{
    RaceModel model;
    model.TrackModel.Sections = {Section("S1", ""), Section("S2", "")};
    char16_t characters[] = u"S1";
    const QString name = QString::fromRawData(reinterpret_cast<const QChar*>(characters), 2);
    EXPECT_EQ(FindSection(model, name), 0);
    characters[1] = u'2';
    EXPECT_EQ(FindSection(model, name), 1);
    characters[1] = u'3';
    EXPECT_EQ(FindSection(model, name), -1);
}

TEST(TrackLookups, TimeLineByLatin1NameFindsWhatTheTextFinds)
{
    RaceModel model;
    for (const char* name : {"SF", "T1", "t1", "\xC9P", "SF"}) {
        TTimeLine line;
        line.Name = QString::fromLatin1(name);
        model.TrackModel.TimeLines.append(line);
    }
    for (const char* name : {"SF", "T1", "t1", "\xC9P", "\xE9P", "", "S", "T10"}) {
        const QLatin1StringView bytes(name);
        EXPECT_EQ(FindTimeLine(std::as_const(model), bytes), FindTimeLine(model, QString(bytes), false)) << name;
    }
    EXPECT_EQ(model.TrackModel.TimeLines.size(), 5);
}

TEST(TrackLookups, TimeLineByExactNameOrCreated)
{
    RaceModel model;
    EXPECT_EQ(FindTimeLine(model, "", true), -1);
    EXPECT_TRUE(model.TrackModel.TimeLines.isEmpty());
    EXPECT_EQ(FindTimeLine(model, "SF", false), -1);
    EXPECT_EQ(FindTimeLine(model, "SF", true), 0);
    EXPECT_EQ(FindTimeLine(model, "sf", true), 1);
    EXPECT_EQ(FindTimeLine(model, "SF", true), 0);
    ASSERT_EQ(model.TrackModel.TimeLines.size(), 2);
    EXPECT_EQ(model.TrackModel.TimeLines.at(1).Name, "sf");
    EXPECT_EQ(model.TrackModel.TimeLines.at(1).Distance, -1.0);
    EXPECT_FALSE(model.TrackModel.TimeLines.at(1).IsPitLine);
}

namespace {

struct CarOnTrack
{
    const char* status = "Active";
    const char* lastLine = "L1";
    const char* trackStatus = "G";
    const char* className = "GT";
    int projectedRank = 0;
};

// Cars 0.. in TrackOrder slots 1.. in the given order.
void SetTrack(RaceModel& model, const QList<CarOnTrack>& cars, const char* runType)
{
    model.CurrentSession.RunType = runType;
    model.CompetitorList.clear();
    ResetOrdering(model.TrackOrder);
    for (const CarOnTrack& c : cars) {
        TCompetitorInfo car;
        car.Status = c.status;
        car.Telemetry.LastLine = c.lastLine;
        car.TrackStatus = c.trackStatus;
        car.ClassName = c.className;
        car.ProjectedRank = c.projectedRank;
        model.TrackOrder.append(TScoreboard{static_cast<int32_t>(model.CompetitorList.size()), 0});
        model.CompetitorList.append(car);
    }
}

} // namespace

TEST(TrackLookups, LastCarOnLapOutsideARaceIsTheLastEligibleOnTrack)
{
    RaceModel model;
    EXPECT_EQ(FindLastCarOnLap(model), -1);
    CarOnTrack ok;
    CarOnTrack pitLane;
    pitLane.lastLine = "PI";
    CarOnTrack noLine;
    noLine.lastLine = "";
    CarOnTrack safety;
    safety.className = "Safety";
    CarOnTrack checkered;
    checkered.trackStatus = "C";
    CarOnTrack black;
    black.trackStatus = "K";
    CarOnTrack noFlag;
    noFlag.trackStatus = "";
    CarOnTrack stopped;
    stopped.status = "In Pit";
    SetTrack(model, {ok, ok, pitLane, noLine, safety, checkered, black, noFlag, stopped}, "P");
    EXPECT_EQ(FindLastCarOnLap(model), 1);
    // A slot without a valid car ends the scan.
    model.TrackOrder[5].CompetitorIndex = 40;
    EXPECT_EQ(FindLastCarOnLap(model), -1);
}

TEST(TrackLookups, LastCarOnLapInARaceIsBehindTheLeaderRoundTheLap)
{
    RaceModel model;
    CarOnTrack leader;
    leader.projectedRank = 1;
    CarOnTrack ok;
    CarOnTrack pitLane;
    pitLane.lastLine = "PO";

    SetTrack(model, {ok, ok, leader, ok, ok}, "R");
    EXPECT_EQ(FindLastCarOnLap(model), 1); // the slot just ahead of the leader
    SetTrack(model, {leader, ok, ok, pitLane}, "R");
    EXPECT_EQ(FindLastCarOnLap(model), 2); // leader in slot 1: from the last slot
    SetTrack(model, {pitLane, leader, ok, ok}, "R");
    EXPECT_EQ(FindLastCarOnLap(model), 3); // nobody ahead of the leader: again from the last slot
    SetTrack(model, {ok, ok, ok}, "R");
    EXPECT_EQ(FindLastCarOnLap(model), -1); // no leader
}

TEST(TrackLookups, SafetyCarInARaceIsTheActiveSafetyCarNearestTheBack)
{
    RaceModel model;
    EXPECT_EQ(FindSafetyCar(model), -1);
    CarOnTrack car;
    CarOnTrack safety;
    safety.className = "Safety";
    CarOnTrack safetyInPit = safety;
    safetyInPit.lastLine = "PI";
    CarOnTrack safetyNoLine = safety;
    safetyNoLine.lastLine = "";
    CarOnTrack safetyCheckered = safety;
    safetyCheckered.trackStatus = "C";
    CarOnTrack safetyBlack = safety;
    safetyBlack.trackStatus = "K";
    CarOnTrack safetyNoFlag = safety;
    safetyNoFlag.trackStatus = "";
    CarOnTrack safetyParked = safety;
    safetyParked.status = "In Pit";
    CarOnTrack safetyLower = safety;
    safetyLower.className = "safety";

    SetTrack(model,
             {car, safety, car, safety, safetyInPit, safetyNoLine, safetyCheckered, safetyBlack, safetyNoFlag,
              safetyParked, safetyLower, car},
             "R");
    EXPECT_EQ(FindSafetyCar(model), 3); // no leader needed in a race: from the last slot
    SetTrack(model, {car, car, safetyInPit, safetyParked}, "R");
    EXPECT_EQ(FindSafetyCar(model), -1);
    // A slot without a valid car ends the walk.
    SetTrack(model, {safety, car, car}, "R");
    model.TrackOrder[2].CompetitorIndex = 40;
    EXPECT_EQ(FindSafetyCar(model), -1);
}

TEST(TrackLookups, SafetyCarOutsideARaceIsSearchedBehindTheLeaderRoundTheLap)
{
    RaceModel model;
    CarOnTrack leader;
    leader.projectedRank = 1;
    CarOnTrack car;
    CarOnTrack safety;
    safety.className = "Safety";

    SetTrack(model, {safety, car, leader, safety, car}, "P");
    EXPECT_EQ(FindSafetyCar(model), 0); // ahead of the leader first
    SetTrack(model, {car, car, leader, safety, car}, "Q");
    EXPECT_EQ(FindSafetyCar(model), 3); // none ahead of the leader: again from the last slot
    SetTrack(model, {leader, safety, car, safety, car}, "P");
    EXPECT_EQ(FindSafetyCar(model), 3); // leader in slot 1: from the last slot
    SetTrack(model, {car, safety, car}, "P");
    EXPECT_EQ(FindSafetyCar(model), -1); // no car with projected rank 1
}

// A line is a straight one when the list is empty or holds its name between commas, as looking
// for ",name," in the list finds it.
TEST(TrackLookups, StraightLineIsOneTheListNamesBetweenCommas)
{
    const struct
    {
        const char* list;
        const char* name;
        bool straight;
    } cases[] = {
        {"", "T1", true},
        {",T1,", "T1", true},
        {",T1,", "T", false},
        {",T12,", "T1", false},
        {"T1,", "T1", false},
        {",T1", "T1", false},
        {",SF,SFT,", "SFT", true},
        {",SF,SFT,", "SF", true},
        {",a,,b,", "", true},
        {",a,b,", "", false},
        {",a,b,", "a,b", true},
        {",sf,", "SF", false},
        {",SF,SFT,T1,", "T1", true},
        {",,T1,,", "T1", true},
        {",", "", false},
    };
    for (const auto& c : cases) {
        const QString list = QString::fromLatin1(c.list);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(IsStraightLine(list, name), c.straight) << c.list << " " << c.name;
        EXPECT_EQ(IsStraightLine(list, name), list.isEmpty() || list.contains(u',' + name + u','));
    }
}

// The answers are remembered; a list or a name changed in place after a question is asked about
// anew, and so is a text made in the place of one that went.
TEST(TrackLookups, StraightLineFollowsTextsChangedInPlace)
{
    QString list = QString::fromLatin1(",T1,SF,");
    QString name = QString::fromLatin1("T1");
    EXPECT_TRUE(IsStraightLine(list, name));
    list[1] = u'X';
    EXPECT_FALSE(IsStraightLine(list, name));
    name[0] = u'S';
    name[1] = u'F';
    EXPECT_TRUE(IsStraightLine(list, name));
    list.replace(QLatin1String("SF"), QLatin1String("FS"));
    EXPECT_FALSE(IsStraightLine(list, name));
    for (int round = 0; round < 3; ++round) {
        for (const char* text : {",A,", ",B,", ",A,B,"}) {
            const QString made = QString::fromLatin1(text);
            const QString asked = QString::fromLatin1("B");
            EXPECT_EQ(IsStraightLine(made, asked), made.contains(QLatin1String(",B,"))) << text;
        }
    }
}
