#ifndef HV_ENGINE_DISPLAY_TRANSFORM_H
#define HV_ENGINE_DISPLAY_TRANSFORM_H

#include <cstdint>

#include <lcms2.h>

#include "HVPImage.h"

namespace hvengine {

// How photos are brought onto the monitor: perceptual, with the black points matched.
constexpr cmsUInt32Number kDisplayIntent = INTENT_PERCEPTUAL;
constexpr cmsUInt32Number kDisplayFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;

// A colour conversion from a photo's profile to the monitor's, shared by every thread.
class DisplayTransform
{
public:
    virtual ~DisplayTransform() = default;

    // Converts rows [first, last) of a colour record (8 or 16-bit, the kind the transform was
    // made for) into the destination's B, G, R, A bytes, alpha opaque.
    virtual void convert(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last) const = 0;
};

} // namespace hvengine

#endif
