/*
 * Checks how the definition of a track, an ini file with the base name of the map's point file, is
 * read into a race model and written back. Most tests fill a DefinitionFixture with ini text or
 * model values, run Load or Save, and then compare the model, the window, the file or the recorded
 * prompts. TrackDefinitionFile is made anew for each call, so what lasts from one call to the next
 * lives in the model, the window or the file. Prompts and feed lines come back through callbacks
 * that need the lock to be free. The last test adds a database, to compare Save with
 * StoreTrackDefinition.
 */
#include "trackmap/trackdefinitionfile.h"

#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/trackdefinition.h"
#include "shared/inifile.h"
#include "support/sessiondbsupport.h"

#include "model/tracktestmodel.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <mutex>
#include <string>

namespace {

// The callbacks capture this and the services point at members, so a fixture has to stay where it
// was built; copying or moving it would leave them aimed at the old object.
struct DefinitionFixture
{
    QTemporaryDir dir;
    RaceModel model;
    std::mutex lock;
    UserPrompts prompts;
    QStringList questions;
    PromptAnswer answer = PromptAnswer::No;
    QStringList injected;
    MapWindowDefinition window;

    DefinitionFixture()
    {
        // Stands in for the user: it notes the question and returns the preset answer at once. The
        // unlock has to follow the probe, or the next piece of code to take the lock would wait
        // forever.
        prompts.timedQuestion = [this](const QString&, const QString& text, std::chrono::milliseconds autoClose) {
            EXPECT_EQ(autoClose, std::chrono::milliseconds(5000));
            EXPECT_TRUE(lock.try_lock()); // asked without the lock held
            lock.unlock();
            questions << text;
            return answer;
        };
        // The definition is looked for beside this file under the same base name, so Ring.csv
        // leads to Ring.ini, which iniPath() returns.
        model.MapFileName = dir.filePath(QStringLiteral("Ring.csv"));
        // An empty point file is enough here, but it has to exist: Save returns false when it is
        // missing.
        QFile map(model.MapFileName);
        EXPECT_TRUE(map.open(QIODevice::WriteOnly));
        // Minimum section times scale with this divisor; the section length test overrides it to
        // show that.
        model.CurrentSession.TimeDivisor = 1;
    }

    // Returns a new object on each call. When a second load() asks no question, the memory of the
    // first answer must therefore come from the model.
    TrackDefinitionFile file()
    {
        TrackDefinitionFile::Services services;
        services.Model = &model;
        services.Lock = &lock;
        services.Prompts = &prompts;
        // Only records the line and feeds nothing into the model, so the tests see the model as
        // Load left it, before any decoder would act on the line.
        services.InjectFeedLine = [this](const QString& line) {
            EXPECT_TRUE(lock.try_lock());
            lock.unlock();
            injected << line;
        };
        return TrackDefinitionFile(services);
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("Ring.ini")); }

    // Replaces the whole file. The local QFile closes on return, so the text is on disk before
    // load() reads it.
    void writeIni(const QByteArray& text) const
    {
        QFile ini(iniPath());
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }

    QByteArray iniText() const
    {
        QFile ini(iniPath());
        EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
        return ini.readAll();
    }

    // Uses the fixture's own window, which most tests ignore because they look at the model;
    // mainMap = false plays the part of a further map window.
    void load(bool mainMap = true) { file().Load(window, mainMap); }
};

// A complete definition whose numbers agree: S1 runs from CL at 0 m to T1 at 1000 m, and S2 ends
// at 2414.016 m, which is 1.5 miles of 1609.344 m. Its names differ from the standard SF, SFP and
// Pit, so a test can tell which set won.
const QByteArray kCustomTrack = "[Track]\nCustomDefined=1\nControlLine=CL\nPitControlLine=PCL\nPitLane=PL\n"
                                "Sections=2\nLength=1.5\nName=Ring\nVenue=R\n"
                                "[Sections]\nSection_0=S1\nSection_1=S2\n"
                                "[S1]\nStart=CL\nEnd=T1\nLapDistance=1000\nType=S\n"
                                "[S2]\nStart=T1\nEnd=CL\nLapDistance=2414.016\nType=S\n"
                                "[TimeLines]\nnumber=2\nLine_0=CL\nLine_1=T1\n"
                                "[CL]\nLapDistance=0\n[T1]\nLapDistance=1000\n";

} // namespace

