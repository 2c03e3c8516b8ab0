/*
 * Checks how a map is loaded from a point file, an ini file, a folder or a zip archive, and how a
 * circle stands in for a map. The load tests write small files into the temporary folder of a
 * MapLoadFixture, call load(), and compare the returned status with the model and the recorded
 * messages. The outline is read first, then the pit lane and then the definition, and a failure
 * keeps whatever the earlier steps had reached. The archive tests also look at the disk, since a
 * refused archive must leave nothing behind. The circle tests call the builders directly and check
 * their geometry and the length prompt.
 */
#include "trackmap/trackmapload.h"

#include "model/racemodel.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The macro has to expand to a string literal, as QStringLiteral accepts nothing else. The samples
// folder lies two levels above the test data.
const QString kMapSamplesFolder = QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/");
const QString kTrackMapsFolder = QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/trackmaps/");

// The context points at members and the callbacks capture this, so a fixture must not be copied or
// moved after construction.
struct MapLoadFixture
{
    QTemporaryDir dir;
    RaceModel model;
    std::mutex lock;
    UserPrompts prompts;
    QStringList messages;
    // What the length prompt returns; without a value it stands for a cancelled prompt.
    std::optional<QString> lengthAnswer;
    int definitionsRead = 0;
    TrackMapLoadContext context;

    MapLoadFixture()
    {
        prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        // Prompts go into the same list as messages, so an empty list also proves that nothing was
        // asked.
        prompts.input = [this](const QString&, const QString& prompt, const QString&) {
            messages << prompt;
            return lengthAnswer;
        };
        context.Model = &model;
        context.Lock = &lock;
        context.Prompts = &prompts;
        // Archives are unpacked into this folder, and giving the folder itself to load() means its
        // "map.csv".
        context.MapsFolder = dir.path();
        // Takes the place of reading the ini file and only counts, so a test can tell whether a
        // load got as far as the definition.
        context.LoadTrackDefinition = [this] {
            EXPECT_TRUE(lock.try_lock()); // the definition is read without the lock held
            lock.unlock();
            ++definitionsRead;
        };
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Returns the full path, ready to be passed to load(). The file is closed on return, so its
    // bytes are on disk by then.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    TrackMapLoadResult load(const QString& file) { return LoadTrackMapFile(context, file); }
};

TTimeLine MapLine(const char* name, double distance)
{
    TTimeLine line;
    line.Name = QLatin1String(name);
    line.Distance = distance;
    return line;
}

// Sets only the names; lengths and distances stay at their defaults, so values found later were
// worked out by the load.
TSectionData MapSection(const char* name, const char* start, const char* end)
{
    TSectionData section;
    section.Name = QLatin1String(name);
    section.StartLine = QLatin1String(start);
    section.EndLine = QLatin1String(end);
    return section;
}

// Points along x: point i at (i, 2 i) with distance i; `pitY` sets the y of a pit lane.
QByteArray MapPointLines(int count, int pitY = -1)
{
    // The fields are number, distance, x and y. Callers that expect a successful load pass 4, 7,
    // 10 or 4024 points, all of the form 3n + 1, so the loader has no points to add and the sizes
    // can be compared directly.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(i) + ',' + QByteArray::number(i) + ',' +
                QByteArray::number(pitY >= 0 ? pitY : 2 * i) + '\n';
    return text;
}

} // namespace

