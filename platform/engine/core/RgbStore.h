#ifndef HV_ENGINE_RGB_STORE_H
#define HV_ENGINE_RGB_STORE_H

#include <cstdint>

#include <immintrin.h>

#include "Lanes.h"

namespace hvengine {

// Writes red, green and blue on the sample scale (rounded, clamped; NaN gives 0) to samples
// x .. x + 7 of three rows of n, those below n only: storeSamples() for each channel.
template <typename Isa, typename T>
inline void storeRgbSamples(Isa isa, T *const out[3], uint32_t x, uint32_t n, const Lanes v[3])
{
    for (int c = 0; c < 3; ++c)
        storeSamples(isa, out[c], x, n, v[c]);
}

// 8-bit samples with AVX2: the three channels are narrowed together, in three packs and one
// permutation, where one channel at a time takes three steps each.
__attribute__((target("avx2,fma"))) inline void storeRgbSamples(Avx2 isa, uint8_t *const out[3], uint32_t x,
                                                                uint32_t n, const Lanes v[3])
{
    if (__builtin_expect(x + kLaneCount > n, 0)) {
        for (int c = 0; c < 3; ++c)
            storeSamples(isa, out[c], x, n, v[c]);
        return;
    }
    __m256i whole[3];
    for (int c = 0; c < 3; ++c)
        whole[c] = _mm256_cvttps_epi32(__m256(lanes::atMost(isa, v[c] + 0.5f, 255.0f)));
    // In each 128-bit half, 16-bit red and green, then blue twice; then bytes: red, green,
    // blue, blue of pixels 0-3 in the low half and of 4-7 in the high one.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(whole[0], whole[1]),
                                              _mm256_packs_epi32(whole[2], whole[2]));
    const __m256i rows = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i redGreen = _mm256_castsi256_si128(rows);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out[0] + x), redGreen);
    _mm_storeh_pd(reinterpret_cast<double *>(out[1] + x), _mm_castsi128_pd(redGreen));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2] + x), _mm256_extracti128_si256(rows, 1));
}

} // namespace hvengine

#endif
