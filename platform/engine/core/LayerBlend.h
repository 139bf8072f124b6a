#ifndef HV_ENGINE_LAYER_BLEND_H
#define HV_ENGINE_LAYER_BLEND_H

#include <cstdint>

#include "BlendMode.h"
#include "Colour.h"
#include "HVPImage.h"

namespace hvengine {

class Progress;

// What lies on top of the input in a blend: another image of the input's size, or one colour.
struct BlendTop {
    const HVPImage *image = nullptr;
    Rgb colour{};
};

// The output layout of a blend: colour when the input or the top has colour, in the input's
// precision.
uint32_t blendLayout(const HVPImage *input, const BlendTop &top);

// output = input blended with `top` by `mode`, shown through `mask` (null: everywhere) at
// `opacity`. `output` is already prepared in blendLayout(). False when stopped.
bool blendLayers(Progress &progress, const HVPImage *input, const BlendTop &top, const HVPImage *mask, float opacity,
                 BlendMode mode, const HVPImage *output);

} // namespace hvengine

#endif
