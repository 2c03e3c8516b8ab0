/*
 * Decides how the pit-stop cells look and which columns take up room. PitStopFloatText and
 * StylePitStopCell serve the cells: the style takes a text that is already made. The other
 * functions serve the columns: SectionOfField resolves a field name to a track section,
 * PitStopSectionHidden judges that section's kind letters, and both the layout check and the width
 * sample build on its answer. The model is only read, and nothing is kept between calls but two
 * fixed lists of field names.
 */
#include "reports/pitfuel/core/pitstopcells.h"

#include "grids/core/reportcellstyle.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

using namespace gridstyle;

namespace {

bool IsPitStopClassColumn(QStringView field)
{
    return field == u"Class" || field == u"P" || field == u"Car" || field == u"Driver" || field == u"ClsInRank" ||
           field == u"ClsOutRank" || field == u"InDriver";
}

// The section the field names, as itself or after its "IN-" or "OUT-"; -1 when none.
int SectionOfField(const RaceModel& model, const QString& field)
{
    // The full name is tried first, so a section whose own name contains "IN-" or "OUT-" is still
    // found as itself. Then "IN-X" and "OUT-X" both lead to section X.
    int s = FindSection(model, field);
    if (s < 0 && field.contains(QLatin1String("IN-")))
        s = FindSection(model, QString(field).remove(QLatin1String("IN-")));
    if (s < 0 && field.contains(QLatin1String("OUT-")))
        s = FindSection(model, QString(field).remove(QLatin1String("OUT-")));
    return s;
}

bool PrePitColumn(const QString& field)
{
    return field.startsWith(QLatin1String("Pit-"));
}

bool PostPitColumn(const QString& field)
{
    return field.startsWith(QLatin1String("Pit+"));
}

} // namespace

QString PitStopFloatText(const QString& field, const QVariant& value, bool showMinutes, int timeDigits)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text that is no number, infinities and NaN leave the cell empty, just as 0 does.
    if (!ok || v == 0 || !std::isfinite(v))
        return {};
    // A negative digit count is raised to 0 before it reaches the formatters.
    const int digits = std::max(0, timeDigits);
    if (field == QLatin1String("FuelEconomy") || field == QLatin1String("FuelUsed"))
        return FormatFixedPoint(v, 7, 2);
    if (field == QLatin1String("ElapsedTime") || field == QLatin1String("OutElapsedTime") ||
        field == QLatin1String("TOD"))
        return FormatSeconds(v, true, digits);
    return showMinutes ? FormatSeconds(v, true, digits) : FormatFixedPoint(v, 7, digits);
}

GridCellStyle StylePitStopCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber, const QString& field,
                               TimeCardFieldKind kind, const QVariant& value, const QString& text,
                               const PitLaneLimit& limit)
{
    const TCompetitorInfo* car = ViewCar(env, row);
    // Without a car the row's colours are dropped and only the bands by record number remain.
    Draft draft = BandedRowDraft(env.Settings, car ? row : GridRowStyle{}, recordNumber);
    if (car) {
        if (IsPitStopClassColumn(field))
            draft.Background = row.ClassColour;
        const double seconds = value.toDouble();
        // With a limit set, a "PitLane" cell with a time stays in this branch even when it is slow
        // enough, so it does not take the car colours of the branch below.
        if (field == QLatin1String("PitLane") && limit.Minimum > 0 && seconds > 0) {
            // Brings the seconds into the limit's time units. With Minimum 60000, BoxToOut 5000
            // and Divisor 1, 52 s gives 52000, under 55000, and is red; 57 s is yellow; 60 s keeps
            // its colours. A divisor below 1 counts as 1.
            const double v = seconds * 1000.0 * std::max(1, limit.Divisor);
            if (v < double(limit.Minimum - limit.BoxToOut)) {
                draft.Background = Red;
                draft.Foreground = White;
            } else if (v < double(limit.Minimum)) {
                draft.Background = Yellow;
                draft.Foreground = Black;
            }
        } else if (env.Settings.CarColorRows) {
            ApplyReportCarColour(draft, env.Settings, car);
        }
    }
    QString shown = text;
    CellPlacement placement = CellPlacement::Centre;
    if (kind == TimeCardFieldKind::Text) {
        if (value.isNull())
            shown = QStringLiteral(" ");
        // Runs after the row and car colours, so that a colour it sets replaces theirs, and looks
        // at the given text, not at the blank shown for null.
        ApplyOneLetterColour(draft, text);
    } else if (kind == TimeCardFieldKind::Float) {
        placement = CellPlacement::Right;
    }
    return FinishStyle(draft, shown, placement, true);
}

