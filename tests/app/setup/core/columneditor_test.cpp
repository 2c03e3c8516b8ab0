/*
 * Checks with small tables of inputs and results how a column layout is edited together with its
 * available and selected titles, how generated codes and hints are built, and how server addresses
 * and ports are read, stored and refused. The column tests hand a layout and its lists to the
 * editor, which changes both in place, then read both back, because the selected titles have to
 * follow the layout. The address file tests each use their own temporary folder.
 */
#include <gtest/gtest.h>

#include "app/setup/core/columneditor.h"
#include "app/setup/core/serveraddresses.h"
#include "grids/core/columncatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Widths count up from 10, so a column can be recognised by its width after a move: Laps, Gap,
// Pace get 10, 11, 12.
ColumnLayout LayoutOf(const QStringList& titles)
{
    ColumnLayout layout;
    int width = 10;
    for (const QString& title : titles)
        layout.append(ColumnSetting{title, width++});
    return layout;
}

QStringList TitlesOf(const ColumnLayout& layout)
{
    QStringList titles;
    for (const ColumnSetting& column : layout)
        titles << column.Title;
    return titles;
}

} // namespace

TEST(ColumnEditor, TheCatalogueHoldsTheSixtyOfferedCodes)
{
    const QStringList& codes = ColumnCatalogue::OfferedTitles();
    ASSERT_EQ(codes.size(), 60);
    EXPECT_EQ(codes.first(), QStringLiteral("P"));
    EXPECT_EQ(codes.at(30), QStringLiteral("Outing Laps"));
    EXPECT_EQ(codes.at(38), QStringLiteral("Proj."));
    EXPECT_EQ(codes.last(), QStringLiteral("Imp"));
}

TEST(ColumnEditor, RefreshDropsEmptyTitlesButTheEditedOneAndOnlyAppendsToAvailable)
{
    const ColumnEditor editor({"P", "Nr", "Name", "Laps"});
    ColumnLists lists;
    lists.Available = {"Laps", "Extra"};
    ColumnLayout layout = LayoutOf({"", "Nr", "", "Name"});
    // Row 2 is being edited, so its empty title stays while the empty row 0 goes, which leaves the
    // edited row at index 1. Selected leaves it out all the same.
    editor.Refresh(layout, 2, lists);
    EXPECT_EQ(TitlesOf(layout), (QStringList{"Nr", "", "Name"}));
    EXPECT_EQ(lists.Selected, (QStringList{"Nr", "Name"}));
    // Laps and Extra keep their places, although Extra is not in this editor's catalogue. Nr and
    // Name are selected, so only P is missing, and it goes to the end.
    EXPECT_EQ(lists.Available, (QStringList{"Laps", "Extra", "P"}));

    // A grid of one column keeps it, titled or not.
    ColumnLayout single = LayoutOf({""});
    editor.Refresh(single, -1, lists);
    EXPECT_EQ(single.size(), 1);
}

TEST(ColumnEditor, RemovedCatalogueCodesReturnToTheirPlaceAndOthersLeaveBothLists)
{
    const ColumnEditor editor(ColumnCatalogue::OfferedTitles());
    struct Case
    {
        QStringList available;
        QStringList selected;
        QString removed;
        QStringList availableAfter;
    };
    // A catalogue code goes back by catalogue order: Gap lands between Laps and Diff, and P before
    // Laps. TOP_5 and BS_S3 are generated codes outside the catalogue, so removing them leaves
    // Available as it was.
    const Case cases[] = {
        {{"P", "Nr", "Laps"}, {"Gap", "TOP_5"}, "Gap", {"P", "Nr", "Laps", "Gap"}},
        {{"P", "Laps", "Diff"}, {"Gap", "TOP_5"}, "Gap", {"P", "Laps", "Gap", "Diff"}},
        {{}, {"P", "Gap"}, "P", {"P"}},
        {{"Laps"}, {"P", "Gap"}, "P", {"P", "Laps"}},
        {{"P"}, {"TOP_5", "Gap"}, "TOP_5", {"P"}},
        {{"P"}, {"BS_S3", "Gap"}, "BS_S3", {"P"}},
    };
    for (const Case& c : cases) {
        ColumnLists lists{c.available, c.selected};
        ColumnLayout layout = LayoutOf(c.selected);
        ASSERT_TRUE(editor.Remove(layout, lists, static_cast<int>(c.selected.indexOf(c.removed))));
        EXPECT_EQ(lists.Available, c.availableAfter) << c.removed.toStdString();
        EXPECT_FALSE(lists.Selected.contains(c.removed));
        EXPECT_FALSE(TitlesOf(layout).contains(c.removed));
    }
}

