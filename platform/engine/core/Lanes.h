#ifndef HV_ENGINE_LANES_H
#define HV_ENGINE_LANES_H

#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "HVPImage.h"

namespace hvengine {

// Pixel kernels read record samples eight at a time straight into floats, compute, and write
// samples back: one pass over the pixels, no float rows in between. A kernel is a template over
// the instruction set and is compiled twice through withBestIsa(): for the x86-64 baseline (SSE2)
// and for AVX2 with FMA, the better one chosen on the processor at hand.

// Eight values of one channel (a GCC vector): one AVX register, or two SSE ones.
typedef float Lanes __attribute__((vector_size(32)));
typedef int32_t IntLanes __attribute__((vector_size(32)));
typedef uint32_t HashLanes __attribute__((vector_size(32)));
constexpr uint32_t kLaneCount = 8;

// Instruction-set tags; kernels take one as their first argument and hand it to the loads,
// stores and gathers below.
struct Sse2 {
};
struct Avx2 {
};

bool cpuHasAvx2();
// True when asked to keep to the baseline instruction set (HV_ENGINE_SIMD=sse2).
bool baselineOnly();

// `flatten` inlines the whole kernel into these, so it is compiled for their instruction set.
template <typename F>
__attribute__((target("avx2,fma"), flatten)) void runAvx2(const F &kernel)
{
    kernel(Avx2{});
}

template <typename F>
__attribute__((flatten)) void runSse2(const F &kernel)
{
    kernel(Sse2{});
}

// Runs kernel(Avx2{}) where the processor has AVX2 and FMA, else kernel(Sse2{}).
template <typename F>
void withBestIsa(const F &kernel)
{
    if (cpuHasAvx2())
        runAvx2(kernel);
    else
        runSse2(kernel);
}

// Eight floats from p, or to p; no alignment needed.
inline Lanes loadFloats(const float *p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFloats(float *p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Lanes broadcast(float v)
{
    return Lanes{} + v;
}

inline Lanes maxOf(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

inline Lanes minOf(Lanes a, Lanes b)
{
    return a < b ? a : b;
}

// The sign bit cleared: one instruction, where a select would take three.
inline Lanes absOf(Lanes a)
{
    return Lanes(IntLanes(a) & 0x7fffffff);
}

// a clamped to low..high; NaN gives low.
inline Lanes clampOf(Lanes a, float low, float high)
{
    const Lanes lo = broadcast(low);
    return minOf(a > lo ? a : lo, broadcast(high));
}

// 0, 1, ... 7 plus `first`.
inline Lanes ramp(float first)
{
    return Lanes{0, 1, 2, 3, 4, 5, 6, 7} + first;
}

// True when no lane is set in a comparison's result: one test of the whole register.
inline bool noneOf(Sse2, IntLanes mask)
{
    const __m128i either = _mm_or_si128(__m128i(__builtin_shufflevector(mask, mask, 0, 1, 2, 3)),
                                        __m128i(__builtin_shufflevector(mask, mask, 4, 5, 6, 7)));
    return _mm_movemask_epi8(either) == 0;
}

__attribute__((target("avx2,fma"))) inline bool noneOf(Avx2, IntLanes mask)
{
    return _mm256_testz_si256(__m256i(mask), __m256i(mask)) != 0;
}

namespace lanes {

typedef float Half __attribute__((vector_size(16)));

inline Lanes join(__m128 lo, __m128 hi)
{
    return __builtin_shufflevector(Half(lo), Half(hi), 0, 1, 2, 3, 4, 5, 6, 7);
}

inline __m128 low(Lanes v)
{
    return __m128(__builtin_shufflevector(v, v, 0, 1, 2, 3));
}

inline __m128 high(Lanes v)
{
    return __m128(__builtin_shufflevector(v, v, 4, 5, 6, 7));
}

// Eight samples at p as floats on the sample scale.
inline Lanes fromSamples(Sse2, const uint8_t *p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero);
    return join(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero)));
}

inline Lanes fromSamples(Sse2, const uint16_t *p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return join(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero)));
}

