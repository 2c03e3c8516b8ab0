#include "model/leadingfields.h"

#include "model/rankrules.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALO_LEADING_FIELDS_AVX2 1
#endif

namespace {

void FindChangedCarsByMemcmp(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                             std::vector<int32_t>& changed, LeadingSpan span)
{
    for (qsizetype i = 0; i < count; ++i) {
        const LeadingFieldsCopy& copy = copies[i];
        const auto* record = reinterpret_cast<const unsigned char*>(static_cast<const void*>(cars + i));
        if (copy.CopiedSize() < span.end ||
            std::memcmp(copy.Bytes() + span.begin, record + span.begin, span.end - span.begin) != 0)
            changed.push_back(static_cast<int32_t>(i));
    }
}

#ifdef CORVALO_LEADING_FIELDS_AVX2
// Whether the 32 bytes at `record` and at `kept` are equal, as a mask of equal bytes.
__attribute__((target("avx2"))) inline __m256i EqualBytes32(const unsigned char* record, const unsigned char* kept)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(record)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept)));
}

// Whether the span of the record at `record` equals that of the copy at `kept`, in `Steps` steps
// of 32 bytes, the last one ending at the span's end (`last`, overlapping the one before): a mask
// of equal bytes.
template <int Steps>
__attribute__((target("avx2"))) inline __m256i EqualSpan(const unsigned char* record, const unsigned char* kept,
                                                         std::size_t begin, std::size_t last)
{
    __m256i equal = EqualBytes32(record + last, kept + last);
    for (int step = 0; step + 1 < Steps; ++step)
        equal = _mm256_and_si256(equal, EqualBytes32(record + begin + 32 * step, kept + begin + 32 * step));
    return equal;
}

// Whether car `i`'s span equals its copy's, as a mask of equal bytes.
template <int Steps>
__attribute__((target("avx2"))) inline __m256i EqualCar(const TCompetitorInfo* cars, const LeadingFieldsCopy* copies,
                                                        qsizetype i, std::size_t begin, std::size_t last)
{
    return EqualSpan<Steps>(reinterpret_cast<const unsigned char*>(static_cast<const void*>(cars + i)),
                            copies[i].Bytes(), begin, last);
}

// Adds car `i` to `changed` unless its mask says all its bytes are equal.
__attribute__((target("avx2"))) inline void NoteChanged(std::vector<int32_t>& changed, qsizetype i, __m256i equal)
{
    if (_mm256_movemask_epi8(equal) != -1)
        changed.push_back(static_cast<int32_t>(i));
}

// The same without a library call per car: this runs for every car at every timing line. Four
// cars are compared at a time, with one test of their masks together where all four are unchanged
// (the usual case); only where one is not is each looked at alone. The span holds a text, so a
// copy that holds nothing never matches (LeadingFieldsCopy::NeverCopied) and the copies' sizes
// need not be read.
template <int Steps>
__attribute__((target("avx2"))) void FindChangedCarsAvx2(const TCompetitorInfo* cars, qsizetype count,
                                                         const LeadingFieldsCopy* copies, std::vector<int32_t>& changed,
                                                         LeadingSpan span)
{
    constexpr qsizetype Group = 4;
    const std::size_t begin = span.begin;
    const std::size_t last = span.end - 32;
    const __m256i ones = _mm256_set1_epi8(-1);
    qsizetype i = 0;
    for (; i + Group <= count; i += Group) {
        const __m256i first = EqualCar<Steps>(cars, copies, i, begin, last);
        const __m256i second = EqualCar<Steps>(cars, copies, i + 1, begin, last);
        const __m256i third = EqualCar<Steps>(cars, copies, i + 2, begin, last);
        const __m256i fourth = EqualCar<Steps>(cars, copies, i + 3, begin, last);
        if (_mm256_testc_si256(_mm256_and_si256(_mm256_and_si256(first, second), _mm256_and_si256(third, fourth)),
                               ones))
            continue;
        NoteChanged(changed, i, first);
        NoteChanged(changed, i + 1, second);
        NoteChanged(changed, i + 2, third);
        NoteChanged(changed, i + 3, fourth);
    }
    for (; i < count; ++i)
        NoteChanged(changed, i, EqualCar<Steps>(cars, copies, i, begin, last));
}

