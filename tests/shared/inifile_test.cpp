/*
 * Exercises IniFile against real files in a temporary folder, mostly comparing the exact bytes
 * afterwards. A typical test writes a file or starts without one, changes values through an
 * IniFile and calls UpdateFile before it looks at the disk, since the default mode holds changes
 * in memory. Direct mode has tests of its own, where each change reaches the file at once. Reads
 * are given a fallback value, which is what shows whether a key was missing or its text could not
 * be parsed.
 */
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shared/inifile.h"
#include "support/testsupport.h"

namespace {

// Replaces the whole content, so a test can also use it to play another program that changes the
// file. A failed open ends only this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class IniFileTest : public ::testing::Test
{
protected:
    // The folder is new for each test and starts empty, so an IniFile on this path begins without
    // a file unless the test writes one first.
    QString Path(const QString& name = QStringLiteral("settings.ini")) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// One value to store and read back; the label names the row in a failure message.
struct ValueCase
{
    const char* what;
    QString value;
};

} // namespace

TEST_F(IniFileTest, KeepsValuesByteForByte)
{
    // Many of these values look like INI syntax or like something a reader might strip. For x=y=z
    // only the first equals sign of the line may separate key and value, and the outer quotes
    // belong to the value.
    const ValueCase cases[] = {
        {"comma list", QStringLiteral("A,B,C")},
        {"backslashes", QStringLiteral("C:\\Data\\Track\\map.ini")},
        {"quotes", QStringLiteral("\"quoted\" and 'single'")},
        {"percent and spaces inside", QStringLiteral("50% of a b")},
        {"equals sign", QStringLiteral("x=y=z")},
        {"combo item text", QStringLiteral("One<CRLF>Two<CRLF>")},
        {"semicolon", QStringLiteral("a;b")},
        {"brackets", QStringLiteral("[not a section]")},
        {"non-ASCII", QStringLiteral("Nürburgring – Grand Prix")},
        {"empty", QString()},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row without a file; otherwise the previous row's value would be loaded
        // first.
        QFile::remove(Path());
        IniFile ini(Path());
        ASSERT_TRUE(ini.WriteString(QStringLiteral("General"), QStringLiteral("Value"), c.value));
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ReadAll(Path()), "[General]\nValue=" + c.value.toUtf8() + "\n");
        // A second object has to load the file, so the comparison covers what was stored and not
        // what the first object holds in memory.
        IniFile again(Path());
        EXPECT_EQ(again.ReadString(QStringLiteral("General"), QStringLiteral("Value"), QStringLiteral("default")),
                  c.value);
    }
}

TEST_F(IniFileTest, ComparesSectionAndKeyNamesWithoutCase)
{
    IniFile ini(Path());
    ini.WriteString(QStringLiteral("frmMain"), QStringLiteral("FontName"), QStringLiteral("Arial"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("FRMMAIN"), QStringLiteral("fontname"), QString()), "Arial");
    // Both names differ in case from the first write, yet this must replace Arial, not add a
    // second key or section.
    ini.WriteString(QStringLiteral("FrmMain"), QStringLiteral("FONTNAME"), QStringLiteral("Tahoma"));
    ASSERT_TRUE(ini.UpdateFile());
    // One section, one key, spelt as first written.
    EXPECT_EQ(ReadAll(Path()), "[frmMain]\nFontName=Tahoma\n");
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("FRMmain")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("frmmain"), QStringLiteral("fontNAME")));
}

TEST_F(IniFileTest, MissingKeyOrNonNumberKeepsTheCallersValue)
{
    // Four texts that are present but are not numbers: a word, nothing, a number with a trailing
    // letter, and yes.
    WriteAll(Path(), "[Options]\nWidth=wide\nHeight=\nRatio=1.5x\nShown=yes\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Caption"), QStringLiteral("current")),
              "current");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("Caption"), QStringLiteral("current")),
              "current");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Width"), 640), 640);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Height"), 480), 480);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Top"), 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Options"), QStringLiteral("Ratio"), 2.5), 2.5);
    // Asked with both fallbacks, because a single call could not tell a parsed yes from a returned
    // fallback.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Shown"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Shown"), false));
    // An empty text value is a value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Height"), QStringLiteral("x")), "");
}

