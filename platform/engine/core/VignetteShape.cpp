#include "VignetteShape.h"

#include <algorithm>
#include <cmath>

#include "Parameters.h"
#include "Select.h"

namespace hvengine {

VignetteShape::VignetteShape(const RegionGeometry &geometry, float size, float feather, float roundness, bool smooth)
    : m_geometry(geometry), m_smooth(smooth)
{
    const float round = clampParam(roundness, -1.0f, 1.0f, 0.0f);
    const double frameX = geometry.wholeWidth * 0.5 * std::sqrt(2.0);
    const double frameY = geometry.wholeHeight * 0.5 * std::sqrt(2.0);
    const double circle = std::hypot(geometry.wholeWidth, geometry.wholeHeight) * 0.5;
    const double towardsCircle = std::max(0.0f, round);
    m_radiusX = frameX + (circle - frameX) * towardsCircle;
    m_radiusY = frameY + (circle - frameY) * towardsCircle;
    // Below 0 the ellipse squares off: a superellipse of rising exponent (20 at -1).
    m_exponent = round < 0.0f ? 2.0f / (1.0f + 0.9f * round) : 2.0f;
    m_inner = clampParam(size, 0.0f, 1.0f, 0.5f);
    // Even a hard edge falls over one record pixel, so it does not stair-step.
    const float pixel = float(geometry.decimation / std::min(m_radiusX, m_radiusY));
    m_outer = m_inner + std::max(clampParam(feather, 0.0f, 1.0f, 0.0f), pixel);
}

void VignetteShape::row(int64_t y, uint32_t width, float *out) const
{
    const double cx = m_geometry.wholeWidth * 0.5;
    const double cy = m_geometry.wholeHeight * 0.5;
    const float v = float(std::fabs(m_geometry.wholeY(double(y)) - cy) / m_radiusY);
    // u of pixel x is |first + x * step|.
    const float first = float((m_geometry.wholeX(0.0) - cx) / m_radiusX);
    const float step = float(m_geometry.decimation / m_radiusX);
    if (m_exponent == 2.0f) {
        const float v2 = v * v;
        for (uint32_t x = 0; x < width; ++x) {
            const float u = first + float(x) * step;
            out[x] = u * u + v2;
        }
        sqrtRow(out, width);
    } else {
        const float vp = std::pow(v, m_exponent);
        for (uint32_t x = 0; x < width; ++x)
            out[x] = std::pow(std::pow(std::fabs(first + float(x) * step), m_exponent) + vp, 1.0f / m_exponent);
    }
    // Distances to values: flat inside, falling between the inner and outer distance.
    const float inner = m_inner;
    const float scale = 1.0f / (m_outer - m_inner);
    for (uint32_t x = 0; x < width; ++x)
        out[x] = minOf(maxOf((out[x] - inner) * scale, 0.0f), 1.0f);
    if (m_smooth)
        for (uint32_t x = 0; x < width; ++x)
            out[x] = 1.0f - out[x] * out[x] * (3.0f - 2.0f * out[x]);
    else
        for (uint32_t x = 0; x < width; ++x)
            out[x] = 1.0f - out[x];
}

} // namespace hvengine
