#ifndef HV_ENGINE_PARAMETERS_H
#define HV_ENGINE_PARAMETERS_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hvengine {

// Absurd parameter values are clamped rather than refused: a slider at an extreme must still give
// a picture. Not-a-number and infinities take the fallback.
inline float clampParam(float value, float low, float high, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

inline int32_t clampParam(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

constexpr float kPi = 3.14159265358979f;

inline float radians(float degrees)
{
    return degrees * (kPi / 180.0f);
}

} // namespace hvengine

#endif
