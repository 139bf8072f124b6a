#include "StarFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineStatus.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"
#include "StarFilterBand.h"
#include "StarFilterHalo.h"
#include "StarFilterHighlights.h"
#include "StarFilterRays.h"
#include "hviglint10.h"

namespace hvengine {

namespace {
constexpr int64_t kBandRows = 32;

// One band buffer per thread, reused from call to call: clearing what a band wrote is far
// cheaper than a fresh buffer per band.
StarFilterBand &bandFor(int64_t width)
{
    thread_local std::unique_ptr<StarFilterBand> band;
    if (!band || band->width() != width)
        band = std::make_unique<StarFilterBand>(width, kBandRows);
    return *band;
}

bool isEmptyRecord(const HVPImage *image) { return image->width == 0 && image->height == 0 && !image->plane0; }
} // namespace

StarFilter::StarFilter(const HVPImage *input, const HVPImage *mask, const StarFilterSettings &settings)
    : m_input(input), m_mask(mask), m_settings(settings), m_decimation(geometryOf(input).decimation)
{
}

int32_t StarFilter::checkImages(const HVPImage *input, const HVPImage *output, const HVPImage *mask)
{
    int32_t code = checkInput(input, "hvStarFilter: input");
    if (code != Ok)
        return code;
    if (!isColour(input->type))
        return fail(BadArgument, "hvStarFilter: input is not a colour image (layout %u)", input->type);
    if (!output)
        return fail(BadArgument, "hvStarFilter: no output record");
    if (mask) {
        code = checkInput(mask, "hvStarFilter: mask");
        if (code != Ok)
            return code;
        if (isColour(mask->type))
            return fail(BadArgument, "hvStarFilter: the mask has %d planes, not one", mask->channels);
        if (mask->width != input->width || mask->height != input->height)
            return fail(BadArgument, "hvStarFilter: mask is %ux%u, image %ux%u", mask->width, mask->height,
                        input->width, input->height);
    }
    return Ok;
}

template <typename T>
void StarFilter::compositeBand(StarFilterBand &band, HVPImage *output) const
{
    const float max = sampleMax<T>();
    const float keep = m_settings.outputType() == StarFilterSettings::Combined ? 1.0f / max : 0.0f;
    const int64_t width = band.width();
    constexpr int64_t block = int64_t(1) << StarFilterBand::kBlockShift;
    float glint[3][block];
    for (int64_t r = 0; r < band.rows(); ++r) {
        const int64_t y = band.y0() + r;
        const T *in[3] = {rowOf<T>(m_input, 0, y), rowOf<T>(m_input, 1, y), rowOf<T>(m_input, 2, y)};
        T *out[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
        for (int64_t b = 0; b < band.blocks();) {
            // Untouched blocks in a row: the photo as it is, or black for the stars alone.
            int64_t end = b;
            while (end < band.blocks() && !band.touched(r, end))
                ++end;
            const int64_t from = b * block, to = std::min(width, end * block);
            for (int c = 0; c < 3 && from < to; ++c) {
                if (keep > 0)
                    std::memcpy(out[c] + from, in[c] + from, size_t(to - from) * sizeof(T));
                else
                    std::memset(out[c] + from, 0, size_t(to - from) * sizeof(T));
            }
            if (end >= band.blocks())
                break;
            // Star light adds like light on film: it brightens towards white without clipping
            // hard. It is never negative but for rounding; |s| keeps the loop branch-free.
            const int64_t x0 = end * block, n = std::min(width - x0, block);
            const float *light = band.pixel(r, x0);
            for (int64_t i = 0; i < n; ++i) {
                StarColour s = loadColour(light + 4 * i);
                const StarColour magnitude = {std::abs(s[0]), std::abs(s[1]), std::abs(s[2]), 0.0f};
                s = s / (1.0f + magnitude);
                glint[0][i] = s[0];
                glint[1][i] = s[1];
                glint[2][i] = s[2];
            }
            for (int c = 0; c < 3; ++c) {
                const T *__restrict src = in[c] + x0;
                T *__restrict dst = out[c] + x0;
                const float *__restrict g = glint[c];
                for (int64_t i = 0; i < n; ++i) {
                    const float base = float(src[i]) * keep;
                    const float v = (base + (1.0f - base) * g[i]) * max + 0.5f;
                    dst[i] = T(v < max ? v : max);
                }
            }
            b = end + 1;
        }
    }
}

template <typename T>
void StarFilter::highlightRows(int64_t first, int64_t last, HVPImage *output) const
{
    const float max = sampleMax<T>();
    for (int64_t y = first; y < last; ++y) {
        const T *in[3] = {rowOf<T>(m_input, 0, y), rowOf<T>(m_input, 1, y), rowOf<T>(m_input, 2, y)};
        T *out[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
        for (uint32_t x = 0; x < m_input->width; ++x) {
            int level = 255;
            if (m_mask)
                level = is16Bit(m_mask) ? int(rowOf<uint16_t>(m_mask, 0, y)[x]) * 255 / HVP_SAMPLE16_MAX
                                        : int(rowOf<uint8_t>(m_mask, 0, y)[x]);
            const float bright = float(std::max({in[0][x], in[1][x], in[2][x]}));
            const bool passes = bright > 0 && bright >= std::ceil(float(m_settings.threshold()) * max);
            const float weight = passes ? float(StarFilterHighlights::maskWeight(level)) : 0.0f;
            for (int c = 0; c < 3; ++c)
                out[c][x] = toSample<T>(float(in[c][x]) * weight);
        }
    }
}

bool StarFilter::render(Progress &progress, HVPImage *output)
{
    const int64_t width = m_input->width, height = m_input->height;
    if (m_settings.outputType() == StarFilterSettings::Highlights)
        return parallelFor(progress, height, [&](int64_t first, int64_t last) {
            withSamples(m_input, [&](auto tag) { highlightRows<decltype(tag)>(first, last, output); });
        });

    std::vector<StarLight> lights;
    if (!StarFilterHighlights(m_input, m_mask, m_settings).collect(progress, 0.0, 0.2, lights))
        return false;
    StarFilterRays rays(m_settings, m_decimation, width);
    if (!rays.prepare(lights, progress, 0.2, 0.25))
        return false;
    StarFilterHalo halo(m_settings, m_decimation, width, height);
    if (!halo.prepare(lights, progress, 0.25, 0.3))
        return false;
    lights = std::vector<StarLight>();

    const int64_t bands = (height + kBandRows - 1) / kBandRows;
    return parallelFor(
        progress, bands,
        [&](int64_t first, int64_t last) {
            StarFilterBand &band = bandFor(width);
            for (int64_t b = first; b < last; ++b) {
                band.start(b * kBandRows, std::min(kBandRows, height - b * kBandRows));
                rays.render(band);
                halo.render(band);
                withSamples(m_input, [&](auto tag) { compositeBand<decltype(tag)>(band, output); });
                band.clear();
            }
        },
        0.3, 1.0);
}

int32_t StarFilter::run(HVEngineProgress *progressRecord, const HVPImage *input, HVPImage *output,
                        const StarFilterParameters &parameters, const HVPImage *mask)
{
    if (mask && isEmptyRecord(mask))
        mask = nullptr;
    int32_t code = checkImages(input, output, mask);
    if (code != Ok)
        return code;
    StarFilterSettings settings;
    if (!settings.parse(parameters, geometryOf(input)))
        return settings.failure();

    // Work into scratch planes: a stop or failure leaves the caller's output as it was, and the
    // output may be the input itself.
    ScratchImage scratch;
    code = allocate(scratch.get(), layoutLike(HVP_LAYOUT_RGB8, input), input->width, input->height);
    if (code != Ok)
        return code;
    Progress progress(progressRecord);
    StarFilter filter(input, mask, settings);
    if (!filter.render(progress, scratch.get()))
        return Stopped;
    return scratch.commit(input, output);
}

} // namespace hvengine

extern "C" HVIGLINT10_API int32_t hvStarFilter(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                               int32_t starType, int32_t outputType, float threshold, float intensity,
                                               float length, float angle, int32_t numberOfPoints, float sharpness,
                                               float saturation, float hue, float rainbowIntensity,
                                               float rainbowFrequency, float secondIntensity,
                                               float softFlareIntensity, float ringFlareIntensity,
                                               const HVPImage *mask)
{
    using namespace hvengine;
    const StarFilterParameters parameters{starType,         outputType,        threshold,        intensity,
                                          length,           angle,             numberOfPoints,   sharpness,
                                          saturation,       hue,               rainbowIntensity, rainbowFrequency,
                                          secondIntensity,  softFlareIntensity, ringFlareIntensity};
    return guarded("hvStarFilter", [&] { return StarFilter::run(progress, input, output, parameters, mask); });
}
