/*
 * Converts a floating-point lens-opening shape into an 8-bit aperture image and reads it back.
 * storeAperture scales all weights by the shape's largest value into 0..255. With chromatic
 * aberration it writes three planes: one full size and two shrunk about the centre, so the colours
 * fringe at the rim. loadApertureShape keeps the plane with the greatest total weight, which is
 * the unshrunk one.
 */
#include "Aperture.h"

#include <algorithm>
#include <cmath>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Sampling.h"

namespace hvengine {

namespace {
constexpr float kFringe = 0.2f; // size difference of the outer and inner colour at full aberration

// The shape seen `scale` times smaller around its centre; nothing outside.
void shrink(const FloatPlane &shape, float scale, FloatPlane &out)
{
    out.resize(shape.width(), shape.height());
    const float cx = (shape.width() - 1) / 2.0f;
    const float cy = (shape.height() - 1) / 2.0f;
    for (int64_t y = 0; y < shape.height(); ++y)
        for (int64_t x = 0; x < shape.width(); ++x) {
            // A scale above 1 reads farther from the centre, so the content looks smaller: with
            // scale 1.2, the output 10 pixels from the centre takes the source value 12 pixels
            // out.
            const float sx = cx + (x - cx) * scale;
            const float sy = cy + (y - cy) * scale;
            const bool inside = sx >= 0 && sy >= 0 && sx <= shape.width() - 1 && sy <= shape.height() - 1;
            out.row(y)[x] = inside ? sample(shape, bilinearTap(sx, sy, shape.width(), shape.height())) : 0.0f;
        }
}

void writePlane(const FloatPlane &shape, float peak, HVPImage *aperture, int plane)
{
    for (int64_t y = 0; y < shape.height(); ++y) {
        uint8_t *row = rowOf<uint8_t>(aperture, plane, y);
        for (int64_t x = 0; x < shape.width(); ++x)
            row[x] = uint8_t(std::lround(std::clamp(shape.row(y)[x] / peak, 0.0f, 1.0f) * 255.0f));
    }
}
} // namespace

int32_t storeAperture(const FloatPlane &shape, float chromaticAberration, HVPImage *aperture)
{
    const float peak = *std::max_element(shape.data(), shape.data() + shape.width() * shape.height());
    // The negated test also rejects a NaN peak, since writePlane needs a positive divisor.
    if (!(peak > 0.0f))
        return fail(BadArgument, "the aperture shape is empty");
    const bool colour = chromaticAberration != 0.0f;
    const int32_t code = allocate(aperture, colour ? HVP_LAYOUT_RGB8 : HVP_LAYOUT_MASK8, uint32_t(shape.width()),
                                  uint32_t(shape.height()));
    if (code != Ok)
        return code;
    // The record is its own parent at full resolution, and its region of interest covers the whole
    // image.
    aperture->parent = aperture;
    aperture->decimation = 1;
    aperture->roiX = aperture->roiY = 0;
    aperture->roiWidth = aperture->width;
    aperture->roiHeight = aperture->height;
    if (!colour) {
        writePlane(shape, peak, aperture, 0);
        return Ok;
    }
    const float a = std::fabs(chromaticAberration);
    const int outer = chromaticAberration > 0 ? 0 : 2;
    FloatPlane smaller;
    writePlane(shape, peak, aperture, outer);
    // The middle plane shrinks by half the fringe and the inner plane by all of it, so at
    // aberration 1 the scales are 1.1 and 1.2. Every plane is divided by the unshrunk peak, so the
    // weights stay comparable.
    shrink(shape, 1.0f + kFringe * a / 2.0f, smaller);
    writePlane(smaller, peak, aperture, 1);
    shrink(shape, 1.0f + kFringe * a, smaller);
    writePlane(smaller, peak, aperture, 2 - outer);
    return Ok;
}

int32_t loadApertureShape(const HVPImage *aperture, FloatPlane &shape)
{
    const int32_t code = checkInput(aperture, "aperture");
    if (code != Ok)
        return code;
    Progress quiet(nullptr);
    double best = -1.0;
    FloatPlane plane;
    for (int p = 0; p < planeCount(aperture->type); ++p) {
        loadPlane(quiet, aperture, p, plane, 0.0, 1.0);
        double sum = 0.0;
        for (int64_t i = 0; i < plane.width() * plane.height(); ++i)
            sum += plane.data()[i];
        // Starting from -1 means the first plane is always taken, and the strict test keeps the
        // earlier plane on ties. The swap hands the plane to shape, and its old contents are
        // overwritten by the next load.
        if (sum > best) {
            best = sum;
            shape.swap(plane);
        }
    }
    return Ok;
}

} // namespace hvengine
