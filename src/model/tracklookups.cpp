#include "model/tracklookups.h"

#include "model/rankrules.h"
#include "model/sectionlistwatch.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool OnTrackAndRunning(const TCompetitorInfo& car)
{
    const QString& lastLine = car.Telemetry.LastLine;
    return car.Status == QLatin1String("Active") && !lastLine.isEmpty() && !lastLine.startsWith(QLatin1Char('P')) &&
           car.ClassName != QLatin1String("Safety") && !car.TrackStatus.isEmpty() &&
           !car.TrackStatus.startsWith(QLatin1Char('K')) && !car.TrackStatus.startsWith(QLatin1Char('C'));
}

// The safety car out on track: "Active", on a timing line that is not a pit line, and running
// under a flag other than "K" or "C".
bool ActiveSafetyCar(const TCompetitorInfo& car)
{
    const QString& lastLine = car.Telemetry.LastLine;
    return car.Status == QLatin1String("Active") && !lastLine.isEmpty() && !lastLine.startsWith(QLatin1Char('P')) &&
           car.ClassName == QLatin1String("Safety") && !car.TrackStatus.isEmpty() &&
           !car.TrackStatus.startsWith(QLatin1Char('K')) && !car.TrackStatus.startsWith(QLatin1Char('C'));
}

// Scans TrackOrder from slot `from` down to slot 1 for the first car that passes the test; the
// scan ends at the first slot that holds no valid competitor index.
template <class Test> int ScanDown(const RaceModel& model, qsizetype from, Test test)
{
    const TArrayOfScoreboard& order = model.TrackOrder;
    const ArrayOfCompetitors& cars = model.CompetitorList;
    for (qsizetype slot = qMin(from, order.size() - 1); slot >= 1; --slot) {
        const int32_t c = order.at(slot).CompetitorIndex;
        if (c < 0 || c >= cars.size())
            return -1;
        if (test(cars.at(c)))
            return static_cast<int>(slot);
    }
    return -1;
}

bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Whether two ASCII texts are equal once upper-cased.
bool SameAsciiUpper(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode()))
            return false;
    return true;
}

// Two characters as one key.
uint32_t PairKey(char16_t first, char16_t second)
{
    return (uint32_t{first} << 16) | second;
}

bool HasKey(const QVarLengthArray<uint32_t, 32>& keys, uint32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// FindSection by name, worked out from the sections.
int SearchSection(const RaceModel& model, const QString& name)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    // Names are nearly always ASCII; two ASCII names are compared in place, without upper-cased
    // copies (this look-up runs for every section of every delta). Any other pair is compared
    // by its upper-cased forms, where one character may become two.
    const bool asciiName = IsAscii(name);
    QString upper;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& section = sections.at(i).Name;
        if (asciiName && IsAscii(section)) {
            if (SameAsciiUpper(section, name))
                return static_cast<int>(i);
            continue;
        }
        if (upper.isNull())
            upper = name.toUpper();
        if (section.toUpper() == upper)
            return static_cast<int>(i);
    }
    return FindSectionByAlias(model, name);
}

// The answers of FindSection by name for the sections as last looked at: the section-time message
// looks up its section by name every time, among names that come back lap after lap. The answers
// are kept while the list of sections is unchanged (SectionListWatch); a changed list forgets them
// all. Names are kept as copies of their characters, found by their hash among a few slots. Kept
// per thread.
class SectionNameMemo
{
public:
    // The kept answer for the name in `sections`, or null.
    const int* Find(const QList<TSectionData>& sections, QStringView name)
    {
        if (!watch_.Holds(sections)) {
            Forget();
            watch_.Watch(sections);
            return nullptr;
        }
        for (size_t k = HashOf(name) % Slots;; k = (k + 1) % Slots) {
            const Slot& slot = slots_[k];
            if (!slot.used)
                return nullptr;
            if (QStringView(slot.name) == name)
                return &slot.index;
        }
    }
    // Keeps the answer for a name that Find did not know.
    void Keep(QStringView name, int index)
    {
        if (used_ >= MaxUsed)
            Forget();
        size_t k = HashOf(name) % Slots;
        while (slots_[k].used)
            k = (k + 1) % Slots;
        slots_[k] = {name.toString(), index, true};
        ++used_;
    }

private:
    static constexpr size_t Slots = 64;
    static constexpr size_t MaxUsed = Slots / 2;

    struct Slot
    {
        QString name; // a copy of its own, whatever the looked-up text's storage
        int index = -1;
        bool used = false;
    };

    static size_t HashOf(QStringView name)
    {
        uint32_t hash = 2166136261u;
        for (const QChar c : name)
            hash = (hash ^ c.unicode()) * 16777619u;
        return hash;
    }

    void Forget()
    {
        if (used_ == 0)
            return;
        for (Slot& slot : slots_)
            slot = Slot{};
        used_ = 0;
    }

