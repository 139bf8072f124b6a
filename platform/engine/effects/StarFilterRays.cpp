#include "StarFilterRays.h"

#include <algorithm>
#include <cmath>

#include "Progress.h"
#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Events of one light along its line: three taper starts behind it, its centre, three taper
// ends ahead of it. Stream 0 and 4 (the longest tapers) bound where the light shines.
constexpr int kStreams = 7;
constexpr int kCentre = 3;
} // namespace

StarFilterRays::StarFilterRays(const StarFilterSettings &settings, double decimation, int64_t width)
    : m_settings(settings), m_decimation(decimation), m_width(width)
{
    for (const StarRay &ray : settings.rays())
        addRay(ray.angle, ray.length, ray.amplitude);
}

void StarFilterRays::addRay(double angle, double length, double amplitude)
{
    double turn = std::fmod(angle, 2.0 * kPi);
    if (turn < 0)
        turn += 2.0 * kPi;
    const bool opposite = turn >= kPi;
    double psi = opposite ? turn - kPi : turn;
    if (kPi - psi < 1e-9)
        psi = 0;
    auto it = std::find_if(m_directions.begin(), m_directions.end(),
                           [psi](const Direction &d) { return std::abs(d.angle - psi) < 1e-9; });
    if (it == m_directions.end()) {
        Direction d{};
        d.angle = psi;
        // The picture's y axis points down: a counter-clockwise angle moves up, to smaller y.
        const double dx = std::cos(psi), dy = -std::sin(psi);
        d.alongX = std::abs(dx) >= std::abs(dy);
        d.slope = d.alongX ? dy / dx : dx / dy;
        m_directions.push_back(d);
        it = m_directions.end() - 1;
    }
    Direction &d = *it;
    const double dx = std::cos(d.angle), dy = -std::sin(d.angle);
    const double major = d.alongX ? dx : dy;
    const double stepsPerWholePixel = std::abs(major) / m_decimation;
    const double steps = length * stepsPerWholePixel;
    if (steps < 1e-3)
        return;
    // A ray along the direction goes towards +u when the direction's major component is positive.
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
        const double across = d.alongX ? light.y - d.slope * light.x : light.x - d.slope * light.y;
        const double u = d.alongX ? light.x : light.y;
        const int64_t j = int64_t(std::lround(across));
        const double phase = -d.omega * u;
        const float cosPhase = float(std::cos(phase)), sinPhase = float(std::sin(phase));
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
        d.lines.push_back({j, first, last});
    }
}

bool StarFilterRays::prepare(const std::vector<StarLight> &lights, Progress &progress, double from, double to)
{
    return parallelFor(
        progress, int64_t(m_directions.size()),
        [&](int64_t first, int64_t last) {
            for (int64_t i = first; i < last; ++i)
                fillLines(m_directions[size_t(i)], lights);
        },
        from, to);
}

