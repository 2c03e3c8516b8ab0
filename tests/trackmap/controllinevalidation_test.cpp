/*
 * Drives ValidateTrackmap, which turns the outline and pit lane lists to start at newly chosen
 * control lines, on a made-up track six metres long. The fixture owns the model, the lock, the
 * prompts and the relayout counter and hands ValidateTrackmap pointers to them, so a test reads
 * the outcome from the point lists, the line names, the collected messages and the count. One test
 * leaves that track aside and holds the in-place turn against the copying one. The cases run from
 * a full turn, through an order that is kept, to a refusal with a message.
 */
#include "trackmap/controllinevalidation.h"

#include "feed/feedinput.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TTimeLine ValidationLine(const char* name, double distance)
{
    TTimeLine line;
    line.Name = QLatin1String(name);
    line.Distance = distance;
    return line;
}

// Not to be copied: validation and the callbacks point at members of this very object, so a copy
// would go on working on the first one's model, lock and counter.
struct ValidationFixture
{
    RaceModel model;
    FeedInput input;
    UserPrompts prompts;
    QStringList messages;
    int relayouts = 0;
    ControlLineValidation validation;

    ValidationFixture()
    {
        prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        validation.Model = &model;
        validation.Lock = &input.InputLock;
        validation.Prompts = &prompts;
        // Runs inside ValidateTrackmap. That the lock can be taken here shows the function has let
        // go of it before it asks for the relayout.
        validation.RelayoutMaps = [this] {
            EXPECT_TRUE(input.InputLock.try_lock());
            input.InputLock.unlock();
            ++relayouts;
        };
        // Seven points 0..6, point 6 at the place of point 0; x tells the old index.
        for (int i = 0; i < 7; ++i) {
            model.TrackMap.TrackPoints.push_back(TTrackArray{double(i), double(i), 0, 0, false});
            model.TrackMap.PitPoints.push_back(TTrackArray{double(i), double(i), 1, 0, false});
        }
        TTrackData& track = model.TrackModel;
        track.TrackLengthMetres = 6;
        track.SFLine = QStringLiteral("SF");
        track.PitSFLine = QStringLiteral("SFP");
        // SF and Z share distance 0 under different names, so a test can ask for a new name that
        // needs no turn; the -1 of U marks a line that was not measured.
        track.TimeLines = {ValidationLine("SF", 0), ValidationLine("SFP", 0), ValidationLine("T2", 2),
                           ValidationLine("T3", 3), ValidationLine("U", -1),  ValidationLine("Z", 0)};
    }

    std::vector<double> Column(const TrackPointList& points, double TTrackArray::*field) const
    {
        std::vector<double> values;
        for (const TTrackArray& point : points)
            values.push_back(point.*field);
        return values;
    }
};

} // namespace

