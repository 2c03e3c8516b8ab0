#include "model/orderinginsertion.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALO_ORDERING_ENTRIES_AVX2 1
#endif

namespace {

#ifdef CORVALO_ORDERING_ENTRIES_AVX2
// Writes the eight entries from `k`: the cars' values gathered, then each car put beside its value.
__attribute__((target("avx2"))) inline void WriteEightEntries(TScoreboard* entries, const int32_t* cars, std::size_t k,
                                                              const int32_t* values)
{
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cars + k));
    const __m256i value = values == nullptr ? _mm256_setzero_si256()
                                            : _mm256_i32gather_epi32(reinterpret_cast<const int*>(values), index, 4);
    // Per half: cars 0, 1 (4, 5) with their values, and cars 2, 3 (6, 7).
    const __m256i low = _mm256_unpacklo_epi32(index, value);
    const __m256i high = _mm256_unpackhi_epi32(index, value);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + k), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + k + 4), _mm256_permute2x128_si256(low, high, 0x31));
}

// Eight entries at a time; the last few of eight or more end a step that overlaps the one before
// (its entries written twice, alike). Returns how many entries it wrote: `count`, or 0 below eight.
__attribute__((target("avx2"))) std::size_t WriteOrderEntriesAvx2(TScoreboard* entries, const int32_t* cars,
                                                                  std::size_t count, const int32_t* values)
{
    static_assert(sizeof(TScoreboard) == 2 * sizeof(int32_t) && offsetof(TScoreboard, Value) == sizeof(int32_t));
    if (count < 8)
        return 0;
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8)
        WriteEightEntries(entries, cars, k, values);
    if (k < count)
        WriteEightEntries(entries, cars, count - 8, values);
    return count;
}
#endif

} // namespace

void WriteOrderEntries(TScoreboard* entries, const int32_t* cars, std::size_t count, const int32_t* values)
{
    std::size_t k = 0;
#ifdef CORVALO_ORDERING_ENTRIES_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        k = WriteOrderEntriesAvx2(entries, cars, count, values);
#endif
    for (; k < count; ++k)
        entries[k] = TScoreboard{cars[k], values == nullptr ? 0 : values[cars[k]]};
}