template <bool Rainbow, bool AlongX>
void StarFilterRays::walk(const Direction &d, const Line &line, int64_t uFirst, int64_t uLast,
                          StarFilterBand &band) const
{
    const Entry *e = d.entries.data() + line.first;
    const int64_t n = line.last - line.first;
    const float offset[kStreams] = {-d.backwardLength[0], -d.backwardLength[1], -d.backwardLength[2], 0.0f,
                                    d.forwardLength[0],   d.forwardLength[1],   d.forwardLength[2]};
    const float forwardSum = d.forwardSlope[0] + d.forwardSlope[1] + d.forwardSlope[2];
    const float backwardSum = d.backwardSlope[0] + d.backwardSlope[1] + d.backwardSlope[2];
    // Per stream: value step and slope change of a unit light, behind (b) and ahead (f) of it.
    const float stepB[kStreams] = {0, 0, 0, -d.backwardPeak, 0, 0, 0};
    const float stepF[kStreams] = {0, 0, 0, d.forwardPeak, 0, 0, 0};
    const float slopeB[kStreams] = {d.backwardSlope[0], d.backwardSlope[1], d.backwardSlope[2], -backwardSum, 0, 0, 0};
    const float slopeF[kStreams] = {0, 0, 0, -forwardSum, d.forwardSlope[0], d.forwardSlope[1], d.forwardSlope[2]};

    // Rainbow: channel c is modulated by 1 + R cos(omega t + phase_c), t the distance from the
    // light; carried as a complex amplitude per channel that the wave e^(i omega u) turns.
    const float rainbow = float(m_settings.rainbowIntensity());
    StarColour rotRe, rotIm;
    for (int c = 0; c < 3; ++c) {
        const double phase = 2.0 * kPi * c / 3.0;
        rotRe[c] = float(rainbow * std::cos(phase));
        rotIm[c] = float(rainbow * std::sin(phase));
    }
    rotRe[3] = rotIm[3] = 0.0f;

    StarColour value = {0, 0, 0, 0}, slope = value;
    StarColour waveRe = value, waveIm = value, waveSlopeRe = value, waveSlopeIm = value;
    int64_t index[kStreams];
    float nextAt[kStreams];
    int active = 0;

    // Adds `entry`'s part (value a, slope b, split into behind and ahead of the light).
    auto apply = [&](const Entry &entry, float aB, float aF, float bB, float bF) {
        const StarColour rgb = loadColour(entry.rgb);
        value += (aB + aF) * rgb;
        slope += (bB + bF) * rgb;
        if constexpr (Rainbow) {
            const float p0 = entry.phase[0], p1 = entry.phase[1];
            // Ahead of the light the channel phases turn one way, behind it the other.
            const StarColour fRe = rotRe * p0 - rotIm * p1, fIm = rotRe * p1 + rotIm * p0;
            const StarColour bRe = rotRe * p0 + rotIm * p1, bIm = rotRe * p1 - rotIm * p0;
            waveRe += (aB * bRe + aF * fRe) * rgb;
            waveIm += (aB * bIm + aF * fIm) * rgb;
            waveSlopeRe += (bB * bRe + bF * fRe) * rgb;
            waveSlopeIm += (bB * bIm + bF * fIm) * rgb;
        }
    };
    auto reset = [&] {
        value = slope = waveRe = waveIm = waveSlopeRe = waveSlopeIm = StarColour{0, 0, 0, 0};
    };
    auto refreshNext = [&](int s) { nextAt[s] = index[s] < n ? e[index[s]].u + offset[s] : INFINITY; };

    // The state at uFirst from the lights that shine there.
    const float u0 = float(uFirst);
    for (int s = 0; s < kStreams; ++s) {
        index[s] = std::upper_bound(e, e + n, u0 - offset[s], [](float v, const Entry &x) { return v < x.u; }) - e;
        refreshNext(s);
    }
    const int64_t from = std::lower_bound(e, e + n, u0 - offset[4], [](const Entry &x, float v) { return x.u < v; }) - e;
    for (int64_t i = from; i < n && e[i].u + offset[0] <= u0; ++i) {
        const float t = u0 - e[i].u;
        if (t >= offset[4])
            continue;
        ++active;
        float aB = 0, aF = 0, bB = 0, bF = 0;
        for (int k = 0; k < 3; ++k) {
            if (t >= 0 && t < d.forwardLength[k]) {
                aF += d.forwardSlope[k] * (d.forwardLength[k] - t);
                bF -= d.forwardSlope[k];
            } else if (t < 0 && -t <= d.backwardLength[k]) {
                aB += d.backwardSlope[k] * (d.backwardLength[k] + t);
                bB += d.backwardSlope[k];
            }
        }
        apply(e[i], aB, aF, bB, bF);
    }

    // Where the line runs across the direction, kept as whole part and fraction.
    const double acrossStart = double(line.index) + d.slope * double(uFirst);
    int64_t a0 = int64_t(std::floor(acrossStart));
    double f = acrossStart - double(a0);
    const double omega = d.omega;
    const float turn[2] = {float(std::cos(omega)), float(std::sin(omega))};
    float wave[2] = {float(std::cos(omega * uFirst)), float(std::sin(omega * uFirst))};
    const int64_t y0 = band.y0(), rows = band.rows(), width = m_width;

    // One step along the line: the state moves on by its slope.
    auto advance = [&] {
        value += slope;
        if constexpr (Rainbow) {
            waveRe += waveSlopeRe;
            waveIm += waveSlopeIm;
            const float w0 = wave[0] * turn[0] - wave[1] * turn[1];
            wave[1] = wave[0] * turn[1] + wave[1] * turn[0];
            wave[0] = w0;
        }
        f += d.slope; // |slope| <= 1: at most one whole step
        if (f >= 1.0) {
            f -= 1.0;
            ++a0;
        } else if (f < 0.0) {
            f += 1.0;
            --a0;
        }
    };
    // Draws u..last, where no light starts or ends, leaving the state at `last`.
    auto run = [&](int64_t u, int64_t last) {
        for (;; ++u) {
            StarColour out = value;
            if constexpr (Rainbow)
                out += wave[0] * waveRe - wave[1] * waveIm;
            const float far = float(f), near = 1.0f - far;
            // The pixel pair across the line: rows a0, a0 + 1 (along x) or columns (along y).
            if constexpr (AlongX) {
                const int64_t row = a0 - y0;
                if (row >= 0 && row < rows)
                    band.add(row, u, out * near);
                if (row + 1 >= 0 && row + 1 < rows)
                    band.add(row + 1, u, out * far);
            } else {
                const int64_t row = u - y0;
                if (a0 >= 0 && a0 < width)
                    band.add(row, a0, out * near);
                if (a0 + 1 >= 0 && a0 + 1 < width)
                    band.add(row, a0 + 1, out * far);
            }
            if (u >= last)
                return;
            advance();
        }
    };

    for (int64_t u = uFirst;;) {
        if (active == 0) {
            // Dark until the next light's rays begin: jump there.
            if (index[0] >= n)
                break;
            const int64_t next = int64_t(std::ceil(nextAt[0]));
            if (next > uLast)
                break;
            reset();
            if (next - 1 > u) {
                const double across = double(line.index) + d.slope * double(next - 1);
                a0 = int64_t(std::floor(across));
                f = across - double(a0);
                u = next - 1;
                if constexpr (Rainbow) {
                    wave[0] = float(std::cos(omega * u));
                    wave[1] = float(std::sin(omega * u));
                }
            }
        } else {
            const float soonest = *std::min_element(nextAt, nextAt + kStreams);
            const int64_t last = std::isinf(soonest) ? uLast : std::min(uLast, int64_t(std::ceil(soonest)) - 1);
            run(u, std::max(u, last));
            u = std::max(u, last);
        }
        if (u >= uLast)
            break;
        ++u;
        advance();
        const float here = float(u);
        for (int s = 0; s < kStreams; ++s) {
            while (nextAt[s] <= here) {
                const Entry &x = e[index[s]];
                const float past = here - nextAt[s];
                apply(x, stepB[s] + slopeB[s] * past, stepF[s] + slopeF[s] * past, slopeB[s], slopeF[s]);
                if (s == 0)
                    ++active;
                else if (s == 4)
                    --active;
                ++index[s];
                refreshNext(s);
            }
        }
        if (active == 0)
            reset();
    }
}

