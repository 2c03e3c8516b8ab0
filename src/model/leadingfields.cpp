#include "model/leadingfields.h"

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

// The same in `Steps` steps of 32 bytes, without a library call per car: this runs for every car
// at every timing line. The last step ends at the span's end, overlapping the one before.
template <int Steps>
__attribute__((target("avx2"))) void FindChangedCarsAvx2(const TCompetitorInfo* cars, qsizetype count,
                                                         const LeadingFieldsCopy* copies, std::vector<int32_t>& changed,
                                                         LeadingSpan span)
{
    const std::size_t last = span.end - 32;
    for (qsizetype i = 0; i < count; ++i) {
        const LeadingFieldsCopy& copy = copies[i];
        const auto* record = reinterpret_cast<const unsigned char*>(static_cast<const void*>(cars + i));
        const unsigned char* kept = copy.Bytes();
        __m256i equal = EqualBytes32(record + last, kept + last);
        for (int step = 0; step + 1 < Steps; ++step)
            equal =
                _mm256_and_si256(equal, EqualBytes32(record + span.begin + 32 * step, kept + span.begin + 32 * step));
        if (_mm256_movemask_epi8(equal) != -1 || copy.CopiedSize() < span.end)
            changed.push_back(static_cast<int32_t>(i));
    }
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
    if (avx2 && FindChangedCarsInSteps(cars, count, copies, changed, span))
        return;
#endif
    FindChangedCarsByMemcmp(cars, count, copies, changed, span);
}
