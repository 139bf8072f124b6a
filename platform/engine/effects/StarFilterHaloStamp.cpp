#include "StarFilterHaloStamp.h"

#include <algorithm>
#include <cmath>

#include "Lanes.h"
#include "Progress.h"
#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Weights below this add less than a level even for a light eight times full brightness.
constexpr float kFaintest = 1.0f / 8192;
// From a pixel's centre to its corners: a pixel any part of which lies within a distance.
constexpr double kHalfDiagonal = 0.71;
constexpr double kProfileSteps = 32; // entries of the ring's profile a pixel
constexpr int64_t kRowsAPart = 32;    // rows of a halo one task makes
// What a cell of the grid costs to make and spread, in pixels stamped.
constexpr double kGridCellCost = 60.0;
// Halos reaching further are left to the grid: making one, its pixels weighed up to four times
// over for the places a light may take in a pixel, costs more than all the grid's work.
constexpr int64_t kLargestReach = 160;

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
    for (int c = 0; c < 3; ++c)
        m_ringRadius[c] = settings.ringRadius(c) / decimation;
    m_ringWidth = settings.ringWidth() / decimation;
    m_ringAmplitude = settings.ringAmplitude() * area;
    m_ringSamples = std::clamp(int(std::ceil(2.0 / m_ringWidth)), 1, 8);
    const double finest = std::min(m_glowAmplitude > 0 ? m_glowSigma / 2.0 : INFINITY,
                                   m_ringAmplitude > 0 ? m_ringWidth : INFINITY);
    m_merge = std::max(1.0, std::round(finest));
    // Where the glow and the ring end (-1 where there is none); a pixel any part of which lies
    // within them is drawn.
    m_glowOuter = m_glowAmplitude > 0 ? 3.0 * m_glowSigma : -1.0;
    m_ringInner = std::max(0.0, m_ringRadius[2] - 3.0 * m_ringWidth);
    m_ringOuter = m_ringAmplitude > 0 ? m_ringRadius[0] + 3.0 * m_ringWidth : -1.0;
    // From the pixel a light is placed at: it may lie half a pixel on.
    m_reach = int64_t(std::ceil(std::max(m_glowOuter, m_ringOuter) + kHalfDiagonal + 0.5));
}

bool StarFilterHaloStamp::small() const
{
    return m_reach <= kLargestReach;
}

double StarFilterHaloStamp::pixelsPerLight() const
{
    const double glow = std::max(0.0, m_glowOuter + kHalfDiagonal);
    const double outer = std::max(m_glowOuter, m_ringOuter) + kHalfDiagonal;
    double pixels = kPi * glow * glow;
    if (m_ringAmplitude > 0) {
        const double inner = std::max(0.0, m_ringInner - kHalfDiagonal);
        pixels += kPi * (outer * outer - inner * inner);
    }
    return std::min(pixels, kPi * outer * outer);
}

bool StarFilterHaloStamp::cheaperThanGrid(double cellArea, double searched) const
{
    // Weighed per pixel of the area the lights were found in, so a zoomed region decides as the
    // whole picture around it does: stamping costs every light's halo, the grid its cells.
    return double(m_found) * pixelsPerLight() / std::max(searched, 1.0) < kGridCellCost / cellArea;
}

void StarFilterHaloStamp::makeRingProfile()
{
    // The ring across its width, finely enough that reading it between two entries is exact to
    // far below a level.
    const size_t entries = size_t(std::ceil((m_ringOuter - m_ringInner) * kProfileSteps)) + 2;
    m_ringProfile.assign(entries * 3, 0.0f);
    for (size_t k = 0; k < entries; ++k) {
        const double r = m_ringInner + double(k) / kProfileSteps;
        for (int c = 0; c < 3; ++c) {
            const double z = (r - m_ringRadius[c]) / m_ringWidth;
            m_ringProfile[k * 3 + c] = std::abs(z) < 3.0 ? float(std::exp(-0.5 * z * z)) : 0.0f;
        }
    }
}

