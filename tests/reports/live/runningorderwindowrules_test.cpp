/*
 * Checks the rules behind the running-order window without opening one: where the column titles
 * come from, which columns show and how wide they are, how options and class thresholds pass
 * through ini files, and how typed answers become numbers. Tests that touch the disk each build
 * their own ScopedDataFolder, so none relies on files left by another. The layout tests hand in
 * RulesTextWidth as the measuring function, which turns the expected widths into plain arithmetic.
 * Reads of the title file get kRulesToday as their date, so the name of a file moved aside is
 * predictable.
 */
#include "reports/live/core/runningorderwindowrules.h"

#include "app/core/classfilter.h"
#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

// Every character as wide as one pixel, so a width is its template's length plus 5.
int RulesTextWidth(const QString& text)
{
    return int(text.size());
}

// Counts only widths above 0 as shown, so 0 and -1 both hide a column, and keeps the column order.
// The lists run in parallel: widths must be at least as long as titles, because it is indexed
// without a check.
QStringList RulesShownTitles(const QStringList& titles, const QList<int>& widths)
{
    QStringList shown;
    for (qsizetype c = 0; c < titles.size(); ++c)
        if (widths[c] > 0)
            shown.append(titles[c]);
    return shown;
}

const QDate kRulesToday(2026, 12, 16);

} // namespace

TEST(RunningOrderTitleFile, WithoutAFileTheDefaultsAreTakenAndAResetTakesThemOverAFile)
{
    ScopedDataFolder data;
    QStringList titles;
    EXPECT_EQ(ReadRunningOrderTitles(data.Folder(), false, titles, kRulesToday), RunningOrderTitleSource::Defaults);
    ASSERT_EQ(titles.size(), 22);
    EXPECT_EQ(titles.front(), QStringLiteral("#"));
    EXPECT_EQ(titles.back(), QStringLiteral("LastLap"));
    EXPECT_EQ(titles[9], QStringLiteral("\u00b1"));

    // Written and read back.
    QStringList moved = titles;
    // The order has to differ from the defaults, or the read below could not show that the titles
    // came from the file.
    moved.swapItemsAt(7, 10);
    ASSERT_TRUE(WriteRunningOrderTitles(data.Folder(), moved));
    QStringList read;
    EXPECT_EQ(ReadRunningOrderTitles(data.Folder(), false, read, kRulesToday), RunningOrderTitleSource::File);
    EXPECT_EQ(read, moved);
    // The file still exists and the list still holds the moved titles, so only the reset flag can
    // bring the defaults back.
    EXPECT_EQ(ReadRunningOrderTitles(data.Folder(), true, read, kRulesToday), RunningOrderTitleSource::Defaults);
    EXPECT_EQ(read, RunningOrderDefaultTitles());
}

TEST(RunningOrderTitleFile, AnUnreadableFileIsMovedAsideUnderAnUnusedDatedNameAndTheRowStays)
{
    ScopedDataFolder data;
    // The length is given because the data starts with a zero byte, where a QByteArray made from
    // the pointer alone would end.
    const QByteArray damaged("\x00\x01\x02\xff\xfe\x00binary", 12);
    ASSERT_TRUE(data.Write(QStringLiteral("RunningOrder.fields"), damaged));
    // Occupies the plain dated name, which forces the damaged file on to the suffix _2.
    ASSERT_TRUE(data.Write(QStringLiteral("RunningOrder_2026-12-16.fields"), QByteArray("earlier\r\n")));
    QStringList titles{QStringLiteral("#"), QStringLiteral("Nr")};
    EXPECT_EQ(ReadRunningOrderTitles(data.Folder(), false, titles, kRulesToday), RunningOrderTitleSource::Unreadable);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("#"), QStringLiteral("Nr")}));
    EXPECT_FALSE(QFileInfo::exists(data.Path(QStringLiteral("RunningOrder.fields"))));
    // The earlier file of that date is kept; the damaged one takes the next free name.
    EXPECT_EQ(data.Read(QStringLiteral("RunningOrder_2026-12-16.fields")), QByteArray("earlier\r\n"));
    EXPECT_EQ(data.Read(QStringLiteral("RunningOrder_2026-12-16_2.fields")), damaged);
}