__attribute__((target("avx2,fma"))) inline Lanes fromSamples(Avx2, const uint8_t *p)
{
    return Lanes(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)))));
}

__attribute__((target("avx2,fma"))) inline Lanes fromSamples(Avx2, const uint16_t *p)
{
    return Lanes(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)))));
}

// v (rounded, at most the sample maximum) as eight samples at p. Both sample kinds fit signed
// 16 bits; the packs saturate what lies below 0, and not-a-number (converted to the most
// negative integer) becomes 0.
inline void toSamples(Sse2, uint8_t *p, Lanes v)
{
    const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(low(v)), _mm_cvttps_epi32(high(v)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(w, w));
}

inline void toSamples(Sse2, uint16_t *p, Lanes v)
{
    // No unsigned 32-to-16-bit pack before SSE4.1: negatives are cut first (NaN gives 0 here too).
    v = v > 0.0f ? v : Lanes{};
    const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(low(v)), _mm_cvttps_epi32(high(v)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), w);
}

__attribute__((target("avx2,fma"))) inline void toSamples(Avx2, uint8_t *p, Lanes v)
{
    const __m256i i = _mm256_cvttps_epi32(__m256(v));
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(w, w));
}

__attribute__((target("avx2,fma"))) inline void toSamples(Avx2, uint16_t *p, Lanes v)
{
    const __m256i i = _mm256_cvttps_epi32(__m256(v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
}

// The smaller of top and each lane of v, in one instruction; a NaN lane stays NaN (the second
// operand of min is what a NaN comparison yields).
inline Lanes atMost(Sse2, Lanes v, float top)
{
    const __m128 t = _mm_set1_ps(top);
    return join(_mm_min_ps(t, low(v)), _mm_min_ps(t, high(v)));
}

__attribute__((target("avx2,fma"))) inline Lanes atMost(Avx2, Lanes v, float top)
{
    return Lanes(_mm256_min_ps(_mm256_set1_ps(top), __m256(v)));
}

template <typename T>
constexpr float top()
{
    return sizeof(T) == 1 ? 255.0f : float(HVP_SAMPLE16_MAX);
}

} // namespace lanes

inline Lanes squareRootOf(Sse2, Lanes a)
{
    return lanes::join(_mm_sqrt_ps(lanes::low(a)), _mm_sqrt_ps(lanes::high(a)));
}

__attribute__((target("avx2,fma"))) inline Lanes squareRootOf(Avx2, Lanes a)
{
    return Lanes(_mm256_sqrt_ps(__m256(a)));
}

// The larger and the smaller lane of each pair in one instruction each (per register half for
// SSE2); inlined into a kernel, maxOf and minOf above with a constant operand often become a
// compare and a blend. Where either lane is NaN the result is b's lane.
inline Lanes maxOf(Sse2, Lanes a, Lanes b)
{
    return lanes::join(_mm_max_ps(lanes::low(a), lanes::low(b)), _mm_max_ps(lanes::high(a), lanes::high(b)));
}

inline Lanes minOf(Sse2, Lanes a, Lanes b)
{
    return lanes::join(_mm_min_ps(lanes::low(a), lanes::low(b)), _mm_min_ps(lanes::high(a), lanes::high(b)));
}

__attribute__((target("avx2,fma"))) inline Lanes maxOf(Avx2, Lanes a, Lanes b)
{
    return Lanes(_mm256_max_ps(__m256(a), __m256(b)));
}

__attribute__((target("avx2,fma"))) inline Lanes minOf(Avx2, Lanes a, Lanes b)
{
    return Lanes(_mm256_min_ps(__m256(a), __m256(b)));
}

// Samples x .. x + 7 of a row of n on the sample scale (0..255 or 0..32768); those at n and
// beyond read as 0. For kernels whose maths does not care about the scale.
template <typename Isa, typename T>
inline Lanes loadSamples(Isa isa, const T *row, uint32_t x, uint32_t n)
{
    if (__builtin_expect(x + kLaneCount <= n, 1))
        return lanes::fromSamples(isa, row + x);
    T part[kLaneCount] = {};
    std::memcpy(part, row + x, (n - x) * sizeof(T));
    return lanes::fromSamples(isa, part);
}

// Samples x .. x + 7 of a row of n as values 0..1; those at n and beyond read as 0.
template <typename Isa, typename T>
inline Lanes loadLevels(Isa isa, const T *row, uint32_t x, uint32_t n)
{
    return loadSamples(isa, row, x, n) * (1.0f / lanes::top<T>());
}

// Writes values on the sample scale (rounded, clamped; NaN gives 0) to samples x .. x + 7 of a
// row of n, those below n only.
template <typename Isa, typename T>
inline void storeSamples(Isa isa, T *row, uint32_t x, uint32_t n, Lanes v)
{
    // One minimum against the top (a NaN lane stays NaN and is stored as 0).
    v = lanes::atMost(isa, v + 0.5f, lanes::top<T>());
    if (__builtin_expect(x + kLaneCount <= n, 1)) {
        lanes::toSamples(isa, row + x, v);
        return;
    }
    T part[kLaneCount];
    lanes::toSamples(isa, part, v);
    std::memcpy(row + x, part, (n - x) * sizeof(T));
}

// Writes values 0..1 (rounded, clamped; NaN gives 0) to samples x .. x + 7 of a row of n,
// those below n only.
template <typename Isa, typename T>
inline void storeLevels(Isa isa, T *row, uint32_t x, uint32_t n, Lanes v)
{
    storeSamples(isa, row, x, n, v * lanes::top<T>());
}

// table[index[k]] for each lane; indices must lie inside the table.
inline Lanes gather(Sse2, const float *table, IntLanes index)
{
    Lanes v;
    for (uint32_t k = 0; k < kLaneCount; ++k)
        v[k] = table[index[k]];
    return v;
}

__attribute__((target("avx2,fma"))) inline Lanes gather(Avx2, const float *table, IntLanes index)
{
    return Lanes(_mm256_i32gather_ps(table, __m256i(index), 4));
}

// v[index[k]] for each lane; indices must lie in 0..7.
inline Lanes permute(Sse2, Lanes v, IntLanes index)
{
    Lanes r;
    for (uint32_t k = 0; k < kLaneCount; ++k)
        r[k] = v[index[k]];
    return r;
}

__attribute__((target("avx2,fma"))) inline Lanes permute(Avx2, Lanes v, IntLanes index)
{
    return Lanes(_mm256_permutevar8x32_ps(__m256(v), __m256i(index)));
}

// The four bytes from base + offset[k] for each lane, as one little-endian word; every byte read
// must lie inside the memory at base.
inline IntLanes gatherWords(Sse2, const uint8_t *base, IntLanes offset)
{
    IntLanes v;
    for (uint32_t k = 0; k < kLaneCount; ++k)
        std::memcpy(&v[k], base + offset[k], sizeof v[k]);
    return v;
}

__attribute__((target("avx2,fma"))) inline IntLanes gatherWords(Avx2, const uint8_t *base, IntLanes offset)
{
    return IntLanes(_mm256_i32gather_epi32(reinterpret_cast<const int *>(base), __m256i(offset), 1));
}

// table[index[k]] for each lane, of a table of 32-bit integers; indices must lie inside it.
template <typename Isa>
inline IntLanes gather(Isa isa, const int32_t *table, IntLanes index)
{
    return gatherWords(isa, reinterpret_cast<const uint8_t *>(table), index * int32_t(sizeof *table));
}

} // namespace hvengine

#endif
