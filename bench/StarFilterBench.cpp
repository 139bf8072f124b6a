// Star filter speed on 24-megapixel and HD night photos, against a plain copy of the same data.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "NightPhoto.h"
#include "StarFilter.h"
#include "hviglint10.h"

namespace {

const NightPhoto &photo(int width, int height, double highlights)
{
    static std::map<std::tuple<int, int, double>, std::unique_ptr<NightPhoto>> photos;
    auto &slot = photos[{width, height, highlights}];
    if (!slot) {
        NightPhoto::Options o;
        o.width = width;
        o.height = height;
        o.highlightFraction = highlights;
        slot = std::make_unique<NightPhoto>(o);
    }
    return *slot;
}

// Traditional stars, 4 rays and 4 secondary rays a tenth of the diagonal long, with rainbow,
// glow and ring.
hvengine::StarFilterParameters fullLook()
{
    hvengine::StarFilterParameters p{};
    p.threshold = 0.9f;
    p.intensity = 1.0f;
    p.length = 0.1f;
    p.angle = 30.0f;
    p.points = 4;
    p.sharpness = 0.3f;
    p.rainbowIntensity = 0.5f;
    p.rainbowFrequency = 0.3f;
    p.secondIntensity = 0.5f;
    p.softFlareIntensity = 0.5f;
    p.ringFlareIntensity = 0.5f;
    return p;
}

void runStarFilter(benchmark::State &state, const HVPImage *image, const hvengine::StarFilterParameters &look)
{
    HVPImage output;
    std::memset(&output, 0, sizeof output);
    for (auto _ : state) {
        const int32_t code = hvengine::StarFilter::run(nullptr, image, &output, look, nullptr);
        if (code != 1)
            state.SkipWithError(getErrMsg());
    }
    hvHVPImageReAlloc(&output, HVP_LAYOUT_RGB8, 0, 0, 0);
}

// 4+4 rays, rainbow, glow and ring.
void BM_StarFilter24MP(benchmark::State &state)
{
    runStarFilter(state, photo(6000, 4000, 0.0).image(), fullLook());
}

void BM_StarFilterHD(benchmark::State &state)
{
    runStarFilter(state, photo(1920, 1080, 0.0).image(), fullLook());
}

// One percent of all pixels are highlights.
void BM_StarFilter24MPHighlights1Percent(benchmark::State &state)
{
    runStarFilter(state, photo(6000, 4000, 0.01).image(), fullLook());
}

// Ray length in percent of the diagonal: the cost must not follow it.
void BM_StarFilter24MPLength(benchmark::State &state)
{
    hvengine::StarFilterParameters look = fullLook();
    look.length = float(state.range(0)) / 100.0f;
    runStarFilter(state, photo(6000, 4000, 0.0).image(), look);
}

// Rays only, no rainbow, glow or ring: the plainest star.
void BM_StarFilter24MPRaysOnly(benchmark::State &state)
{
    hvengine::StarFilterParameters look = fullLook();
    look.secondIntensity = look.rainbowIntensity = look.softFlareIntensity = look.ringFlareIntensity = 0.0f;
    runStarFilter(state, photo(6000, 4000, 0.0).image(), look);
}

// The yardstick: one plain in-memory copy of the same image data.
void BM_PlainCopy24MP(benchmark::State &state)
{
    const HVPImage *image = photo(6000, 4000, 0.0).image();
    const size_t plane = size_t(image->stride) * image->height;
    std::vector<uint8_t> copy(plane * 3);
    for (auto _ : state) {
        std::memcpy(copy.data(), image->plane0, plane);
        std::memcpy(copy.data() + plane, image->plane1, plane);
        std::memcpy(copy.data() + 2 * plane, image->plane2, plane);
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(BM_StarFilter24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarFilterHD)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StarFilter24MPHighlights1Percent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarFilter24MPLength)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StarFilter24MPRaysOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
