#include "StarFilterHalo.h"

#include <algorithm>
#include <cmath>

#include "Progress.h"
#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr int64_t kMaxCells = 4 << 20;
// Below this the halo adds less than a thousandth of full brightness: not drawn.
constexpr float kVisible = 1.0f / 1024;

// Three box passes of running sums approximate a Gaussian of sigma `sigma` (in cells), at a
// cost that does not depend on sigma.
void boxBlur(std::vector<float> &grid, int64_t width, int64_t height, double sigma)
{
    const int64_t radius = std::max<int64_t>(0, int64_t(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    if (radius == 0)
        return;
    const float norm = 1.0f / float(2 * radius + 1);
    std::vector<float> line;
    auto pass = [&](int64_t count, int64_t lines, int64_t step, int64_t lineStep) {
        line.resize(size_t(count) * 3);
        for (int64_t l = 0; l < lines; ++l) {
            float *base = grid.data() + l * lineStep * 3;
            for (int64_t i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    line[size_t(i * 3 + c)] = base[i * step * 3 + c];
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int64_t i = -radius; i <= radius; ++i)
                    sum += (i >= 0 && i < count) ? line[size_t(i * 3 + c)] : 0.0f;
                for (int64_t i = 0; i < count; ++i) {
                    base[i * step * 3 + c] = float(sum) * norm;
                    const int64_t in = i + radius + 1, out = i - radius;
                    sum += (in < count ? line[size_t(in * 3 + c)] : 0.0f) - (out >= 0 ? line[size_t(out * 3 + c)] : 0.0f);
                }
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(width, height, 1, width);
        pass(height, width, width, 1);
    }
}
} // namespace

StarFilterHalo::StarFilterHalo(const StarFilterSettings &settings, double decimation, int64_t width, int64_t height)
    : m_settings(settings), m_decimation(decimation), m_width(width)
{
    const bool glow = settings.glowAmplitude() > 0, ring = settings.ringAmplitude() > 0;
    m_empty = !glow && !ring;
    if (m_empty)
        return;
    // Cells of about a ring's width, or half the glow's radius: both vary little across a cell.
    const double finest = std::min(glow ? settings.glowSigma() / 2.0 : INFINITY, ring ? settings.ringWidth() : INFINITY);
    m_cell = std::max(1.0, finest / decimation);
    m_cell = std::max(m_cell, std::sqrt(double(width) * double(height) / double(kMaxCells)));
    m_margin = int64_t(std::ceil(settings.haloReach() / decimation / m_cell)) + 2;
    m_gridWidth = int64_t(std::ceil(double(width) / m_cell)) + 2 * m_margin + 1;
    m_gridHeight = int64_t(std::ceil(double(height) / m_cell)) + 2 * m_margin + 1;
}

void StarFilterHalo::splat(const std::vector<StarLight> &lights)
{
    // Area factor: a light's energy is the average over a record pixel, decimation^2 whole ones.
    const float area = float(m_decimation * m_decimation);
    const float glow = float(m_settings.glowAmplitude()) * area;
    const float ring = float(m_settings.ringAmplitude()) * area;
    for (const StarLight &light : lights) {
        const double gx = gridX(light.x), gy = gridX(light.y);
        const int64_t x0 = int64_t(std::floor(gx)), y0 = int64_t(std::floor(gy));
        if (x0 < 0 || y0 < 0 || x0 + 1 >= m_gridWidth || y0 + 1 >= m_gridHeight)
            continue;
        if (glow > 0) {
            const float fx = float(gx - x0), fy = float(gy - y0);
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            for (int k = 0; k < 4; ++k) {
                float *c = cell(m_glow, x0 + (k & 1), y0 + (k >> 1));
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] += light.rgb[ch] * glow * w[k];
            }
        }
        if (ring > 0) {
            float *c = cell(m_sources, int64_t(std::lround(gx)), int64_t(std::lround(gy)));
            for (int ch = 0; ch < 3; ++ch)
                c[ch] += light.rgb[ch] * ring;
        }
    }
}

void StarFilterHalo::blurGlow()
{
    // The glow is exp(-r^2 / 2 sigma^2) around each light; blurring a point of mass m by a
    // normalised Gaussian gives m / (2 pi sigma^2) at its centre, so scale that back up.
    const double sigma = m_settings.glowSigma() / m_decimation / m_cell;
    boxBlur(m_glow, m_gridWidth, m_gridHeight, sigma);
    const float gain = float(2.0 * 3.14159265358979323846 * sigma * sigma);
    for (float &v : m_glow)
        v *= gain;
}

void StarFilterHalo::stampRings(Progress &progress, double from, double to)
{
    const double radius = m_settings.ringRadius() / m_decimation / m_cell;
    const double width = m_settings.ringWidth() / m_decimation / m_cell;
    // Each colour's ring a little larger than the next, as light of longer waves bends more.
    const double radii[3] = {radius * 1.03, radius, radius * 0.97};
    struct Tap {
        int32_t dx, dy;
        float w[3];
    };
    std::vector<Tap> taps;
    const int64_t outer = int64_t(std::ceil(radii[0] + 3 * width));
    for (int64_t dy = -outer; dy <= outer; ++dy)
        for (int64_t dx = -outer; dx <= outer; ++dx) {
            const double r = std::hypot(double(dx), double(dy));
            Tap t{int32_t(dx), int32_t(dy), {0, 0, 0}};
            bool any = false;
            for (int c = 0; c < 3; ++c) {
                const double z = (r - radii[c]) / width;
                t.w[c] = std::abs(z) < 3 ? float(std::exp(-0.5 * z * z)) : 0.0f;
                any = any || t.w[c] > 0;
            }
            if (any)
                taps.push_back(t);
        }
    // Only cells over the record need the ring.
    const int64_t x0 = m_margin - 1, x1 = m_gridWidth - m_margin + 1;
    const int64_t y0 = m_margin - 1, y1 = m_gridHeight - m_margin + 1;
    for (int64_t sy = 0; sy < m_gridHeight; ++sy) {
        if (!progress.report(from + (to - from) * double(sy) / double(m_gridHeight)))
            return;
        for (int64_t sx = 0; sx < m_gridWidth; ++sx) {
            const float *s = &m_sources[size_t((sy * m_gridWidth + sx) * 3)];
            if (s[0] + s[1] + s[2] <= 0)
                continue;
            for (const Tap &t : taps) {
                const int64_t x = sx + t.dx, y = sy + t.dy;
                if (x < x0 || x >= x1 || y < y0 || y >= y1)
                    continue;
                float *h = cell(m_halo, x, y);
                for (int c = 0; c < 3; ++c)
                    h[c] += s[c] * t.w[c];
            }
        }
    }
}

bool StarFilterHalo::prepare(const std::vector<StarLight> &lights, Progress &progress, double from, double to)
{
    if (m_empty)
        return progress.report(to);
    const size_t cells = size_t(m_gridWidth * m_gridHeight * 3);
    m_halo.assign(cells, 0.0f);
    const bool glow = m_settings.glowAmplitude() > 0, ring = m_settings.ringAmplitude() > 0;
    m_glow.assign(glow ? cells : 0, 0.0f);
    m_sources.assign(ring ? cells : 0, 0.0f);
    splat(lights);
    if (glow) {
        blurGlow();
        std::copy(m_glow.begin(), m_glow.end(), m_halo.begin());
    }
    if (!progress.report(from + (to - from) * 0.3))
        return false;
    if (ring) {
        stampRings(progress, from + (to - from) * 0.3, to);
        if (progress.stopped())
            return false;
    }
    m_lit.assign(size_t(m_gridWidth * m_gridHeight), 0);
    for (size_t i = 0; i < m_lit.size(); ++i)
        m_lit[i] = std::max({m_halo[i * 3], m_halo[i * 3 + 1], m_halo[i * 3 + 2]}) >= kVisible;
    m_glow.clear();
    m_sources.clear();
    return progress.report(to);
}

void StarFilterHalo::render(StarFilterBand &band) const
{
    if (m_empty)
        return;
    std::vector<float> row(static_cast<size_t>(m_gridWidth) * 3);
    std::vector<uint8_t> lit(static_cast<size_t>(m_gridWidth));
    for (int64_t r = 0; r < band.rows(); ++r) {
        const double gy = gridX(double(band.y0() + r));
        const int64_t g0 = int64_t(std::floor(gy));
        const float fy = float(gy - g0);
        if (g0 < 0 || g0 + 1 >= m_gridHeight)
            continue;
        bool anyLit = false;
        for (int64_t gx = 0; gx < m_gridWidth; ++gx) {
            const size_t a = size_t(g0 * m_gridWidth + gx), b = a + size_t(m_gridWidth);
            lit[size_t(gx)] = m_lit[a] | m_lit[b];
            anyLit = anyLit || lit[size_t(gx)];
            for (int c = 0; c < 3; ++c)
                row[size_t(gx) * 3 + c] = m_halo[a * 3 + c] * (1 - fy) + m_halo[b * 3 + c] * fy;
        }
        if (!anyLit)
            continue;
        // Walk the grid cells across the row, interpolating linearly between cell centres.
        for (int64_t gx = 0; gx + 1 < m_gridWidth; ++gx) {
            if (!lit[size_t(gx)] && !lit[size_t(gx) + 1])
                continue;
            // Pixels x whose grid position lies in [gx, gx + 1).
            const double left = (double(gx - m_margin) + 0.5) * m_cell - 0.5;
            const int64_t x0 = std::max<int64_t>(0, int64_t(std::ceil(left)));
            const int64_t x1 = std::min<int64_t>(m_width, int64_t(std::ceil(left + m_cell)));
            if (x0 >= x1)
                continue;
            const float *p = &row[size_t(gx) * 3], *q = p + 3;
            const float t0 = float((double(x0) - left) / m_cell), dt = float(1.0 / m_cell);
            const StarColour a = {p[0], p[1], p[2], 0.0f}, b = {q[0], q[1], q[2], 0.0f};
            const StarColour start = a + (b - a) * t0, step = (b - a) * dt;
            float *out = band.pixel(r, x0);
            for (int64_t i = 0; i < x1 - x0; ++i)
                storeColour(out + 4 * i, loadColour(out + 4 * i) + start + step * float(i));
            band.touch(r, x0, x1 - 1);
        }
    }
}

} // namespace hvengine
