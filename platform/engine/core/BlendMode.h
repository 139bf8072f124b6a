#ifndef HV_ENGINE_BLEND_MODE_H
#define HV_ENGINE_BLEND_MODE_H

#include <cstdint>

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

// base = base + (mode(base, top) - base) * alpha along a row. Rows must have room for whole
// vectors of four past n (scratch rows do).
void blendRow(BlendMode mode, float *base, const float *top, const float *alpha, uint32_t n);

} // namespace hvengine

#endif
