#ifndef HV_ENGINE_MASK_BLEND_H
#define HV_ENGINE_MASK_BLEND_H

#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

class Progress;

// Checks an optional mask against the image it shapes: null is fine, anything else must be a
// readable record of the image's size. `what` names the caller in the error text.
int32_t checkMask(const HVPImage *mask, const HVPImage *image, const char *what);

// Limits an effect to where the mask is white: output = original + (output - original) * mask.
// `output` already holds the full effect and has the size and layout of `original`. A null mask
// leaves the output as it is.
bool blendWithMask(Progress &progress, const HVPImage *original, const HVPImage *mask, HVPImage *output,
                   double from, double to);

// A mask's value at (x, y), 0..1, whatever its precision.
float maskValue(const HVPImage *mask, int64_t x, int64_t y);

} // namespace hvengine

#endif
