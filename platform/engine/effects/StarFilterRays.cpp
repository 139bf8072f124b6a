#include "StarFilterRays.h"

#include <algorithm>
#include <cmath>

#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr double kPi = 3.14159265358979323846;
using Direction = StarFilterRayDirection;
using Entry = StarFilterRayDirection::Entry;
using Line = StarFilterRayDirection::Line;
} // namespace

StarFilterRays::StarFilterRays(const StarFilterSettings &settings, const RegionGeometry &geometry, int64_t width,
                               int64_t height)
    : m_settings(settings), m_decimation(geometry.decimation), m_width(width), m_height(height),
      m_rainbow(float(settings.rainbowIntensity()))
{
    for (const StarRay &ray : settings.rays())
        addRay(ray.angle, ray.length, ray.amplitude);
    // The record's corner in whole record pixels from the whole image's: lines laid out from
    // there meet a region's pixels as they meet the whole image's. A fraction of a pixel is left
    // out, so rays along the axes stay on single rows and columns in a reduced preview.
    const double cornerX = std::floor(geometry.originX / m_decimation);
    const double cornerY = std::floor(geometry.originY / m_decimation);
    for (Direction &d : m_directions) {
        const double across = d.acrossOf(cornerX, cornerY);
        d.shift = std::ceil(across) - across;
        finishDirection(d);
    }
}

void StarFilterRays::addRay(double angle, double length, double amplitude)
{
    double turn = std::fmod(angle, 2.0 * kPi);
    if (turn < 0)
        turn += 2.0 * kPi;
    bool opposite = turn >= kPi;
    double psi = opposite ? turn - kPi : turn;
    // A hair short of a half turn is the half turn itself: the ray then points the other way.
    if (kPi - psi < 1e-9) {
        psi = 0;
        opposite = !opposite;
    }
    auto it = std::find_if(m_directions.begin(), m_directions.end(),
                           [psi](const Direction &d) { return std::abs(d.angle - psi) < 1e-9; });
    if (it == m_directions.end()) {
        Direction d{};
        d.angle = psi;
        // The picture's y axis points down: a counter-clockwise angle moves up, to smaller y.
        const double dx = std::cos(psi), dy = -std::sin(psi);
        d.alongX = std::abs(dx) >= std::abs(dy);
        d.slope = d.alongX ? dy / dx : dx / dy;
        // Along x, u runs the way the line goes down the picture.
        d.mirror = d.alongX && d.slope < 0;
        if (d.mirror)
            d.slope = -d.slope;
        m_directions.push_back(d);
        it = m_directions.end() - 1;
    }
    Direction &d = *it;
    const double dx = std::cos(d.angle), dy = -std::sin(d.angle);
    const double major = d.alongX ? (d.mirror ? -dx : dx) : dy;
    const double stepsPerWholePixel = std::abs(major) / m_decimation;
    const double steps = length * stepsPerWholePixel;
    if (steps < 1e-3)
        return;
    // A ray along the direction goes towards +u when the direction's step in u is positive.
    const bool forward = opposite != (major > 0);
    const double *lengths = m_settings.taperLengths();
    const double *weights = m_settings.taperWeights();
    for (int k = 0; k < 3; ++k) {
        const float len = float(lengths[k] * steps);
        const float slope = float(amplitude * weights[k] / (lengths[k] * steps));
        (forward ? d.forwardLength : d.backwardLength)[k] = len;
        (forward ? d.forwardSlope : d.backwardSlope)[k] = slope;
        (forward ? d.forwardPeak : d.backwardPeak) += float(amplitude * weights[k]);
    }
    d.omega = 2.0 * kPi / (m_settings.rainbowWavelength() * stepsPerWholePixel);
}

void StarFilterRays::finishDirection(Direction &d) const
{
    const float offset[Direction::kStreams] = {-d.backwardLength[0], -d.backwardLength[1], -d.backwardLength[2], 0.0f,
                                               d.forwardLength[0],   d.forwardLength[1],   d.forwardLength[2]};
    const float forwardSum = d.forwardSlope[0] + d.forwardSlope[1] + d.forwardSlope[2];
    const float backwardSum = d.backwardSlope[0] + d.backwardSlope[1] + d.backwardSlope[2];
    for (int s = 0; s < Direction::kStreams; ++s) {
        d.offset[s] = offset[s];
        d.stepB[s] = s == Direction::kCentre ? -d.backwardPeak : 0.0f;
        d.stepF[s] = s == Direction::kCentre ? d.forwardPeak : 0.0f;
        d.slopeB[s] = s < Direction::kCentre ? d.backwardSlope[s] : s == Direction::kCentre ? -backwardSum : 0.0f;
        d.slopeF[s] = s > Direction::kCentre ? d.forwardSlope[s - 4] : s == Direction::kCentre ? -forwardSum : 0.0f;
    }
    for (int c = 0; c < 4; ++c) {
        const double phase = 2.0 * kPi * c / 3.0;
        d.rainbowRe[c] = c < 3 ? float(m_rainbow * std::cos(phase)) : 0.0f;
        d.rainbowIm[c] = c < 3 ? float(m_rainbow * std::sin(phase)) : 0.0f;
    }
}

