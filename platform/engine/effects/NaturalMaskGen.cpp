// hvNaturalMaskGen: a mask of a simple shape, like the graduated and spot filters of a camera;
// `mask` gives only the size and the place in the whole image.
//   naturalType   0 graduated: white on the upper side of a line through the centre, black below
//                 1 elliptical: white inside an ellipse around the centre
//                 2 band: white along a band through the centre
//   centerRow, centerColumn  the centre, in pixels of the whole image
//   feather       0..1: the soft edge's width, as a share of the whole image's diagonal
//   rotation      degrees, counter-clockwise: turns the line, the ellipse or the band
//   width, height the ellipse's diameters as shares of the whole image's width and height (a
//                 height of 0 or less makes a circle of `width` times the shorter side); the band's
//                 thickness is `width` times half the shorter side. Clamped to 0..4.
//   inverse       swaps white and black
// The result is a mask in the precision of `mask`.

#include <algorithm>
#include <cmath>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "Select.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

enum NaturalType { Graduated = 0, Elliptical = 1, Band = 2 };

constexpr float kMaxExtent = 4.0f;

// Signed distance in whole-image pixels from the shape's edge, positive outside, for one row.
class NaturalShape
{
public:
    NaturalShape(int type, const RegionGeometry &g, double centreX, double centreY, float rotation, float width,
                 float height)
        : m_type(type), m_g(g), m_cx(centreX), m_cy(centreY)
    {
        const double turn = double(radians(rotation));
        m_cos = std::cos(turn);
        m_sin = std::sin(turn);
        const double shorter = std::min(g.wholeWidth, g.wholeHeight);
        const float w = clampParam(width, 0.0f, kMaxExtent, 1.0f);
        const float h = clampParam(height, 0.0f, kMaxExtent, 0.0f);
        m_radiusX = std::max(1.0, 0.5 * w * (h > 0.0f ? g.wholeWidth : shorter));
        m_radiusY = h > 0.0f ? std::max(1.0, 0.5 * h * g.wholeHeight) : m_radiusX;
        m_halfBand = 0.25 * w * shorter;
    }

    // `scratch` is a second row for the elliptical shape.
    void row(int64_t y, uint32_t n, float *out, float *scratch) const
    {
        // Image rows grow downwards; the shape's own axes: a along the line, b across it, upwards.
        // Both change linearly along a row: a = a0 + x * da, b = b0 + x * db.
        const double dy = m_cy - m_g.wholeY(double(y));
        const double dx0 = m_g.wholeX(0.0) - m_cx;
        const float a0 = float(dx0 * m_cos + dy * m_sin);
        const float b0 = float(-dx0 * m_sin + dy * m_cos);
        const float da = float(m_g.decimation * m_cos);
        const float db = float(-m_g.decimation * m_sin);
        switch (m_type) {
        case Graduated:
            for (uint32_t x = 0; x < n; ++x)
                out[x] = -(b0 + float(x) * db);
            break;
        case Elliptical: {
            // The ellipse's level r = 1 divided by the slope of r: the distance to the edge to
            // first order, so the soft edge is equally wide all round.
            const float rx = float(m_radiusX);
            const float ry = float(m_radiusY);
            for (uint32_t x = 0; x < n; ++x) {
                const float ax = (a0 + float(x) * da) / rx;
                const float by = (b0 + float(x) * db) / ry;
                out[x] = ax * ax + by * by;
                scratch[x] = (ax * ax) / (rx * rx) + (by * by) / (ry * ry);
            }
            sqrtRow(out, n);
            sqrtRow(scratch, n);
            const float inside = -std::min(rx, ry);
            for (uint32_t x = 0; x < n; ++x)
                out[x] = scratch[x] > 0.0f ? (out[x] - 1.0f) * out[x] / scratch[x] : inside;
            break;
        }
        default:
            for (uint32_t x = 0; x < n; ++x) {
                const float b = b0 + float(x) * db;
                out[x] = maxOf(b, -b) - float(m_halfBand);
            }
        }
    }

    // The graduated edge is soft on both sides of its line; the others soften outwards.
    bool centredEdge() const { return m_type == Graduated; }

private:
    int m_type;
    RegionGeometry m_g;
    double m_cx, m_cy, m_cos, m_sin, m_radiusX, m_radiusY, m_halfBand;
};

} // namespace

extern "C" int32_t hvNaturalMaskGen(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                    int32_t naturalType, int32_t centerRow, int32_t centerColumn, float feather,
                                    float rotation, float width, float height, bool inverse)
{
    return guarded("hvNaturalMaskGen", [&]() -> int32_t {
        if (const int32_t code = checkInput(mask, "hvNaturalMaskGen mask"); code != Ok)
            return code;
        if (naturalType < Graduated || naturalType > Band)
            return fail(BadArgument, "hvNaturalMaskGen: unknown mask type %d (0 graduated, 1 elliptical, 2 band)",
                        naturalType);
        const RegionGeometry g = geometryOf(mask);
        const NaturalShape shape(naturalType, g, centerColumn, centerRow, clampParam(rotation, -1e6f, 1e6f, 0.0f),
                                 width, height);
        // At least one record pixel wide, so that a hard edge does not stair-step.
        const float edge = float(std::max(double(clampParam(feather, 0.0f, 1.0f, 0.0f)) *
                                              std::hypot(g.wholeWidth, g.wholeHeight),
                                          g.decimation));
        const float start = shape.centredEdge() ? -0.5f * edge : 0.0f;
        const float white = inverse ? 0.0f : 1.0f;
        const float fall = inverse ? 1.0f / edge : -1.0f / edge;

        EffectOutput out(output, {mask});
        if (const int32_t code = out.prepare(mask, layoutLike(HVP_LAYOUT_MASK8, mask)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachRow(p, mask->width, mask->height, 2, [&](int64_t y, RowScratch &s) {
            float *row = s.row(0);
            shape.row(y, mask->width, row, s.row(1));
            for (uint32_t x = 0; x < mask->width; ++x)
                row[x] = white + fall * minOf(maxOf(row[x] - start, 0.0f), edge);
            storeRow(out.get(), 0, y, row);
        });
        return out.finish(done);
    });
}
