#ifndef HV_ENGINE_VIGNETTE_SHAPE_H
#define HV_ENGINE_VIGNETTE_SHAPE_H

#include <cstdint>

#include "Geometry.h"

namespace hvengine {

// The clear middle of a vignette: 1 in the middle of the whole image, falling to 0 towards its
// edges. Distances are measured so that the whole image's corners lie at 1 for the frame-shaped
// ellipse; all sizes refer to the whole image, so a preview region matches the full result.
//   size       0..1: where the fall begins
//   feather    0..1: how far beyond `size` it reaches 0 (0: a hard, anti-aliased edge)
//   roundness  -1..1: -1 nearly rectangular, 0 an ellipse with the frame's proportions, 1 a circle
//   smooth     an S-shaped fall rather than a straight one
class VignetteShape
{
public:
    VignetteShape(const RegionGeometry &geometry, float size, float feather, float roundness, bool smooth);

    // The shape's values along record row y, `width` pixels.
    void row(int64_t y, uint32_t width, float *out) const;

private:
    RegionGeometry m_geometry;
    float m_inner;
    float m_outer;
    float m_exponent;
    double m_radiusX;
    double m_radiusY;
    bool m_smooth;
};

} // namespace hvengine

#endif