bool PitStopSectionHidden(const RaceModel& model, const QString& field, const PitStopColumnOptions& options)
{
    const int s = SectionOfField(model, field);
    // A field that names no section is not hidden here; callers test the other columns by name.
    if (s < 0)
        return false;
    const TSectionData& section = model.TrackModel.Sections.at(s);
    const auto has = [&](char16_t letter) { return SectionKindHas(section, letter); };
    // A section with kinds of several groups is hidden as soon as one of these groups is off: "LS"
    // needs both the logical and the physical item. "T" counts as physical only without "P"; "TP"
    // follows the logical item alone.
    return (!options.ShowLogicalSections && (has(u'L') || has(u'P'))) ||
           (!options.ShowPhysicalSections && (has(u'S') || (has(u'T') && !has(u'P')))) ||
           (!options.ShowIntermediateSections && has(u'I')) || (!options.ShowCustomSections && has(u'C'));
}

bool PitStopLayoutHidden(const RaceModel& model, const QString& field, const PitStopColumnOptions& options)
{
    return (PostPitColumn(field) && !options.ShowPostPitLaptimes) ||
           (PrePitColumn(field) && !options.ShowPrePitLaptimes) ||
           (field == QLatin1String("Engine") && !options.Engine) ||
           (field == QLatin1String("STOPTIME") && !options.ShowLogicalSections) ||
           PitStopSectionHidden(model, field, options);
}

// The tests run from exact names to prefixes and end with the sections, so an unknown field gets
// the width of a number. The columns hidden by check items give an empty text, by the same options
// as in PitStopLayoutHidden; a new optional column belongs in both.
QString PitStopColumnSample(const RaceModel& model, const QString& field, const PitStopColumnOptions& options)
{
    static const QStringList clockFields = {QStringLiteral("TOD"), QStringLiteral("ElapsedTime"),
                                            QStringLiteral("OutElapsedTime"), QStringLiteral("StintTime")};
    static const QStringList shortFields = {
        QStringLiteral("Lap"),  QStringLiteral("P"),      QStringLiteral("Car"),       QStringLiteral("Flag"),
        QStringLiteral("Stop"), QStringLiteral("InRank"), QStringLiteral("OutRank"),   QStringLiteral("LSP"),
        QStringLiteral("GL"),   QStringLiteral("YL"),     QStringLiteral("ClsInRank"), QStringLiteral("ClsOutRank")};
    const QString number = QStringLiteral("000.0000");
    if (clockFields.contains(field))
        return QStringLiteral("00:00:00.0000");
    if (shortFields.contains(field))
        return QStringLiteral("000");
    // Taken by prefix, so "Class" and longer names that begin with it share this width;
    // "ClsInRank" and "ClsOutRank" were caught above.
    if (field.startsWith(QLatin1String("Class")))
        return QStringLiteral("XXXXX");
    if (PostPitColumn(field))
        return options.ShowPostPitLaptimes ? number : QString();
    if (PrePitColumn(field))
        return options.ShowPrePitLaptimes ? number : QString();
    if (field == QLatin1String("Driver") || field == QLatin1String("InDriver"))
        return QStringLiteral("XXXXXXXXXXXXXXXXX");
    if (field == QLatin1String("Engine"))
        return options.Engine ? number : QString();
    if (field == QLatin1String("STOPTIME"))
        return options.ShowLogicalSections ? number : QString();
    return PitStopSectionHidden(model, field, options) ? QString() : number;
}