    SectionListWatch watch_;
    std::array<Slot, Slots> slots_{};
    size_t used_ = 0;
};

} // namespace

int FindSection(const RaceModel& model, const QString& name)
{
    thread_local SectionNameMemo memo;
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    if (const int* known = memo.Find(sections, name)) {
        Q_ASSERT_X(*known == SearchSection(model, name), "FindSection",
                   "a section name changed without its list knowing");
        return *known;
    }
    const int index = SearchSection(model, name);
    memo.Keep(name, index);
    return index;
}

int FindSection(const RaceModel& model, QStringView stem, QChar suffix)
{
    if (!IsAscii(stem) || suffix.unicode() >= 0x80)
        return FindSection(model, stem.toString() + suffix);
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const qsizetype n = stem.size();
    const char16_t upperSuffix = AsciiUpper(suffix.unicode());
    QString upper;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& section = sections.at(i).Name;
        if (IsAscii(section)) {
            if (section.size() == n + 1 && AsciiUpper(section.at(n).unicode()) == upperSuffix &&
                SameAsciiUpper(QStringView(section).first(n), stem))
                return static_cast<int>(i);
            continue;
        }
        if (upper.isNull())
            upper = (stem.toString() + suffix).toUpper();
        if (section.toUpper() == upper)
            return static_cast<int>(i);
    }
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& alias = sections.at(i).Alias;
        if (alias.size() == n + 1 && alias.at(n) == suffix && QStringView(alias).first(n) == stem)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Whether the name stands between two commas of the list.
bool ListsName(const QString& straightLines, const QString& name)
{
    // The name between two commas, looked for at each comma without building that text. The list
    // is a few dozen characters: walked in place rather than searched comma by comma.
    const QChar* list = straightLines.constData();
    const qsizetype size = straightLines.size();
    const qsizetype n = name.size();
    const QStringView wanted(name);
    for (qsizetype at = 0; at + n + 1 < size; ++at) {
        if (list[at] == u',' && list[at + n + 1] == u',' && QStringView(list + at + 1, n) == wanted)
            return true;
    }
    return false;
}

// The latest answers of ListsName, by where the two texts' characters are: the decoder asks about
// the same few line names and the same list at every crossing. An answer holds copies of the two
// texts it was given, so that while it is kept no other text can have its characters at the same
// place (a text whose characters are shared is copied before it is changed): the same place and
// length is the same text.
struct StraightLineAnswer
{
    QString list;
    QString name;
    bool straight = false;
};

bool SamePlace(const QString& a, const QString& b)
{
    // The storage pointers themselves: constData() would first turn a null one into the shared
    // empty text, on each of the four reads of every look-up.
    return a.data_ptr().data() == b.data_ptr().data() && a.size() == b.size();
}

} // namespace

bool IsStartFinishLine(const TTrackData& track, const QString& name)
{
    return !name.isEmpty() && (name == track.SFLine || name == track.PitSFLine);
}

bool IsStraightLine(const QString& straightLines, const QString& name)
{
    if (straightLines.isEmpty())
        return true;
    thread_local std::array<StraightLineAnswer, 256> answers;
    const uint64_t place = reinterpret_cast<uintptr_t>(name.constData());
    StraightLineAnswer& answer = answers[(place * 0x9E3779B97F4A7C15ull) >> 56];
    if (!SamePlace(answer.list, straightLines) || !SamePlace(answer.name, name)) {
        answer.straight = ListsName(straightLines, name);
        answer.list = straightLines;
        answer.name = name;
    }
    return answer.straight;
}

void MarkSplitSections(const RaceModel& model, QVarLengthArray<bool, 32>& marks)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const qsizetype count = sections.size();
    marks.resize(count);
    std::fill(marks.begin(), marks.end(), false);
    // While every name is ASCII, a split section's name is three characters whose last is "A" or
    // "B" in either case, and an alias that names one is three characters ending in "A" or "B"
    // exactly: their first two characters (upper-cased for names) are gathered once.
    QVarLengthArray<uint32_t, 32> nameStems;
    QVarLengthArray<uint32_t, 32> aliasStems;
    bool asciiNames = true;
    for (const TSectionData& section : sections) {
        const QString& alias = section.Alias;
        if (alias.size() == 3 && (alias.at(2) == u'A' || alias.at(2) == u'B'))
            aliasStems.append(PairKey(alias.at(0).unicode(), alias.at(1).unicode()));
        const QString& name = section.Name;
        if (!IsAscii(name)) {
            asciiNames = false;
            continue;
        }
        const char16_t last = name.size() == 3 ? AsciiUpper(name.at(2).unicode()) : u'\0';
        if (last == u'A' || last == u'B')
            nameStems.append(PairKey(AsciiUpper(name.at(0).unicode()), AsciiUpper(name.at(1).unicode())));
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = sections.at(i).Name;
        if (name.size() != 2)
            continue;
        if (!asciiNames) {
            marks[i] =
                FindSection(model, name, QLatin1Char('A')) >= 0 || FindSection(model, name, QLatin1Char('B')) >= 0;
            continue;
        }
        const char16_t first = name.at(0).unicode();
        const char16_t second = name.at(1).unicode();
        marks[i] = HasKey(nameStems, PairKey(AsciiUpper(first), AsciiUpper(second))) ||
                   HasKey(aliasStems, PairKey(first, second));
    }
}

