/*
 * Resamples a whole interleaved 8-bit image into a rectangle of another, for the exported
 * copyBgraToBgraRect. The export moves the destination pointer to the rectangle's corner. run
 * checks channels, sizes and strides, then builds one tap set across and one down with tapsFor.
 * Split over destination rows in parallel, it blends the source rows named by the down taps into a
 * float row of full source width, then blends that row's pixels by the across taps. When both
 * sizes match, rows are copied byte for byte.
 */
#include "BgraStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineStatus.h"
#include "Progress.h"
#include "hviglint10.h"

namespace hvengine {

BgraStretch::Taps BgraStretch::tapsFor(int32_t sourceSize, int32_t destinationSize)
{
    // Taps are stored compressed: destination i owns index and weight entries first[i] up to
    // first[i + 1], so first ends with one extra closing entry.
    Taps taps;
    taps.first.reserve(size_t(destinationSize) + 1);
    const double scale = double(sourceSize) / destinationSize;
    for (int32_t i = 0; i < destinationSize; ++i) {
        taps.first.push_back(int32_t(taps.index.size()));
        if (scale <= 1.0) {
            // Enlarging: linear between the two nearest source pixel centres.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceSize - 1));
            const int32_t left = int32_t(centre);
            // At the last source pixel right equals left, so the pair never reads past the row and
            // its weights still sum to 1.
            const int32_t right = std::min(left + 1, sourceSize - 1);
            const float f = float(centre - left);
            taps.index.push_back(left);
            taps.weight.push_back(1.0f - f);
            taps.index.push_back(right);
            taps.weight.push_back(f);
        } else {
            // Shrinking: each source pixel weighs by how much of it the destination pixel covers.
            const double begin = i * scale;
            const double end = (i + 1) * scale;
            // Source 3 to destination 2 (scale 1.5): destination 0 spans 0..1.5 and takes pixel 0
            // at 1/1.5 and pixel 1 at 0.5/1.5, while destination 1 spans 1.5..3 and takes them the
            // other way round. Each set of weights sums to 1.
            for (int32_t s = int32_t(begin); s < sourceSize && s < end; ++s) {
                const double cover = std::min(end, s + 1.0) - std::max(begin, double(s));
                if (cover > 0) {
                    taps.index.push_back(s);
                    taps.weight.push_back(float(cover / scale));
                }
            }
        }
    }
    taps.first.push_back(int32_t(taps.index.size()));
    return taps;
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

    const Taps across = tapsFor(source.width, width);
    const Taps down = tapsFor(source.height, height);
    const size_t rowSamples = size_t(source.width) * channels;
    Progress quiet(nullptr);
    // Each chunk of rows gets its own float row buffer, so workers share only the read-only taps
    // and source.
    parallelFor(quiet, height, [&](int64_t first, int64_t last) {
        std::vector<float> row(rowSamples);
        for (int64_t y = first; y < last; ++y) {
            uint8_t *out = destination + y * destinationBytesPerLine;
            // Equal sizes would give each pixel weight 1 on itself, so the bytes are copied as
            // they are.
            if (source.width == width && source.height == height) {
                std::memcpy(out, source.bits + y * source.bytesPerLine, size_t(width) * channels);
                continue;
            }
            // Vertical pass: row holds the weighted sum of the source rows that destination row y
            // reads, for every sample of the full source width.
            std::fill(row.begin(), row.end(), 0.0f);
            for (int32_t t = down.first[size_t(y)]; t < down.first[size_t(y) + 1]; ++t) {
                const uint8_t *in = source.bits + int64_t(down.index[size_t(t)]) * source.bytesPerLine;
                const float w = down.weight[size_t(t)];
                for (size_t i = 0; i < rowSamples; ++i)
                    row[i] += w * in[i];
            }
            // Horizontal pass: each destination pixel sums groups of `channels` samples taken from
            // that float row.
            for (int32_t x = 0; x < width; ++x) {
                float sum[4] = {0, 0, 0, 0};
                for (int32_t t = across.first[size_t(x)]; t < across.first[size_t(x) + 1]; ++t) {
                    const float *px = &row[size_t(across.index[size_t(t)]) * channels];
                    const float w = across.weight[size_t(t)];
                    for (int c = 0; c < channels; ++c)
                        sum[c] += w * px[c];
                }
                for (int c = 0; c < channels; ++c)
                    out[x * channels + c] = uint8_t(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
            }
        }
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
        // Points at the rectangle's top-left corner. std::max keeps the offset from going negative
        // when channels is bad, a value that run then rejects.
        uint8_t *corner = destinationBits + int64_t(destinationY) * destinationBytesPerLine +
                          int64_t(destinationX) * std::max(channels, 0);
        return BgraStretch::run(BgraStretch::Image{sourceBits, sourceBytesPerLine, sourceWidth, sourceHeight},
                                corner, destinationBytesPerLine, destinationWidth, destinationHeight, channels);
    });
}
