#include "model/crossingprocessing.h"

#include "model/bestsections.h"
#include "model/crossingsteps.h"
#include "model/lapscans.h"
#include "model/listsizing.h"
#include "model/sectionaverages.h"
#include "model/sectionlistwatch.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace crossing_detail;

namespace {

bool IsLapSection(const TSectionData& section)
{
    return IsAsciiTextIgnoringCase(section.Name, "LAP");
}

// Exit less entry, a day later when the exit lies past midnight.
int32_t SectionSpan(const TSessionInfo& session, int32_t entry, int32_t exit)
{
    int64_t span = int64_t(exit) - entry;
    if (span < 0)
        span += UnitsPerDay(session);
    return ClampToInt32(span);
}

// Lap `lap` with at least `sections` sections and `lines` crossing lineSlots.
TLapTimes& GrowLap(TCompetitorInfo& car, int32_t lap, qsizetype sections, qsizetype lines)
{
    if (car.LapTimes.size() <= lap)
        car.LapTimes.resize(lap + 1);
    TLapTimes& record = car.LapTimes[lap];
    if (record.Sections.size() < sections)
        ResizeExactly(record.Sections, sections);
    if (record.Crossings.size() < lines)
        ResizeExactly(record.Crossings, lines);
    return record;
}

// A crossing at the section's start line on the working lap `lap`.
void EnterSection(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t i, const TCrossingInfo& crossing)
{
    const TSectionData& section = model.TrackModel.Sections.at(i);
    {
        TSectionTimes& s = car.LapTimes[lap].Sections[i];
        if (s.EntryTime > 0)
            return;
        s.Lap = lap;
        s.SectionName = section.Name;
        s.EntryTime = ClampToInt32(crossing.TimeOfDay);
        s.PushToPassLeft = crossing.PushToPass;
        s.PushToPassUsed = 0;
        s.SectionRank = crossing.TrackPosition;
        if (s.TimeOfDay == 0)
            s.TimeOfDay = crossing.TimeOfDay;
    }
    if (IsPitLaneSection(model, section))
        EnterPitLane(model, car, lap, i, crossing);

    TSectionTimes& s = car.LapTimes[lap].Sections[i];
    if (s.ExitTime <= crossing.TimeOfDay)
        return;
    // The end line was crossed first: this late entry completes the section.
    s.SectionTime = SectionSpan(model.CurrentSession, s.EntryTime, s.ExitTime);
    model.Database.Rows().WriteLateEntryRow(model, car, section.Name, s, crossing, lap);
    OfferBestSection(model, car, lap, i, lap - 1);
    UpdateSessionBestSection(model, car, i);
}

// The lap whose section `i` was entered: the working lap, else the nearest earlier one, else 0.
int32_t LapHoldingEntry(const TCompetitorInfo& car, int32_t working, int32_t i)
{
    int32_t lap = working;
    while (lap >= 1 && lap < car.LapTimes.size()) {
        const QList<TSectionTimes>& sections = car.LapTimes.at(lap).Sections;
        if (i < sections.size() && sections.at(i).EntryTime != 0)
            break;
        --lap;
    }
    return lap;
}

// A crossing at the section's end line.
void ExitSection(RaceModel& model, TCompetitorInfo& car, int32_t working, int32_t i, const TCrossingInfo& crossing)
{
    const TSectionData& section = model.TrackModel.Sections.at(i);
    const int32_t lap = LapHoldingEntry(car, working, i);
    if (lap <= working - LapScanLag)
        ForgetLapScans(model, car); // a section of an old lap is completed
    TLapTimes& record = car.LapTimes[lap];
    if (record.Sections.size() <= i)
        ResizeExactly(record.Sections, model.TrackModel.Sections.size());
    TSectionTimes& s = record.Sections[i];
    if (s.ExitTime != 0) {
        // Already completed: the crossing can only supply a missing elapsed time.
        if (s.ElapsedTime == 0 && crossing.ElapsedTime > 0)
            s.ElapsedTime = ClampToInt32(crossing.ElapsedTime);
        return;
    }
    s.SectionName = section.Name;
    s.Lap = lap;
    s.ExitTime = ClampToInt32(crossing.TimeOfDay);
    if (crossing.ElapsedTime > 0)
        s.ElapsedTime = ClampToInt32(crossing.ElapsedTime);
    if (s.TimeOfDay == 0)
        s.TimeOfDay = crossing.TimeOfDay;
    s.GapOnTrack = ClampToInt32(crossing.GapOnTrack);
    s.TrackStatus = crossing.TrackStatus;
    s.Status = crossing.CrossingStatus;
    if (s.PushToPassLeft > 0 && s.PushToPassLeft > crossing.PushToPass)
        s.PushToPassUsed = s.PushToPassLeft - crossing.PushToPass;
    s.PushToPassLeft = crossing.PushToPass;
    s.SectionRank = crossing.TrackPosition;

    if (lap <= 1 || s.EntryTime > 0) {
        // Without a known entry (laps 0 and 1 only) the section has no time.
        s.SectionTime = s.EntryTime > 0 ? SectionSpan(model.CurrentSession, s.EntryTime, s.ExitTime) : 0;
        if (IsPitLaneSection(model, section))
            ExitPitLane(model, car, lap, i, crossing);
        AverageSectionTime(model, car, i);
        model.Database.Rows().WriteSectionRow(model, car, section.Name, car.LapTimes.at(lap).Sections.at(i), crossing,
                                              lap);
        OfferBestSection(model, car, lap, i, lap - 1);
        UpdateSessionBestSection(model, car, i);
    } else {
        s.SectionTime = 0;
    }
    AverageCompletedSection(model, car, i);
}

// A section that a crossing of some timing line enters (at its start line) or completes (at its
// end line).
struct SectionStep
{
    int32_t Section;
    bool Enters;
};

// The steps of the crossings of one timing line, in section order, and the sections that start
// at the line.
struct LineSteps
{
    QString Line;
    QVarLengthArray<SectionStep, 4> Steps;
    SectionIndexes Starting;
};

// The steps of the timing lines crossed so far, found from the track's sections as they were
// then. The cache holds that list of sections (shared): a change to the track's sections copies
// their list first, so while the two are still shared the sections are the same.
//
// A line's name comes in a few texts of its own (the timing line's, the crossings' kept one):
// each text met is held, so that its characters stay where they are, and found again by where
// they lie (a text of the same characters at the same place is the same name).
struct SectionStepCache
{
    static constexpr size_t kSlots = 256;
    static constexpr size_t kMaxTexts = kSlots * 3 / 4;

