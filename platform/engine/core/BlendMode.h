#ifndef HV_ENGINE_BLEND_MODE_H
#define HV_ENGINE_BLEND_MODE_H

#include <cstdint>

#include "Lanes.h"

namespace hvengine {

// How a top layer combines with the base under it (all values 0..1).
enum BlendMode : int32_t {
    BlendNormal = 0,     // the top
    BlendMultiply = 1,   // darkens: base * top
    BlendScreen = 2,     // lightens: the inverse of multiplying the inverses
    BlendOverlay = 3,    // multiply in the base's shadows, screen in its lights
    BlendSoftLight = 4,  // a gentle overlay
    BlendHardLight = 5,  // overlay keyed on the top instead of the base
    BlendDarken = 6,     // the smaller
    BlendLighten = 7,    // the larger
    BlendDifference = 8, // |base - top|
    BlendAdd = 9,        // base + top, clipped
    BlendSubtract = 10,  // base - top, clipped
    BlendColorDodge = 11,
    BlendColorBurn = 12,
    BlendDivide = 13,    // base / top, clipped
    BlendModeCount
};

inline bool isBlendMode(int32_t mode)
{
    return mode >= 0 && mode < BlendModeCount;
}

// The blend of mode M on eight pixels; selects, not branches, so that every mode vectorises.
template <BlendMode M>
inline Lanes blend(Lanes a, Lanes b)
{
    const Lanes one = broadcast(1.0f);
    const Lanes zero{};
    const Lanes tiny = broadcast(1e-6f);
    switch (M) {
    case BlendNormal:
        return b;
    case BlendMultiply:
        return a * b;
    case BlendScreen:
        return 1.0f - (1.0f - a) * (1.0f - b);
    case BlendOverlay:
        return a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    case BlendSoftLight:
        return (1.0f - 2.0f * b) * a * a + 2.0f * b * a;
    case BlendHardLight:
        return b < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    case BlendDarken:
        return minOf(a, b);
    case BlendLighten:
        return maxOf(a, b);
    case BlendDifference:
        return absOf(a - b);
    case BlendAdd:
        return minOf(a + b, one);
    case BlendSubtract:
        return maxOf(a - b, zero);
    case BlendColorDodge:
        return b >= 1.0f ? one : minOf(a / maxOf(1.0f - b, tiny), one);
    case BlendColorBurn:
        return b <= 0.0f ? zero : 1.0f - minOf((1.0f - a) / maxOf(b, tiny), one);
    case BlendDivide:
        return b <= 0.0f ? (a > 0.0f ? one : zero) : minOf(a / maxOf(b, tiny), one);
    default:
        return b;
    }
}

} // namespace hvengine

#endif