bool StarFilterRays::placeLine(const Direction &d, Line &line) const
{
    const double c0 = d.courseAt(line.index, 0.0); // where the line runs at u = 0
    double lo = double(d.entries[line.first].u) - d.backwardLength[0];
    double hi = double(d.entries[line.last - 1].u) + d.forwardLength[0];
    // The image along u, and where the pixel pair the line is drawn on still touches it.
    const int64_t across = d.alongX ? m_height : m_width;
    if (d.alongX) {
        lo = std::max(lo, d.mirror ? -double(m_width - 1) : 0.0);
        hi = std::min(hi, d.mirror ? 0.0 : double(m_width - 1));
    } else {
        lo = std::max(lo, 0.0);
        hi = std::min(hi, double(m_height - 1));
    }
    if (std::abs(d.slope) < 1e-12) {
        if (c0 < -1 || c0 >= double(across))
            return false;
    } else {
        double a = (-1 - c0) / d.slope, b = (double(across) - c0) / d.slope;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    if (lo > hi)
        return false;
    line.uFirst = int64_t(std::ceil(lo));
    line.uLast = int64_t(std::floor(hi));
    // Rounding at the ends: keep exactly the steps whose pixel pair touches the image.
    auto outside = [&](int64_t u) {
        const int64_t a0 = d.a0At(line.index, u);
        return a0 < -1 || a0 > across - 1;
    };
    while (line.uFirst <= line.uLast && outside(line.uFirst))
        ++line.uFirst;
    while (line.uLast >= line.uFirst && outside(line.uLast))
        --line.uLast;
    if (line.uFirst > line.uLast)
        return false;
    line.rowFirst = d.rowAt(line.index, line.uFirst);
    line.rowLast = d.rowAt(line.index, line.uLast);
    return true;
}

uint32_t StarFilterRays::mergeNeighbours(const Direction &d, Entry *entries, uint32_t count) const
{
    // A light wider than a pixel puts a light on every pixel of its line, and a walk stops at
    // each one's seven kinks: up to kMerged of them side by side become one light at their
    // centre of brightness. Their rays' kinks then lie a few pixels from where they were, on rays
    // hundreds of pixels long (the result stays within a level or two), and large or crowded
    // lights cost a fraction of what they did.
    constexpr uint32_t kMerged = 16;
    uint32_t out = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t end = i + 1;
        while (end < count && end - i < kMerged && entries[end].u - entries[end - 1].u <= 1.0f)
            ++end;
        if (end == i + 1) {
            entries[out++] = entries[i];
            i = end;
            continue;
        }
        Entry merged{{0, 0, 0, 0}, 0.0f, {1.0f, 0.0f}};
        double weight = 0, at = 0;
        for (uint32_t k = i; k < end; ++k) {
            const double w = double(entries[k].rgb[0]) + entries[k].rgb[1] + entries[k].rgb[2];
            for (int c = 0; c < 3; ++c)
                merged.rgb[c] += entries[k].rgb[c];
            weight += w;
            at += w * entries[k].u;
        }
        const double u = weight > 0 ? at / weight : entries[i].u;
        merged.u = float(u);
        merged.phase[0] = float(std::cos(-d.omega * u));
        merged.phase[1] = float(std::sin(-d.omega * u));
        entries[out++] = merged;
        i = end;
    }
    return out;
}