    struct KnownText
    {
        QString Text;
        size_t Line;
    };

    SectionListWatch Sections;
    std::vector<LineSteps> Lines;
    std::vector<KnownText> Texts;
    std::array<uint16_t, kSlots> Slots{}; // index in Texts + 1; 0 for a free slot

    static size_t SlotOf(const QChar* characters)
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(characters)) * 0x9E3779B97F4A7C15ull) >> 56);
    }

    const LineSteps* Find(const QString& line) const
    {
        for (size_t slot = SlotOf(line.constData());; slot = (slot + 1) % kSlots) {
            const uint16_t at = Slots[slot];
            if (at == 0)
                return nullptr;
            const KnownText& known = Texts[at - 1];
            if (known.Text.constData() == line.constData() && known.Text.size() == line.size())
                return &Lines[known.Line];
        }
    }

    void Remember(const QString& line, size_t index)
    {
        if (Texts.size() >= kMaxTexts)
            return;
        Texts.push_back({line, index});
        size_t slot = SlotOf(line.constData());
        while (Slots[slot] != 0)
            slot = (slot + 1) % kSlots;
        Slots[slot] = static_cast<uint16_t>(Texts.size());
    }
};

const LineSteps& StepsAtLine(const QList<TSectionData>& sections, const QString& line)
{
    thread_local SectionStepCache cache;
    if (!cache.Sections.Holds(sections)) {
        cache.Sections.Watch(sections);
        cache.Lines.clear();
        cache.Texts.clear();
        cache.Slots.fill(0);
    }
    if (const LineSteps* known = cache.Find(line))
        return *known;
    for (size_t k = 0; k < cache.Lines.size(); ++k) {
        if (IsSameText(cache.Lines[k].Line, line)) {
            cache.Remember(line, k);
            return cache.Lines[k];
        }
    }
    cache.Remember(line, cache.Lines.size());
    LineSteps& found = cache.Lines.emplace_back();
    found.Line = line;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const TSectionData& section = sections.at(i);
        const bool starts = IsSameText(line, section.StartLine);
        if (starts)
            found.Starting.append(static_cast<int32_t>(i));
        if (IsLapSection(section))
            continue;
        if (starts)
            found.Steps.append({static_cast<int32_t>(i), true});
        else if (IsSameText(line, section.EndLine))
            found.Steps.append({static_cast<int32_t>(i), false});
    }
    return found;
}

} // namespace

