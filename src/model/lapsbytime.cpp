#include "model/lapsbytime.h"

#include "model/lapscans.h"
#include "model/lapsort.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <numeric>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALO_LAPS_BY_TIME_AVX2 1
#endif

namespace {

int64_t SortTime(const TLapTimes& lap)
{
    return lap.LapTime == 0 ? UntimedLapTime : lap.LapTime;
}

// Lap a goes before lap b: a shorter time, or the same time and a lower lap number.
struct FasterLap
{
    const TLapTimesArray& laps;
    bool operator()(int32_t a, int32_t b) const
    {
        const int64_t ta = SortTime(laps.at(a));
        const int64_t tb = SortTime(laps.at(b));
        return ta != tb ? ta < tb : a < b;
    }
};

// The first place in the order whose lap goes after `lap` (std::upper_bound). A long session's
// lap records lie far apart and are seldom in cache: while one probe's record is fetched, the
// records of both places the next probe may look at are asked for too.
qsizetype PlaceAfter(const QList<int32_t>& order, const TLapTimesArray& laps, int32_t lap)
{
    const FasterLap faster{laps};
    const int32_t* places = order.constData();
    const TLapTimes* records = laps.constData();
    const auto fetch = [&](qsizetype place) { __builtin_prefetch(&records[places[place]].LapTime); };
    qsizetype first = 0;
    qsizetype count = order.size();
    while (count > 0) {
        const qsizetype half = count / 2;
        const qsizetype middle = first + half;
        if (half > 0)
            fetch(first + half / 2);
        if (count - half - 1 > 0)
            fetch(middle + 1 + (count - half - 1) / 2);
        if (faster(lap, places[middle])) {
            count = half;
        } else {
            first = middle + 1;
            count -= half + 1;
        }
    }
    return first;
}

void PlaceLap(QList<int32_t>& order, const TLapTimesArray& laps, int32_t lap)
{
    order.insert(PlaceAfter(order, laps, lap), lap);
}

// Whether a lap leaves the order: it is above `above` or one of `changed`.
struct LeavingLaps
{
    int32_t above;
    std::initializer_list<int32_t> changed;
    bool operator()(int32_t lap) const
    {
        return lap > above || std::find(changed.begin(), changed.end(), lap) != changed.end();
    }
};

// Moves the laps that stay to the front of `laps`, in their order, starting at `from` (the laps
// before it stay, the first `out` of them already in place); returns how many stay.
qsizetype KeepLaps(int32_t* laps, qsizetype from, qsizetype count, qsizetype out, const LeavingLaps& leaves)
{
    for (qsizetype i = from; i < count; ++i) {
        const int32_t lap = laps[i];
        if (!leaves(lap))
            laps[out++] = lap;
    }
    return out;
}

#ifdef CORVALO_LAPS_BY_TIME_AVX2
// The same eight laps at a time: a long session's order holds hundreds of laps of which one to
// three leave, so a block where none leaves is moved (or left) whole.
__attribute__((target("avx2"))) qsizetype KeepLapsAvx2(int32_t* laps, qsizetype count, const LeavingLaps& leaves)
{
    const int32_t* named = leaves.changed.begin();
    const auto namedCount = leaves.changed.size();
    // A lap above `above` leaves anyway: it stands in for the laps not named.
    const int32_t pad = leaves.above + 1;
    const __m256i above = _mm256_set1_epi32(leaves.above);
    const __m256i c0 = _mm256_set1_epi32(namedCount > 0 ? named[0] : pad);
    const __m256i c1 = _mm256_set1_epi32(namedCount > 1 ? named[1] : pad);
    const __m256i c2 = _mm256_set1_epi32(namedCount > 2 ? named[2] : pad);
    const __m256i c3 = _mm256_set1_epi32(namedCount > 3 ? named[3] : pad);
    qsizetype out = 0;
    qsizetype i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laps + i));
        const __m256i named01 = _mm256_or_si256(_mm256_cmpeq_epi32(block, c0), _mm256_cmpeq_epi32(block, c1));
        const __m256i named23 = _mm256_or_si256(_mm256_cmpeq_epi32(block, c2), _mm256_cmpeq_epi32(block, c3));
        const __m256i gone =
            _mm256_or_si256(_mm256_cmpgt_epi32(block, above), _mm256_or_si256(named01, named23));
        if (_mm256_testz_si256(gone, gone)) {
            if (out != i)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(laps + out), block);
            out += 8;
        } else {
            out = KeepLaps(laps, i, i + 8, out, leaves);
        }
    }
    return KeepLaps(laps, i, count, out, leaves);
}
#endif

// Takes out of the order every lap above `above` and every lap of `changed`; the rest keep their
// order.
void TakeOutLaps(QList<int32_t>& order, int32_t above, std::initializer_list<int32_t> changed)
{
    const LeavingLaps leaves{above, changed};
    int32_t* laps = order.data();
    const qsizetype count = order.size();
    qsizetype stay = -1;
#ifdef CORVALO_LAPS_BY_TIME_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && changed.size() <= 4 && above < std::numeric_limits<int32_t>::max())
        stay = KeepLapsAvx2(laps, count, leaves);
#endif
    if (stay < 0)
        stay = KeepLaps(laps, 0, count, 0, leaves);
    order.resize(stay);
}

const TLapTimes& NoLap()
{
    static const TLapTimes none;
    return none;
}

const TCompetitorInfo& CarOf(const void* record)
{
    return *static_cast<const TCompetitorInfo*>(record);
}

