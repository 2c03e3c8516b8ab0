/*
 * Keeps the ordered rows of the car list in step with a numbered run of ini sections. Position
 * ties the two together: row i is saved as "Car_" + i, and Load counts upward until a number is
 * missing, so Save also has to remove sections that would continue the run. Add and Rename both
 * use IndexOf to keep the numbers non-empty and unique, and Load goes through Add to get the same
 * check.
 */
#include "export/laptimesexport.h"

#include "shared/inifile.h"

namespace {

QString LapTimeCarSection(int index)
{
    return QStringLiteral("Car_") + QString::number(index);
}

} // namespace

const std::array<LapTimeRowCell, 10>& LapTimeRowCells()
{
    // The entries are member pointers, so one loop can reach each cell text of any row. Being
    // static, the table outlives every caller that keeps the reference.
    static const std::array<LapTimeRowCell, 10> cells = {{
        {&LapTimeRow::CarNrCell, "CarNr"},
        {&LapTimeRow::LapCell, "Lap"},
        {&LapTimeRow::LapTimeCell, "LapTime"},
        {&LapTimeRow::FlagCell, "Flag"},
        {&LapTimeRow::CrossingCell, "Crossing"},
        {&LapTimeRow::DriverCell, "Driver"},
        {&LapTimeRow::ElapsedTimeCell, "ElapsedTime"},
        {&LapTimeRow::RankCell, "Rank"},
        {&LapTimeRow::DiffCell, "Diff"},
        {&LapTimeRow::GapCell, "Gap"},
    }};
    return cells;
}

const QStringList& LapTimeColumnLabels()
{
    static const QStringList labels = {QStringLiteral("Car #"), QStringLiteral("Sheet"),   QStringLiteral("Car"),
                                       QStringLiteral("Lap"),   QStringLiteral("Laptime"), QStringLiteral("Flag"),
                                       QStringLiteral("SF"),    QStringLiteral("Driver"),  QStringLiteral("Elapsed"),
                                       QStringLiteral("P"),     QStringLiteral("Diff"),    QStringLiteral("Gap"),
                                       QStringLiteral("S01"),   QStringLiteral("S02"),     QStringLiteral("S03")};
    return labels;
}

bool LapTimeList::Add(const QString& number, int sections)
{
    // The match is on the exact text, so "7" and "07" count as two different cars.
    if (number.isEmpty() || IndexOf(number) >= 0)
        return false;
    LapTimeRow row;
    row.Number = number;
    for (int i = 0; i < sections; ++i)
        row.SectionCells.append(QString());
    rows_.append(row);
    return true;
}

int LapTimeList::IndexOf(const QString& number) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).Number == number)
            return int(i);
    return -1;
}

void LapTimeList::Delete(int index)
{
    if (index < 0 || index >= rows_.size())
        return;
    // The rows below take the place above them; the section cells only where both rows have one.
    for (qsizetype j = index; j + 1 < rows_.size(); ++j) {
        LapTimeRow& row = rows_[j];
        const LapTimeRow& next = rows_.at(j + 1);
        // A row keeps its own number of section cells: with three here and one in the next row,
        // only the first is replaced. They are worked out in a copy because `row = next`
        // overwrites the whole struct, this list included.
        QStringList sections = row.SectionCells;
        for (qsizetype s = 0; s < sections.size() && s < next.SectionCells.size(); ++s)
            sections[s] = next.SectionCells.at(s);
        row = next;
        row.SectionCells = sections;
    }
    // After the shift the last row stands there twice: deleting index 0 of A, B, C gives B, C, C,
    // and dropping the end leaves B, C.
    rows_.removeLast();
}

bool LapTimeList::Rename(int index, const QString& number)
{
    if (index < 0 || index >= rows_.size() || number.isEmpty())
        return false;
    // A row may be given the number it already has: the search then finds the row itself, which is
    // no clash.
    const int other = IndexOf(number);
    if (other >= 0 && other != index)
        return false;
    rows_[index].Number = number;
    return true;
}

void LapTimeList::ApplyFirstSheetToAll()
{
    // Starting at 1 also covers the empty list, where at(0) must not be reached.
    for (qsizetype i = 1; i < rows_.size(); ++i)
        rows_[i].Sheet = rows_.at(0).Sheet;
}

void LapTimeList::Save(IniFile& ini) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const LapTimeRow& row = rows_.at(i);
        const QString section = LapTimeCarSection(int(i));
        ini.WriteString(section, QStringLiteral("RegNr"), row.Number);
        ini.WriteBool(section, QStringLiteral("Enabled"), row.Enabled);
        ini.WriteString(section, QStringLiteral("Sheet"), row.Sheet);
        ini.WriteString(section, QStringLiteral("CarNrCell"), row.CarNrCell);
        ini.WriteString(section, QStringLiteral("LapCell"), row.LapCell);
        ini.WriteString(section, QStringLiteral("LapTimeCell"), row.LapTimeCell);
        ini.WriteString(section, QStringLiteral("FlagCell"), row.FlagCell);
        ini.WriteString(section, QStringLiteral("CrossingCell"), row.CrossingCell);
    }
    // Every stale section from the row count on goes, not only the next one: a later list that
    // grows again must not find an old row behind the gap.
    const QString prefix = QStringLiteral("Car_");
    for (const QString& section : ini.ReadSections()) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool whole = false;
        const int index = section.mid(prefix.size()).toInt(&whole);
        // toInt fails on a tail that is no whole number, so "Car_" and "Car_x" are left alone.
        // With two rows, "Car_2" and "car_7" are erased and "Car_1" stays.
        if (whole && index >= rows_.size())
            ini.EraseSection(section);
    }
}

void LapTimeList::Load(const IniFile& ini, int sections)
{
    rows_.clear();
    for (int i = 0;; ++i) {
        const QString section = LapTimeCarSection(i);
        if (!ini.SectionExists(section))
            break;
        const QString number = ini.ReadString(section, QStringLiteral("RegNr"), QString());
        // A section of an empty or repeated number adds no row (a list saved before numbers were
        // checked); the next section still loads into the next row.
        if (!Add(number, sections))
            continue;
        // Add has just appended this row, so it is the last one. Its default values are handed to
        // the reads below as their fallbacks.
        LapTimeRow& row = rows_.last();
        row.Enabled = ini.ReadBool(section, QStringLiteral("Enabled"), row.Enabled);
        row.Sheet = ini.ReadString(section, QStringLiteral("Sheet"), row.Sheet);
        row.CarNrCell = ini.ReadString(section, QStringLiteral("CarNrCell"), row.CarNrCell);
        row.LapCell = ini.ReadString(section, QStringLiteral("LapCell"), row.LapCell);
        row.LapTimeCell = ini.ReadString(section, QStringLiteral("LapTimeCell"), row.LapTimeCell);
        row.FlagCell = ini.ReadString(section, QStringLiteral("FlagCell"), row.FlagCell);
        row.CrossingCell = ini.ReadString(section, QStringLiteral("CrossingCell"), row.CrossingCell);
    }
}
