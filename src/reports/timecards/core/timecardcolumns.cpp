/*
 * Chooses the sample texts that set the widths of a time card's columns, for a reset of the
 * columns and for a newly made table. Both functions are plain lists of rules without state. The
 * reset returns at the first rule that matches, so the order of its tests is their priority; the
 * choice for a new table runs through all its rules and keeps the last match.
 */
#include "reports/timecards/core/timecardcolumns.h"

#include <QStringList>

namespace {

const QString kClockSample = QStringLiteral("00:00:00.000");
const QString kNumberSample = QStringLiteral("000.0000");
const QString kShortSample = QStringLiteral("000");
const QString kNameSample = QStringLiteral("XXXXXXXXXXXX");

// One shown kind letter is enough, but P takes S and L out of play: a section of kind "SP" follows
// PitSections alone, even while TrackSections is on.
bool SectionShown(const QString& kind, const TimeCardColumnChecks& checks)
{
    const auto has = [&kind](char letter) { return kind.contains(QLatin1Char(letter)); };
    return (has('S') && !has('P') && checks.TrackSections) || (has('P') && checks.PitSections) ||
           (has('L') && !has('P') && checks.LogicalSections) || (has('T') && checks.TrackTrapSections) ||
           (has('I') && checks.IntermediateSections) || (has('C') && checks.CustomSections);
}

} // namespace

QString TimeCardResetSample(const QString& title, const QString& fieldName, const std::optional<QString>& sectionKind,
                            const TimeCardColumnChecks& checks)
{
    static const QStringList shortTitles = {QStringLiteral("Lap"), QStringLiteral("P"),      QStringLiteral("PIC"),
                                            QStringLiteral("Car"), QStringLiteral("Status"), QStringLiteral("Flag")};
    static const QStringList weatherFields = {QStringLiteral("Track"),     QStringLiteral("Ambient"),
                                              QStringLiteral("Humidity"),  QStringLiteral("Pressure"),
                                              QStringLiteral("WindSpeed"), QStringLiteral("WindDirection"),
                                              QStringLiteral("WindChill")};
    if (title == QLatin1String("TOD") || title == QLatin1String("ElapsedTime"))
        return kClockSample;
    if (title == QLatin1String("Driver"))
        return QStringLiteral("XXXXXXXXXXXXXXX");
    if (shortTitles.contains(title))
        return kShortSample;
    // The fixed titles above win over a section of the same name; from here on a section's column
    // depends only on its kind letters.
    if (sectionKind)
        return SectionShown(*sectionKind, checks) ? kNumberSample : QString();
    if (title.contains(QLatin1String("STOPTIME")))
        return {};
    if (fieldName == QLatin1String("OT_Remain") || fieldName == QLatin1String("OT_Used"))
        return {};
    if (title.contains(QLatin1String("_OT")))
        return {};
    if (fieldName == QLatin1String("Tire"))
        return {};
    if (!checks.Weather && weatherFields.contains(fieldName))
        return {};
    if (fieldName == QLatin1String("Engine"))
        return checks.Engine ? kNameSample : QString();
    if (fieldName == QLatin1String("Team"))
        return checks.Team ? kNameSample : QString();
    return kNumberSample;
}

std::optional<QString> TimeCardFirstSample(const QString& title)
{
    // Later rules win over earlier ones.
    std::optional<QString> sample;
    if (title.startsWith(QLatin1Char('L')) && title != QLatin1String("Lap"))
        sample = QStringLiteral("0:00.000");
    if (title == QLatin1String("TOD") || title == QLatin1String("ElapsedTime"))
        sample = kClockSample;
    if (title.toUpper().startsWith(QLatin1String("SP")))
        sample = QStringLiteral("000.000");
    if (title == QLatin1String("Lap"))
        sample = kShortSample;
    // An empty sample is still a sample and hides the column, whereas nullopt keeps its width.
    // "L1_OT" first gets the lap sample and is hidden here.
    if (title.contains(QLatin1String("_OT")))
        sample = QString();
    if (title == QLatin1String("Class"))
        sample = QStringLiteral("XXXXX");
    return sample;
}