TEST(TrackMapLoad, ChosenPitLaneFileLoadsItsOutlineWithIt)
{
    MapLoadFixture f;
    f.write(QStringLiteral("Track.csv"), MapPointLines(7));
    f.write(QStringLiteral("Track_Pit.csv"), MapPointLines(4, 9));
    // The file chosen is the pit lane, yet the load goes by the base name: "_Pit" is dropped to
    // find Track.csv, which also becomes the map file name.
    const TrackMapLoadResult result = f.load(f.path(QStringLiteral("Track_Pit.csv")));
    EXPECT_EQ(result.Status, TrackMapLoadStatus::Loaded);
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Track.csv")));
    EXPECT_EQ(f.model.TrackMap.TrackPoints.size(), 7);
    ASSERT_EQ(f.model.TrackMap.PitPoints.size(), 4);
    // In the outline this point has y = 2, so 9 shows that the points came from the pit lane file.
    EXPECT_EQ(f.model.TrackMap.PitPoints[1].Y, 9);
    EXPECT_EQ(f.definitionsRead, 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(TrackMapLoad, WithoutPitLaneFileReadsTheOutlineAsPitLane)
{
    MapLoadFixture f;
    // The first two lines carry extra fields that an outline uses and a pit lane ignores, which
    // shows under which rules each list was read.
    f.write(QStringLiteral("map.csv"), "0,0,1,2,5,T\n1,1,3,4,5,T\n2,2,5,6\n3,3,7,8\n");
    // The maps folder alone stands for its "map.csv".
    EXPECT_EQ(f.load(f.dir.path()).Status, TrackMapLoadStatus::Loaded);
    const TrackPointList& pit = f.model.TrackMap.PitPoints;
    ASSERT_EQ(pit.size(), 4);
    // The file has 5 and T as its fifth and sixth fields here; under the pit lane rules they
    // become 0 and false.
    EXPECT_EQ(pit[1], (TTrackArray{1, 3, 4, 0, false})); // the pit-lane rules: four fields only
    EXPECT_TRUE(f.model.TrackMap.TrackPoints[1].OutlinePoint);
}

TEST(TrackMapLoad, AMissingFileAsksForAnother)
{
    MapLoadFixture f;
    // A missing file has a status of its own and shows no message; asking for another file is left
    // to the caller.
    EXPECT_EQ(f.load(f.path(QStringLiteral("none.csv"))).Status, TrackMapLoadStatus::AskForFile);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(TrackMapLoad, ADefinitionFileChosenLoadsItsPointFile)
{
    MapLoadFixture f;
    f.write(QStringLiteral("Oval.csv"), MapPointLines(4));
    f.write(QStringLiteral("Oval.ini"), "[Track]\n");
    EXPECT_EQ(f.load(f.path(QStringLiteral("Oval.ini"))).Status, TrackMapLoadStatus::Loaded);
    // The point file, not the ini file that was chosen, is recorded as the map.
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Oval.csv")));
}

TEST(TrackMapLoad, BadOutlineKeepsThePreviousMap)
{
    MapLoadFixture f;
    f.write(QStringLiteral("Good.csv"), MapPointLines(4));
    ASSERT_EQ(f.load(f.path(QStringLiteral("Good.csv"))).Status, TrackMapLoadStatus::Loaded);
    // A copy and not a reference, because the failing loads below work on the same model.
    const TrackMapState before = f.model.TrackMap;

    const QString bad = f.write(QStringLiteral("Bad.csv"), "Point,Distance,X,Y\n0,0,1,1\n");
    EXPECT_EQ(f.load(bad).Status, TrackMapLoadStatus::Failed);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QStringLiteral("error in trackmap:") + bad + QStringLiteral(" on line 1"));
    EXPECT_EQ(f.model.TrackMap.TrackPoints, before.TrackPoints);
    EXPECT_EQ(f.model.TrackMap.PitPoints, before.PitPoints);
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Good.csv")));
    // Still the one read of the good map; a failed outline ends the load before the definition.
    EXPECT_EQ(f.definitionsRead, 1);

    // An unreadable file (a folder named like a map) too.
    f.messages.clear();
    // Only the maps folder itself stands for a map file. Another folder is treated as a file that
    // cannot be opened, which gives a message without a line number.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("Folder.csv")));
    EXPECT_EQ(f.load(f.path(QStringLiteral("Folder.csv"))).Status, TrackMapLoadStatus::Failed);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Error loading track map!")});
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Good.csv")));
    EXPECT_EQ(f.model.TrackMap.TrackPoints, before.TrackPoints);
}

TEST(TrackMapLoad, BadPitLaneLineKeepsTheNewOutline)
{
    MapLoadFixture f;
    f.write(QStringLiteral("T.csv"), MapPointLines(7));
    // The first line is valid and the second has "x" where a number belongs.
    const QString pit = f.write(QStringLiteral("T_Pit.csv"), "0,0,1,1\n1,1,x,1\n");
    // A status between the other two: the new outline is in place, but the load stopped at the pit
    // lane.
    EXPECT_EQ(f.load(f.path(QStringLiteral("T.csv"))).Status, TrackMapLoadStatus::OutlineLoaded);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("error in Pitmap:") + pit + QStringLiteral(" on line 2")});
    EXPECT_EQ(f.model.TrackMap.TrackPoints.size(), 7);
    // The valid first line is dropped too, so a pit lane is never left half read.
    EXPECT_TRUE(f.model.TrackMap.PitPoints.isEmpty());
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("T.csv")));
    // The definition comes after the pit lane, so it is not reached.
    EXPECT_EQ(f.definitionsRead, 0);
}

