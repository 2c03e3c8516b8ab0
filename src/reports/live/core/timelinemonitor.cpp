/*
 * Appends the crossings of one timing line to a report table in steps, and turns the stored values
 * into cell texts and colours. Choosing a line picks the section to look up and restarts; a
 * refresh then reads on from the last visited crossing and remembers where it stopped. That
 * position, the last crossing's time and car, and the set of stored keys describe the same rows as
 * the table, so they are reset together.
 */
#include "reports/live/core/timelinemonitor.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqlschema.h"
#include "shared/colours.h"
#include "shared/timetext.h"

#include <QCoreApplication>

#include <optional>

namespace {

// The types stand in the order of Columns(), which is also that of the Column enum. A column added
// there needs a type here, or the loop reads past the array.
SqlTableSchema AuditMonitorSchema(const QString& name)
{
    SqlTableSchema schema;
    schema.name = name;
    const char* types[] = {"INTEGER", "INTEGER",    "INTEGER", "VARCHAR(4)",
                           "INTEGER", "VARCHAR(4)", "INTEGER", "VARCHAR(1)"};
    const QStringList& columns = TimeLineMonitor::Columns();
    for (int column = 0; column < columns.size(); ++column)
        schema.columns.append({columns[column], QString::fromLatin1(types[column])});
    schema.indexes.append({SqlIndexName(name, QStringLiteral("ElapsedTime")), {{QStringLiteral("ElapsedTime")}}});
    // SetCarFilter selects rows by this column.
    schema.indexes.append({SqlIndexName(name, QStringLiteral("Car")), {{QStringLiteral("Car")}}});
    return schema;
}

// The first section of the track ending at `line` whose name begins with `prefix`.
std::optional<QString> AuditSectionEndingAt(const RaceModel& model, const QString& line, QChar prefix)
{
    for (const auto& section : model.TrackModel.Sections)
        if (section.EndLine == line && section.Name.startsWith(prefix))
            return section.Name;
    return std::nullopt;
}

// Refresh uses the index for the crossing history's lines as well, so the track's time lines and
// the history must keep the same order. -1 means the track has no line of that name.
int AuditLineIndex(const RaceModel& model, const QString& line)
{
    const auto& lines = model.TrackModel.TimeLines;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Name == line)
            return i;
    return -1;
}

} // namespace

QString TimeLineMonitorTableName(int tag)
{
    // The process id keeps two running programs apart, the tag two monitors of one program:
    // process 4120 with tag 2 gives "4120_LineAudit_2".
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_LineAudit_") + QString::number(tag);
}

const QStringList& TimeLineMonitor::Columns()
{
    static const QStringList columns = {
        QStringLiteral("TOD"), QStringLiteral("ElapsedTime"), QStringLiteral("SectionTime"), QStringLiteral("Car"),
        QStringLiteral("Lap"), QStringLiteral("Line"),        QStringLiteral("Delta"),       QStringLiteral("Flag")};
    return columns;
}

TimeLineMonitor::TimeLineMonitor(SqlDatabase& db, int tag)
    : table_(std::make_unique<ReportTable>(db,
                                           AuditMonitorSchema(ReportTable::FreeName(db, TimeLineMonitorTableName(tag))),
                                           QStringLiteral("ElapsedTime")))
{
}

TimeLineMonitor::~TimeLineMonitor()
{
    try {
        table_->drop();
    } catch (...) {
        // The connection may be gone with the program.
    }
}

void TimeLineMonitor::Choose(const RaceModel& model, const QString& line)
{
    TimeLine = line;
    if (const std::optional<QString> lap = AuditSectionEndingAt(model, line, u'L'))
        Section = *lap;
    if (!chosenBefore_ || model.CrossingHistory.Count() == 0)
        if (const std::optional<QString> split = AuditSectionEndingAt(model, line, u'S'))
            Section = *split;
    chosenBefore_ = true;
    Restart();
}

void TimeLineMonitor::Restart()
{
    LastIndex = 0;
    deltaKnown_ = false;
    // The keys go with the rows: left behind, they would make Refresh take the old crossings for
    // stored, and the emptied table would not fill again.
    stored_.clear();
    if (table_->database().isOpen())
        table_->empty();
    lastElapsed_ = 0;
    lastCar_ = 0;
}

void TimeLineMonitor::Release()
{
    table_->release();
}

void TimeLineMonitor::SetCarFilter(const QString& car)
{
    if (car.isEmpty())
        table_->clearFilter();
    else
        table_->setFilter({ReportCondition(QStringLiteral("Car"), ReportCondition::Op::Equal, car)});
}

