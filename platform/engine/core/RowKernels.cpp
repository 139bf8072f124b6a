/*
 * Row kernels for weighted sums of several rows, running sums and row means. Each body is written
 * once over GCC vector types and compiled into per-instruction-set functions by the target
 * attributes on thin wrappers. The public entry points pick a build at each call: weightedRowSum
 * tries AVX-512, then AVX2, then the baseline; runningSum has AVX2 and baseline builds; rowMean
 * has one build only. Every vector load and store copies through memcpy, so no alignment is
 * assumed.
 */
#include "RowKernels.h"

#include <algorithm>

#include "Lanes.h"

namespace hvengine {

namespace {

// Eight floats; GCC maps it to one AVX register or two SSE ones. Loads and stores go through
// memcpy, as rows need not be aligned.
typedef float Lane __attribute__((vector_size(32)));
// Floats per Lane; the running sum and the mean step by it, and it indexes a lane's last element.
constexpr int kLane = 8;
constexpr int kLanes = 8; // lanes per piece: the accumulators stay in registers

// Sixteen floats, for the AVX-512 build of the row sums.
typedef float WideLane __attribute__((vector_size(64)));

// Adds w times the vector of floats read from p into acc, with p free of any alignment.
template <typename V>
inline __attribute__((always_inline)) void addScaled(V &acc, V w, const float *p)
{
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    acc += w * v;
}

// Fills dst in pieces of width * kLanes floats (64 for Lane, 128 for WideLane), keeping kLanes
// accumulators seeded with base while each row adds its share; leftovers go one sample at a time,
// rows in the same order. With n = 70, Lane does one piece of 64 and six scalar samples, WideLane
// all 70 scalar.
template <typename V>
inline __attribute__((always_inline)) void weightedRowSumBody(float *dst, float base, const float *const *rows,
                                                              const float *weights, int count, int64_t n)
{
    constexpr int64_t width = int64_t(sizeof(V) / sizeof(float));
    int64_t x0 = 0;
    for (; x0 + width * kLanes <= n; x0 += width * kLanes) {
        V acc[kLanes];
        for (int k = 0; k < kLanes; ++k)
            acc[k] = V{} + base;
        for (int t = 0; t < count; ++t) {
            const float *r = rows[t] + x0;
            const V w = V{} + weights[t];
            for (int k = 0; k < kLanes; ++k)
                addScaled(acc[k], w, r + k * width);
        }
        // acc is kLanes vectors back to back, so its bytes are the piece's floats in order.
        __builtin_memcpy(dst + x0, acc, sizeof acc);
    }
    for (; x0 < n; ++x0) {
        float acc = base;
        for (int t = 0; t < count; ++t)
            acc += weights[t] * rows[t][x0];
        dst[x0] = acc;
    }
}

// Writes n + 1 values, so dst needs room for them; dst[0] is written even when n is 0.
inline __attribute__((always_inline)) void runningSumBody(const float *src, float *dst, int64_t n, float offset)
{
    typedef int32_t Index __attribute__((vector_size(32)));
    const Lane zero{};
    float carry = 0.0f;
    dst[0] = 0.0f;
    int64_t i = 0;
    // Eight at a time: a prefix sum inside the lane in three shifted additions, then the carry.
    for (; i + kLane <= n; i += kLane) {
        Lane v;
        __builtin_memcpy(&v, src + i, sizeof v);
        v -= offset;
        // Shuffle index 8 picks zero's first element, so these three steps shift v up by 1, 2 and
        // then 4 places. From [a, b, c, ...] the first gives [a, a+b, b+c, ...], and after the
        // third each element holds the sum of itself and all before it.
        v += __builtin_shuffle(v, zero, Index{8, 0, 1, 2, 3, 4, 5, 6});
        v += __builtin_shuffle(v, zero, Index{8, 8, 0, 1, 2, 3, 4, 5});
        v += __builtin_shuffle(v, zero, Index{8, 8, 8, 8, 0, 1, 2, 3});
        v += carry;
        // Shifted by one, as dst[i + 1] holds the sum through src[i].
        __builtin_memcpy(dst + i + 1, &v, sizeof v);
        // The last element is the total so far, added to the next eight and to the scalar tail.
        carry = v[kLane - 1];
    }
    for (; i < n; ++i) {
        carry += src[i] - offset;
        dst[i + 1] = carry;
    }
}

inline __attribute__((always_inline)) float rowMeanBody(const float *src, int64_t n)
{
    Lane sum{};
    int64_t i = 0;
    for (; i + kLane <= n; i += kLane) {
        Lane v;
        __builtin_memcpy(&v, src + i, sizeof v);
        sum += v;
    }
    float total = 0.0f;
    for (int k = 0; k < kLane; ++k)
        total += sum[k];
    for (; i < n; ++i)
        total += src[i];
    // An empty or negative n gives 0 rather than a division by zero.
    return n > 0 ? total / float(n) : 0.0f;
}

void weightedRowSumBaseline(float *dst, float base, const float *const *rows, const float *weights, int count,
                            int64_t n)
{
    weightedRowSumBody<Lane>(dst, base, rows, weights, count, n);
}

__attribute__((target("avx2,fma"))) void weightedRowSumAvx2(float *dst, float base, const float *const *rows,
                                                             const float *weights, int count, int64_t n)
{
    weightedRowSumBody<Lane>(dst, base, rows, weights, count, n);
}

__attribute__((target("avx512f"))) void weightedRowSumAvx512(float *dst, float base, const float *const *rows,
                                                              const float *weights, int count, int64_t n)
{
    weightedRowSumBody<WideLane>(dst, base, rows, weights, count, n);
}

void runningSumBaseline(const float *src, float *dst, int64_t n, float offset)
{
    runningSumBody(src, dst, n, offset);
}

__attribute__((target("avx2,fma"))) void runningSumAvx2(const float *src, float *dst, int64_t n, float offset)
{
    runningSumBody(src, dst, n, offset);
}

bool hasAvx512()
{
    // Evaluated once, on the first call; a true baselineOnly() keeps AVX-512 off.
    static const bool avx512 = !baselineOnly() && __builtin_cpu_supports("avx512f");
    return avx512;
}

} // namespace

void runningSum(const float *src, float *dst, int64_t n, float offset)
{
    // No AVX-512 build exists here, so the choice is AVX2 or the baseline.
    if (cpuHasAvx2())
        runningSumAvx2(src, dst, n, offset);
    else
        runningSumBaseline(src, dst, n, offset);
}

float rowMean(const float *src, int64_t n)
{
    return rowMeanBody(src, n);
}

void weightedRowSum(float *dst, float base, const float *const *rows, const float *weights, int count, int64_t n)
{
    // Widest first: AVX-512 when available, else AVX2, else the baseline.
    if (hasAvx512())
        weightedRowSumAvx512(dst, base, rows, weights, count, n);
    else if (cpuHasAvx2())
        weightedRowSumAvx2(dst, base, rows, weights, count, n);
    else
        weightedRowSumBaseline(dst, base, rows, weights, count, n);
}

} // namespace hvengine
