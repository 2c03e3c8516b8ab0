// Results grid renderers: one track section per column (the car's time or trap speed in the lap in
// progress or the last lap, within its best lap, its best time of the section, and the deltas of
// those to the leader), and where the car is on the track (its section, its last timing line, its
// speed in the section).

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"

#include <algorithm>

namespace {

// A best time of a section that was never set.
constexpr int64_t UnsetBestTime = 3600000;
// A section delta counts only for a car time at or below this.
constexpr int64_t LongestDeltaTime = 3599999;

// Section `index` of a lap record; null when the record does not have it.
const TSectionTimes* LapSectionRecord(const TLapTimes& lap, int index)
{
    return index >= 0 && index < lap.Sections.size() ? &lap.Sections.at(index) : nullptr;
}

int64_t LapSectionTimeOf(const TLapTimes& lap, int index)
{
    const TSectionTimes* record = LapSectionRecord(lap, index);
    return record != nullptr ? record->SectionTime : 0;
}

// The flag letter of a section record: the first letter of its track status unless that is empty
// or exactly "G".
QString SectionFlagLetter(const TSectionTimes* record)
{
    if (record == nullptr)
        return {};
    const QString& status = record->TrackStatus;
    if (status.isEmpty() || status == QLatin1String("G"))
        return {};
    return status.left(1);
}

// The column's track section; null when the index lies outside the track's sections or the
// session best sections do not reach it (those cells are empty).
const TSectionData* ColumnSection(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    const int e = cell.Section;
    if (e < 0 || e >= model.TrackModel.Sections.size() || e >= model.SessionBestSections.Sections.size())
        return nullptr;
    return &model.TrackModel.Sections.at(e);
}

bool IsSectionColumnTrap(const TSectionData& section)
{
    return section.Kind.contains(QLatin1Char('T'));
}

// A time in the section: in a speed trap its speed, otherwise the time.
QString SectionValueText(const ResultCell& cell, const TSectionData& section, int64_t time)
{
    if (IsSectionColumnTrap(section))
        return ResultsSpeedText(cell.Model, SectionSpeedMph(section.Length, double(time), cell.S.TimeDivisor), cell.S);
    return ResultsTimeText(cell.Model, time, cell.S);
}

int64_t SessionBestSectionsTime(const ResultCell& cell)
{
    return LapSectionTimeOf(cell.Model.SessionBestSections, cell.Section);
}

// "**" when the time equals or beats the session best of the section, else "*" when it equals or
// beats the car's own best; else `prefix`.
QString SectionBestMarker(const ResultCell& cell, int64_t time, const QString& prefix)
{
    if (SessionBestSectionsTime(cell) >= time)
        return QStringLiteral("**");
    if (LapSectionTimeOf(cell.C.BestSections, cell.Section) >= time)
        return QStringLiteral("*");
    return prefix;
}

// A bare section name: the time of the lap in progress when it has one, else of the last lap.
QString SectionTimeText(const ResultCell& cell)
{
    const TSectionData* section = ColumnSection(cell);
    if (section == nullptr)
        return {};
    const TCompetitorInfo& car = cell.C;
    const int e = cell.Section;
    const TSectionTimes* record = nullptr;
    if (car.CurrentLapIndex >= 0 && car.CurrentLapIndex < car.LapTimes.size()) {
        const TSectionTimes* current = LapSectionRecord(car.LapTimes.at(car.CurrentLapIndex), e);
        if (current != nullptr && current->SectionTime > 0)
            record = current;
    }
    if (record == nullptr && car.Laps >= 0 && car.Laps < car.LapTimes.size())
        record = LapSectionRecord(car.LapTimes.at(car.Laps), e);
    const int64_t time = record != nullptr ? std::max<int64_t>(record->SectionTime, 0) : 0;
    if (time <= 0)
        return {};
    return SectionBestMarker(cell, time, SectionFlagLetter(record)) + SectionValueText(cell, *section, time);
}

// "BL_" and "BS_": the section within the car's best lap or its best time of the section.
QString BestSectionText(const ResultCell& cell, const TLapTimes& lap)
{
    const TSectionData* section = ColumnSection(cell);
    if (section == nullptr)
        return {};
    const TSectionTimes* record = LapSectionRecord(lap, cell.Section);
    const int64_t time = record != nullptr && record->SectionTime > 0 ? record->SectionTime : 0;
    if (time == 0 || time == UnsetBestTime)
        return {};
    return SectionBestMarker(cell, time, SectionFlagLetter(record)) + SectionValueText(cell, *section, time);
}

// The car the deltas compare with: the class leader under "Exclude Other Classes", else the
// overall leader; null when there is none.
const TCompetitorInfo* DeltaReference(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    int index = -1;
    if (cell.Options.ExcludeOtherClasses) {
        const int classIndex = cell.C.ClassIndex;
        if (classIndex >= 0 && classIndex < model.ClassTable.size())
            index = model.ClassTable.at(classIndex).LeaderIndex;
    } else if (model.ViewOrder().size() >= 2) {
        index = model.ViewOrder().at(1).CompetitorIndex;
    }
    return index >= 0 && index < cars.size() ? &cars.at(index) : nullptr;
}

// "BLD_" and "BSD_": the car's section time in `lapOf(car)` against the reference car's.
QString SectionDeltaText(const ResultCell& cell, const TLapTimes& (*lapOf)(const TCompetitorInfo&))
{
    const TSectionData* section = ColumnSection(cell);
    if (section == nullptr)
        return {};
    const int e = cell.Section;
    int64_t time = LapSectionTimeOf(lapOf(cell.C), e);
    if (time <= 0 || time > LongestDeltaTime)
        time = 0;
    int64_t delta = 0;
    const TCompetitorInfo* reference = DeltaReference(cell);
    if (reference != nullptr && reference->Number == cell.C.Number) {
        delta = time;
    } else if (reference != nullptr) {
        const int64_t theirs = LapSectionTimeOf(lapOf(*reference), e);
        if (theirs > 0)
            delta = time - theirs;
    }
    QString text;
    if (time > 0) {
        if (IsSectionColumnTrap(*section)) {
            const double ours = SectionSpeedMph(section->Length, double(time), cell.S.TimeDivisor);
            const double speed =
                delta == time ? ours
                              : ours - SectionSpeedMph(section->Length, double(time - delta), cell.S.TimeDivisor);
            text = FormatFixedPoint(cell.S.Metric ? speed * KilometresPerMile : speed, 7,
                                    std::clamp(cell.Model.ResultsDigits, 0, 3));
        } else {
            text = ResultsTimeText(cell.Model, delta, cell.S);
        }
    }
    if (delta == time)
        text = QLatin1Char('<') + text + QLatin1Char('>');
    if (time > 0 && SessionBestSectionsTime(cell) >= time)
        text = QStringLiteral("**") + text;
    return text;
}

const TLapTimes& BestLapOf(const TCompetitorInfo& car)
{
    return car.BestLap;
}

const TLapTimes& BestSectionsOf(const TCompetitorInfo& car)
{
    return car.BestSections;
}

QString CurrentSectionText(const ResultCell& cell)
{
    const QList<TSectionData>& sections = cell.Model.TrackModel.Sections;
    const int s = cell.C.Telemetry.CurrentSection;
    if (s < 0 || s >= sections.size())
        return QStringLiteral("N/A");
    const TSectionData& section = sections.at(s);
    if (cell.C.Telemetry.LastLine != section.StartLine)
        return QLatin1Char('?') + section.Name + QLatin1Char('?');
    return section.Name;
}

// The car's speed in its current section from its reference lap, or "~" and the leader's from the
// leader's last lap.
QString CurrentSectionSpeedText(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    const int s = cell.C.Telemetry.CurrentSection;
    if (s < 0 || s >= model.TrackModel.Sections.size())
        return QStringLiteral("N/A");
    const double length = model.TrackModel.Sections.at(s).Length;
    const double factor = model.CurrentSession.Metric ? 5793.6384 : 3600.0;
    const int divisor = std::max(model.ViewSession.TimeDivisor, 1);
    const auto speedText = [&](int64_t time) {
        return FormatFixedPoint(length * factor / (double(time) / 1000.0 / divisor), 12, 3);
    };
    const int64_t own = LapSectionTimeOf(cell.C.CurrentLap, s);
    if (own > 0)
        return speedText(own);
    const int64_t leader = LapSectionTimeOf(model.LeaderLastLap, s);
    if (leader > 0)
        return QLatin1Char('~') + speedText(leader);
    return QStringLiteral("N/A");
}

} // namespace

void RegisterSectionColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::SectionTime, [](const ResultCell& cell) { cell.Write(SectionTimeText(cell)); });
    table.Set(C::BestLapSection, [](const ResultCell& cell) { cell.Write(BestSectionText(cell, cell.C.BestLap)); });
    table.Set(C::BestSection, [](const ResultCell& cell) { cell.Write(BestSectionText(cell, cell.C.BestSections)); });
    table.Set(C::BestLapSectionDelta, [](const ResultCell& cell) { cell.Write(SectionDeltaText(cell, BestLapOf)); });
    table.Set(C::BestSectionDelta, [](const ResultCell& cell) { cell.Write(SectionDeltaText(cell, BestSectionsOf)); });
    table.Set(C::CurrentSection, [](const ResultCell& cell) { cell.Write(CurrentSectionText(cell)); });
    table.Set(C::LastLine, [](const ResultCell& cell) { cell.Write(cell.C.Telemetry.LastLine); });
    table.Set(C::SectionSpeed, [](const ResultCell& cell) { cell.Write(CurrentSectionSpeedText(cell)); });
}