// A code that is a column twice stands once in the list: a move acts on the column the list
// shows, never on the column that happens to sit at the entry's row.
TEST(ColumnEditor, MovesActOnTheColumnTheListShowsWhenACodeIsAColumnTwice)
{
    ColumnLayout layout = LayoutOf({"P", "TOP_5", "Gap", "TOP_5", "Pace"});
    ColumnLists lists{{}, {"P", "TOP_5", "Gap", "Pace"}};
    // Row 3 of the list is Pace, at layout column 4; layout column 3 is the second TOP_5. The
    // entry above Pace is Gap at column 2, so Pace goes in there, and Gap and the second TOP_5
    // shift down by one.
    EXPECT_EQ(ColumnEditor::Move(layout, lists, 3, -1), 2);
    EXPECT_EQ(TitlesOf(layout), (QStringList{"P", "TOP_5", "Pace", "Gap", "TOP_5"}));
    EXPECT_EQ(lists.Selected, (QStringList{"P", "TOP_5", "Pace", "Gap"}));
}

TEST(ColumnEditor, AddsAndMovesCarryTheColumnWithItsWidth)
{
    const ColumnEditor editor(ColumnCatalogue::OfferedTitles());
    ColumnLists lists{{"P", "Nr"}, {"Laps", "Gap", "Pace"}};
    ColumnLayout layout = LayoutOf(lists.Selected);
    ASSERT_TRUE(editor.Add(layout, lists, 0));
    EXPECT_EQ(lists.Available, QStringList{"Nr"});
    EXPECT_EQ(TitlesOf(layout), (QStringList{"Laps", "Gap", "Pace", "P"}));

    EXPECT_EQ(ColumnEditor::Move(layout, lists, 2, -1), 1);
    EXPECT_EQ(TitlesOf(layout), (QStringList{"Laps", "Pace", "Gap", "P"}));
    EXPECT_EQ(layout.at(1).Width, 12); // Pace kept its width
    EXPECT_EQ(lists.Selected, TitlesOf(layout));
    // The first up, the last down and no row do nothing.
    EXPECT_EQ(ColumnEditor::Move(layout, lists, 0, -1), std::nullopt);
    EXPECT_EQ(ColumnEditor::Move(layout, lists, 3, 1), std::nullopt);
    EXPECT_EQ(ColumnEditor::Move(layout, lists, -1, 1), std::nullopt);
    EXPECT_FALSE(editor.Add(layout, lists, -1));
    EXPECT_FALSE(editor.Remove(layout, lists, -1));
    EXPECT_EQ(TitlesOf(layout), (QStringList{"Laps", "Pace", "Gap", "P"}));

    // A per-section code may be added twice.
    ColumnEditor::AddCode(layout, lists, QStringLiteral("BS_S3"));
    // AddCode takes the code itself, not a row of Available, and adds it even when an equal entry
    // exists.
    ColumnEditor::AddCode(layout, lists, QStringLiteral("BS_S3"));
    EXPECT_EQ(lists.Selected.count(QStringLiteral("BS_S3")), 2);
}

TEST(ColumnEditor, GeneratedCodesAndTheirRefusals)
{
    EXPECT_EQ(TopLapsCode(QStringLiteral(" 5 ")), QStringLiteral("TOP_5"));
    EXPECT_EQ(TopLapsCode(QStringLiteral("abc")), QStringLiteral("TOP_abc"));
    // Blanks are trimmed, but the rest need not be a number, so abc passes above. An entry with
    // nothing left after trimming gives no code.
    EXPECT_EQ(TopLapsCode(QStringLiteral("  ")), std::nullopt);
    struct Case
    {
        const char* type;
        const char* section;
        const char* code;
        const char* message;
    };
    // Select stands for a box without a choice. The field type is tested before the section, so
    // with both unset the message asks for the type. A refusal has an empty code, a success an
    // empty message.
    const Case cases[] = {
        {"BS_", "S3", "BS_S3", ""},
        {"BLD_", "Select", "", "Select Section"},
        {"Select", "S3", "", "Select Field Type"},
        {"Select", "Select", "", "Select Field Type"},
    };
    for (const Case& c : cases) {
        const CustomFieldResult result = CustomFieldCode(QString::fromLatin1(c.type), QString::fromLatin1(c.section));
        EXPECT_EQ(result.Code, QString::fromLatin1(c.code)) << c.type << c.section;
        EXPECT_EQ(result.Message, QString::fromLatin1(c.message)) << c.type << c.section;
    }
    QStringList sections{"S1"};
    AppendSections(sections, {"S1", "S2", "S3"});
    AppendSections(sections, {"S1", "S2", "S3"});
    EXPECT_EQ(sections, (QStringList{"S1", "S2", "S3"}));
}