int FindSectionByAlias(const RaceModel& model, const QString& name)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections.at(i).Alias == name)
            return static_cast<int>(i);
    }
    return -1;
}

int FindTimeLine(RaceModel& model, const QString& name, bool create)
{
    if (name.isEmpty())
        return -1;
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).Name == name)
            return static_cast<int>(i);
    }
    if (!create)
        return -1;
    TTimeLine line;
    line.Name = name;
    line.Distance = -1.0;
    lines.append(line);
    return static_cast<int>(lines.size() - 1);
}

bool InPitLane(const RaceModel& model, int32_t x)
{
    const int32_t i = model.PitInLineIndex;
    const int32_t o = model.PitOutLineIndex;
    return (o > i && i <= x && x < o) || (o < i && (x < o || x >= i)) || o == i || model.TrackModel.Oval;
}

int64_t SectionEndElapsed(const RaceModel& model, const TCompetitorInfo& car, qsizetype lap, qsizetype section)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return 0;
    const TLapTimes& record = car.LapTimes.at(lap);
    const int64_t own = section >= 0 && section < record.Sections.size() ? record.Sections.at(section).ElapsedTime : 0;
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    if (section < 0 || section >= sections.size())
        return own;
    const QString& end = sections.at(section).EndLine;
    if (IsStartFinishLine(model.TrackModel, end))
        return record.ElapsedTime > 0 ? record.ElapsedTime : own;
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (qsizetype i = 0; i < lines.size() && !end.isEmpty(); ++i) {
        if (lines.at(i).Name != end)
            continue;
        if (i < record.Crossings.size() && record.Crossings.at(i).ElapsedTime > 0)
            return record.Crossings.at(i).ElapsedTime;
        break;
    }
    return own;
}

int64_t LapStartBefore(const TTrackData& track, const TLapTimesArray& laps, qsizetype lap, int64_t before)
{
    int64_t start = 0;
    for (const qsizetype l : {lap - 1, lap}) {
        if (l < 0 || l >= laps.size())
            continue;
        const QList<TCrossingInfo>& crossings = laps.at(l).Crossings;
        for (const int32_t line : {track.SFLineIndex, track.PitSFLineIndex}) {
            const bool startLine = line == track.SFLineIndex || !track.PitSFLine.isEmpty();
            if (!startLine || line < 0 || line >= crossings.size())
                continue;
            const int64_t elapsed = crossings.at(line).ElapsedTime;
            if (elapsed > start && elapsed < before)
                start = elapsed;
        }
    }
    return start;
}

int FindTimeLine(const RaceModel& model, QLatin1StringView name)
{
    if (name.isEmpty())
        return -1;
    // Compared in place, length first: the decoder looks up the line of every crossing among a
    // few dozen lines.
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const qsizetype n = name.size();
    const char* bytes = name.data();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i).Name;
        if (line.size() != n)
            continue;
        const QChar* chars = line.constData();
        qsizetype k = 0;
        while (k < n && chars[k].unicode() == static_cast<unsigned char>(bytes[k]))
            ++k;
        if (k == n)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Walks TrackOrder from the back for the first car that passes the test. With `fromLeader` the
// walk starts just ahead of the last car whose ProjectedRank is 1 (at the last slot when that car
// is in slot 1) and, when nothing is found there, walks once more from the last slot; there is no
// result when no car has ProjectedRank 1. Without it the walk starts at the last slot.
template <class Test> int FindFromBack(const RaceModel& model, bool fromLeader, Test test)
{
    const TArrayOfScoreboard& order = model.TrackOrder;
    const qsizetype last = order.size() - 1;
    int slot = -1;
    if (!fromLeader) {
        slot = ScanDown(model, last, test);
    } else {
        const int leader = ScanDown(model, last, [](const TCompetitorInfo& car) { return car.ProjectedRank == 1; });
        if (leader < 0)
            return -1;
        slot = ScanDown(model, leader == 1 ? last : leader - 1, test);
        if (slot < 0)
            slot = ScanDown(model, last, test);
    }
    return slot < 0 ? -1 : order.at(slot).CompetitorIndex;
}

} // namespace

int FindLastCarOnLap(const RaceModel& model)
{
    return FindFromBack(model, IsRaceRunType(model.CurrentSession), OnTrackAndRunning);
}

int FindSafetyCar(const RaceModel& model)
{
    return FindFromBack(model, !IsRaceRunType(model.CurrentSession), ActiveSafetyCar);
}