void StarFilterRays::renderDirection(const Direction &d, StarFilterBand &band) const
{
    const double y0 = double(band.y0()), y1 = double(band.y0() + band.rows());
    const double reachBack = d.backwardLength[0], reachAhead = d.forwardLength[0];
    const bool rainbow = m_settings.rainbowIntensity() > 0;
    for (const Line &line : d.lines) {
        const double uLo = d.entries[line.first].u - reachBack;
        const double uHi = d.entries[line.last - 1].u + reachAhead;
        const double j = double(line.index);
        // Where this line crosses the band (along x) or the image width (along y).
        double lo, hi, limit;
        if (d.alongX) {
            limit = double(m_width - 1);
            if (std::abs(d.slope) < 1e-12) {
                if (j < y0 - 1 || j >= y1)
                    continue;
                lo = 0;
                hi = limit;
            } else {
                lo = (y0 - 1 - j) / d.slope;
                hi = (y1 - j) / d.slope;
            }
        } else {
            limit = y1 - 1;
            if (std::abs(d.slope) < 1e-12) {
                if (j < -1 || j >= double(m_width))
                    continue;
                lo = y0;
                hi = limit;
            } else {
                lo = (-1 - j) / d.slope;
                hi = (double(m_width) - j) / d.slope;
            }
        }
        if (lo > hi)
            std::swap(lo, hi);
        const double first = std::max({lo, uLo, d.alongX ? 0.0 : y0});
        const double last = std::min({hi, uHi, limit});
        if (first > last)
            continue;
        const int64_t uFirst = int64_t(std::ceil(first)), uLast = int64_t(std::floor(last));
        if (uFirst > uLast)
            continue;
        if (rainbow)
            d.alongX ? walk<true, true>(d, line, uFirst, uLast, band) : walk<true, false>(d, line, uFirst, uLast, band);
        else
            d.alongX ? walk<false, true>(d, line, uFirst, uLast, band) : walk<false, false>(d, line, uFirst, uLast, band);
    }
}

void StarFilterRays::render(StarFilterBand &band) const
{
    for (const Direction &d : m_directions)
        renderDirection(d, band);
}

} // namespace hvengine
