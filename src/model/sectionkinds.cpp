// Section kinds as the track rebuild gives them.

#include "model/trackrebuild.h"
#include "model/trackrebuildsteps.h"

namespace {

const QString kCombined = QStringLiteral("C");
const QString kSector = QStringLiteral("S");
const QString kDisabled = QStringLiteral("X"); // a sector the timeline monitor switched off

} // namespace

bool SectionNamesPitLane(const TSectionData& section)
{
    QStringView name = section.Name;
    if (name.startsWith(u"SP"))
        name = name.mid(2); // "SP" begins every speed trap's name
    const QLatin1Char pit('P');
    return name.contains(pit) || section.StartLine.contains(pit) || section.EndLine.contains(pit);
}

int ClassifySection(RaceModel& model, TSectionData& section)
{
    const bool combined = section.Name.endsWith(QLatin1Char('A'));
    // "T" is the rebuild's own letter: it follows the length, so it is worked out afresh.
    QString kind = section.Kind;
    kind.remove(QLatin1Char('T'));
    if (kind.isEmpty())
        kind = combined ? kCombined : kSector;
    if (kind != kDisabled) {
        if (SectionNamesPitLane(section) && !kind.contains(QLatin1Char('P')))
            kind += QLatin1Char('P');
        section.Active = !kind.contains(QLatin1Char('C'));
    }
    const bool pit = kind.contains(QLatin1Char('P'));

    // A custom section without a length yet (its lines are not placed) is measured later, not
    // taken for a speed trap.
    const bool unmeasuredCustom = kind.contains(QLatin1Char('C')) && !(section.Length > 0);
    if (!unmeasuredCustom && section.Length < model.SpeedTrapMaxLength / MetresPerMile) {
        TSectionData copy = section;
        copy.Kind = (combined ? kCombined : kSector) + (pit ? QStringLiteral("P") : QString());
        model.TrackModel.SpeedTraps.append(copy);
        section.Kind = pit ? QStringLiteral("TP") : QStringLiteral("T");
        return 1;
    }
    section.Kind = kind;
    return 0;
}