SectionIndexes SectionsStartingAt(const QList<TSectionData>& sections, const QString& line)
{
    return StepsAtLine(sections, line).Starting;
}

void UpdateCompetitorSections(RaceModel& model, TCompetitorInfo& car, bool rebuild)
{
    if (rebuild) {
        RebuildCompetitorSections(model, car);
        return;
    }
    const int32_t lap = car.CurrentLapIndex;
    const int32_t line = car.Telemetry.CurrentTimeLine;
    if (lap < 0 || lap >= car.LapTimes.size())
        return;
    const QList<TCrossingInfo>& lineSlots = car.LapTimes.at(lap).Crossings;
    if (line < 0 || line >= lineSlots.size())
        return;
    ApplyLineCrossing(model, car, lineSlots.at(line));
}

void NoteSectionEntriesOfStoredCrossings(RaceModel& model, TCompetitorInfo& car, int32_t first, int32_t last)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    for (int32_t lap = std::max(first, 0); lap <= last && lap < car.LapTimes.size(); ++lap) {
        // The lap's crossings in the order they came.
        QVarLengthArray<const TCrossingInfo*, 32> crossings;
        for (const TCrossingInfo& crossing : car.LapTimes.at(lap).Crossings)
            if (crossing.TimeOfDay > 0 && !crossing.TimeLine.isEmpty())
                crossings.append(&crossing);
        std::stable_sort(crossings.begin(), crossings.end(), [](const TCrossingInfo* a, const TCrossingInfo* b) {
            return a->ElapsedTime < b->ElapsedTime;
        });
        for (const TCrossingInfo* crossing : crossings) {
            const int32_t timeOfDay = ClampToInt32(crossing->TimeOfDay);
            for (const SectionStep& step : StepsAtLine(sections, crossing->TimeLine).Steps) {
                const int32_t held = step.Enters ? lap : LapHoldingEntry(car, lap, step.Section);
                if (held < 0 || held >= car.LapTimes.size())
                    continue;
                QList<TSectionTimes>& times = car.LapTimes[held].Sections;
                if (times.size() <= step.Section)
                    ResizeExactly(times, sections.size());
                TSectionTimes& s = times[step.Section];
                if (step.Enters && s.EntryTime == 0) {
                    s.Lap = held;
                    s.SectionName = sections.at(step.Section).Name;
                    s.EntryTime = timeOfDay;
                    if (s.TimeOfDay == 0)
                        s.TimeOfDay = crossing->TimeOfDay;
                } else if (!step.Enters && s.EntryTime > 0 && s.ExitTime == 0) {
                    s.ExitTime = timeOfDay;
                }
            }
        }
    }
}

void ApplyLineCrossing(RaceModel& model, TCompetitorInfo& car, TCrossingInfo crossing)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const qsizetype n = sections.size();
    if (car.BestSections.Sections.size() < n)
        car.BestSections.Sections.resize(n);
    if (model.SessionBestSections.Sections.size() < n)
        model.SessionBestSections.Sections.resize(n);

    const int32_t working = model.CurrentSession.ElapsedSeconds > 0 ? car.CurrentLapIndex : car.Laps;
    if (working < 0)
        return;
    GrowLap(car, working, n, model.TrackModel.TimeLines.size());

    if (!crossing.TimeLine.isEmpty()) {
        // A copy: the steps taken may look up the steps of other lines.
        const QVarLengthArray<SectionStep, 4> steps = StepsAtLine(sections, crossing.TimeLine).Steps;
        for (const SectionStep& step : steps) {
            if (step.Enters)
                EnterSection(model, car, working, step.Section, crossing);
            else
                ExitSection(model, car, working, step.Section, crossing);
        }
    }
    RunStintHooks(model, car, crossing);
}

void MoveOpenSectionTimesOfDay(RaceModel& model, int64_t by)
{
    if (by == 0)
        return;
    const auto move = [by](int32_t& time) { time = ClampToInt32(int64_t(time) + by); };
    for (TCompetitorInfo& car : model.CompetitorList) {
        for (TLapTimes& lap : car.LapTimes) {
            for (TSectionTimes& s : lap.Sections) {
                // Entered and not completed, or completed at its end line before its entry came.
                if (s.EntryTime > 0 && s.ExitTime == 0)
                    move(s.EntryTime);
                else if (s.EntryTime == 0 && s.ExitTime > 0)
                    move(s.ExitTime);
            }
        }
        for (TSectionTimes& visit : car.PitLaneTimes)
            if (visit.EntryTime > 0 && visit.ExitTime == 0)
                move(visit.EntryTime);
    }
}
