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
constexpr double kProfileSteps = 32; // entries of the ring's profile a pixel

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
    const double finest = std::min(m_glowAmplitude > 0 ? m_glowSigma / 2.0 : INFINITY,
                                   m_ringAmplitude > 0 ? m_ringWidth : INFINITY);
    m_merge = std::max(1.0, std::round(finest));
    double reach = 0;
    if (m_glowAmplitude > 0)
        reach = 3.0 * m_glowSigma;
    if (m_ringAmplitude > 0)
        reach = std::max(reach, m_ringRadius[0] + 3.0 * m_ringWidth);
    // From the pixel a light is placed at: it may lie half a pixel on.
    m_reach = int64_t(std::ceil(reach + kHalfDiagonal + 0.5));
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

void StarFilterHaloStamp::makeRingProfile()
{
    // The ring across its width, finely enough that reading it between two entries is exact to
    // far below a level.
    m_ringInner = std::max(0.0, m_ringRadius[2] - 3.0 * m_ringWidth);
    const double outer = m_ringRadius[0] + 3.0 * m_ringWidth;
    const size_t entries = size_t(std::ceil((outer - m_ringInner) * kProfileSteps)) + 2;
    m_ringProfile.assign(entries * 3, 0.0f);
    for (size_t k = 0; k < entries; ++k) {
        const double r = m_ringInner + double(k) / kProfileSteps;
        for (int c = 0; c < 3; ++c) {
            const double z = (r - m_ringRadius[c]) / m_ringWidth;
            m_ringProfile[k * 3 + c] = std::abs(z) < 3.0 ? float(std::exp(-0.5 * z * z)) : 0.0f;
        }
    }
}

void StarFilterHaloStamp::addRing(double dx, double dy, double out[3]) const
{
    // Averaged over the pixel: a thin ring would otherwise come and go between pixel centres
    // along its circle.
    const int n = m_ringSamples;
    const size_t last = m_ringProfile.size() / 3 - 2;
    const double scale = m_ringAmplitude / double(n * n);
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            const double at = (std::hypot(dx + (sx + 0.5) / n - 0.5, dy + (sy + 0.5) / n - 0.5) - m_ringInner) *
                              kProfileSteps;
            if (at < 0 || at >= double(last))
                continue;
            const float *here = &m_ringProfile[size_t(at) * 3];
            const double t = at - std::floor(at);
            for (int c = 0; c < 3; ++c)
                out[c] += scale * (here[c] + (here[3 + c] - here[c]) * t);
        }
}

void StarFilterHaloStamp::makeHalo(int phase)
{
    Halo &halo = m_halos[phase];
    halo.runs.clear();
    halo.weights.clear();
    const double fx = double(phase % kPhases) / kPhases, fy = double(phase / kPhases) / kPhases;
    // The glow's integral over a pixel is the product of its integrals across and down.
    const int64_t side = 2 * m_reach + 1;
    std::vector<double> across(static_cast<size_t>(side)), down(static_cast<size_t>(side));
    for (int64_t i = 0; i < side; ++i) {
        across[size_t(i)] = glowAcross(double(i - m_reach) - fx, m_glowSigma);
        down[size_t(i)] = glowAcross(double(i - m_reach) - fy, m_glowSigma);
    }
    const double glowReach = 3.0 * m_glowSigma + kHalfDiagonal;
    const double ringFirst = m_ringInner - kHalfDiagonal;
    const double ringLast = m_ringRadius[0] + 3.0 * m_ringWidth + kHalfDiagonal;
    for (int64_t dy = -m_reach; dy <= m_reach; ++dy) {
        bool open = false; // the last pixel extends the last run
        for (int64_t dx = -m_reach; dx <= m_reach; ++dx) {
            const double ox = double(dx) - fx, oy = double(dy) - fy, r = std::hypot(ox, oy);
            double w[3] = {0, 0, 0};
            if (m_glowAmplitude > 0 && r <= glowReach) {
                const double glow = m_glowAmplitude * across[size_t(dx + m_reach)] * down[size_t(dy + m_reach)];
                for (double &v : w)
                    v += glow;
            }
            if (m_ringAmplitude > 0 && r >= ringFirst && r <= ringLast)
                addRing(ox, oy, w);
            if (std::max({w[0], w[1], w[2]}) < double(kFaintest)) {
                open = false;
                continue;
            }
            if (!open)
                halo.runs.push_back({dy, dx, 0, halo.weights.size()});
            open = true;
            halo.weights.insert(halo.weights.end(), {float(w[0]), float(w[1]), float(w[2]), 0.0f});
            ++halo.runs.back().count;
        }
    }
}

void StarFilterHaloStamp::prepare()
{
    if (m_ringAmplitude > 0)
        makeRingProfile();
    bool used[kPhases * kPhases] = {};
    for (const Placed &light : m_lights)
        used[light.phase] = true;
    for (int phase = 0; phase < kPhases * kPhases; ++phase)
        if (used[phase])
            makeHalo(phase);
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
    const double reach = double(m_reach);
    for (const StarLight &light : lights) {
        const double weight = double(light.rgb[0]) + light.rgb[1] + light.rgb[2];
        if (weight <= 0 || light.x < -reach || light.x >= double(m_width) + reach || light.y < -reach ||
            light.y >= double(m_height) + reach)
            continue;
        merged.push_back({int64_t(std::floor(light.x / m_merge)), int64_t(std::floor(light.y / m_merge)),
                          light.x * weight, light.y * weight, weight, {light.rgb[0], light.rgb[1], light.rgb[2]}});
    }
    std::sort(merged.begin(), merged.end(), [](const Merged &a, const Merged &b) {
        return a.cellY != b.cellY ? a.cellY < b.cellY : a.cellX < b.cellX;
    });
    m_lights.clear();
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
        // To the nearest place a halo is made for.
        const int64_t x = std::lround(sum.x / sum.weight * kPhases), y = std::lround(sum.y / sum.weight * kPhases);
        const int64_t px = ((x % kPhases) + kPhases) % kPhases, py = ((y % kPhases) + kPhases) % kPhases;
        m_lights.push_back({(x - px) / kPhases, (y - py) / kPhases, int(py * kPhases + px),
                            {sum.rgb[0], sum.rgb[1], sum.rgb[2], 0.0f}});
        i = end;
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