TEST_F(IniFileTest, ReadsIntegerEncodings)
{
    struct Case
    {
        QByteArray text;
        int expected;
    };
    // Hex is marked by $ or 0x and may fill 32 bits, which are then taken as a signed value:
    // $FFFFFFFF gives -1. Decimal text must fit the signed range, so 2147483648 is rejected
    // although 2147483647 is accepted. Nine hex digits, a bare $, trailing characters and a blank
    // after the sign are rejected too.
    const Case cases[] = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"$FF", 255},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"$FF000005", int(0xFF000005u)},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -99},
        {"12abc", -99},
        {"1.5", -99},
        {"$", -99},
        {"$123456789", -99},
        {"- 1", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        WriteAll(Path(), "[S]\nK=" + c.text + "\n");
        IniFile ini(Path());
        // The fallback -99 equals no valid row's result, so getting it back means that the text
        // was rejected.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), -99), c.expected);
    }
}

TEST_F(IniFileTest, WritesBooleansAsOneAndZeroAndReadsAnyNonZeroAsTrue)
{
    IniFile ini(Path());
    ini.WriteBool(QStringLiteral("Menu"), QStringLiteral("mnuOn"), true);
    ini.WriteBool(QStringLiteral("Menu"), QStringLiteral("mnuOff"), false);
    ini.UpdateFile();
    EXPECT_EQ(ReadAll(Path()), "[Menu]\nmnuOn=1\nmnuOff=0\n");

    // Other whole numbers count as true, but the word true is not a number and leaves the fallback
    // in place.
    WriteAll(Path(), "[Menu]\nTwo=2\nMinus=-1\nWord=true\n");
    IniFile read(Path());
    EXPECT_TRUE(read.ReadBool(QStringLiteral("Menu"), QStringLiteral("Two"), false));
    EXPECT_TRUE(read.ReadBool(QStringLiteral("Menu"), QStringLiteral("Minus"), false));
    EXPECT_FALSE(read.ReadBool(QStringLiteral("Menu"), QStringLiteral("Word"), false));
}

TEST_F(IniFileTest, WritesAndReadsDecimalNumbersWithAPointWhateverTheLocale)
{
    const QLocale before;
    // The German locale uses a decimal comma, so a writer that followed the default locale would
    // store 0,75.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    IniFile ini(Path());
    ini.WriteFloat(QStringLiteral("Print"), QStringLiteral("Top Margin"), 0.75);
    ini.WriteFloat(QStringLiteral("Print"), QStringLiteral("Tenth"), 0.1);
    ini.WriteFloat(QStringLiteral("Print"), QStringLiteral("Whole"), 18.0);
    ini.UpdateFile();
    // The default locale belongs to the whole process, so it is put back before the checks and
    // before other tests run.
    QLocale::setDefault(before);
    // Numbers take their short form: 0.1 without rounding digits, and 18.0 without a fraction.
    EXPECT_EQ(ReadAll(Path()), "[Print]\nTop Margin=0.75\nTenth=0.1\nWhole=18\n");

    // Reading is more lenient than writing. A single comma counts as the decimal point, so 3,25
    // gives 3.25, and an exponent is accepted, so 1e1 gives 10. A comma together with a point, as
    // in 1,000.5, is no number and gives the fallback.
    WriteAll(Path(), "[FuelEconomy]\nGreen=3,25\nYellow=7.0\nCapacity=1e1\nBad=1,000.5\n");
    IniFile read(Path());
    EXPECT_DOUBLE_EQ(read.ReadFloat(QStringLiteral("FuelEconomy"), QStringLiteral("Green"), 0), 3.25);
    EXPECT_DOUBLE_EQ(read.ReadFloat(QStringLiteral("FuelEconomy"), QStringLiteral("Yellow"), 0), 7.0);
    EXPECT_DOUBLE_EQ(read.ReadFloat(QStringLiteral("FuelEconomy"), QStringLiteral("Capacity"), 0), 10.0);
    EXPECT_DOUBLE_EQ(read.ReadFloat(QStringLiteral("FuelEconomy"), QStringLiteral("Bad"), 18.5), 18.5);
}

TEST_F(IniFileTest, BufferedModeWritesOnlyOnUpdateFile)
{
    // Until UpdateFile the change exists in memory only: no file appears, and IsModified reports
    // the pending change.
    IniFile ini(Path(), IniFile::Mode::Buffered);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_TRUE(ini.IsModified());
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.IsModified());
    EXPECT_EQ(ReadAll(Path()), "[S]\nK=1\n");

    // A change made by someone else is not seen until the file is read again.
    WriteAll(Path(), "[S]\nK=2\n");
    // Still 1, since a buffered object answers from what it holds.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 0), 1);
    ini.Reload();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 0), 2);
}

