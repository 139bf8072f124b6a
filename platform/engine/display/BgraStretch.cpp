#include "BgraStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "EngineStatus.h"
#include "Progress.h"
#include "hviglint10.h"

namespace hvengine {

BgraStretch::Taps BgraStretch::tapsFor(int32_t sourceSize, int32_t destinationSize, int32_t step)
{
    Taps taps;
    taps.first.reserve(size_t(destinationSize) + 1);
    const double scale = double(sourceSize) / destinationSize;
    std::vector<double> weights;
    for (int32_t i = 0; i < destinationSize; ++i) {
        const int32_t begin = int32_t(taps.index.size());
        taps.first.push_back(begin);
        weights.clear();
        if (scale <= 1.0) {
            // Enlarging: linear between the two nearest source pixel centres.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceSize - 1));
            const int32_t left = int32_t(centre);
            const double f = centre - left;
            taps.index.push_back(left * step);
            weights.push_back(1.0 - f);
            if (f > 0) {
                taps.index.push_back((left + 1) * step);
                weights.push_back(f);
            }
        } else {
            // Shrinking: each source pixel weighs by how much of it the destination pixel covers.
            const double from = i * scale;
            const double to = (i + 1) * scale;
            for (int32_t s = int32_t(from); s < sourceSize && s < to; ++s) {
                const double cover = std::min(to, s + 1.0) - std::max(from, double(s));
                if (cover > 0) {
                    taps.index.push_back(s * step);
                    weights.push_back(cover / scale);
                }
            }
        }
        // Rounded weights, the rounding error given to the heaviest so they add up to one.
        int32_t sum = 0;
        size_t heaviest = 0;
        for (size_t t = 0; t < weights.size(); ++t) {
            taps.weight.push_back(int16_t(std::lround(weights[t] * (1 << kWeightBits))));
            sum += taps.weight.back();
            if (weights[t] > weights[heaviest])
                heaviest = t;
        }
        taps.weight[size_t(begin) + heaviest] = int16_t(taps.weight[size_t(begin) + heaviest] + (1 << kWeightBits) - sum);
        taps.widest = std::max(taps.widest, int32_t(weights.size()));
    }
    taps.first.push_back(int32_t(taps.index.size()));
    return taps;
}

namespace {

constexpr int kFraction = 7; // bits below the 8-bit level in stretched rows

// One 4-sample pixel stretched across: taps taken in pairs, each pair one multiply-add.
inline void stretchPixel4(const uint8_t *in, const int32_t *index, const int16_t *weight, int32_t taps,
                          int16_t *out, int weightBits)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = _mm_set1_epi32(1 << (weightBits - kFraction - 1));
    int32_t t = 0;
    for (; t + 1 < taps; t += 2) {
        int32_t a, b;
        std::memcpy(&a, in + index[t], 4);
        std::memcpy(&b, in + index[t + 1], 4);
        const __m128i pair = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero),
                                                _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero));
        const __m128i w = _mm_set1_epi32(int32_t(uint16_t(weight[t])) | (int32_t(weight[t + 1]) << 16));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, w));
    }
    if (t < taps) {
        int32_t a;
        std::memcpy(&a, in + index[t], 4);
        const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(uint16_t(weight[t]))));
    }
    acc = _mm_srai_epi32(acc, weightBits - kFraction);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packs_epi32(acc, acc));
}

// Destination samples from stretched rows: rows taken in pairs, eight samples a step.
// `samples` is a multiple of 8; the rows hold that many.
void addRows(const int16_t *const *rows, const int16_t *weight, int32_t count, size_t samples, uint8_t *out,
             int shift)
{
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    // The usual enlargement reads two rows: one multiply-add per four samples, nothing else.
    const __m128i first = _mm_set1_epi32(int32_t(uint16_t(weight[0])) | (count > 1 ? int32_t(weight[1]) << 16 : 0));
    const int16_t *const second = count > 1 ? rows[1] : rows[0];
    for (size_t i = 0; i < samples; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[0] + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + i));
        __m128i lo = _mm_add_epi32(round, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), first));
        __m128i hi = _mm_add_epi32(round, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), first));
        for (int32_t t = 2; t < count; t += 2) {
            const bool pair = t + 1 < count;
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + i));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[pair ? t + 1 : t] + i));
            const __m128i w = _mm_set1_epi32(int32_t(uint16_t(weight[t])) | (pair ? int32_t(weight[t + 1]) << 16 : 0));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(c, d), w));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(c, d), w));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(words, words));
    }
}

} // namespace