TEST(TrackDefinitionFile, CustomDefinedFileDefinesTheTrackAndKeepsItsNames)
{
    DefinitionFixture f;
    // A section as the feed would have left it; it must be gone after the load, replaced by S1 and
    // S2.
    f.model.TrackModel.Sections = {TrackSection(QStringLiteral("FEED"), 1.0, QStringLiteral("SF"), QString())};
    f.writeIni(kCustomTrack);
    f.load();
    const TTrackData& track = f.model.TrackModel;
    ASSERT_EQ(SectionNames(f.model), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_EQ(track.TrackLength, 1.5);
    EXPECT_EQ(track.SFLine, QStringLiteral("CL"));
    EXPECT_EQ(track.PitSFLine, QStringLiteral("PCL"));
    EXPECT_EQ(f.model.PitSectionName, QStringLiteral("PL"));
    // The file gives no name for this line, so the standard one fills the gap even in a
    // custom-defined track.
    EXPECT_EQ(track.PitInName, QStringLiteral("IL"));
    // CL is Line_0 of the file's time lines, hence index 0.
    EXPECT_EQ(track.SFLineIndex, 0);
    EXPECT_TRUE(track.LastTrackMessage.isEmpty());
    EXPECT_EQ(TrackDefinitionFile::SetSFCaption(track), QStringLiteral("Set SF (CL/PCL)"));
}

TEST(TrackDefinitionFile, FileNotCustomDefinedEndsWithTheStandardNames)
{
    DefinitionFixture f;
    QByteArray text = kCustomTrack;
    // Only the flag changes. CL, PCL and PL are still in the text, so the standard names below
    // show that the flag alone decides.
    text.replace("CustomDefined=1", "CustomDefined=0");
    f.writeIni(text);
    f.load();
    const TTrackData& track = f.model.TrackModel;
    EXPECT_EQ(track.SFLine, QStringLiteral("SF"));
    EXPECT_EQ(track.PitSFLine, QStringLiteral("SFP"));
    EXPECT_EQ(f.model.PitSectionName, QStringLiteral("Pit"));
    EXPECT_EQ(track.PitInName, QStringLiteral("IL"));
    EXPECT_EQ(track.PitOutName, QStringLiteral("OL"));
    EXPECT_EQ(f.model.BlendLineName, QStringLiteral("PO"));

    // Another map window reads no names.
    DefinitionFixture other;
    other.writeIni(kCustomTrack);
    other.load(false);
    EXPECT_TRUE(other.model.TrackModel.SFLine.isEmpty());
    // The spelling matters: "PIT" is what the model holds when no names are read, while a main map
    // load without the custom flag writes "Pit".
    EXPECT_EQ(other.model.PitSectionName, QStringLiteral("PIT"));
}

TEST(TrackDefinitionFile, SectionsWithoutLengthAreMeasuredFromTheOneBefore)
{
    // Distances and lengths must not depend on the divisor; only the minimum time does.
    const int32_t divisors[] = {1, 10};
    for (const int32_t divisor : divisors) {
        SCOPED_TRACE(divisor);
        DefinitionFixture f;
        f.model.CurrentSession.TimeDivisor = divisor;
        // Custom-defined with a timing line of its own: no rebuild replaces what the file says.
        f.writeIni("[Track]\nCustomDefined=1\nSections=4\n[Sections]\nSection_0=A\nSection_1=B\nSection_2=C\n"
                   "Section_3=Q\n[A]\nLapDistance=1000\n[B]\nLapDistance=2500\n[C]\nLapDistance=4000\n"
                   "[Q]\nLapDistance=4402.336\nLength=0.25\n[TimeLines]\nnumber=1\nLine_0=SF\n[SF]\nLapDistance=0\n");
        f.load();
        const QList<TSectionData>& sections = f.model.TrackModel.Sections;
        ASSERT_EQ(sections.size(), 4);
        // A has no section before it, so its length counts from 0. B then gets 2500 - 1000 = 1500
        // m and C gets 4000 - 2500 = 1500 m.
        EXPECT_DOUBLE_EQ(sections[0].Length * MetresPerMile, 1000);
        EXPECT_DOUBLE_EQ(sections[1].Length * MetresPerMile, 1500);
        EXPECT_DOUBLE_EQ(sections[2].Length * MetresPerMile, 1500);
        // A section starts where the one before it ends, so B starts at A's LapDistance.
        EXPECT_DOUBLE_EQ(sections[1].StartDistance, 1000);
        // Asserted rather than expected, because the next line indexes the list and would run past
        // its end.
        ASSERT_GE(f.model.MinimumSectionTimes.size(), 4);
        // 0.25 miles at 250 mph take 0.001 hours, or 3.6 seconds: 3600 with divisor 1 and 36000
        // with divisor 10.
        EXPECT_EQ(f.model.MinimumSectionTimes[3].SectionTime, 3600 * divisor); // a quarter mile at 250 mph
    }
}

TEST(TrackDefinitionFile, CustomLabelsRoundTripWithTheirFonts)
{
    DefinitionFixture f;
    // Three cases: a label with its own font, one without text, and one with text but no font.
    f.window.CustomLabels = {TLabelLocations{10, -20, QStringLiteral("Turn 1"), MapLabelFont{"Sans", 12, 255, 1 | 4}},
                             TLabelLocations{5, 6, QString(), std::nullopt},
                             TLabelLocations{7, 8, QStringLiteral("Plain"), std::nullopt}};
    f.window.MapScale = 0.75;
    f.window.MapOffsetX = 12;
    f.window.MapOffsetY = -34;
    ASSERT_TRUE(f.file().Save(f.window));

    const IniFile ini(f.iniPath());
    // The count includes the label without text although no section is written for it, so the
    // labels after it keep their numbers.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CustomLabels"), QStringLiteral("Count"), 0), 3);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("CustomLabel_1")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("CustomLabel_2"), QStringLiteral("FontName")));

    MapWindowDefinition read;
    // Differs from the saved 0.75, so the checks can tell a kept scale from one that was read.
    read.MapScale = 3;
    read.AutoResize = false;
    const MapLabelFont newFont{"Default", 9, 0, 0};
    // The font passed here goes to labels for which the file names none.
    f.file().Load(read, true, newFont);
    ASSERT_EQ(read.CustomLabels.size(), 3);
    EXPECT_EQ(read.CustomLabels[0], f.window.CustomLabels[0]);
    // Nothing was stored for this label, so its position 5, 6 is lost: it comes back at 0, 0 with
    // its index as text.
    EXPECT_EQ(read.CustomLabels[1], (TLabelLocations{0, 0, QStringLiteral("1"), newFont}));
    EXPECT_EQ(read.CustomLabels[2], (TLabelLocations{7, 8, QStringLiteral("Plain"), newFont}));
    EXPECT_EQ(read.MapScale, 3); // kept: a scale above 0 and no Auto resize
    EXPECT_EQ(read.MapOffsetX, 12);
    EXPECT_EQ(read.MapOffsetY, -34);
    // With Auto resize on, the scale of the file replaces the 3 that the window held until now.
    read.AutoResize = true;
    f.file().Load(read, true, newFont);
    EXPECT_EQ(read.MapScale, 0.75);
}

TEST(TrackDefinitionFile, SaveKeepsForeignKeysAndWritesPointDecimalsUnderACommaLocale)
{
    DefinitionFixture f;
    // OwnKey, [Mine] and the comment are unknown to the program and must survive a save.
    // [CustomSections] belongs to it and is written afresh, so Stale must go.
    f.writeIni("; hand-written\n[Track]\nCustomDefined=1\nControlLine=CL\nOwnKey=x\n[Mine]\nA=1\n"
               "[CustomSections]\nStale=1\n");
    f.model.TrackModel.TrackLength = 2.5;
    f.model.TrackModel.Sections = {
        TrackSection(QStringLiteral("S1"), 1.25, QStringLiteral("SF"), QStringLiteral("T1"))};
    f.model.TrackModel.Sections[0].Kind = QStringLiteral("C");
    f.model.TrackModel.Sections[0].Alias = QStringLiteral("One");
    f.model.TrackModel.SectionCount = 1;

    const QLocale previous;
    // Both the Qt default locale and the C locale are switched, since number formatting may go
    // through either. Under German rules 2.5 would become "2,5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed
    // The result is kept and asserted only after the locales are restored. A failing ASSERT
    // returns at once and would leave German settings to the tests that follow.
    const bool saved = f.file().Save(f.window);
    // A second, empty model reads the file while the comma locale is still active, so parsing is
    // tested as well as writing.
    RaceModel readBack;
    readBack.MapFileName = f.model.MapFileName;
    std::mutex lock;
    UserPrompts prompts;
    MapWindowDefinition window;
    TrackDefinitionFile({&readBack, &lock, &prompts, {}}).Load(window, true);
    std::setlocale(LC_NUMERIC, cLocale.c_str());
    QLocale::setDefault(previous);

    ASSERT_TRUE(saved);
    const QByteArray text = f.iniText();
    EXPECT_TRUE(text.contains("; hand-written"));
    EXPECT_TRUE(text.contains("OwnKey=x"));
    // The model has no control line name here, and the save still leaves the one in the file
    // alone.
    EXPECT_TRUE(text.contains("ControlLine=CL"));
    EXPECT_TRUE(text.contains("[Mine]\nA=1"));
    EXPECT_TRUE(text.contains("Length=2.5\n"));
    EXPECT_FALSE(text.contains("Stale"));
    const IniFile ini(f.iniPath());
    // One for S1, which has an alias; the section is rebuilt from the model and not merged with
    // its old content.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CustomSections"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("CustomSections"), QStringLiteral("S1"), QString()), QStringLiteral("One"));
    EXPECT_EQ(readBack.TrackModel.TrackLength, 2.5);
}

TEST(TrackDefinitionFile, SaveDoesNothingWithoutTheMapFile)
{
    DefinitionFixture f;
    // The fixture creates the point file, so it has to be removed again to reach this case.
    QFile::remove(f.model.MapFileName);
    EXPECT_FALSE(f.file().Save(f.window));
    EXPECT_FALSE(QFile::exists(f.iniPath()));
}

TEST(TrackDefinitionFile, SuppliedDefinitionIsUsedOnlyOnYes)
{
    // A time-out reaches Load as No, so the last two rows must behave alike.
    const struct
    {
        const char* name;
        PromptAnswer answer;
        bool used;
    } cases[] = {
        {"yes", PromptAnswer::Yes, true}, {"no", PromptAnswer::No, false}, {"time-out", PromptAnswer::No, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionFixture f;
        f.answer = c.answer;
        f.model.TrackModel.Sections = {TrackSection(QStringLiteral("FEED"), 1.0, QStringLiteral("SF"), QString())};
        f.writeIni("[Track]\nTrackDefinition=$T layout\n");
        f.load();
        EXPECT_EQ(f.questions, QStringList{QStringLiteral("Track Definition found. Use supplied track definition?")});
        // Only Yes sends the line on, and exactly once.
        EXPECT_EQ(f.injected.size(), c.used ? 1 : 0);
        // Taking the supplied definition clears the sections of the feed. The list stays empty
        // because the fixture merely records the injected line.
        EXPECT_EQ(f.model.TrackModel.Sections.isEmpty(), c.used);
        // The accepted line is remembered in the model; this is what stops the next load from
        // asking again.
        EXPECT_EQ(f.model.TrackMap.LastSuppliedTrackDefinition, c.used ? QStringLiteral("$T layout") : QString());
        if (!c.used) {
            EXPECT_EQ(SectionNames(f.model), QStringList{QStringLiteral("FEED")});
        }
        // A declined offer is made again at the next load; a taken one is not.
        f.model.TrackModel.Sections = {TrackSection(QStringLiteral("FEED"), 1.0, QStringLiteral("SF"), QString())};
        f.load();
        EXPECT_EQ(f.questions.size(), c.used ? 1 : 2);
    }

    // Headless: nobody to ask answers No.
    DefinitionFixture headless;
    // An empty callback must not be called; Load has to treat it like a declined offer.
    headless.prompts.timedQuestion = nullptr;
    headless.model.TrackModel.Sections = {TrackSection(QStringLiteral("FEED"), 1.0, QStringLiteral("SF"), QString())};
    headless.writeIni("[Track]\nTrackDefinition=$T layout\n");
    headless.load();
    EXPECT_TRUE(headless.injected.isEmpty());
}

TEST(TrackDefinitionFile, ASuppliedLineThatIsNoLayoutMessageIsRefusedNamingIt)
{
    const struct
    {
        // Raw bytes, because 0xA6 is written to the file as a single byte. The literals are split
        // after each \xA6 since a hex escape swallows all hex digits that follow: "\xA61" would be
        // one escape, not a separator and a digit.
        QByteArray line;
        bool offered;
    } cases[] = {
        // An entry-list line, as a map's file may carry one.
        {"$A,\"99\",\"99\",12345,\"Injected Car\",\"\",\"GT\"", false},
        {"$T\xA6"
         "1\xA6"
         "S1\xA6"
         "1000",
         true},
        {"$U\xA6"
         "2\xA6"
         "SF\xA6"
         "0",
         true},
        {"$H\xA6"
         "3\xA6"
         "00:01:00",
         false},
        {"$VEXA:driver", false},
        {"junk $T layout", false},
        {"$T layout $A\xA6"
         "99",
         true}, // one message of the track's kind: the decoder reads its fields
        {"$T", false},
        {"$$T layout", false}, // the decoder would start at the second "$"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        DefinitionFixture f;
        // The user would agree to anything, so a line that is not injected was stopped by Load
        // itself.
        f.answer = PromptAnswer::Yes;
        QStringList messages;
        f.prompts.message = [&messages](const QString& text, PromptMessageKind) { messages << text; };
        f.model.TrackModel.Sections = {TrackSection(QStringLiteral("FEED"), 1.0, QStringLiteral("SF"), QString())};
        f.writeIni("[Track]\nName=Elsewhere\nTrackDefinition=" + c.line + "\n");
        f.load();
        EXPECT_EQ(f.injected.size(), c.offered ? 1 : 0);
        // A refused line is not even offered: the check comes before the question.
        EXPECT_EQ(f.questions.size(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        // The message quotes the refused line. It is decoded as Latin-1 so that the byte 0xA6
        // compares equal.
        EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.line))) << messages[0].toStdString();
        EXPECT_EQ(SectionNames(f.model), QStringList{QStringLiteral("FEED")});
    }
}

TEST(TrackDefinitionFile, NamesThatAreNoIniSectionsLeaveTheTrackIntact)
{
    DefinitionFixture f;
    f.model.DebugLog.open(f.dir.filePath(QStringLiteral("debug.log")));
    TTrackData& track = f.model.TrackModel;
    track.TrackName = QStringLiteral("Ring");
    // Each name strains the ini format differently: "Track" is a section of the file itself, "A]B"
    // would end its header early, "X=Y" cannot be a key, and "customlabel_0" equals a label
    // section when case is ignored.
    track.Sections = {TrackSection(QStringLiteral("Track"), 1.0, QStringLiteral("SF"), QStringLiteral("T1")),
                      TrackSection(QStringLiteral("A]B"), 1.0, QStringLiteral("T1"), QStringLiteral("T2")),
                      TrackSection(QStringLiteral("X=Y"), 1.0, QStringLiteral("T2"), QStringLiteral("SF")),
                      TrackSection(QStringLiteral("customlabel_0"), 1.0, QStringLiteral("T2"), QStringLiteral("SF"))};
    track.SectionCount = 4;
    // A timing line can collide as well: "Sections" is the list of the section names.
    track.TimeLines = {TrackLine(QStringLiteral("Sections"), 0)};
    ASSERT_TRUE(f.file().Save(f.window));
    const IniFile ini(f.iniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Track"), QStringLiteral("Name"), QString()), QStringLiteral("Ring"));
    // Type and LapDistance are keys of a track section. Finding them in [Track] would mean that
    // the section named "Track" had been written over the track's own data.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Track"), QStringLiteral("Type")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Track"), QStringLiteral("LapDistance")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Sections"), QStringLiteral("TempLocation_X")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("A]B")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("X=Y"), QStringLiteral("Type"))); // a section name may hold "="
    // The alias list uses section names as keys, where the first "=" would cut the name to "X";
    // the entry is left out.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Alias"), QStringLiteral("X=Y")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("customlabel_0")));
    EXPECT_FALSE(TrackDefinitionFile::IsWritableName(QStringLiteral("TimeLines")));
    // Only a label prefix followed by a number is taken by the map labels; "x" is no number, so
    // this name stays free.
    EXPECT_TRUE(TrackDefinitionFile::IsWritableName(QStringLiteral("CustomLabel_x")));
}

// Gets its model, database and temporary folder from TestDatabaseModel. Protected inheritance is
// enough, as TEST_F derives each test body from this class.
class SectionAliasWriters : public ::testing::Test, protected TestDatabaseModel
{
};

TEST_F(SectionAliasWriters, SaveAndStoreWriteTheSameAliasesAndSaveWritesNoRow)
{
    ASSERT_TRUE(OpenModelDatabase(QStringLiteral("T.abs")));
    model.CurrentSession.SessionCode = QStringLiteral("R1");
    // S1 has an alias and S2 has none, so both writers must also agree on what a missing alias
    // looks like.
    TSectionData first = TrackSection(QStringLiteral("S1"), 1.0, QStringLiteral("SF"), QStringLiteral("T1"));
    first.Alias = QStringLiteral("Turn One");
    SetTrack(model, 2.5, {first, TrackSection(QStringLiteral("S2"), 1.5, QStringLiteral("T1"), QStringLiteral("SF"))});

    model.MapFileName = dir.filePath(QStringLiteral("Saved.csv"));
    QFile map(model.MapFileName);
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.close();
    std::mutex lock;
    UserPrompts prompts;
    ASSERT_TRUE(TrackDefinitionFile({&model, &lock, &prompts, {}}).Save(MapWindowDefinition{}));
    // Counted before StoreTrackDefinition runs, so the result shows what Save alone did with the
    // open database.
    SqlStatement count = db.Session.prepare("SELECT COUNT(*) FROM SectionInfo");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.value(0).toInt(), 0);

    // A new map name gives the second writer its own ini file, so neither can see or merge the
    // other's output.
    model.MapFileName = dir.filePath(QStringLiteral("Stored.csv"));
    StoreTrackDefinition(model);
    const IniFile saved(dir.filePath(QStringLiteral("Saved.ini")));
    const IniFile stored(dir.filePath(QStringLiteral("Stored.ini")));
    EXPECT_EQ(saved.ReadSectionValues(QStringLiteral("Alias")), stored.ReadSectionValues(QStringLiteral("Alias")));
    // Guards the comparison above, which two empty lists would pass as well. S2 is listed although
    // it has no alias.
    EXPECT_EQ(saved.ReadSectionValues(QStringLiteral("Alias")).size(), 2);
}