TEST_F(IniFileTest, DirectModeWritesEveryChangeAtOnceAndSeesOtherWriters)
{
    // Two objects on one file stand for two writers. Each has to pick up the other's changes
    // before it acts, or the second write would store B alone and lose A.
    IniFile first(Path(), IniFile::Mode::Direct);
    IniFile second(Path(), IniFile::Mode::Direct);
    ASSERT_TRUE(first.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_EQ(ReadAll(Path()), "[S]\nA=1\n");
    ASSERT_TRUE(second.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")));
    EXPECT_EQ(ReadAll(Path()), "[S]\nA=1\nB=2\n");
    // The first object never wrote B, so the value can only come from a fresh look at the file.
    EXPECT_EQ(first.ReadString(QStringLiteral("S"), QStringLiteral("B"), QString()), "2");
    ASSERT_TRUE(first.DeleteKey(QStringLiteral("S"), QStringLiteral("A")));
    EXPECT_FALSE(second.ValueExists(QStringLiteral("S"), QStringLiteral("A")));
    // The changes are already on disk, and the call still reports success.
    EXPECT_TRUE(first.UpdateFile());
}

TEST_F(IniFileTest, DirectModeReportsAFileThatCannotBeWritten)
{
    // The parent folders do not exist. In direct mode the write itself fails, with no need to wait
    // for UpdateFile.
    IniFile ini(dir_.filePath(QStringLiteral("missing/folder/settings.ini")), IniFile::Mode::Direct);
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(ini.ErrorString().isEmpty());
}

TEST_F(IniFileTest, KeepsCrLfLineEndsAndUntouchedLines)
{
    // Holds a comment, CR LF line ends, blanks around a key and its value, and an empty line
    // between sections, all of which have to survive edits elsewhere in the file.
    const QByteArray original = "; written elsewhere\r\n"
                                "[Track]\r\n"
                                "Name = Road Course \r\n"
                                "Sections=3\r\n"
                                "\r\n"
                                "[Alias]\r\n"
                                "S1=Turn One\r\n";
    WriteAll(Path(), original);
    IniFile ini(Path());
    // The blanks around the equals sign and at the line's end are not part of the value, though
    // they stay in the file.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Track"), QStringLiteral("Name"), QString()), "Road Course");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Track"), QStringLiteral("Sections"), -1), 3);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Alias"), QStringLiteral("S1"), QString()), "Turn One");
    // Three kinds of edit: a changed value, a new key in an existing section, and a new section.
    ini.WriteInteger(QStringLiteral("Track"), QStringLiteral("Sections"), 4);
    ini.WriteString(QStringLiteral("Track"), QStringLiteral("BlendLine"), QStringLiteral("PO"));
    ini.WriteString(QStringLiteral("Sections"), QStringLiteral("Section_0"), QStringLiteral("S1"));
    ASSERT_TRUE(ini.UpdateFile());
    // The changed value stays in its place. The new key goes behind the last key of its section,
    // before the empty line, and the new section is set off by an empty line of its own. Added
    // lines take over the CR LF ends of the file.
    EXPECT_EQ(ReadAll(Path()), "; written elsewhere\r\n"
                               "[Track]\r\n"
                               "Name = Road Course \r\n"
                               "Sections=4\r\n"
                               "BlendLine=PO\r\n"
                               "\r\n"
                               "[Alias]\r\n"
                               "S1=Turn One\r\n"
                               "\r\n"
                               "[Sections]\r\n"
                               "Section_0=S1\r\n");
}

TEST_F(IniFileTest, RejectsNamesAndValuesThatWouldBreakTheFile)
{
    WriteAll(Path(), "[S]\nK=v\n");
    // In direct mode a write that was wrongly accepted would show in the file right away.
    IniFile ini(Path(), IniFile::Mode::Direct);
    // A closing bracket would end the section header early, and a line break would split it in
    // two.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a]b"), QStringLiteral("K"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a\nb"), QStringLiteral("K"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K\r"), QStringLiteral("x")));
    // An equals sign would move the border between key and value: a=b with value x would read back
    // as key a with value b=x.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("x")));
    // A key that starts with [ would read back as a section header, one that starts with ; as a
    // comment, and a blank one would have no name left.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("[K"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral(";K"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("x")));
    // The second half of the value would become a line of its own.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("two\nlines")));
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_EQ(ReadAll(Path()), "[S]\nK=v\n");
}

TEST_F(IniFileTest, ListsErasesAndDeletes)
{
    // GTD and gtd are the same key, stored twice with different values.
    WriteAll(Path(), "[Colors]\nGTD=1\ngtd=2\nLMP2=3\n; note\n[Empty]\n[Other]\nX=1\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Colors", "Empty", "Other"}));
    // Keys are listed once, in their first spelling, while ReadSectionValues returns each stored
    // line, the duplicate included.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("colors")), (QStringList{"GTD", "LMP2"}));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("COLORS")), (QStringList{"GTD=1", "gtd=2", "LMP2=3"}));
    // Of the duplicates the first one counts.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Colors"), QStringLiteral("Gtd"), 0), 1);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Empty")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Empty")).isEmpty());
    // An unknown section and an empty one give the same list; SectionExists tells them apart.
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Nowhere")).isEmpty());

    // Both lines have to go. If only the first did, gtd=2 would take its place and the key would
    // still exist.
    ini.DeleteKey(QStringLiteral("Colors"), QStringLiteral("gtd"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Colors"), QStringLiteral("GTD")));
    ini.EraseSection(QStringLiteral("OTHER"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Other")));
    ini.UpdateFile();
    // The comment line stays when keys around it are deleted, while an erased section goes with
    // its header and its keys.
    EXPECT_EQ(ReadAll(Path()), "[Colors]\nLMP2=3\n; note\n[Empty]\n");
}

TEST_F(IniFileTest, LooksUpKeysAndSectionsRightAfterEveryKindOfChange)
{
    // Two sections share a name without regard to case, with B between them. Each step below
    // inserts or removes lines and then looks something up, which would fail if positions found
    // earlier were used after the lines had moved.
    WriteAll(Path(), "[A]\nk1=1\nk2=2\nk3=3\n\n[B]\nx=1\n[a]\nk1=late\n[C]\ny=1\n\n");
    IniFile ini(Path());
    const QString a = QStringLiteral("A");
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("K1"), "?"), "1"); // the first section of a name holds
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("k3"), "?"), "3");
    // Removes the first line below the header, so k2 and k3 each move up by one.
    ASSERT_TRUE(ini.DeleteKey(a, QStringLiteral("k1")));
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("k2"), "?"), "2");
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("k3"), "?"), "3");
    // The k1=late in the second section of that name must not surface now.
    EXPECT_FALSE(ini.ValueExists(a, QStringLiteral("k1")));
    ASSERT_TRUE(ini.WriteString(a, QStringLiteral("k4"), QStringLiteral("4")));
    // The same key in another case, so the value just added is overwritten.
    ASSERT_TRUE(ini.WriteString(a, QStringLiteral("K4"), QStringLiteral("5")));
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("k4"), "?"), "5");
    // C lies behind B and moves up with this removal.
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("b")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("y"), "?"), "1");
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("k2"), "?"), "2");
    ASSERT_TRUE(ini.EraseSection(a)); // both sections of that name
    EXPECT_FALSE(ini.SectionExists(a));
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("y"), "?"), "1");
    // D is appended at the end first; the key added to C then goes in ahead of it and pushes it
    // down.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("D"), QStringLiteral("z"), QStringLiteral("9")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("8")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("d"), QStringLiteral("Z"), "?"), "9");
    EXPECT_EQ(ini.ReadSection(QStringLiteral("C")), (QStringList{"y", "w"}));
    // w stands before the empty line that ended the file, and that line now separates C from D, so
    // no second one was added.
    EXPECT_EQ(ini.ToBytes(), "[C]\ny=1\nw=8\n\n[D]\nz=9\n");
}