TEST(TrackMapLoad, RefusesAPointFileAboveTheCapWithoutReadingIt)
{
    MapLoadFixture f;
    f.write(QStringLiteral("Good.csv"), MapPointLines(4));
    ASSERT_EQ(f.load(f.path(QStringLiteral("Good.csv"))).Status, TrackMapLoadStatus::Loaded);
    QFile big(f.path(QStringLiteral("Big.csv")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 65 MiB is just above the cap of 64 MiB. Resizing sets the length without writing the
    // content.
    ASSERT_TRUE(big.resize(qint64(65) << 20)); // sparse: it is never read
    big.close();
    EXPECT_EQ(f.load(big.fileName()).Status, TrackMapLoadStatus::Failed);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("64 MiB")));
    // The four points of the good map are still there, so the size is checked before the old map
    // is given up.
    EXPECT_EQ(f.model.TrackMap.TrackPoints.size(), 4);
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Good.csv")));
}

TEST(TrackMapLoad, ReadsTheRealMapsWhole)
{
    const struct
    {
        // Number of points in the file itself, before the loader extends the list.
        QString file;
        qsizetype points;
    } maps[] = {{kMapSamplesFolder + QStringLiteral("Austin_map.csv"), 5508},
                {kTrackMapsFolder + QStringLiteral("IMS_map.csv"), 4022}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.file.toStdString());
        MapLoadFixture f;
        EXPECT_EQ(f.load(m.file).Status, TrackMapLoadStatus::Loaded);
        EXPECT_TRUE(f.messages.isEmpty());
        const TrackPointList& points = f.model.TrackMap.TrackPoints;
        const qsizetype last = m.points - 1;
        // The list is padded until the index of its last point is a multiple of 3. For 5508 points
        // last is 5507, one is added and 5509 result; for 4022 points last is 4021, two are added
        // and 4024 result.
        ASSERT_EQ(points.size(), last + (3 - last % 3) % 3 + 1);
        EXPECT_EQ(points[last].Distance, double(last)); // every point of the file is read
        // These maps load without a pit lane file, so the outline serves as pit lane and both
        // lists are equally long.
        EXPECT_EQ(f.model.TrackMap.PitPoints.size(), points.size());
    }
}

TEST(TrackMapLoad, DerivesTheTrackLengthFromThePointCount)
{
    MapLoadFixture f;
    f.write(QStringLiteral("L.csv"), MapPointLines(4024));
    ASSERT_EQ(f.load(f.path(QStringLiteral("L.csv"))).Status, TrackMapLoadStatus::Loaded);
    // One point counts as one metre: 4024 / 1609.344 = 2.50040 miles, kept to four decimals.
    EXPECT_DOUBLE_EQ(f.model.TrackModel.TrackLength, 2.5004);
    // A known length builds the circle track.
    EXPECT_EQ(f.model.TrackMap.CirclePoints.size(), 4024);

    MapLoadFixture known;
    // A length that is already known wins over the one derived from the points, which would again
    // be 2.5004.
    known.model.TrackModel.TrackLength = 1.5;
    known.write(QStringLiteral("L.csv"), MapPointLines(4024));
    ASSERT_EQ(known.load(known.path(QStringLiteral("L.csv"))).Status, TrackMapLoadStatus::Loaded);
    EXPECT_EQ(known.model.TrackModel.TrackLength, 1.5);
}

TEST(TrackMapLoad, AnotherWindowLeavesTheSharedListsUntouched)
{
    MapLoadFixture f;
    f.write(QStringLiteral("T.csv"), MapPointLines(7));
    // Ten pit points against seven in the outline, so a mix-up of the two lists would show in
    // their sizes.
    f.write(QStringLiteral("T_Pit.csv"), MapPointLines(10, 3));
    ASSERT_EQ(f.load(f.path(QStringLiteral("T.csv"))).Status, TrackMapLoadStatus::Loaded);
    const TrackMapState before = f.model.TrackMap;
    f.write(QStringLiteral("Other.csv"), MapPointLines(4));
    // The load itself still succeeds for a further window; only the lists, the map name and the
    // definition of the main map must stay as they are.
    f.context.MainMap = false;
    EXPECT_EQ(f.load(f.path(QStringLiteral("Other.csv"))).Status, TrackMapLoadStatus::Loaded);
    EXPECT_EQ(f.model.TrackMap.TrackPoints, before.TrackPoints);
    EXPECT_EQ(f.model.TrackMap.PitPoints, before.PitPoints);
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("T.csv")));
    // The count stays at the one read of the main map.
    EXPECT_EQ(f.definitionsRead, 1);
}