TEST(ControlLineValidation, TurnsTheListsToStartAtTheNewLines)
{
    ValidationFixture f;
    ValidateTrackmap(f.validation, QStringLiteral("T2"), QStringLiteral("T3"));
    const TrackMapState& map = f.model.TrackMap;
    // From index 2 the list runs to 6, skips point 0 because point 6 already stands at that place,
    // goes on with 1 and closes with 2 again, so it keeps seven points.
    EXPECT_EQ(f.Column(map.TrackPoints, &TTrackArray::X), (std::vector<double>{2, 3, 4, 5, 6, 1, 2}));
    // Distances count from the new line: old point 6 is 6 - 2 = 4 past it, old point 1 is 1 + 6 -
    // 2 = 5, and the closing point has 0, not 6.
    EXPECT_EQ(f.Column(map.TrackPoints, &TTrackArray::Distance), (std::vector<double>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(f.Column(map.PitPoints, &TTrackArray::X), (std::vector<double>{3, 4, 5, 6, 1, 2, 3}));
    // The pit lane takes the outline's distances by index.
    EXPECT_EQ(f.Column(map.PitPoints, &TTrackArray::Distance), (std::vector<double>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(f.model.TrackModel.SFLine, QStringLiteral("T2"));
    EXPECT_EQ(f.model.TrackModel.StartLine, QStringLiteral("T2"));
    EXPECT_EQ(f.model.TrackModel.PitSFLine, QStringLiteral("T3"));
    EXPECT_EQ(f.model.TrackModel.LastTrackMessage, QStringLiteral("X"));
    EXPECT_EQ(f.relayouts, 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ControlLineValidation, TheTurnInPlaceGivesTheTurnedCopyForEveryStart)
{
    // An outline whose last point is not its first one, so every point read shows.
    TrackPointList points;
    for (int i = 0; i < 6; ++i)
        points.push_back(TTrackArray{double(i), 0, 0, 0, false});
    // With six points, 0 to 5 are valid starts; -2, -1, 6 and 7 lie outside the list, and there
    // too both functions must agree.
    for (int start = -2; start <= 7; ++start) {
        TrackPointList turned = points;
        TurnTrackPoints(turned, start);
        const ValidationFixture f;
        EXPECT_EQ(f.Column(turned, &TTrackArray::X), f.Column(TurnedTrackPoints(points, start), &TTrackArray::X))
            << "start " << start;
    }
    TrackPointList none;
    TurnTrackPoints(none, 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ControlLineValidation, NamesInForceOrALineAtZeroKeepTheOrder)
{
    // The first case repeats the names in force; the second changes the name but not the place.
    const struct
    {
        const char* sf;
        const char* pit;
    } cases[] = {{"SF", "SFP"}, {"Z", "SFP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sf);
        ValidationFixture f;
        const TrackMapState before = f.model.TrackMap;
        ValidateTrackmap(f.validation, QLatin1String(c.sf), QLatin1String(c.pit));
        EXPECT_EQ(f.model.TrackMap.TrackPoints, before.TrackPoints);
        EXPECT_EQ(f.model.TrackMap.PitPoints, before.PitPoints);
        EXPECT_EQ(f.model.TrackModel.LastTrackMessage, QStringLiteral("X")); // rebuilt all the same
        EXPECT_EQ(f.relayouts, 1);
    }
}

TEST(ControlLineValidation, AnUnknownControlLineStillTurnsThePitLane)
{
    ValidationFixture f;
    const TrackPointList outline = f.model.TrackMap.TrackPoints;
    // The two lines are handled apart: NOPE costs a message and leaves the outline and SFLine
    // alone, while T2 is still found and puts pit point 2 in front.
    ValidateTrackmap(f.validation, QStringLiteral("NOPE"), QStringLiteral("T2"));
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Track Control Line (NOPE) not found.")});
    EXPECT_EQ(f.model.TrackMap.TrackPoints, outline);
    EXPECT_EQ(f.model.TrackMap.PitPoints[0].X, 2);
    EXPECT_EQ(f.model.TrackModel.SFLine, QStringLiteral("SF"));
    EXPECT_EQ(f.relayouts, 1);
}

TEST(ControlLineValidation, RefusesALineWithoutAPlaceOnTheMap)
{
    // Unlike an unknown name, a known line without a place stops the whole request: in the second
    // case T2 alone would be valid, yet the outline is not turned either.
    const struct
    {
        const char* name;
        const char* sf;
        const char* pit;
        bool emptyOutline;
    } cases[] = {{"unmeasured", "U", "SFP", false},
                 {"unmeasured pit line", "T2", "U", false},
                 {"empty outline", "T2", "SFP", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationFixture f;
        if (c.emptyOutline)
            f.model.TrackMap.TrackPoints.clear();
        f.model.TrackModel.TimeLines.push_back(ValidationLine("FAR", 60));
        const RaceModel& model = f.model;
        const TrackMapState before = model.TrackMap;
        const QList<TTimeLine> lines = model.TrackModel.TimeLines;
        ValidateTrackmap(f.validation, QLatin1String(c.sf), QLatin1String(c.pit));
        EXPECT_EQ(f.messages.size(), 1);
        EXPECT_EQ(model.TrackMap.TrackPoints, before.TrackPoints);
        EXPECT_EQ(model.TrackMap.PitPoints, before.PitPoints);
        EXPECT_EQ(model.TrackModel.TimeLines, lines);
        EXPECT_EQ(model.TrackModel.SFLine, QStringLiteral("SF"));
    }
    // Here the far line is itself chosen: 60 is more than the track length of 6, so the outline
    // has no point for it.
    ValidationFixture beyond;
    beyond.model.TrackModel.TimeLines.push_back(ValidationLine("FAR", 60));
    ValidateTrackmap(beyond.validation, QStringLiteral("FAR"), QStringLiteral("SFP"));
    EXPECT_EQ(beyond.messages.size(), 1);
    EXPECT_EQ(beyond.model.TrackModel.SFLine, QStringLiteral("SF"));
}
