#include "RowKernels.h"

#include <algorithm>

namespace hvengine {

namespace {

// Eight floats; GCC maps it to one AVX register or two SSE ones. Loads and stores go through
// memcpy, as rows need not be aligned.
typedef float Lane __attribute__((vector_size(32)));
constexpr int kLane = 8;
constexpr int kLanes = 8; // lanes per piece: the accumulators stay in registers

inline __attribute__((always_inline)) void addScaled(Lane &acc, Lane w, const float *p)
{
    Lane v;
    __builtin_memcpy(&v, p, sizeof v);
    acc += w * v;
}

inline __attribute__((always_inline)) void weightedRowSumBody(float *dst, float base, const float *const *rows,
                                                              const float *weights, int count, int64_t n)
{
    int64_t x0 = 0;
    for (; x0 + kLane * kLanes <= n; x0 += kLane * kLanes) {
        Lane acc[kLanes];
        for (int k = 0; k < kLanes; ++k)
            acc[k] = Lane{} + base;
        for (int t = 0; t < count; ++t) {
            const float *r = rows[t] + x0;
            const Lane w = Lane{} + weights[t];
            for (int k = 0; k < kLanes; ++k)
                addScaled(acc[k], w, r + k * kLane);
        }
        __builtin_memcpy(dst + x0, acc, sizeof acc);
    }
    for (; x0 < n; ++x0) {
        float acc = base;
        for (int t = 0; t < count; ++t)
            acc += weights[t] * rows[t][x0];
        dst[x0] = acc;
    }
}

void weightedRowSumBaseline(float *dst, float base, const float *const *rows, const float *weights, int count,
                            int64_t n)
{
    weightedRowSumBody(dst, base, rows, weights, count, n);
}

__attribute__((target("avx2,fma"))) void weightedRowSumAvx2(float *dst, float base, const float *const *rows,
                                                             const float *weights, int count, int64_t n)
{
    weightedRowSumBody(dst, base, rows, weights, count, n);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
}
} // namespace

void weightedRowSum(float *dst, float base, const float *const *rows, const float *weights, int count, int64_t n)
{
    if (hasAvx2())
        weightedRowSumAvx2(dst, base, rows, weights, count, n);
    else
        weightedRowSumBaseline(dst, base, rows, weights, count, n);
}

} // namespace hvengine