TEST_F(IniFileTest, ReadsLatin1ValuesAndKeepsTheirBytes)
{
    // Name holds single E9 bytes, which are not valid UTF-8 and are read as Latin-1, while City is
    // proper UTF-8. Both read correctly, so the choice is not made once for the whole file.
    WriteAll(Path(), "[Drivers]\nName=Jos\xE9 P\xE9rez\nCity=Z\xC3\xBCrich\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Drivers"), QStringLiteral("Name"), QString()),
              QString::fromUtf8("José Pérez"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Drivers"), QStringLiteral("City"), QString()),
              QString::fromUtf8("Zürich"));
    ini.WriteString(QStringLiteral("Drivers"), QStringLiteral("Count"), QStringLiteral("2"));
    ini.UpdateFile();
    // The old lines keep their bytes in both encodings; adding Count does not convert them.
    EXPECT_EQ(ReadAll(Path()), "[Drivers]\nName=Jos\xE9 P\xE9rez\nCity=Z\xC3\xBCrich\nCount=2\n");
}

TEST_F(IniFileTest, NothingWrittenLeavesNoFile)
{
    IniFile ini(Path());
    // Reading a missing key gives the fallback and does not create the key or the file.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 3), 3);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("K"));
    ini.EraseSection(QStringLiteral("S"));
    // Goes back to the state on disk, which is no file at all, so UpdateFile has nothing to write
    // and still succeeds.
    ini.Reload();
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(IniFileTest, KeepsAByteOrderMark)
{
    // The three bytes stand directly before the header; if they were taken as part of that line,
    // section S would not be found.
    WriteAll(Path(), "\xEF\xBB\xBF[S]\nK=v\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), "v");
    ini.WriteString(QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("w"));
    ini.UpdateFile();
    EXPECT_EQ(ReadAll(Path()), "\xEF\xBB\xBF[S]\nK=v\nL=w\n");
}

TEST_F(IniFileTest, AddsAnEmptySectionOnlyWhenMissing)
{
    WriteAll(Path(), "[A]\nx=1\n");
    IniFile ini(Path());
    // The section exists as A, so the call succeeds without marking the object as modified.
    EXPECT_TRUE(ini.AddSection("a"));
    EXPECT_FALSE(ini.IsModified());
    // The blanks around the name are dropped: the header is written as [B].
    EXPECT_TRUE(ini.AddSection(" B "));
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_TRUE(ini.ReadSection("B").isEmpty());
    EXPECT_FALSE(ini.AddSection("C]"));
    EXPECT_FALSE(ini.AddSection("C\nD"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path()), "[A]\nx=1\n\n[B]\n");
}

TEST_F(IniFileTest, AFileAboveItsCapReadsAsEmptyAndIsNeverWritten)
{
    // Just over the cap, and at it.
    QByteArray big = "[S]\nK=1\n";
    // The two lines take 8 bytes, so 4088 semicolons fill the text up to 4096; they form a comment
    // line and leave K readable.
    big += QByteArray(int(4096 - big.size()), ';');
    // One extra byte makes 4097, just past the cap of 4096 passed to the constructor.
    WriteAll(Path(), big + "x");
    for (const IniFile::Mode mode : {IniFile::Mode::Buffered, IniFile::Mode::Direct}) {
        IniFile ini(Path(), mode, 4096);
        EXPECT_TRUE(ini.TooLarge());
        // The file does hold K=1, but a file that was refused answers with the fallback.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
        EXPECT_TRUE(ini.ErrorString().contains(Path())) << ini.ErrorString().toStdString();
        EXPECT_TRUE(ini.ErrorString().contains(QLatin1String("4 KiB"))) << ini.ErrorString().toStdString();
        // The object looks empty although the file is not, so storing a change would replace the
        // real content. Each kind of change and UpdateFile must therefore fail and leave the bytes
        // as they were.
        EXPECT_FALSE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 2));
        EXPECT_FALSE(ini.AddSection(QStringLiteral("T")));
        EXPECT_FALSE(ini.EraseSection(QStringLiteral("S")));
        EXPECT_FALSE(ini.DeleteKey(QStringLiteral("S"), QStringLiteral("K")));
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ReadAll(Path()), big + "x");
    }
    // At exactly 4096 bytes the file is still accepted, so the cap itself is allowed.
    WriteAll(Path(), big);
    IniFile fits(Path(), IniFile::Mode::Buffered, 4096);
    EXPECT_FALSE(fits.TooLarge());
    EXPECT_EQ(fits.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 1);
    // A file that grows past the cap is refused at the next read of a direct object.
    IniFile direct(Path(), IniFile::Mode::Direct, 4096);
    // The file fitted when the object was made, so the cap has to be checked again when the write
    // reads it.
    WriteAll(Path(), big + "more");
    EXPECT_FALSE(direct.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 2));
    EXPECT_EQ(ReadAll(Path()), big + "more");
}