// FindChangedCarsAvx2 for the span's number of steps; false when it is not one provided for.
bool FindChangedCarsInSteps(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                            std::vector<int32_t>& changed, LeadingSpan span)
{
    if (span.end - span.begin < 32)
        return false;
    switch ((span.end - span.begin + 31) / 32) {
    case 4:
        FindChangedCarsAvx2<4>(cars, count, copies, changed, span);
        return true;
    case 5:
        FindChangedCarsAvx2<5>(cars, count, copies, changed, span);
        return true;
    case 6:
        FindChangedCarsAvx2<6>(cars, count, copies, changed, span);
        return true;
    default:
        return false;
    }
}
#endif

} // namespace

void FindChangedCars(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                     std::vector<int32_t>& changed, LeadingSpan span)
{
    changed.clear();
    if (span.begin >= span.end || span.end > LeadingFieldsCopy::Size()) {
        Q_ASSERT_X(false, "FindChangedCars", "a span outside the leading fields");
        span = LeadingFieldsCopy::Whole();
    }
#ifdef CORVALO_LEADING_FIELDS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && LeadingFieldsCopy::HoldsText(span) && FindChangedCarsInSteps(cars, count, copies, changed, span))
        return;
#endif
    FindChangedCarsByMemcmp(cars, count, copies, changed, span);
}

void LeadingFieldsWatch::Fit(qsizetype count)
{
    const size_t size = size_t(std::max<qsizetype>(count, 0));
    if (copies_.size() != size) {
        // Another number of cars: every reader reads every car again, as its own state is rebuilt.
        copies_.resize(size);
        for (Passed& passed : passed_) {
            passed.every = true;
            passed.cars.clear();
            passed.marked.assign(size, 0);
        }
    }
}

void LeadingFieldsWatch::PassOn(LeadingFieldsReader from, int32_t index)
{
    for (int r = 0; r < Readers; ++r) {
        Passed& passed = passed_[r];
        if (r == int(from) || passed.every || passed.marked[size_t(index)] != 0)
            continue;
        passed.marked[size_t(index)] = 1;
        passed.cars.push_back(index);
    }
}

void LeadingFieldsWatch::TakePassed(LeadingFieldsReader reader, std::vector<int32_t>& changed)
{
    Passed& passed = passed_[int(reader)];
    if (!passed.every && passed.cars.empty())
        return;
    for (const int32_t index : passed.cars)
        passed.marked[size_t(index)] = 0;
    if (passed.every) {
        changed.resize(copies_.size());
        for (size_t i = 0; i < changed.size(); ++i)
            changed[i] = static_cast<int32_t>(i);
    } else if (passed.cars.size() <= 8) {
        // The usual few cars: each put in its place, looked for from the back.
        for (const int32_t index : passed.cars) {
            size_t at = changed.size();
            while (at > 0 && changed[at - 1] > index)
                --at;
            if (at > 0 && changed[at - 1] == index)
                continue;
            changed.push_back(index);
            std::copy_backward(changed.begin() + std::ptrdiff_t(at), changed.end() - 1, changed.end());
            changed[at] = index;
        }
    } else {
        changed.insert(changed.end(), passed.cars.begin(), passed.cars.end());
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    }
    passed.every = false;
    passed.cars.clear();
}

void LeadingFieldsWatch::Looked(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count)
{
    cars_ = cars;
    count_ = count;
    lastReader_ = int(reader);
    // The message being decoded may still write its cars after this look.
    named_ = current_;
    namedOnly_ = runOpen_ && !anyCarMessage_;
}

namespace {

// The index of `car` in the list `cars` (of `count`), or -1 when it is not one of them.
int32_t IndexIn(const TCompetitorInfo* cars, qsizetype count, const TCompetitorInfo* car)
{
    const auto at = reinterpret_cast<std::uintptr_t>(car);
    const auto first = reinterpret_cast<std::uintptr_t>(cars);
    if (car == nullptr || at < first || at >= first + size_t(count) * sizeof(TCompetitorInfo))
        return -1;
    return static_cast<int32_t>((at - first) / sizeof(TCompetitorInfo));
}

} // namespace

void LeadingFieldsWatch::CompareOnly(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count,
                                     const int32_t* indexes, size_t found, std::vector<int32_t>& changed)
{
    changed.clear();
    for (size_t k = 0; k < found; ++k) {
        const int32_t index = indexes[k];
        LeadingFieldsCopy& copy = copies_[size_t(index)];
        if (!copy.Matches(cars[index])) {
            copy.Copy(cars[index]);
            PassOn(reader, index);
            changed.push_back(index);
        }
    }
#ifndef QT_NO_DEBUG
    for (qsizetype i = 0; i < count; ++i)
        Q_ASSERT_X(std::find(indexes, indexes + found, int32_t(i)) != indexes + found ||
                       copies_[size_t(i)].Matches(cars[i]),
                   "LeadingFieldsWatch", "a car that was not named was written since the last look");
#else
    Q_UNUSED(count);
#endif
}