// Rows are stretched across first, each source row once per chunk, into samples with 7 bits
// below the 8-bit level; destination rows then add up the few stretched rows they cover.
template <int Channels>
void BgraStretch::stretchRows(const Image &source, uint8_t *destination, int32_t destinationBytesPerLine,
                              int32_t width, const Taps &across, const Taps &down, int64_t first, int64_t last)
{
    const size_t samples = size_t(width) * Channels;
    const size_t padded = (samples + 7) & ~size_t(7);
    // A ring of stretched source rows: the rows one destination row reads are consecutive, so
    // as many slots as the widest vertical footprint keep them all.
    const size_t slots = size_t(down.widest);
    std::vector<int16_t> ring(slots * padded, 0);
    std::vector<int32_t> held(slots, -1);
    std::vector<const int16_t *> rows(slots), rest(slots);
    std::vector<uint8_t> tail(8);

    const auto stretched = [&](int32_t sourceRow) {
        const size_t slot = size_t(sourceRow) % slots;
        int16_t *out = &ring[slot * padded];
        if (held[slot] == sourceRow)
            return out;
        held[slot] = sourceRow;
        const uint8_t *in = source.bits + int64_t(sourceRow) * source.bytesPerLine;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t t0 = across.first[size_t(x)];
            const int32_t taps = across.first[size_t(x) + 1] - t0;
            if constexpr (Channels == 4) {
                stretchPixel4(in, &across.index[size_t(t0)], &across.weight[size_t(t0)], taps, out + size_t(x) * 4,
                              kWeightBits);
            } else {
                int32_t acc[Channels];
                for (int c = 0; c < Channels; ++c)
                    acc[c] = 1 << (kWeightBits - kFraction - 1);
                for (int32_t t = t0; t < t0 + taps; ++t) {
                    const uint8_t *px = in + across.index[size_t(t)];
                    const int32_t w = across.weight[size_t(t)];
                    for (int c = 0; c < Channels; ++c)
                        acc[c] += px[c] * w;
                }
                for (int c = 0; c < Channels; ++c)
                    out[size_t(x) * Channels + size_t(c)] = int16_t(acc[c] >> (kWeightBits - kFraction));
            }
        }
        return out;
    };

    for (int64_t y = first; y < last; ++y) {
        const int32_t begin = down.first[size_t(y)], count = down.first[size_t(y) + 1] - begin;
        for (int32_t t = 0; t < count; ++t)
            rows[size_t(t)] = stretched(down.index[size_t(begin + t)]);
        uint8_t *out = destination + y * destinationBytesPerLine;
        // Whole steps of 8 straight into the destination, the rest through a spare row.
        const size_t whole = samples & ~size_t(7);
        addRows(rows.data(), &down.weight[size_t(begin)], count, whole, out, kWeightBits + kFraction);
        if (whole < samples) {
            for (int32_t t = 0; t < count; ++t)
                rest[size_t(t)] = rows[size_t(t)] + whole;
            addRows(rest.data(), &down.weight[size_t(begin)], count, 8, tail.data(), kWeightBits + kFraction);
            std::memcpy(out + whole, tail.data(), samples - whole);
        }
    }
}

int32_t BgraStretch::run(const Image &source, uint8_t *destination, int32_t destinationBytesPerLine, int32_t width,
                         int32_t height, int32_t channels)
{
    if (!source.bits || !destination)
        return fail(BadArgument, "copyBgraToBgraRect: no source or destination pixels");
    if (channels < 1 || channels > 4)
        return fail(BadArgument, "copyBgraToBgraRect: %d channels (1 to 4 supported)", channels);
    if (source.width < 1 || source.height < 1 || width < 1 || height < 1)
        return fail(BadArgument, "copyBgraToBgraRect: empty image (source %dx%d, destination %dx%d)", source.width,
                    source.height, width, height);
    if (int64_t(source.bytesPerLine) < int64_t(source.width) * channels ||
        int64_t(destinationBytesPerLine) < int64_t(width) * channels)
        return fail(BadArgument, "copyBgraToBgraRect: bytes per line too few for the width");

    Progress quiet(nullptr);
    if (source.width == width && source.height == height) {
        parallelFor(quiet, height, [&](int64_t first, int64_t last) {
            for (int64_t y = first; y < last; ++y)
                std::memcpy(destination + y * destinationBytesPerLine, source.bits + y * source.bytesPerLine,
                            size_t(width) * channels);
        });
        return Ok;
    }
    const Taps across = tapsFor(source.width, width, channels);
    const Taps down = tapsFor(source.height, height, 1);
    using Rows = void (*)(const Image &, uint8_t *, int32_t, int32_t, const Taps &, const Taps &, int64_t, int64_t);
    static const Rows byChannels[4] = {stretchRows<1>, stretchRows<2>, stretchRows<3>, stretchRows<4>};
    const Rows rows = byChannels[channels - 1];
    parallelFor(quiet, height, [&](int64_t first, int64_t last) {
        rows(source, destination, destinationBytesPerLine, width, across, down, first, last);
    });
    return Ok;
}

} // namespace hvengine

extern "C" HVIGLINT10_API int32_t copyBgraToBgraRect(const uint8_t *sourceBits, int32_t sourceBytesPerLine,
                                                     int32_t sourceWidth, int32_t sourceHeight,
                                                     uint8_t *destinationBits, int32_t destinationBytesPerLine,
                                                     int32_t destinationX, int32_t destinationY,
                                                     int32_t destinationWidth, int32_t destinationHeight,
                                                     int32_t channels)
{
    using namespace hvengine;
    return guarded("copyBgraToBgraRect", [&]() -> int32_t {
        if (destinationX < 0 || destinationY < 0)
            return fail(BadArgument, "copyBgraToBgraRect: rectangle starts at %d,%d, outside the image",
                        destinationX, destinationY);
        if (!destinationBits)
            return fail(BadArgument, "copyBgraToBgraRect: no destination pixels");
        uint8_t *corner = destinationBits + int64_t(destinationY) * destinationBytesPerLine +
                          int64_t(destinationX) * std::max(channels, 0);
        return BgraStretch::run(BgraStretch::Image{sourceBits, sourceBytesPerLine, sourceWidth, sourceHeight},
                                corner, destinationBytesPerLine, destinationWidth, destinationHeight, channels);
    });
}