inline void StarFilterHaloStamp::addRing(double dx, double dy, double out[3]) const
{
    // Averaged over the pixel: a thin ring would otherwise come and go between pixel centres
    // along its circle.
    const int n = m_ringSamples;
    const double scale = m_ringAmplitude / double(n * n), end = double(m_ringProfile.size() / 3 - 1);
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            const double x = dx + (sx + 0.5) / n - 0.5, y = dy + (sy + 0.5) / n - 0.5;
            const double at = (std::sqrt(x * x + y * y) - m_ringInner) * kProfileSteps;
            if (at < 0 || at >= end)
                continue;
            const float *here = &m_ringProfile[size_t(at) * 3];
            const double t = at - std::floor(at);
            for (int c = 0; c < 3; ++c)
                out[c] += scale * (here[c] + (here[3 + c] - here[c]) * t);
        }
}

void StarFilterHaloStamp::makeRows(int phase, int64_t dyFirst, int64_t dyEnd, const std::vector<double> &across,
                                   const std::vector<double> &down, Halo &out) const
{
    const double fx = double(phase % kPhases) / kPhases, fy = double(phase / kPhases) / kPhases;
    const double glowReach = m_glowAmplitude > 0 ? m_glowOuter + kHalfDiagonal : -1.0;
    const double ringFirst = m_ringInner - kHalfDiagonal;
    const double ringLast = m_ringAmplitude > 0 ? m_ringOuter + kHalfDiagonal : -1.0;
    const double outer = std::max(glowReach, ringLast);
    for (int64_t dy = dyFirst; dy < dyEnd; ++dy) {
        const double oy = double(dy) - fy;
        if (std::abs(oy) > outer)
            continue;
        // Only the pixels within the halo's outer circle on this row.
        const double half = std::sqrt(outer * outer - oy * oy);
        const int64_t dxFirst = std::max(-m_reach, int64_t(std::ceil(fx - half)));
        const int64_t dxLast = std::min(m_reach, int64_t(std::floor(fx + half)));
        bool open = false; // the last pixel extends the last run
        for (int64_t dx = dxFirst; dx <= dxLast; ++dx) {
            const double ox = double(dx) - fx, r = std::sqrt(ox * ox + oy * oy);
            double w[3] = {0, 0, 0};
            if (r <= glowReach) {
                const double glow = m_glowAmplitude * across[size_t(dx + m_reach)] * down[size_t(dy + m_reach)];
                for (double &v : w)
                    v += glow;
            }
            if (r >= ringFirst && r <= ringLast)
                addRing(ox, oy, w);
            if (w[0] < kFaintest && w[1] < kFaintest && w[2] < kFaintest) {
                open = false;
                continue;
            }
            if (!open)
                out.runs.push_back({dy, dx, 0, out.weights.size()});
            open = true;
            for (const double v : w)
                out.weights.push_back(float(v));
            out.weights.push_back(0.0f);
            ++out.runs.back().count;
        }
    }
}

std::vector<int> StarFilterHaloStamp::phasesUsed() const
{
    bool used[kPhases * kPhases] = {};
    for (const Placed &light : m_lights)
        used[light.phase] = true;
    std::vector<int> phases;
    for (int phase = 0; phase < kPhases * kPhases; ++phase)
        if (used[phase])
            phases.push_back(phase);
    return phases;
}

bool StarFilterHaloStamp::prepare(Progress &progress, double from, double to)
{
    if (m_ringAmplitude > 0)
        makeRingProfile();
    const std::vector<int> phases = phasesUsed();
    // The glow's integral over a pixel is the product of its integrals across and down: per
    // place of the light in its pixel, along a row or a column alike.
    const int64_t side = 2 * m_reach + 1;
    std::vector<std::vector<double>> glow(kPhases, std::vector<double>(static_cast<size_t>(side)));
    for (int f = 0; f < kPhases; ++f)
        for (int64_t i = 0; i < side; ++i)
            glow[size_t(f)][size_t(i)] = glowAcross(double(i - m_reach) - double(f) / kPhases, m_glowSigma);
    // Stretches of rows on every core, put together in order after.
    const int64_t stretches = (side + kRowsAPart - 1) / kRowsAPart;
    std::vector<Halo> parts(phases.size() * size_t(stretches));
    const bool made = parallelFor(
        progress, int64_t(parts.size()),
        [&](int64_t first, int64_t last) {
            for (int64_t i = first; i < last; ++i) {
                const int phase = phases[size_t(i / stretches)];
                const int64_t dy = -m_reach + (i % stretches) * kRowsAPart;
                makeRows(phase, dy, std::min(dy + kRowsAPart, m_reach + 1), glow[size_t(phase % kPhases)],
                         glow[size_t(phase / kPhases)], parts[size_t(i)]);
            }
        },
        from, to);
    if (!made)
        return false;
    for (size_t p = 0; p < phases.size(); ++p) {
        Halo &halo = m_halos[phases[p]];
        size_t runs = 0, weights = 0;
        for (int64_t k = 0; k < stretches; ++k) {
            runs += parts[p * size_t(stretches) + size_t(k)].runs.size();
            weights += parts[p * size_t(stretches) + size_t(k)].weights.size();
        }
        halo.runs.clear();
        halo.weights.clear();
        halo.runs.reserve(runs);
        halo.weights.reserve(weights);
        for (int64_t k = 0; k < stretches; ++k) {
            const Halo &part = parts[p * size_t(stretches) + size_t(k)];
            for (Run run : part.runs) {
                run.weights += halo.weights.size();
                halo.runs.push_back(run);
            }
            halo.weights.insert(halo.weights.end(), part.weights.begin(), part.weights.end());
        }
    }
    return true;
}