// FindChanged's comparison when only the cars named since the last look (at this list) may have
// been written: false, with nothing done, when not.
bool LeadingFieldsWatch::FindNamedChanged(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count,
                                          std::vector<int32_t>& changed)
{
    if (!namedOnly_ || cars != cars_ || count != count_ || qsizetype(copies_.size()) != count)
        return false;
    // The whole array is sorted, its unused places last: a sort of a known length, which the
    // compiler sees to stay within the array.
    const size_t named = std::min(named_.count, MostNamed);
    std::array<int32_t, MostNamed> indexes;
    indexes.fill(std::numeric_limits<int32_t>::max());
    for (size_t k = 0; k < named; ++k) {
        indexes[k] = IndexIn(cars, count, named_.cars[k]);
        if (indexes[k] < 0)
            return false; // a car of another list: every car is compared
    }
    std::sort(indexes.begin(), indexes.end());
    CompareOnly(reader, cars, count, indexes.data(), named, changed);
    return true;
}

void LeadingFieldsWatch::FindChanged(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count,
                                     std::vector<int32_t>& changed)
{
    if (!FindNamedChanged(reader, cars, count, changed)) {
        Fit(count);
        PrefetchLeadingFields(cars, count);
        FindChangedCars(cars, count, copies_.data(), changed);
        for (const int32_t index : changed) {
            copies_[size_t(index)].Copy(cars[index]);
            PassOn(reader, index);
        }
    }
    TakePassed(reader, changed);
    Looked(reader, cars, count);
}

void LeadingFieldsWatch::FindChangedAfter(LeadingFieldsReader reader, LeadingFieldsReader after,
                                          const TCompetitorInfo* cars, qsizetype count, const TCompetitorInfo* written,
                                          std::vector<int32_t>& changed)
{
    if (lastReader_ != int(after) || cars != cars_ || count != count_ || qsizetype(copies_.size()) != count) {
        FindChanged(reader, cars, count, changed);
        return;
    }
    const int32_t writtenIndex = IndexIn(cars, count, written);
    CompareOnly(reader, cars, count, &writtenIndex, writtenIndex < 0 ? 0 : 1, changed);
    TakePassed(reader, changed);
    Looked(reader, cars, count);
}

void LeadingFieldsWatch::Wrote(LeadingFieldsReader reader, const TCompetitorInfo* cars, int32_t index)
{
    Q_ASSERT(cars == cars_ && index >= 0 && size_t(index) < copies_.size());
    copies_[size_t(index)].Refresh(cars[index]);
    PassOn(reader, index);
    lastReader_ = int(reader);
}

void LeadingFieldsWatch::Forget(LeadingFieldsReader reader)
{
    passed_[int(reader)].every = true;
}

void LeadingFieldsWatch::OpenRun()
{
    runOpen_ = true;
    namedOnly_ = false; // the cars may have been written since the last look
}

void LeadingFieldsWatch::CloseRun()
{
    runOpen_ = false;
    namedOnly_ = false;
}

void LeadingFieldsWatch::BeginMessage(bool namedCarsOnly)
{
    if (messageDepth_++ > 0 || !namedCarsOnly) {
        anyCarMessage_ = true;
        namedOnly_ = false;
    }
}

void LeadingFieldsWatch::Named(const TCompetitorInfo& car)
{
    if (current_.Holds(&car))
        return;
    if (current_.count == MostNamed) {
        // More cars than are compared alone: the message is taken as one that may write any car.
        anyCarMessage_ = true;
        namedOnly_ = false;
        return;
    }
    current_.cars[current_.count++] = &car;
    if (!namedOnly_ || named_.Holds(&car))
        return;
    if (named_.count == MostNamed)
        namedOnly_ = false;
    else
        named_.cars[named_.count++] = &car;
}

void LeadingFieldsWatch::EndMessage(bool failed)
{
    if (failed)
        namedOnly_ = false;
    if (messageDepth_ > 0 && --messageDepth_ > 0)
        return;
    current_.count = 0;
    anyCarMessage_ = false;
}

LeadingFieldsWatch& LeadingFieldsWatchOfThread()
{
    thread_local LeadingFieldsWatch watch;
    return watch;
}
