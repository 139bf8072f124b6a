#ifndef HV_ENGINE_ROW_KERNELS_H
#define HV_ENGINE_ROW_KERNELS_H

#include <cstdint>

namespace hvengine {

// The innermost loops of the spatial effects, compiled for the SSE2 baseline, for AVX2 with FMA and
// (the lens blurs' row sums) for AVX-512, the best one the processor has chosen at run time.

// dst[x] = base + sum over t of weights[t] * rows[t][x], for x in [0, n).
void weightedRowSum(float *dst, float base, const float *const *rows, const float *weights, int count, int64_t n);

// dst[0] = 0 and dst[i + 1] = dst[i] + src[i] - offset: running sums of n samples (n + 1 values).
void runningSum(const float *src, float *dst, int64_t n, float offset);

// The mean of n samples, summed in eight independent lanes.
float rowMean(const float *src, int64_t n);

// Samples of `scale` times src, rounded and clamped to T's range (0 for not-a-number), in a form
// the compiler vectorises.
template <typename T>
inline void toSamples(const float *__restrict src, T *__restrict dst, int64_t n, float scale, float top)
{
    for (int64_t x = 0; x < n; ++x) {
        float v = src[x] * scale;
        v = v > 0.0f ? v : 0.0f;
        v = v < top ? v : top;
        dst[x] = T(int32_t(v + 0.5f));
    }
}

} // namespace hvengine

#endif