TEST(RunningOrderTitleLayout, ColumnsShownFollowTheFrozenOrderDetailsDriverAndTeamCar)
{
    struct Case
    {
        const char* name;
        // In order: frozen order, details, driver, team car, as the case names below show.
        RunningOrderLayoutFlags flags;
        QStringList shown;
    };
    const QString pm = QStringLiteral("\u00b1");
    const QStringList all = RunningOrderDefaultTitles();
    QStringList live = all;
    // fromUtf8 matters for the plus-minus title: it is two bytes in UTF-8, and read as Latin-1 it
    // would become two characters and match nothing.
    for (const char* gone :
         {"P-", "Lap-", "Line-", "Elapsed-", "Gap-", "Nr-", "Driver", "\u00b1", "Gap2Us", "BehindUs"})
        live.removeAll(QString::fromUtf8(gone));
    QStringList frozen = all;
    for (const char* gone : {"Driver", "Gap2Us", "BehindUs"})
        frozen.removeAll(QString::fromUtf8(gone));
    QStringList team = live;
    // Each insert goes directly before LastLap, so the second lands behind the first: Gap2Us,
    // BehindUs, LastLap.
    team.insert(team.indexOf(QStringLiteral("LastLap")), QStringLiteral("Gap2Us"));
    team.insert(team.indexOf(QStringLiteral("LastLap")), QStringLiteral("BehindUs"));
    const Case cases[] = {
        {"live, details", {false, true, false, false}, live},
        {"frozen, details", {true, true, false, false}, frozen},
        {"no details", {false, false, false, false}, {"#", "Nr", "Gap", "Lap", "P"}},
        {"no details, driver", {false, false, true, false}, {"#", "Nr", "Driver", "Gap", "Lap", "P"}},
        {"no details, frozen", {true, false, false, false}, {"#", "P-", "Nr-", "Nr", pm, "Gap", "Lap", "P"}},
        {"team columns", {false, true, false, true}, team},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList titles = all;
        const QList<int> widths = LayOutRunningOrderTitles(titles, c.flags, RulesTextWidth);
        EXPECT_EQ(RulesShownTitles(titles, widths), c.shown);
    }
    // Widths are the templates' plus 5; "LD" differs with a frozen order.
    QStringList titles = all;
    const QList<int> loose = LayOutRunningOrderTitles(titles, {false, true, false, false}, RulesTextWidth);
    const QList<int> held = LayOutRunningOrderTitles(titles, {true, true, false, false}, RulesTextWidth);
    EXPECT_EQ(loose[13], 12 + 5); // "0:00:00.0000"
    EXPECT_EQ(loose[18], 2 + 5);
    EXPECT_EQ(held[18], 3 + 5);
}

TEST(RunningOrderTitleLayout, MissingTeamAndLastLapTitlesFillEmptyCellsOnlyWithoutAFrozenOrder)
{
    QStringList fromFile{QStringLiteral("#"), QStringLiteral("Nr"), QStringLiteral("gap"), QStringLiteral("Custom")};
    // Copied before any layout runs, since the layout adds missing titles to the list it is given.
    QStringList frozen = fromFile;
    LayOutRunningOrderTitles(frozen, {true, true, false, false}, RulesTextWidth);
    EXPECT_FALSE(frozen.contains(QStringLiteral("LastLap")));

    const QList<int> widths = LayOutRunningOrderTitles(fromFile, {false, true, false, false}, RulesTextWidth);
    // The four titles grow to 22, and the three missing ones take the first empty cells, 4 to 6.
    // The size is asserted because the indexes below rely on it.
    ASSERT_EQ(fromFile.size(), 22);
    EXPECT_EQ(fromFile[4], QStringLiteral("Gap2Us"));
    EXPECT_EQ(fromFile[5], QStringLiteral("BehindUs"));
    EXPECT_EQ(fromFile[6], QStringLiteral("LastLap"));
    // Found without regard to case; a title the catalogue does not know keeps its width.
    EXPECT_EQ(widths[2], 7 + 5);
    EXPECT_EQ(widths[3], -1);
    EXPECT_EQ(widths[6], 9 + 5);
}

