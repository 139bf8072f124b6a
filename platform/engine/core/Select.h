#ifndef HV_ENGINE_SELECT_H
#define HV_ENGINE_SELECT_H

#include <cmath>
#include <cstdint>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace hvengine {

// Larger and smaller of two floats as plain selects: unlike std::max/min these keep pixel loops
// vectorisable. A NaN in `a` gives `b`.
inline float maxOf(float a, float b)
{
    return a > b ? a : b;
}

inline float minOf(float a, float b)
{
    return a < b ? a : b;
}

// Square roots of a row of non-negative floats, in place. std::sqrt keeps a loop scalar (it may
// set errno), so the vector instruction is used where there is one.
inline void sqrtRow(float *row, uint32_t n)
{
    uint32_t x = 0;
#ifdef __SSE__
    for (; x + 4 <= n; x += 4)
        _mm_storeu_ps(row + x, _mm_sqrt_ps(_mm_loadu_ps(row + x)));
#endif
    for (; x < n; ++x)
        row[x] = std::sqrt(row[x]);
}

} // namespace hvengine

#endif