TEST(TrackMapLoad, SetsUpTheSectionsOfTheDefinition)
{
    MapLoadFixture f;
    TTrackData& track = f.model.TrackModel;
    // Needed for S2, which crosses the control line and can only be measured against the whole
    // lap.
    track.TrackLength = 1;
    track.SFLine = QStringLiteral("SF");
    track.PitSFLine = QStringLiteral("SFP");
    // Replaces the counting callback and fills the model as a definition file would. The load
    // calls it before it works out lengths and indexes, so what is set here is its input.
    f.context.LoadTrackDefinition = [&] {
        track.CustomDefined = true;
        track.TimeLines = {MapLine("SF", 0), MapLine("SFP", 5), MapLine("T1", 800)};
        track.Sections = {MapSection("S1", "SF", "T1"), MapSection("S2", "T1", "SF"), MapSection("PIT", "SFP", "XX")};
    };
    f.write(QStringLiteral("T.csv"), MapPointLines(4));
    ASSERT_EQ(f.load(f.path(QStringLiteral("T.csv"))).Status, TrackMapLoadStatus::Loaded);
    ASSERT_EQ(track.Sections.size(), 3);
    EXPECT_EQ(track.Sections[0].EndDistance, 800);
    // S1 runs from SF at 0 m to T1 at 800 m, about 0.4971 miles.
    EXPECT_DOUBLE_EQ(track.Sections[0].Length, 800 / MetresPerMile);
    // S2 starts at 800 m and ends at 0 m, so the load takes the rest of the 1 mile lap, about
    // 0.5029 miles.
    EXPECT_DOUBLE_EQ(track.Sections[1].Length, 1 - 800 / MetresPerMile); // spans the control line
    EXPECT_EQ(track.Sections[2].EndDistance, -1.0);                      // its end line is unknown
    // SFP is the second entry of the time lines.
    EXPECT_EQ(track.PitSFLineIndex, 1);
    EXPECT_EQ(f.model.PitSectionIndex, 2);

    // A definition that changes the control lines leaves the track to be rebuilt by the feed.
    f.context.LoadTrackDefinition = [&] { track.SFLine = QStringLiteral("SF2"); };
    ASSERT_EQ(f.load(f.path(QStringLiteral("T.csv"))).Status, TrackMapLoadStatus::Loaded);
    EXPECT_TRUE(track.Sections.isEmpty());
    EXPECT_TRUE(track.TimeLines.isEmpty());
    // This marker replaces the last track message, so the next one from the feed counts as new and
    // not as a repeat.
    EXPECT_EQ(track.LastTrackMessage, QStringLiteral("X"));
}

TEST(TrackMapArchive, ExtractsTheMapFilesOfTheFirstCsvEntry)
{
    MapLoadFixture f;
    const QString zip = f.path(QStringLiteral("Pack.zip"));
    // The order matters: the first csv entry names the map, and here it is the pit lane file.
    // "Ring" therefore decides what is unpacked, and Other.csv stays behind although it is a csv
    // file too.
    ASSERT_TRUE(WriteZip(zip, {{"readme.txt", "x"},
                               {"Ring_Pit.csv", MapPointLines(4, 7).toStdString()},
                               {"Ring.csv", MapPointLines(7).toStdString()},
                               {"Ring.ini", "[Track]\n"},
                               {"Other.csv", "bad"}}));
    const TrackMapLoadResult result = f.load(zip);
    EXPECT_EQ(result.Status, TrackMapLoadStatus::Loaded);
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Ring.csv")));
    EXPECT_EQ(f.model.TrackMap.TrackPoints.size(), 7);
    // The pit lane entry was written with y = 7, while the first point of the outline has y = 0.
    EXPECT_EQ(f.model.TrackMap.PitPoints[0].Y, 7);
    EXPECT_TRUE(QFileInfo::exists(f.path(QStringLiteral("Ring.ini"))));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("readme.txt"))));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("Other.csv"))));
}