TEST(ColumnEditor, HintsFollowTheTablesAndPrefixRules)
{
    struct Case
    {
        const char* code;
        const char* hint;
    };
    // Make has no hint text, so the code stands alone. After BS_, TOP_ and BLD_ the rest of the
    // code goes into the text: S3, 5 and T1.
    const Case cases[] = {
        {"2ndFTime", "2ndFTime - 2nd fastest lap time"},
        {"Make", "Make"},
        {"BS_S3", "BS_S3 - Best Sector time/speed for S3"},
        {"TOP_5", "TOP_5 - Average of top 5 lap"},
        {"\xC2\xB1 FLT", " FLT - Delta to Fast Lap Time"},
        {"CLSDiff", "CLSDiff - Gap to class leader"},
        {"LSP_MAX", "LSP_MAX - Maximum Laps Since Pit"},
        {"TrackGap2Us", "TackGap2Us - Gap to team car on track"},
        {"BLD_T1", "BLD_T1 - Best Lap Sector time/speed delta to leader for T1"},
    };
    // UTF-8 matters here: the bytes C2 B1 in one code are a single character, which Latin-1 would
    // read as two.
    for (const Case& c : cases)
        EXPECT_EQ(ColumnHint(QString::fromUtf8(c.code)), QString::fromUtf8(c.hint)) << c.code;
}

TEST(ServerAddresses, RecentListKeepsTheNewestFirstWithoutCopiesOfIt)
{
    struct Case
    {
        QStringList items;
        const char* used;
        QStringList after;
    };
    // An address found further down moves to the top, and empty lines are dropped with that move,
    // while other duplicates stay. A new address goes in front and leaves the rest alone, empty
    // line included. An empty address, or one already first when case is ignored, changes nothing,
    // not even the stored spelling.
    const Case cases[] = {
        {{"10.0.0.5", "10.0.0.9", "", "10.0.0.5"}, "10.0.0.9", {"10.0.0.9", "10.0.0.5", "10.0.0.5"}},
        {{"10.0.0.5", "", "10.0.0.9"}, "10.0.0.7", {"10.0.0.7", "10.0.0.5", "", "10.0.0.9"}},
        {{"10.0.0.5", "", "10.0.0.9"}, "10.0.0.5", {"10.0.0.5", "", "10.0.0.9"}},
        {{"10.0.0.5"}, "", {"10.0.0.5"}},
        {{"timing.example.com", "10.0.0.5"}, "Timing.example.com", {"timing.example.com", "10.0.0.5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateRecentAddresses(c.items, QString::fromLatin1(c.used)), c.after) << c.used;
}

TEST(ServerAddresses, TheListFileIsUtf8WithCrLfAndAMissingFileReadsAsNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ServerAddress.txt"));
    EXPECT_EQ(ReadRecentAddresses(path), std::nullopt);
    ASSERT_TRUE(WriteRecentAddresses(path, {"10.0.0.9", "", "timing.example.com"}));
    QFile file(path);
    // Opened without QIODevice::Text, which would turn CR LF into LF and hide the line ends
    // compared below.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("10.0.0.9\r\n\r\ntiming.example.com\r\n"));
    EXPECT_EQ(ReadRecentAddresses(path), (QStringList{"10.0.0.9", "", "timing.example.com"}));
}

TEST(ServerAddresses, AListFileAboveItsCapIsNotReadAndALongListIsCleanedInOnePass)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ServerAddress.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(int(RecentAddressesMaxBytes) + 1, '\n'));
    // Closing writes out what QFile still buffers; otherwise the read below could see a shorter
    // file that is under the cap.
    file.close();
    QString error;
    EXPECT_EQ(ReadRecentAddresses(path, &error), std::nullopt);
    EXPECT_TRUE(error.contains(QLatin1String("ServerAddress.txt"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("64 KiB"))) << error.toStdString();

    // Many empty lines and copies below the address used: all go, the others keep their order.
    QStringList items{"10.0.0.5"};
    for (int i = 0; i < 200000; ++i)
        items << (i % 1000 == 0 ? QStringLiteral("10.0.0.9") : QString());
    items << "10.0.0.7";
    EXPECT_EQ(UpdateRecentAddresses(items, QStringLiteral("10.0.0.9")),
              (QStringList{"10.0.0.9", "10.0.0.5", "10.0.0.7"}));
}

TEST(ServerAddresses, PortsAndAddressesThatCannotBeDialledAreRefused)
{
    struct PortCase
    {
        const char* text;
        std::optional<int> port;
    };
    // Ports run from 1 to 65535, so 0 and 65536 give nothing. Blanks around the number are
    // allowed, a trailing letter is not.
    for (const PortCase& c :
         {PortCase{"50003", 50003}, {"0", {}}, {"65536", {}}, {"-1", {}}, {"5x", {}}, {"", {}}, {" 80 ", 80}})
        EXPECT_EQ(ReadServerPort(QString::fromLatin1(c.text)), c.port) << c.text;
    struct AddressCase
    {
        const char* text;
        bool ok;
    };
    // Numbers and dots must form a full IPv4 address and do not pass as a host name: 999 is above
    // 255, and 10.0.0 has three parts. A name without a dot passes; a blank inside or a leading
    // hyphen does not.
    for (const AddressCase& c : {AddressCase{"10.0.0.5", true},
                                 {"timing.example.com", true},
                                 {"localhost", true},
                                 {"10.0.0.999", false},
                                 {"10.0.0", false},
                                 {"bad host", false},
                                 {"-x.com", false},
                                 {"", false}})
        EXPECT_EQ(IsServerAddress(QString::fromLatin1(c.text)), c.ok) << c.text;
}