void StarFilterHaloStamp::place(const std::vector<StarLight> &lights)
{
    // Lights closer together than the halo's finest detail (the ring's width, half the glow's
    // radius) are stamped as one at their centre of brightness: a wide light's dozens of pixels
    // cost a few stamps, and the halos' sum hardly changes.
    struct Merged {
        int64_t cellX, cellY;
        double x, y, weight;
        float rgb[3];
    };
    std::vector<Merged> merged;
    merged.reserve(lights.size());
    for (const StarLight &light : lights) {
        const double weight = double(light.rgb[0]) + light.rgb[1] + light.rgb[2];
        if (weight <= 0)
            continue;
        merged.push_back({int64_t(std::floor(light.x / m_merge)), int64_t(std::floor(light.y / m_merge)),
                          light.x * weight, light.y * weight, weight, {light.rgb[0], light.rgb[1], light.rgb[2]}});
    }
    std::sort(merged.begin(), merged.end(), [](const Merged &a, const Merged &b) {
        return a.cellY != b.cellY ? a.cellY < b.cellY : a.cellX < b.cellX;
    });
    m_lights.clear();
    m_found = 0;
    for (size_t i = 0; i < merged.size();) {
        Merged sum = merged[i];
        size_t end = i + 1;
        for (; end < merged.size() && merged[end].cellX == sum.cellX && merged[end].cellY == sum.cellY; ++end) {
            sum.x += merged[end].x;
            sum.y += merged[end].y;
            sum.weight += merged[end].weight;
            for (int c = 0; c < 3; ++c)
                sum.rgb[c] += merged[end].rgb[c];
        }
        ++m_found;
        i = end;
        // To the nearest place a halo is made for; kept where the halo reaches the record.
        const int64_t x = std::lround(sum.x / sum.weight * kPhases), y = std::lround(sum.y / sum.weight * kPhases);
        const int64_t px = ((x % kPhases) + kPhases) % kPhases, py = ((y % kPhases) + kPhases) % kPhases;
        const Placed placed{(x - px) / kPhases, (y - py) / kPhases, int(py * kPhases + px),
                            {sum.rgb[0], sum.rgb[1], sum.rgb[2], 0.0f}};
        if (placed.x >= -m_reach && placed.x < m_width + m_reach && placed.y >= -m_reach &&
            placed.y < m_height + m_reach)
            m_lights.push_back(placed);
    }
    std::sort(m_lights.begin(), m_lights.end(), [](const Placed &a, const Placed &b) { return a.y < b.y; });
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
        const Halo &halo = m_halos[light->phase];
        auto run = std::lower_bound(halo.runs.begin(), halo.runs.end(), y0 + rowFirst - light->y,
                                    [](const Run &r, int64_t dy) { return r.dy < dy; });
        for (; run != halo.runs.end() && light->y + run->dy - y0 <= rowLast; ++run) {
            const int64_t x0 = light->x + run->dx;
            const int64_t from = std::max<int64_t>(0, x0), to = std::min(m_width, x0 + run->count);
            if (from >= to)
                continue; // wholly left or right of the record
            float *pixel = band.pixel(light->y + run->dy - y0, from);
            const float *w = &halo.weights[run->weights + size_t(from - x0) * 4];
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
