#ifndef HV_ENGINE_APERTURE_H
#define HV_ENGINE_APERTURE_H

#include <cstdint>

#include "FloatPlane.h"
#include "HVPImage.h"

namespace hvengine {

// An aperture record holds the lens opening as weights, one mask plane (layout 65) or, with
// chromatic aberration, one plane per colour (layout 66) whose shapes differ in size.

// Weight across the opening at relative radius rho (0 centre, 1 rim): creamy > 0 brightens the
// centre and softens the rim, creamy < 0 gives a bright rim; 0 is flat.
inline float creamyWeight(float creamy, float rho)
{
    return 1.0f + creamy * (1.0f - 2.0f * rho * rho);
}

// Writes `shape` (any positive scale) into `aperture`, sized like the shape, the brightest weight
// at full scale. A non-zero chromatic aberration (-1..1) makes red and blue openings of different
// sizes: positive shrinks blue inside red, negative the reverse.
int32_t storeAperture(const FloatPlane &shape, float chromaticAberration, HVPImage *aperture);

// The opening without colour fringes: the largest plane of a colour aperture.
int32_t loadApertureShape(const HVPImage *aperture, FloatPlane &shape);

} // namespace hvengine

#endif