void StarFilterRays::fillLines(Direction &d, const std::vector<StarLight> &lights) const
{
    d.entries.clear();
    d.lines.clear();
    if (lights.empty())
        return;
    // A light goes onto its nearest line (within half a pixel, then drawn anti-aliased across
    // its exact course) and, for soft stars, onto the lines beside it. The line factor keeps a
    // ray's brightness across its width the same at any decimation.
    const float side = float(m_settings.sideWeight());
    std::vector<std::pair<int64_t, Entry>> taps;
    taps.reserve(lights.size() * (side > 0 ? 3 : 1));
    for (const StarLight &light : lights) {
        const double u = d.uOf(light.x, light.y);
        const int64_t j = d.lineOf(light.x, light.y);
        // The wave table has the phase of lights on the image's pixels; others work it out.
        float cosPhase = 1.0f, sinPhase = 0.0f;
        const double i = u - double(d.stepFirst);
        if (!d.wave.empty() && i == std::floor(i) && i >= 0 && i < double(d.wave.size() / 2)) {
            cosPhase = d.wave[size_t(2 * i)];
            sinPhase = -d.wave[size_t(2 * i + 1)];
        } else if (m_rainbow > 0) {
            cosPhase = float(std::cos(-d.omega * u));
            sinPhase = float(std::sin(-d.omega * u));
        }
        for (int k = side > 0 ? -1 : 0; k <= (side > 0 ? 1 : 0); ++k) {
            const float w = (k == 0 ? 1.0f : side) * float(m_decimation);
            taps.push_back({j + k, Entry{{light.rgb[0] * w, light.rgb[1] * w, light.rgb[2] * w, 0.0f}, float(u), {cosPhase, sinPhase}}});
        }
    }
    // Counting sort by line keeps each line's lights in the order they were found (by row).
    int64_t lo = taps.front().first, hi = lo;
    for (const auto &t : taps) {
        lo = std::min(lo, t.first);
        hi = std::max(hi, t.first);
    }
    std::vector<uint32_t> start(size_t(hi - lo + 2), 0);
    for (const auto &t : taps)
        ++start[size_t(t.first - lo + 1)];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    d.entries.resize(taps.size());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const auto &t : taps)
        d.entries[next[size_t(t.first - lo)]++] = t.second;
    for (int64_t j = lo; j <= hi; ++j) {
        const uint32_t first = start[size_t(j - lo)], last = start[size_t(j - lo + 1)];
        if (first == last)
            continue;
        auto byU = [](const Entry &a, const Entry &b) { return a.u < b.u; };
        if (!std::is_sorted(d.entries.begin() + first, d.entries.begin() + last, byU))
            std::stable_sort(d.entries.begin() + first, d.entries.begin() + last, byU);
        Line line{j, first, first + mergeNeighbours(d, d.entries.data() + first, last - first), 0, 0, 0, 0};
        if (placeLine(d, line))
            d.lines.push_back(line);
    }
    std::stable_sort(d.lines.begin(), d.lines.end(),
                     [](const Line &a, const Line &b) { return a.rowFirst < b.rowFirst; });
}

void StarFilterRays::fillSteps(Direction &d) const
{
    // Every step u a line can draw on: along x the columns (mirrored: their negatives), else the rows.
    const int64_t count = d.alongX ? m_width : m_height;
    const int64_t stride = StarFilterBand::rowStrideFor(m_width);
    d.stepFirst = d.mirror ? 1 - count : 0;
    d.steps.resize(size_t(count));
    d.across.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t u = d.stepFirst + i;
        const double course = d.courseAt(0, double(u));
        const double across = std::floor(course);
        const float far = float(course - across);
        Direction::Step &step = d.steps[size_t(i)];
        step.near = 1.0f - far;
        step.far = far;
        d.across[size_t(i)] = int64_t(across);
        step.offset = d.alongX ? int64_t(across) * stride + (d.mirror ? -u : u) * 4 : u * stride + int64_t(across) * 4;
    }
    if (d.alongX) {
        d.reachingFirst = d.across.front();
        const int64_t rows = d.across.back() - d.reachingFirst + 2;
        d.reaching.assign(size_t(rows), d.stepFirst + count);
        int64_t r = d.reachingFirst;
        for (int64_t i = 0; i < count; ++i)
            for (; r <= d.across[size_t(i)]; ++r)
                d.reaching[size_t(r - d.reachingFirst)] = d.stepFirst + i;
    }
    if (m_rainbow <= 0)
        return;
    d.wave.resize(size_t(2 * count));
    // Turned step by step in double precision: exact enough over any image, and no sine per step.
    const double turnRe = std::cos(d.omega), turnIm = std::sin(d.omega);
    double re = std::cos(d.omega * double(d.stepFirst)), im = std::sin(d.omega * double(d.stepFirst));
    for (int64_t i = 0; i < count; ++i) {
        d.wave[size_t(2 * i)] = float(re);
        d.wave[size_t(2 * i + 1)] = float(im);
        const double next = re * turnRe - im * turnIm;
        im = re * turnIm + im * turnRe;
        re = next;
    }
}

std::vector<double> StarFilterRays::stepsPerRow() const
{
    // Each line adds its share to its rows through a difference array: a pass over the lines
    // and one over the rows.
    std::vector<double> change(size_t(m_height) + 1, 0.0);
    for (const Direction &d : m_directions)
        for (const Line &line : d.lines) {
            const int64_t first = std::clamp<int64_t>(line.rowFirst, 0, m_height - 1);
            const int64_t last = std::clamp<int64_t>(line.rowLast, 0, m_height - 1);
            const double share = double(line.uLast - line.uFirst + 1) / double(last - first + 1);
            change[size_t(first)] += share;
            change[size_t(last + 1)] -= share;
        }
    std::vector<double> steps(static_cast<size_t>(m_height));
    double running = 0.0;
    for (int64_t y = 0; y < m_height; ++y)
        steps[size_t(y)] = running += change[size_t(y)];
    return steps;
}

void StarFilterRays::prepareDirection(size_t i, const std::vector<StarLight> &lights)
{
    fillSteps(m_directions[i]);
    fillLines(m_directions[i], lights);
}

} // namespace hvengine