TEST(TrackMapArchive, MapFilesInAFolderOfTheArchiveAreExtractedUnderTheirPlainNames)
{
    // An archive made by zipping the folder of a map.
    MapLoadFixture f;
    const QString zip = f.path(QStringLiteral("Austin.zip"));
    // All entries share the folder "Austin", which has to be cut off before the names are matched
    // and written.
    ASSERT_TRUE(WriteZip(zip, {{"Austin/readme.txt", "x"},
                               {"Austin/Austin_Pit.csv", MapPointLines(4, 7).toStdString()},
                               {"Austin/Austin.csv", MapPointLines(7).toStdString()},
                               {"Austin/Austin.ini", "[Track]\n"}}));
    const TrackMapLoadResult result = f.load(zip);
    ASSERT_EQ(result.Status, TrackMapLoadStatus::Loaded) << f.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.model.MapFileName, f.path(QStringLiteral("Austin.csv")));
    EXPECT_EQ(f.model.TrackMap.TrackPoints.size(), 7);
    EXPECT_EQ(f.model.TrackMap.PitPoints[0].Y, 7);
    EXPECT_TRUE(QFileInfo::exists(f.path(QStringLiteral("Austin.ini"))));
    // The folder of the archive is not recreated; the files lie directly in the maps folder.
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("Austin"))));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("readme.txt"))));
}

TEST(TrackMapArchive, RefusesUnsafeOrEmptyArchives)
{
    const struct
    {
        const char* name;
        ZipEntries entries;
        // Part of the expected message; the check is for containment, as the full text may name
        // the entry as well.
        const char* message;
    } cases[] = {
        {"no csv", {{"map.txt", "0,0,0,0\n"}}, "No mapfile in archive. Please select another file."},
        {"parent", {{"../x.csv", "0,0,0,0\n"}}, "not a plain file name"},
        {"absolute", {{"/x.csv", "0,0,0,0\n"}}, "not a plain file name"},
        {"above the top through a folder", {{"sub/../../x.csv", "0,0,0,0\n"}}, "not a plain file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outer;
        MapLoadFixture f;
        // The maps folder sits one level below the temporary folder, so an entry such as
        // "../x.csv" would land in outer, where the check at the end can see it.
        f.context.MapsFolder = outer.filePath(QStringLiteral("maps"));
        ASSERT_TRUE(QDir().mkpath(f.context.MapsFolder));
        const QString zip = outer.filePath(QStringLiteral("m.zip"));
        ASSERT_TRUE(WriteZip(zip, c.entries));
        EXPECT_EQ(f.load(zip).Status, TrackMapLoadStatus::Failed);
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages[0].contains(QLatin1String(c.message))) << f.messages[0].toStdString();
        // Nothing is written, inside the maps folder or beside it.
        EXPECT_TRUE(QDir(f.context.MapsFolder).isEmpty());
        // The two entries are the maps folder and the archive itself.
        EXPECT_EQ(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/x.csv")));
    }
}

TEST(TrackMapArchive, RefusesAnEntryThatWouldBeWrittenThroughALink)
{
    MapLoadFixture f;
    QTemporaryDir elsewhere;
    // This file is never created, so the link points at nothing. Writing through the link would
    // create the file, which is what the test looks for.
    const QString outside = elsewhere.filePath(QStringLiteral("victim.csv"));
    // The link stands where the definition of the map would go: not even the map is written.
    ASSERT_TRUE(QFile::link(outside, f.path(QStringLiteral("L.ini"))));
    const QString zip = f.path(QStringLiteral("m.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"L.csv", MapPointLines(4).toStdString()}, {"L.ini", "[Track]\n"}}));
    // L.csv comes first in the archive and would be fine alone; its absence below shows that all
    // targets are checked before the first one is written.
    EXPECT_EQ(f.load(zip).Status, TrackMapLoadStatus::Failed);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("link")));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("L.csv"))));
}

TEST(TrackMapArchive, RefusesAnEntryAboveTheCap)
{
    MapLoadFixture f;
    const QString zip = f.path(QStringLiteral("m.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"x.csv", MapPointLines(4).toStdString()}}));
    // Changes only the size stated for entry 0 to 65 MiB. The data remain four short lines, so the
    // refusal rests on the stated size.
    ASSERT_TRUE(StateZipEntrySize(zip, 0, quint32(65) << 20));
    EXPECT_EQ(f.load(zip).Status, TrackMapLoadStatus::Failed);
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("x.csv"))));
}

