#include "StarFilterHaloStamp.h"

#include <algorithm>
#include <cmath>

#include "Lanes.h"
#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Weights below this add less than a level even for a light eight times full brightness.
constexpr float kFaintest = 1.0f / 8192;
// From a pixel's centre to its corners: a pixel any part of which lies within a distance.
constexpr double kHalfDiagonal = 0.71;

// The integral of exp(-t^2 / 2 sigma^2) over the pixel [d - 1/2, d + 1/2]: a glow narrower than
// a pixel (a reduced preview's) keeps its light instead of falling between pixel centres.
double glowAcross(double d, double sigma)
{
    const double s = sigma * std::sqrt(2.0);
    return sigma * std::sqrt(kPi / 2.0) * (std::erf((d + 0.5) / s) - std::erf((d - 0.5) / s));
}
} // namespace

StarFilterHaloStamp::StarFilterHaloStamp(const StarFilterSettings &settings, const RegionGeometry &geometry,
                                         int64_t width, int64_t height)
    : m_width(width), m_height(height)
{
    const double decimation = geometry.decimation;
    // A light's energy is the average over a record pixel, decimation^2 whole ones.
    const double area = decimation * decimation;
    m_glowSigma = settings.glowSigma() / decimation;
    m_glowAmplitude = settings.glowAmplitude() * area;
    const double radius = settings.ringRadius() / decimation;
    m_ringRadius[0] = radius * 1.03;
    m_ringRadius[1] = radius;
    m_ringRadius[2] = radius * 0.97;
    m_ringWidth = settings.ringWidth() / decimation;
    m_ringAmplitude = settings.ringAmplitude() * area;
    m_ringSamples = std::clamp(int(std::ceil(2.0 / m_ringWidth)), 1, 8);
    double reach = 0;
    if (m_glowAmplitude > 0)
        reach = 3.0 * m_glowSigma;
    if (m_ringAmplitude > 0)
        reach = std::max(reach, m_ringRadius[0] + 3.0 * m_ringWidth);
    m_reach = int64_t(std::ceil(reach + kHalfDiagonal));
}

double StarFilterHaloStamp::pixelsToStamp() const
{
    double pixels = 0;
    if (m_glowAmplitude > 0)
        pixels += kPi * std::pow(3.0 * m_glowSigma + kHalfDiagonal, 2);
    if (m_ringAmplitude > 0) {
        const double outer = m_ringRadius[0] + 3.0 * m_ringWidth + kHalfDiagonal;
        const double inner = std::max(0.0, m_ringRadius[2] - 3.0 * m_ringWidth - kHalfDiagonal);
        pixels += kPi * (outer * outer - inner * inner);
    }
    return double(m_lights.size()) * std::min(pixels, std::pow(2.0 * double(m_reach) + 1.0, 2));
}

void StarFilterHaloStamp::weightsAt(int64_t dx, int64_t dy, float out[3]) const
{
    const double glow =
        m_glowAmplitude > 0 && std::hypot(double(dx), double(dy)) <= 3.0 * m_glowSigma + kHalfDiagonal
            ? m_glowAmplitude * glowAcross(double(dx), m_glowSigma) * glowAcross(double(dy), m_glowSigma)
            : 0.0;
    double ring[3] = {0, 0, 0};
    if (m_ringAmplitude > 0) {
        // The ring averaged over the pixel: a thin one would otherwise come and go between
        // pixel centres along its circle.
        const int n = m_ringSamples;
        for (int sy = 0; sy < n; ++sy)
            for (int sx = 0; sx < n; ++sx) {
                const double r = std::hypot(double(dx) + (sx + 0.5) / n - 0.5, double(dy) + (sy + 0.5) / n - 0.5);
                for (int c = 0; c < 3; ++c) {
                    const double z = (r - m_ringRadius[c]) / m_ringWidth;
                    if (std::abs(z) < 3.0)
                        ring[c] += std::exp(-0.5 * z * z);
                }
            }
        for (double &v : ring)
            v *= m_ringAmplitude / double(n * n);
    }
    for (int c = 0; c < 3; ++c)
        out[c] = float(glow + ring[c]);
}

