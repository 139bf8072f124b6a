#ifndef HV_ENGINE_ROW_KERNELS_H
#define HV_ENGINE_ROW_KERNELS_H

#include <cstdint>

namespace hvengine {

// The innermost loops of the spatial effects, compiled for the SSE2 baseline and for AVX2 with FMA,
// the better one chosen when the library loads.

// dst[x] = base + sum over t of weights[t] * rows[t][x], for x in [0, n).
void weightedRowSum(float *dst, float base, const float *const *rows, const float *weights, int count, int64_t n);

// dst[0] = 0 and dst[i + 1] = dst[i] + src[i] - offset: running sums of n samples (n + 1 values).
void runningSum(const float *src, float *dst, int64_t n, float offset);

// The mean of n samples, summed in eight independent lanes.
float rowMean(const float *src, int64_t n);

} // namespace hvengine

#endif
