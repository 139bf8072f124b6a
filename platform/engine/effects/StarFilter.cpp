#include "StarFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "EngineStatus.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"
#include "StarFilterBand.h"
#include "StarFilterComposite.h"
#include "StarFilterHalo.h"
#include "StarFilterHaloStamp.h"
#include "StarFilterHighlights.h"
#include "StarFilterRayStrip.h"
#include "StarFilterRays.h"
#include "hviglint10.h"

namespace hvengine {

namespace {
constexpr int64_t kBandRows = 32;
constexpr int64_t kFewestBandsPerStrip = 4;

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

// The strips of `stripRows` rows, those with the most ray steps first. The cores take strips in
// this order, so the last ones left are light and no core waits long for another at the end;
// in a photo the lights crowd where the streets are, often in one part of the picture.
std::vector<int64_t> stripsByWork(const StarFilterRays &rays, int64_t stripRows, int64_t strips)
{
    const std::vector<double> steps = rays.stepsPerRow();
    std::vector<double> work(size_t(strips), 0.0);
    for (size_t y = 0; y < steps.size(); ++y)
        work[y / size_t(stripRows)] += steps[y];
    // In eighths of the most: strips of about the same work keep their order down the picture (a
    // mixed order of equal strips, as with rays across the whole picture, measured no faster).
    const double most = *std::max_element(work.begin(), work.end());
    std::vector<int> level(work.size());
    for (size_t i = 0; i < work.size(); ++i)
        level[i] = most > 0 ? int(std::lround(8.0 * work[i] / most)) : 0;
    std::vector<int64_t> order(static_cast<size_t>(strips));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int64_t a, int64_t b) { return level[size_t(a)] > level[size_t(b)]; });
    return order;
}
} // namespace

StarFilter::StarFilter(const HVPImage *input, const HVPImage *mask, const StarFilterSettings &settings)
    : m_input(input), m_mask(mask), m_settings(settings), m_geometry(geometryOf(input))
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
    const StarFilterHighlights highlights(m_input, m_mask, m_settings);
    if (!highlights.collect(progress, 0.0, 0.2, lights))
        return false;
    StarFilterHalo halo(m_settings, m_geometry, width, height);
    StarFilterHaloStamp stamp(m_settings, m_geometry, width, height);
    bool stamped = false;
    if (!halo.empty() && stamp.small()) {
        stamp.place(lights);
        stamped = stamp.cheaperThanGrid(halo.cellArea(), highlights.searchedArea());
    }
    if (!(stamped ? stamp.prepare(progress, 0.2, 0.22) : halo.start(lights, progress, 0.2, 0.22)))
        return false;
    // The rays' directions and the halo's parts do not depend on one another: one hand-off to
    // the cores for all of them, the halo's longest part first.
    StarFilterRays rays(m_settings, m_geometry, width, height);
    const int64_t haloParts = halo.parts();
    const bool prepared = parallelFor(
        progress, haloParts + int64_t(rays.directions().size()),
        [&](int64_t first, int64_t last) {
            for (int64_t i = first; i < last; ++i)
                if (i < haloParts)
                    halo.runPart(i);
                else
                    rays.prepareDirection(size_t(i - haloParts), lights);
        },
        0.22, 0.3);
    if (!prepared)
        return false;
    lights = std::vector<StarLight>();

    // Strips of consecutive bands, several per core: a ray line is set up once per strip, which on
    // a small picture costs more than the finer sharing of the work gains.
    const int64_t bands = (height + kBandRows - 1) / kBandRows;
    const int64_t bandsPerStrip = std::max<int64_t>(kFewestBandsPerStrip, bands / (8 * threadCount()));
    const int64_t strips = (bands + bandsPerStrip - 1) / bandsPerStrip;
    const std::vector<int64_t> order = stripsByWork(rays, bandsPerStrip * kBandRows, strips);
    return parallelFor(
        progress, strips,
        [&](int64_t first, int64_t last, const ChunkProgress &chunkProgress) {
            StarFilterBand &band = bandFor(width);
            StarFilterComposite composite(m_input, output, stamped ? nullptr : &halo,
                                          m_settings.outputType() == StarFilterSettings::Combined);
            // A strip of crowded bands takes tens of milliseconds: progress after every band.
            const auto bandsOf = [&](int64_t i) {
                const int64_t firstBand = order[size_t(i)] * bandsPerStrip;
                return std::make_pair(firstBand, std::min(bands, firstBand + bandsPerStrip));
            };
            int64_t bandsInChunk = 0, bandsDone = 0;
            for (int64_t i = first; i < last; ++i) {
                const auto [firstBand, endBand] = bandsOf(i);
                bandsInChunk += endBand - firstBand;
            }
            for (int64_t i = first; i < last; ++i) {
                const auto [firstBand, endBand] = bandsOf(i);
                StarFilterRayStrip strip(rays, firstBand * kBandRows);
                for (int64_t b = firstBand; b < endBand; ++b) {
                    const int64_t rows = std::min(kBandRows, height - b * kBandRows);
                    if (b == firstBand)
                        band.start(b * kBandRows, rows);
                    else
                        band.carry(rows);
                    strip.render(band);
                    if (stamped)
                        stamp.render(band);
                    composite.compositeBand(band);
                    if (!chunkProgress(double(++bandsDone) / double(bandsInChunk)))
                        return;
                }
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