TEST(RunningOrderOptions, MissingKeysGiveRedPassAroundAndEitherThresholdChecksHighlightGap)
{
    ScopedDataFolder data;
    const QString file = data.Path(QStringLiteral("settings.ini"));
    {
        IniFile ini(file);
        // Only the caution threshold is above 0, so HighlightGap below shows that one of the two
        // is enough.
        ini.WriteInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("GapThreshold"), 0);
        ini.WriteInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("CautionGapThreshold"), 800);
        ini.WriteInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("DisplayPrecision"), 11);
        ASSERT_TRUE(ini.UpdateFile());
    }
    RunningOrderOptions options;
    // Preset to another value than 255, so the check after the load proves that a missing key sets
    // the default and does not keep what was there.
    options.PassAroundColor = 42495;
    options.load(IniFile(file), QStringLiteral("frmRunningOrder"));
    EXPECT_EQ(options.PassAroundColor, 255);
    EXPECT_EQ(options.CautionGapThreshold, 800);
    EXPECT_TRUE(options.HighlightGap());
    // The stored 11 is above the upper limit and comes back as 6.
    EXPECT_EQ(options.DisplayPrecision, 6);

    options.GapThreshold = 15000;
    options.PassAroundColor = 65280;
    IniFile written(file);
    options.save(written, QStringLiteral("frmRunningOrder"));
    RunningOrderOptions back;
    back.load(written, QStringLiteral("frmRunningOrder"));
    EXPECT_EQ(back.GapThreshold, 15000);
    EXPECT_EQ(back.PassAroundColor, 65280);
    RunningOrderOptions none;
    // Nothing was written to this section, so the values checked here are the defaults.
    none.load(IniFile(file), QStringLiteral("frmOther"));
    EXPECT_FALSE(none.HighlightGap());
    EXPECT_EQ(none.DisplayPrecision, 3);
}

TEST(RunningOrderClassItems, LspItemsAreNamedLikeClassItemsAndThresholdsLandInTheirSection)
{
    // The dash becomes an underscore and the space is dropped.
    EXPECT_EQ(ClassFilter::ItemName(QStringLiteral("GT-3 Pro")), QStringLiteral("mnuGT_3Pro"));
    EXPECT_EQ(RunningOrderLspItemName(QStringLiteral("GT-3 Pro")), QStringLiteral("mnuLSP_GT_3Pro"));

    ScopedDataFolder data;
    const QString file = data.Path(QStringLiteral("ClassMenus.ini"));
    EXPECT_TRUE(WriteRunningOrderLspThreshold(file, QStringLiteral("GT-3 Pro"), 20));
    // Names that an ini file could not hold as a key: an empty one, one that reads as a section or
    // a comment, one split at its equals sign, and one broken over two lines.
    for (const char* refused : {"", "[GT", ";GT", "GT=3", "GT\n3"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(WriteRunningOrderLspThreshold(file, QString::fromLatin1(refused), 5));
    }
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LSP Threshold"), QStringLiteral("GT-3 Pro"), 0), 20);
    // One key in the section means the refused names left nothing behind.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("LSP Threshold")).size(), 1);
}

TEST(RunningOrderPrompts, AnswersThatAreNoNumberOrOutOfRangeLeaveOrLimitTheValue)
{
    struct Case
    {
        const char* answer;
        std::optional<int> rate;
        std::optional<int> precision;
        std::optional<int> threshold;
    };
    // An empty optional means the answer is refused. For -5 the refresh rate is refused, the
    // precision is raised to 0 and the threshold takes the negative number; for 250 only the
    // precision is limited, to 6.
    const Case cases[] = {
        {"250", 250, 6, 250},
        {" 0 ", 0, 0, 0},
        {"-5", std::nullopt, 0, -5},
        {"4", 4, 4, 4},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(ParseRunningOrderRefreshRate(answer), c.rate);
        EXPECT_EQ(ParseRunningOrderGapPrecision(answer), c.precision);
        EXPECT_EQ(ParseRunningOrderLspThreshold(answer), c.threshold);
    }
}