int TimeLineMonitor::Refresh(const RaceModel& model, SqlDatabase& session)
{
    const LineCrossingHistory& history = model.CrossingHistory;
    const int line = AuditLineIndex(model, TimeLine);
    if (line < 0 || line >= history.Lines().size())
        return 0;
    const TCrossingEntryList& crossings = history.Lines()[line].Crossings;
    // A late crossing filed at its place at or before the last one visited moved the list under
    // the monitor: read the line again from its first crossing, as a rebuild would.
    if (deltaKnown_ && (LastIndex >= crossings.size() || crossings.at(LastIndex).ElapsedTime != lastElapsed_ ||
                        crossings.at(LastIndex).Number != lastCar_))
        Restart();
    // Past this test the list has at least one crossing to visit, which the reads of
    // crossings.at(last) after the loop rely on.
    if (LastIndex >= crossings.size())
        return 0;
    const QString& lineName = history.Lines()[line].LineName.isEmpty() ? TimeLine : history.Lines()[line].LineName;
    const TSessionInfo& clock = model.CurrentSession;
    const int64_t todOffset = int64_t{clock.StartTimeOfDay} + clock.TimeOfDayOffset;
    const bool sectionLog = session.isOpen() && session.tableExists(QStringLiteral("SectionLog"));
    // SQLite cannot prepare a statement on a table that does not exist, so without SectionLog
    // there is no lookup and the section times stay null.
    SqlStatement* lookup = sectionLog ? &session.cached("SELECT SectionTime FROM SectionLog WHERE Number = ?1 AND "
                                                        "Lap = ?2 AND Section = ?3 LIMIT 1")
                                      : nullptr;
    // A start/finish crossing is stored on the lap it opens; its section ended the lap before.
    const int endedLapShift = IsStartFinishLine(model.TrackModel, TimeLine) ? 1 : 0;
    ReportTable::RowWriter writer(*table_);
    int last = LastIndex;
    bool known = deltaKnown_;
    // The crossing at LastIndex supplies the start of the first delta. With crossings at 1000 and
    // 1450 already visited, a new one at 1700 gets the delta 250.
    int64_t previous = known ? crossings.at(LastIndex).ElapsedTime : 0;
    // The crossings this pass adds: kept apart until the pass wrote them all.
    QSet<std::pair<QString, qint64>> added;
    for (qsizetype i = LastIndex; i < crossings.size(); ++i) {
        const TCrossingEntry& crossing = crossings.at(i);
        const QString& status = history.Text(crossing.TrackStatus);
        const QString& car = history.Text(crossing.Number);
        const std::pair<QString, qint64> key{car, crossing.ElapsedTime};
        // A skipped crossing still becomes the previous one below: on a first read, G at 1000, U
        // at 1400 and G at 1500 store the deltas null and 100. The crossing visited again is held
        // back by stored_, a repeat within this pass by added.
        if (status != QLatin1String("U") && !stored_.contains(key) && !added.contains(key)) {
            writer.start();
            // The time of day the decoder gave the crossing, with the session clock of that moment.
            writer.set(TOD, int64_t{crossing.TimeOfDay != 0 ? crossing.TimeOfDay : crossing.ElapsedTime + todOffset});
            writer.set(ElapsedTime, int64_t{crossing.ElapsedTime});
            QVariant sectionTime;
            if (lookup && !Section.isEmpty()) {
                // SQLite takes new values only on a statement that has been reset; the second
                // reset ends the read once the value is taken.
                lookup->reset();
                lookup->bindText(1, car);
                // At the start/finish line a crossing on lap 13 looks up the section time of lap
                // 12, while the Lap column below still stores 13.
                lookup->bindInt64(2, int64_t{crossing.Lap} - endedLapShift);
                lookup->bindText(3, Section);
                if (lookup->step())
                    sectionTime = lookup->value(0);
                lookup->reset();
            }
            writer.set(SectionTime, sectionTime);
            writer.set(Car, car);
            writer.set(Lap, int64_t{crossing.Lap});
            writer.set(Line, lineName);
            writer.set(Delta, known ? QVariant(qint64(crossing.ElapsedTime - previous)) : QVariant());
            writer.set(Flag, status);
            writer.post();
            added.insert(key);
        }
        previous = crossing.ElapsedTime;
        known = true;
        last = int(i);
    }
    // The position moves on only after the whole pass; an exception in the loop skips this, and
    // the next refresh starts from the same crossing.
    LastIndex = last;
    deltaKnown_ = known;
    lastElapsed_ = crossings.at(last).ElapsedTime;
    lastCar_ = crossings.at(last).Number;
    stored_.unite(added);
    return int(added.size());
}

bool TimeLineAuditRightAligned(const QString& field)
{
    return field == QLatin1String("TOD") || field == QLatin1String("ElapsedTime") ||
           field == QLatin1String("SectionTime") || field == QLatin1String("Delta");
}

QString TimeLineAuditCellText(const QString& field, const QVariant& value, int timeDivisor)
{
    if (value.isNull())
        return {};
    // Dividing by 1000 and by the divisor gives seconds: 834560 with a divisor of 10 is 83.456. A
    // divisor below 1 counts as 1, which avoids a division by zero.
    if (TimeLineAuditRightAligned(field))
        return FormatSeconds(value.toDouble() / 1000.0 / std::max(timeDivisor, 1), true, 3);
    return value.toString();
}

std::optional<uint32_t> TimeLineAuditCellColour(const QString& field, const QString& text, bool selectedCar,
                                                uint32_t teamCarColour)
{
    std::optional<uint32_t> colour;
    if (selectedCar)
        colour = teamCarColour;
    // These colours are set after the team-car colour and override it; a selected car's flag cell
    // with another letter keeps the team colour.
    if (field == QLatin1String("Flag")) {
        if (text.startsWith(u'G'))
            colour = RgbColour(0, 255, 0);
        else if (text.startsWith(u'K'))
            colour = RgbColour(0, 0, 0);
        else if (text.startsWith(u'R'))
            colour = RgbColour(255, 0, 0);
        else if (text.startsWith(u'Y'))
            colour = RgbColour(255, 255, 0);
    } else if (field == QLatin1String("Line") && text.startsWith(u'P')) {
        colour = RgbColour(255, 0, 0);
    }
    return colour;
}