TEST(TrackMapArchive, AnUpperCaseZipIsReadAsAPointFile)
{
    MapLoadFixture f;
    // The archive is recognised by a lower-case ".zip" only. This one is parsed as text and fails
    // like any point file that holds no numbers.
    const QString zip = f.path(QStringLiteral("M.ZIP"));
    ASSERT_TRUE(WriteZip(zip, {{"x.csv", MapPointLines(4).toStdString()}}));
    EXPECT_EQ(f.load(zip).Status, TrackMapLoadStatus::Failed);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("error in trackmap:") + zip));
}

TEST(CircleTrack, BuildsCirclesOfTheTrackLength)
{
    TrackMapState state;
    BuildCircleTrack(state, 1.0);
    // One mile is 1609.344 m, and with one point per metre the fraction is cut off.
    ASSERT_EQ(state.CirclePoints.size(), 1609);
    ASSERT_EQ(state.CirclePitPoints.size(), 1609);
    // The radius is the length over two pi: 1609.344 / 6.28319 = 256.1351. The first point lies on
    // the left, hence the minus sign.
    EXPECT_NEAR(-state.CirclePoints[0].X, 256.1351, 1e-4);
    // The pit circle has 0.8 times the radius, 204.9080, but the same number of points.
    EXPECT_NEAR(-state.CirclePitPoints[0].X, 204.9080, 1e-4);
    EXPECT_EQ(state.CirclePoints[0].Y, 0);
    EXPECT_GT(state.CirclePoints[100].Y, 0); // clockwise from the left: upwards first
    EXPECT_EQ(state.CirclePoints[1608].Distance, 1608);

    BuildCircleTrack(state, 1e9); // a length no circuit has builds nothing
    // The earlier circle of 1609 points is cleared as well, so no outdated circle remains.
    EXPECT_TRUE(state.CirclePoints.isEmpty());
}

TEST(CircleTrack, AsksForAnUnknownLength)
{
    const struct
    {
        // An answer that is no number, is zero or negative, is too large at 51, or is missing
        // altogether falls back to one mile.
        std::optional<QString> answer;
        // Decides the unit of the prompt and of the answer; the model keeps miles, so 1.609344 km
        // become 1.0.
        bool metric;
        double miles;
    } cases[] = {
        {QStringLiteral("2"), false, 2.0}, {QStringLiteral("1.609344"), true, 1.0}, {QStringLiteral("abc"), false, 1.0},
        {QStringLiteral("0"), false, 1.0}, {QStringLiteral("-3"), false, 1.0},      {QStringLiteral("51"), false, 1.0},
        {std::nullopt, false, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancelled)")).toStdString());
        MapLoadFixture f;
        f.model.ViewSession.Metric = c.metric;
        f.lengthAnswer = c.answer;
        f.context.CircleTrack = true;
        f.model.TrackModel.Sections = {MapSection("S1", "A", "B")};
        // A position left over from an earlier map, which has no meaning on the circle and must be
        // reset.
        f.model.TrackModel.Sections[0].X = 40;
        f.model.TrackModel.Sections[0].Y = 50;
        // True even for a cancelled or unusable answer, because the fallback length still gives a
        // circle.
        EXPECT_TRUE(SetCircleTrack(f.context));
        EXPECT_DOUBLE_EQ(f.model.TrackModel.TrackLength, c.miles);
        // Comparing the whole list also shows that an unusable answer is neither reported nor
        // asked for again.
        EXPECT_EQ(f.messages, QStringList{c.metric ? QStringLiteral("Track length in km")
                                                   : QStringLiteral("Track length in miles")});
        EXPECT_EQ(f.model.TrackModel.Sections[0].X, 0);
        EXPECT_EQ(f.model.TrackModel.Sections[0].Y, 0);
        EXPECT_FALSE(f.model.TrackMap.CirclePoints.isEmpty());
    }
}

TEST(TrackMapState, StartsWithTheMapDefaults)
{
    // Nothing is loaded or configured, so the values below come from default construction alone.
    const TrackMapState state;
    EXPECT_EQ(state.PassAroundColor, 42495);
    EXPECT_EQ(state.PitColor, 16711680);
    EXPECT_EQ(state.AlternateTireColor, 255);
    EXPECT_EQ(state.BlueFlagThreshold, 0.25);
}