// Where a file's lap records are read to: they are not kept, the order is rebuilt from the laps.
TLapTimes& ReadLap()
{
    thread_local TLapTimes lap;
    return lap;
}

const TypeLayout& LapsByTimeLayout()
{
    static const TypeLayout layout = [] {
        TypeLayout l;
        l.name = "list";
        l.kind = FieldKind::List;
        l.size = 8;
        l.element = &TLapTimes::Layout();
        l.stride = static_cast<int>(sizeof(TLapTimes));
        l.managed = true;
        l.list.size = [](const void* car) { return CarOf(car).LapsByTime.size(); };
        // Reading: the file's order only says whether the car had one; finishRead builds it afresh
        // from the laps already read (LapTimes comes before LapsByTime in the record).
        l.list.resize = [](void* car, qsizetype n) {
            QList<int32_t>& order = static_cast<TCompetitorInfo*>(car)->LapsByTime;
            order = QList<int32_t>();
            if (n > 0)
                order.fill(0, n);
            ReadLap() = TLapTimes{};
        };
        l.list.at = [](const void* car, qsizetype i) -> const void* { return &LapByTime(CarOf(car), i); };
        l.list.atMutable = [](void*, qsizetype) -> void* { return &ReadLap(); };
        l.list.sharesData = [](const void* a, const void* b) { return a == b; };
        l.list.contiguous = false;
        l.list.finishRead = [](void* record) {
            ReadLap() = TLapTimes{};
            auto& car = *static_cast<TCompetitorInfo*>(record);
            if (!car.LapsByTime.isEmpty())
                RebuildLapsByTime(car);
        };
        return l;
    }();
    return layout;
}

} // namespace

void UpdateLapsByTime(TCompetitorInfo& car, std::initializer_list<int32_t> changed)
{
    const TLapTimesArray& laps = car.LapTimes;
    const auto count = static_cast<int32_t>(laps.size());
    QList<int32_t>& order = car.LapsByTime;
    if (count == 0) {
        order = QList<int32_t>();
        return;
    }
    const auto known = static_cast<int32_t>(order.size()); // the order holds laps 0 .. known - 1
    TakeOutLaps(order, count - 1, changed);
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        const int32_t lap = *it;
        if (lap >= 0 && lap < std::min(known, count) && std::find(changed.begin(), it, lap) == it)
            PlaceLap(order, laps, lap);
    }
    for (int32_t lap = known; lap < count; ++lap)
        PlaceLap(order, laps, lap);
    // A lap time changed by other code (a deleted or invalidated lap) leaves the order unsorted:
    // then it is ordered afresh. The times are read once in lap order, as the records lie in
    // memory, rather than in the order of the times, which jumps about a long session's laps.
    QVarLengthArray<int64_t, 1024> times(count);
    for (int32_t lap = 0; lap < count; ++lap)
        times[lap] = SortTime(laps.at(lap));
    const auto faster = [&](int32_t a, int32_t b) { return times[a] != times[b] ? times[a] < times[b] : a < b; };
    if (!std::is_sorted(order.cbegin(), order.cend(), faster))
        RebuildLapsByTime(car);
}

void UpdateLapsByTime(const RaceModel& model, TCompetitorInfo& car, std::initializer_list<int32_t> changed)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (!scans) {
        UpdateLapsByTime(car, changed);
        return;
    }
    const TLapTimesArray& laps = car.LapTimes;
    const auto count = static_cast<int32_t>(laps.size());
    QList<int32_t>& order = car.LapsByTime;
    int32_t& settled = scans->LapsByTimeSettled;
    const int32_t kept = std::min(settled, count - 1);
    if (kept < 0 || order.size() <= kept) {
        RebuildLapsByTime(car);
    } else {
        // The laps up to `kept` lie in the order by the times they still have; every other lap is
        // taken out and placed again by its present time.
        TakeOutLaps(order, kept, changed);
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            const int32_t lap = *it;
            if (lap >= 0 && lap <= kept && std::find(changed.begin(), it, lap) == it)
                PlaceLap(order, laps, lap);
        }
        for (int32_t lap = kept + 1; lap < count; ++lap)
            PlaceLap(order, laps, lap);
    }
    settled = std::max(-1, std::min(SettledLap(car), count - 1));
}

void RebuildLapsByTime(TCompetitorInfo& car)
{
    const TLapTimesArray& laps = car.LapTimes;
    QList<int32_t>& order = car.LapsByTime;
    if (laps.isEmpty()) {
        order = QList<int32_t>(); // no storage, like a list never filled
        return;
    }
    order.resize(laps.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), FasterLap{laps});
}

const TLapTimes& LapByTime(const TCompetitorInfo& car, qsizetype place)
{
    const QList<int32_t>& order = car.LapsByTime;
    if (place < 0 || place >= order.size())
        return NoLap();
    const int32_t lap = order.at(place);
    return lap >= 0 && lap < car.LapTimes.size() ? car.LapTimes.at(lap) : NoLap();
}

qsizetype FirstPlaceFromTime(const TCompetitorInfo& car, int64_t time)
{
    const QList<int32_t>& order = car.LapsByTime;
    const TLapTimesArray& laps = car.LapTimes;
    const auto at = std::partition_point(order.cbegin(), order.cend(), [&](int32_t lap) {
        return lap >= 0 && lap < laps.size() && SortTime(laps.at(lap)) < time;
    });
    return at - order.cbegin();
}

FieldLayout LapsByTimeField(int offset)
{
    return FieldLayout{"LapsByTime", offset, &LapsByTimeLayout(), [](const void* car) -> const void* { return car; },
                       [](void* car) -> void* { return car; }};
}
