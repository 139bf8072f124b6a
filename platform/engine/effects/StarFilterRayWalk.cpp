#include "StarFilterRayWalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Lanes.h"

namespace hvengine {

namespace {
using Direction = StarFilterRayDirection;
using Entry = StarFilterRayDirection::Entry;
} // namespace

StarFilterRayWalk::StarFilterRayWalk(const Direction &direction, const Direction::Line &line, float rainbow,
                                     int64_t u)
    : m_direction(&direction), m_entries(direction.entries.data() + line.first),
      m_count(int32_t(line.last - line.first)), m_line(line.index), m_uLast(line.uLast), m_rainbow(rainbow)
{
    clearState();
    const Direction &d = direction;
    const Entry *e = m_entries;
    const int32_t n = m_count;
    // The state at u from the lights that shine there.
    const float u0 = float(u);
    for (int s = 0; s < kStreams; ++s) {
        m_index[s] = int32_t(
            std::upper_bound(e, e + n, u0 - d.offset[s], [](float v, const Entry &x) { return v < x.u; }) - e);
        refreshNext(s);
    }
    const int32_t from = int32_t(
        std::lower_bound(e, e + n, u0 - d.offset[4], [](const Entry &x, float v) { return x.u < v; }) - e);
    for (int32_t i = from; i < n && e[i].u + d.offset[0] <= u0; ++i) {
        const float t = u0 - e[i].u;
        if (t >= d.offset[4])
            continue;
        ++m_active;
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
        apply<true, true>(e[i], aB, aF, bB, bF);
    }
    m_u = u;
}

void StarFilterRayWalk::clearState()
{
    m_value = m_slope = m_waveRe = m_waveIm = m_waveSlopeRe = m_waveSlopeIm = StarColour{0, 0, 0, 0};
}

template <bool Behind, bool Ahead>
void StarFilterRayWalk::apply(const Entry &entry, float aB, float aF, float bB, float bF)
{
    const StarColour rgb = loadColour(entry.rgb);
    m_value += (aB + aF) * rgb;
    m_slope += (bB + bF) * rgb;
    if (m_rainbow > 0) {
        const StarColour rotRe = loadColour(m_direction->rainbowRe), rotIm = loadColour(m_direction->rainbowIm);
        const StarColour p0 = entry.phase[0] * rgb, p1 = entry.phase[1] * rgb;
        // Ahead of the light the channel phases turn one way, behind it the other.
        if constexpr (Behind) {
            const StarColour re = rotRe * p0 + rotIm * p1, im = rotRe * p1 - rotIm * p0;
            m_waveRe += aB * re;
            m_waveIm += aB * im;
            m_waveSlopeRe += bB * re;
            m_waveSlopeIm += bB * im;
        }
        if constexpr (Ahead) {
            const StarColour re = rotRe * p0 - rotIm * p1, im = rotRe * p1 + rotIm * p0;
            m_waveRe += aF * re;
            m_waveIm += aF * im;
            m_waveSlopeRe += bF * re;
            m_waveSlopeIm += bF * im;
        }
    }
}

void StarFilterRayWalk::refreshNext(int s)
{
    m_nextAt[s] = m_index[s] < m_count ? m_entries[m_index[s]].u + m_direction->offset[s] : INFINITY;
}

template <int Stream>
void StarFilterRayWalk::passStream(float here)
{
    // Streams before the centre are taper starts behind a light, those after it taper ends ahead.
    const Direction &d = *m_direction;
    while (m_nextAt[Stream] <= here) {
        const Entry &x = m_entries[m_index[Stream]];
        const float past = here - m_nextAt[Stream];
        apply<Stream <= Direction::kCentre, Stream >= Direction::kCentre>(
            x, d.stepB[Stream] + d.slopeB[Stream] * past, d.stepF[Stream] + d.slopeF[Stream] * past, d.slopeB[Stream],
            d.slopeF[Stream]);
        if (Stream == 0)
            ++m_active;
        else if (Stream == 4)
            --m_active;
        ++m_index[Stream];
        refreshNext(Stream);
    }
}

// Applies the events at m_u: lights whose tapers start, peak or end there.
void StarFilterRayWalk::passEvents()
{
    const float here = float(m_u);
    passStream<0>(here);
    passStream<1>(here);
    passStream<2>(here);
    passStream<3>(here);
    passStream<4>(here);
    passStream<5>(here);
    passStream<6>(here);
    if (m_active == 0)
        clearState();
}

template <bool Rainbow, bool AlongX>
bool StarFilterRayWalk::draw(StarFilterBand &band)
{
    // The walk is compiled a second time for processors with AVX2 and FMA: fused multiply-adds
    // and one-instruction broadcasts take a good part off every pixel.
    bool going = false;
    withBestIsa([&](auto) { going = drawRuns<Rainbow, AlongX>(band); });
    return going;
}

template <bool Rainbow, bool AlongX>
inline void StarFilterRayWalk::drawRun(float *line, int64_t second, const StarFilterRayDirection::Step *steps,
                                       const float *wave, int64_t last)
{
    // Local copies: the compiler cannot know the band's stores leave the walk's own members alone,
    // and would read them again every step.
    const StarColour slope = m_slope, waveSlopeRe = m_waveSlopeRe, waveSlopeIm = m_waveSlopeIm;
    StarColour value = m_value, waveRe = m_waveRe, waveIm = m_waveIm;
    const int64_t pair = AlongX ? second : 4;
    const auto draw = [&](float *p, StarColour near, StarColour far) {
        storeColour(p, loadColour(p) + near);
        storeColour(p + pair, loadColour(p + pair) + far);
    };
    int64_t u = m_u;
    if (u < last) {
        // Two steps at a time, step u in the low half of each vector and u + 1 in the high half:
        // the colour, its slopes and the rainbow take half the instructions.
        const auto both = [](StarColour a, StarColour b) -> Lanes {
            return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
        };
        const auto low = [](Lanes v) -> StarColour { return __builtin_shufflevector(v, v, 0, 1, 2, 3); };
        const auto high = [](Lanes v) -> StarColour { return __builtin_shufflevector(v, v, 4, 5, 6, 7); };
        Lanes value2 = both(value, value + slope), waveRe2 = both(waveRe, waveRe + waveSlopeRe),
              waveIm2 = both(waveIm, waveIm + waveSlopeIm);
        const Lanes slope2 = both(slope, slope) * 2.0f, waveSlopeRe2 = both(waveSlopeRe, waveSlopeRe) * 2.0f,
                    waveSlopeIm2 = both(waveSlopeIm, waveSlopeIm) * 2.0f;
        for (; u < last; u += 2) {
            Lanes out = value2;
            if constexpr (Rainbow) {
                StarColour w; // cos and sin at u, then at u + 1
                std::memcpy(&w, wave + 2 * u, sizeof w);
                out += __builtin_shufflevector(w, w, 0, 0, 0, 0, 2, 2, 2, 2) * waveRe2 -
                       __builtin_shufflevector(w, w, 1, 1, 1, 1, 3, 3, 3, 3) * waveIm2;
            }
            // The weights of steps u and u + 1 (their offsets read as floats go unused).
            Lanes weights;
            static_assert(sizeof(StarFilterRayDirection::Step) * 2 == sizeof weights, "two steps fill a vector");
            std::memcpy(&weights, steps + u, sizeof weights);
            if constexpr (AlongX) {
                const Lanes near = out * __builtin_shufflevector(weights, weights, 0, 0, 0, 0, 4, 4, 4, 4);
                const Lanes far = out * __builtin_shufflevector(weights, weights, 1, 1, 1, 1, 5, 5, 5, 5);
                draw(line + steps[u].offset, low(near), low(far));
                draw(line + steps[u + 1].offset, high(near), high(far));
            } else {
                // Along y a step's two pixels lie side by side: one vector adds to both.
                const auto add = [](float *p, Lanes light) {
                    Lanes v;
                    std::memcpy(&v, p, sizeof v);
                    v += light;
                    std::memcpy(p, &v, sizeof v);
                };
                add(line + steps[u].offset, __builtin_shufflevector(out, out, 0, 1, 2, 3, 0, 1, 2, 3) *
                                                __builtin_shufflevector(weights, weights, 0, 0, 0, 0, 1, 1, 1, 1));
                add(line + steps[u + 1].offset, __builtin_shufflevector(out, out, 4, 5, 6, 7, 4, 5, 6, 7) *
                                                    __builtin_shufflevector(weights, weights, 4, 4, 4, 4, 5, 5, 5, 5));
            }
            value2 += slope2;
            if constexpr (Rainbow) {
                waveRe2 += waveSlopeRe2;
                waveIm2 += waveSlopeIm2;
            }
        }
        value = low(value2);
        waveRe = low(waveRe2);
        waveIm = low(waveIm2);
    }
    if (u == last) {
        StarColour out = value;
        if constexpr (Rainbow)
            out += wave[2 * u] * waveRe - wave[2 * u + 1] * waveIm;
        draw(line + steps[u].offset, out * steps[u].near, out * steps[u].far);
        value += slope;
        if constexpr (Rainbow) {
            waveRe += waveSlopeRe;
            waveIm += waveSlopeIm;
        }
    }
    m_value = value;
    m_waveRe = waveRe;
    m_waveIm = waveIm;
}

template <bool Rainbow, bool AlongX>
inline bool StarFilterRayWalk::drawRuns(StarFilterBand &band)
{
    const Direction &d = *m_direction;
    const Direction::Step *steps = d.steps.data() - d.stepFirst; // indexed by u
    const int64_t *across = d.across.data() - d.stepFirst;
    const float *wave = Rainbow ? d.wave.data() - 2 * d.stepFirst : nullptr; // indexed by 2u
    const int64_t y0 = band.y0();
    const int64_t rowEnd = y0 + band.rows(); // along x: rows at or past it belong to the next band
    const int64_t uStop = rowEnd - 1;        // along y: the band's last row
    const int64_t stride = band.rowStride();
    // Pixel pairs of this line: at origin[base + steps[u].offset] and the pixel below (along x)
    // or beside it (along y); the band's guard rows and columns take what falls beside the image.
    float *const origin = band.pixel(0, 0);
    const int64_t base = AlongX ? (m_line - y0) * stride : m_line * 4 - y0 * stride;

    for (;;) {
        if (m_u > m_uLast)
            return false;
        if (AlongX ? m_line + across[m_u] >= rowEnd : m_u > uStop)
            return true;
        float soonest = *std::min_element(m_nextAt, m_nextAt + kStreams);
        if (soonest <= float(m_u)) {
            passEvents();
            soonest = *std::min_element(m_nextAt, m_nextAt + kStreams);
        }
        if (m_active == 0) {
            // Dark until the next light's rays begin: jump there.
            if (m_index[0] >= m_count)
                return false;
            const int64_t next = int64_t(std::ceil(m_nextAt[0]));
            if (next > m_uLast)
                return false;
            m_u = std::max(m_u, next);
            continue;
        }
        // Draw up to the next event, where no light starts or ends, or the band's end.
        int64_t last = std::isinf(soonest) ? m_uLast : std::min(m_uLast, int64_t(std::ceil(soonest)) - 1);
        if (!AlongX) {
            last = std::min(last, uStop);
        } else {
            // Courses only go down along x: the last step still above the band's end.
            const int64_t r = rowEnd - m_line - d.reachingFirst;
            if (r < int64_t(d.reaching.size()))
                last = std::min(last, d.reaching[size_t(std::max<int64_t>(r, 0))] - 1);
        }
        // The run touches the pixel pairs between its ends' courses: marked once for the run.
        const int64_t a0First = m_line + across[m_u], a0Last = m_line + across[last];
        if constexpr (AlongX)
            band.markArea(a0First - y0, a0Last + 1 - y0, d.mirror ? -last : m_u, d.mirror ? -m_u : last);
        else
            band.markArea(m_u - y0, last - y0, std::min(a0First, a0Last), std::max(a0First, a0Last) + 1);
        drawRun<Rainbow, AlongX>(origin + base, AlongX ? stride : 4, steps, wave, last);
        m_u = last + 1;
    }
}

template bool StarFilterRayWalk::draw<false, false>(StarFilterBand &);
template bool StarFilterRayWalk::draw<false, true>(StarFilterBand &);
template bool StarFilterRayWalk::draw<true, false>(StarFilterBand &);
template bool StarFilterRayWalk::draw<true, true>(StarFilterBand &);

} // namespace hvengine
