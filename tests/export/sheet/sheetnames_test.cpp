#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetnames.h"

#include <gtest/gtest.h>

namespace {

TEST(SheetCells, CellsOutsideTheSheetAreRefusedNamingTheCell)
{
    struct Case
    {
        int Row;
        int Column;
        const char* Named; // "" when the cell is accepted
    };
    const Case cases[] = {
        {1, 1, ""},
        {1048576, 16384, ""},
        {0, 1, "row 0, column 1"},
        {1, 0, "row 1, column 0"},
        {1048577, 1, "row 1048577, column 1"},
        {1, 16385, "row 1, column 16385"},
        {-5, -5, "row -5, column -5"},
    };
    for (const Case& c : cases) {
        if (*c.Named == 0) {
            EXPECT_NO_THROW(CheckSheetCell(c.Row, c.Column)) << c.Row << "," << c.Column;
            continue;
        }
        try {
            CheckSheetCell(c.Row, c.Column);
            ADD_FAILURE() << "accepted " << c.Named;
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Named))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(SheetCellName(12, 28), "AB12");
    EXPECT_THROW(CheckSheetRange(SheetRange{5, 1, 4, 1}), SheetError);
}

TEST(SheetNames, NamesTheFormatForbidsAreMadeValid)
{
    const QString longName = QString(40, QLatin1Char('n'));
    const struct
    {
        QString Given;
        QString Valid;
    } cases[] = {
        {"Laps", "Laps"},
        {"Lap/Times [1]", "Lap_Times _1_"},
        {"a:b*c?d\\e", "a_b_c_d_e"},
        {"tab\there", "tab_here"},
        {"'quoted'", "quoted"},
        {"", "Sheet"},
        {"''", "Sheet"},
        {longName, QString(31, QLatin1Char('n'))},
        {QString(30, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8F\x81x"),
         QString(30, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8F\x81")},
        // A surrogate without its other half is no character.
        {QStringLiteral("Ab") + QChar(0xD800) + QStringLiteral("cd"), "Ab_cd"},
        {QChar(0xDC00) + QStringLiteral("x") + QChar(0xD83C), "_x_"},
        {QStringLiteral("x") + QChar(0xDC00) + QChar(0xD800), "x__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidSheetName(c.Given), c.Valid) << c.Given.toStdString();
}

TEST(SheetNames, ANameTakenRegardlessOfCaseGetsANumber)
{
    EXPECT_EQ(UniqueSheetName("Laps", {"Sheet1"}), "Laps");
    EXPECT_EQ(UniqueSheetName("laps", {"LAPS"}), "laps (2)");
    EXPECT_EQ(UniqueSheetName("Laps", {"Laps", "laps (2)"}), "Laps (3)");
    const QString unique = UniqueSheetName(QString(31, QLatin1Char('x')), {QString(31, QLatin1Char('X'))});
    EXPECT_EQ(unique, QString(27, QLatin1Char('x')) + " (2)");
}

} // namespace
