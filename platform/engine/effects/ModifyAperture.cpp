// hvModifyAperture: turns, reshapes the brightness of and colour-fringes an existing opening, for
// openings that were not drawn (a loaded custom shape).
#include <cmath>
#include <string>

#include "Aperture.h"
#include "EngineStatus.h"
#include "Parameters.h"
#include "Progress.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// The opening turned by `angle` (radians, counter-clockwise) around its centre.
FloatPlane rotated(const FloatPlane &shape, float angle)
{
    // Each output pixel is mapped back to the source point it came from, so no output pixel is
    // left unfilled. At 90 degrees, the pixel right of centre reads the source pixel below the
    // centre.
    FloatPlane out(shape.width(), shape.height());
    const float cx = (shape.width() - 1) / 2.0f;
    const float cy = (shape.height() - 1) / 2.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int64_t y = 0; y < shape.height(); ++y)
        for (int64_t x = 0; x < shape.width(); ++x) {
            const float dx = x - cx;
            // y is flipped so that a positive angle turns counter-clockwise on screen, as in
            // hvLensAperture.
            const float dy = cy - y;
            const float sx = cx + c * dx + s * dy;
            const float sy = cy - (-s * dx + c * dy);
            // Source points outside the shape count as closed (0), so corners turned in from
            // outside stay dark.
            const bool inside = sx >= 0 && sy >= 0 && sx <= shape.width() - 1 && sy <= shape.height() - 1;
            out.row(y)[x] = inside ? sample(shape, bilinearTap(sx, sy, shape.width(), shape.height())) : 0.0f;
        }
    return out;
}

// Weighs the opening across its extent: rho is the distance from the centre against the farthest
// open point.
void reweigh(FloatPlane &shape, float creamy)
{
    // With zero creaminess the weights would leave the shape unchanged, so the scan is skipped.
    if (creamy == 0.0f)
        return;
    const float cx = (shape.width() - 1) / 2.0f;
    const float cy = (shape.height() - 1) / 2.0f;
    // The rim is taken as the farthest open pixel from the centre, which becomes rho = 1 for the
    // weighting.
    float extent = 0.0f;
    for (int64_t y = 0; y < shape.height(); ++y)
        for (int64_t x = 0; x < shape.width(); ++x)
            if (shape.row(y)[x] > 0.0f)
                extent = std::max(extent, std::hypot(x - cx, y - cy));
    // An entirely closed shape is left as it is, which avoids dividing by a zero extent.
    if (extent <= 0.0f)
        return;
    for (int64_t y = 0; y < shape.height(); ++y)
        for (int64_t x = 0; x < shape.width(); ++x) {
            const float rho = std::min(1.0f, std::hypot(x - cx, y - cy) / extent);
            // As in hvLensAperture, negative weights are floored at zero.
            shape.row(y)[x] *= std::max(0.0f, creamyWeight(creamy, rho));
        }
}
} // namespace

extern "C" int32_t hvModifyAperture(HVEngineProgress *progress, HVPImage *aperture, float rotation, float creamy,
                                    float chromaticAberration)
{
    return guarded("hvModifyAperture", [&]() -> int32_t {
        // The angle is reduced as in hvLensAperture: clamped to ±1e6 degrees, taken modulo 360,
        // then converted to radians.
        const float angle = radians(std::fmod(clampParam(rotation, -1e6f, 1e6f, 0.0f), 360.0f));
        const float cream = clampParam(creamy, -1.0f, 1.0f, 0.0f);
        const float aberration = clampParam(chromaticAberration, -1.0f, 1.0f, 0.0f);
        FloatPlane shape;
        int32_t code = loadApertureShape(aperture, shape);
        // The loader's error text is read into a string and folded into this function's own
        // failure message.
        if (code != Ok) {
            const std::string reason = lastError();
            return fail(code, "hvModifyAperture: %s", reason.c_str());
        }
        // At zero the resampling would reproduce the shape, so it is skipped.
        if (angle != 0.0f)
            shape = rotated(shape, angle);
        reweigh(shape, cream);
        Progress reporter(progress);
        if (!reporter.report(0.5))
            return Stopped;
        // The result is written back into the same record it was loaded from.
        code = storeAperture(shape, aberration, aperture);
        if (code != Ok)
            return code;
        return reporter.report(1.0) ? Ok : Stopped;
    });
}
