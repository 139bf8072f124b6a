#ifndef HV_ENGINE_DEPTH_OF_FIELD_H
#define HV_ENGINE_DEPTH_OF_FIELD_H

#include <algorithm>
#include <cmath>

namespace hvengine {

// How far a depth level (0..255, bright = near) lies outside the sharp zone of width `dof`
// around `focus`: 0 inside the zone, growing to +1 at the nearest and -1 at the farthest level.
inline float defocus(float level, float focus, float dof)
{
    const float half = dof / 2.0f;
    const float d = level - focus;
    const float excess = std::fabs(d) - half;
    if (excess <= 0.0f)
        return 0.0f;
    const float room = (d > 0.0f ? 255.0f - focus : focus) - half;
    const float f = std::min(1.0f, excess / std::max(1.0f, room));
    return d > 0.0f ? f : -f;
}

} // namespace hvengine

#endif
