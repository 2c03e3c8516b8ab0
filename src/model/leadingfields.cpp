#include "model/leadingfields.h"

#include <algorithm>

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

// The same without a library call per car: this runs for every car at every timing line. Two cars
// are compared at a time; only where they are not both unchanged is each looked at alone. The span
// holds a text, so a copy that holds nothing never matches (LeadingFieldsCopy::NeverCopied) and
// the copies' sizes need not be read.
template <int Steps>
__attribute__((target("avx2"))) void FindChangedCarsAvx2(const TCompetitorInfo* cars, qsizetype count,
                                                         const LeadingFieldsCopy* copies, std::vector<int32_t>& changed,
                                                         LeadingSpan span)
{
    const std::size_t last = span.end - 32;
    const auto recordOf = [cars](qsizetype i) {
        return reinterpret_cast<const unsigned char*>(static_cast<const void*>(cars + i));
    };
    const auto note = [&](qsizetype i, bool equal) {
        if (!equal)
            changed.push_back(static_cast<int32_t>(i));
    };
    qsizetype i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m256i first = EqualSpan<Steps>(recordOf(i), copies[i].Bytes(), span.begin, last);
        const __m256i second = EqualSpan<Steps>(recordOf(i + 1), copies[i + 1].Bytes(), span.begin, last);
        if (_mm256_movemask_epi8(_mm256_and_si256(first, second)) == -1)
            continue;
        note(i, _mm256_movemask_epi8(first) == -1);
        note(i + 1, _mm256_movemask_epi8(second) == -1);
    }
    if (i < count)
        note(i, _mm256_movemask_epi8(EqualSpan<Steps>(recordOf(i), copies[i].Bytes(), span.begin, last)) == -1);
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
