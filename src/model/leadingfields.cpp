#include "model/leadingfields.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALO_LEADING_FIELDS_AVX2 1
#endif

namespace {

void FindChangedCarsByMemcmp(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                             std::vector<int32_t>& changed)
{
    for (qsizetype i = 0; i < count; ++i) {
        const LeadingFieldsCopy& copy = copies[i];
        if (copy.CopiedSize() == 0 ||
            std::memcmp(copy.Bytes(), static_cast<const void*>(cars + i), copy.CopiedSize()) != 0)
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

// The same in 32-byte steps, without a library call per car: this runs for every car at every
// timing line. The leading fields take five to six steps (the last one overlapping the one before).
__attribute__((target("avx2"))) void FindChangedCarsAvx2(const TCompetitorInfo* cars, qsizetype count,
                                                         const LeadingFieldsCopy* copies, std::vector<int32_t>& changed)
{
    const std::size_t size = LeadingFieldsCopy::Size();
    if (size <= 160 || size > 192) {
        FindChangedCarsByMemcmp(cars, count, copies, changed);
        return;
    }
    const std::size_t last = size - 32;
    for (qsizetype i = 0; i < count; ++i) {
        const LeadingFieldsCopy& copy = copies[i];
        const auto* record = reinterpret_cast<const unsigned char*>(static_cast<const void*>(cars + i));
        const unsigned char* kept = copy.Bytes();
        __m256i equal = _mm256_and_si256(EqualBytes32(record, kept), EqualBytes32(record + 32, kept + 32));
        equal = _mm256_and_si256(equal, EqualBytes32(record + 64, kept + 64));
        equal = _mm256_and_si256(equal, EqualBytes32(record + 96, kept + 96));
        equal = _mm256_and_si256(equal, EqualBytes32(record + 128, kept + 128));
        equal = _mm256_and_si256(equal, EqualBytes32(record + last, kept + last));
        if (_mm256_movemask_epi8(equal) != -1 || copy.CopiedSize() != size)
            changed.push_back(static_cast<int32_t>(i));
    }
}
#endif

} // namespace

void FindChangedCars(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                     std::vector<int32_t>& changed)
{
    changed.clear();
#ifdef CORVALO_LEADING_FIELDS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        FindChangedCarsAvx2(cars, count, copies, changed);
        return;
    }
#endif
    FindChangedCarsByMemcmp(cars, count, copies, changed);
}