void StarFilterHaloStamp::prepare()
{
    m_runs.clear();
    m_weights.clear();
    for (int64_t dy = -m_reach; dy <= m_reach; ++dy) {
        bool open = false; // the last pixel extends the last run
        for (int64_t dx = -m_reach; dx <= m_reach; ++dx) {
            float w[3];
            weightsAt(dx, dy, w);
            if (std::max({w[0], w[1], w[2]}) < kFaintest) {
                open = false;
                continue;
            }
            if (!open)
                m_runs.push_back({dy, dx, 0, m_weights.size()});
            open = true;
            m_weights.insert(m_weights.end(), {w[0], w[1], w[2], 0.0f});
            ++m_runs.back().count;
        }
    }
}

void StarFilterHaloStamp::place(const std::vector<StarLight> &lights)
{
    m_lights.clear();
    for (const StarLight &light : lights) {
        const int64_t x = std::lround(light.x), y = std::lround(light.y);
        if (x < -m_reach || x >= m_width + m_reach || y < -m_reach || y >= m_height + m_reach)
            continue;
        m_lights.push_back({x, y, {light.rgb[0], light.rgb[1], light.rgb[2], 0.0f}});
    }
    std::sort(m_lights.begin(), m_lights.end(),
              [](const Placed &a, const Placed &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Lights on one pixel (a reduced preview's, found at full resolution) are stamped once.
    size_t kept = 0;
    for (size_t i = 0; i < m_lights.size(); ++i) {
        if (kept > 0 && m_lights[kept - 1].x == m_lights[i].x && m_lights[kept - 1].y == m_lights[i].y) {
            for (int c = 0; c < 3; ++c)
                m_lights[kept - 1].rgb[c] += m_lights[i].rgb[c];
            continue;
        }
        m_lights[kept++] = m_lights[i];
    }
    m_lights.resize(kept);
}

void StarFilterHaloStamp::render(StarFilterBand &band) const
{
    withBestIsa([&](auto) { renderLights(band); });
}

inline void StarFilterHaloStamp::renderLights(StarFilterBand &band) const
{
    const int64_t y0 = band.y0(), rows = band.rows();
    auto first = std::lower_bound(m_lights.begin(), m_lights.end(), y0 - m_reach,
                                  [](const Placed &light, int64_t y) { return light.y < y; });
    for (auto light = first; light != m_lights.end() && light->y <= y0 + rows - 1 + m_reach; ++light) {
        const int64_t rowFirst = std::max<int64_t>(0, light->y - m_reach - y0);
        const int64_t rowLast = std::min(rows - 1, light->y + m_reach - y0);
        const int64_t xFirst = std::max<int64_t>(0, light->x - m_reach);
        const int64_t xLast = std::min(m_width - 1, light->x + m_reach);
        if (xFirst > xLast)
            continue;
        band.markArea(rowFirst, rowLast, xFirst, xLast);
        const StarColour rgb = loadColour(light->rgb);
        const Lanes rgb2 = __builtin_shufflevector(rgb, rgb, 0, 1, 2, 3, 0, 1, 2, 3);
        auto run = std::lower_bound(m_runs.begin(), m_runs.end(), y0 + rowFirst - light->y,
                                    [](const Run &r, int64_t dy) { return r.dy < dy; });
        for (; run != m_runs.end() && light->y + run->dy - y0 <= rowLast; ++run) {
            const int64_t x0 = light->x + run->dx;
            const int64_t from = std::max<int64_t>(0, x0), to = std::min(m_width, x0 + run->count);
            float *pixel = band.pixel(light->y + run->dy - y0, from);
            const float *w = &m_weights[run->weights + size_t(from - x0) * 4];
            // Two pixels at a time.
            int64_t x = from;
            for (; x + 1 < to; x += 2, pixel += 8, w += 8)
                storeFloats(pixel, loadFloats(pixel) + loadFloats(w) * rgb2);
            if (x < to)
                storeColour(pixel, loadColour(pixel) + loadColour(w) * rgb);
        }
    }
}

} // namespace hvengine
