// hvLensAperture: draws the lens opening that the lens blurs see through.
#include <cmath>

#include "Aperture.h"
#include "EngineStatus.h"
#include "Parameters.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// The parameters of a drawn opening, each clamped to its range when constructed, so the drawing
// below never sees an out-of-range value.
struct ApertureParams {
    int size;         // side of the record, in pixels: the shape's resolution, not the blur size
    int blades;       // 0: a round opening
    float curvature;  // -1 concave blades .. 0 straight .. 1 round
    float rotation;   // radians, counter-clockwise
    float creamy;     // -1 bright rim .. 1 bright centre
    float aberration; // -1..1

    // A shape below 3 means a round opening; more than 32 blades clamps to 32. The degrees are cut
    // to ±1e6 and then taken modulo 360, so 370 becomes 10 and -370 becomes -10, before conversion
    // to radians.
    ApertureParams(int32_t apertureSize, int32_t shape, float bladeCurvature, float degrees, float creaminess,
                   float chromaticAberration)
        : size(clampParam(apertureSize, 9, 1025)),
          blades(shape < 3 ? 0 : clampParam(shape, 3, 32)),
          curvature(clampParam(bladeCurvature, -1.0f, 1.0f, 0.0f)),
          rotation(radians(std::fmod(clampParam(degrees, -1e6f, 1e6f, 0.0f), 360.0f))),
          creamy(clampParam(creaminess, -1.0f, 1.0f, 0.0f)),
          aberration(clampParam(chromaticAberration, -1.0f, 1.0f, 0.0f))
    {
    }

    // Distance from the centre to the rim in direction theta, the round opening being 1.
    float rim(float theta) const
    {
        // With no blades the rim is the unit circle in every direction.
        if (blades == 0)
            return 1.0f;
        // One blade's share of the full turn: for 6 blades this is pi/3, or 60 degrees.
        const float sector = 2.0f * kPi / blades;
        // This is the angle within the current blade's sector, measured from the rotation. fmod
        // keeps the sign of theta - rotation, so negative results are wrapped into [0, sector).
        float u = std::fmod(theta - rotation, sector);
        if (u < 0.0f)
            u += sector;
        // This is the distance to a straight edge whose corners lie on the unit circle. At u = 0
        // and u = sector it is 1, and mid-blade it is cos(sector/2), which is 0.866 for 6 blades.
        const float straight = std::cos(sector / 2.0f) / std::cos(u - sector / 2.0f);
        // Positive curvature blends the straight edge linearly towards the circle. For 6 blades,
        // curvature 0.5 gives 0.933 mid-blade, and curvature 1 gives 1 everywhere.
        if (curvature >= 0.0f)
            return straight + curvature * (1.0f - straight);
        // Negative curvature raises the straight value, which is at most 1, to a power above 1.
        // This pulls the blade's middle inwards while the corners stay at 1: curvature -1 gives
        // 0.866^3 ≈ 0.65.
        return std::pow(straight, 1.0f - 2.0f * curvature);
    }
};

// Draws a size-by-size plane centred on c. The round opening's radius is outer, which leaves half
// a pixel of border: size 9 gives c = 4 and outer = 3.5.
FloatPlane drawOpening(const ApertureParams &p)
{
    FloatPlane shape(p.size, p.size);
    const float c = (p.size - 1) / 2.0f;
    const float outer = c - 0.5f;
    for (int y = 0; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x) {
            const float dx = x - c;
            // Flipping y makes the angle below run counter-clockwise on screen, matching the
            // rotation's direction.
            const float dy = c - y;
            const float r = std::hypot(dx, dy);
            const float edge = p.rim(std::atan2(dy, dx)) * outer;
            // This antialiases the edge over one pixel. Coverage is 1 at half a pixel or more
            // inside the edge and 0 at half a pixel outside; a pixel exactly on the edge gets 0.5.
            const float coverage = std::clamp(edge - r + 0.5f, 0.0f, 1.0f);
            // The distance is normalised to this direction's rim and capped at 1 for the
            // antialiased band outside it. Negative creamy weights are floored at zero.
            const float rho = std::min(1.0f, r / edge);
            shape.row(y)[x] = coverage * std::max(0.0f, creamyWeight(p.creamy, rho));
        }
    return shape;
}
} // namespace

extern "C" int32_t hvLensAperture(HVEngineProgress *progress, HVPImage *aperture, int32_t apertureSize,
                                  int32_t apertureShape, float bladeCurvature, float rotation, float creamy,
                                  float chromaticAberration)
{
    return guarded("hvLensAperture", [&]() -> int32_t {
        // The record is checked before anything is drawn.
        if (!aperture)
            return fail(BadArgument, "hvLensAperture: no aperture record");
        const ApertureParams p(apertureSize, apertureShape, bladeCurvature, rotation, creamy, chromaticAberration);
        const FloatPlane shape = drawOpening(p);
        Progress reporter(progress);
        // Drawing counts as half the work; a stop request is answered with Stopped before anything
        // is stored.
        if (!reporter.report(0.5))
            return Stopped;
        // Any error from storing is returned as it is, without the final progress report.
        const int32_t code = storeAperture(shape, p.aberration, aperture);
        if (code != Ok)
            return code;
        return reporter.report(1.0) ? Ok : Stopped;
    });
}
