// The engine's view steps for a 1920 x 1080 preview: display conversion of 8-bit and 16-bit
// records with and without a wide-gamut source profile, and stretching into the view.

#include <benchmark/benchmark.h>

#include <vector>

#include "NightPhoto.h"
#include "WideGamutProfile.h"
#include "hviglint10.h"

namespace {

const int kWidth = 1920;
const int kHeight = 1080;

const NightPhoto &photo(bool sixteenBit)
{
    static const auto make = [](bool sixteen) {
        NightPhoto::Options o;
        o.width = kWidth;
        o.height = kHeight;
        o.sixteenBit = sixteen;
        return o;
    };
    static const NightPhoto eight(make(false));
    static const NightPhoto sixteen(make(true));
    return sixteenBit ? sixteen : eight;
}

// Arguments: 1 for a 16-bit record, 1 for a wide-gamut source profile (monitor: sRGB).
void BM_DisplayConversion(benchmark::State &state)
{
    const HVPImage *source = photo(state.range(0) != 0).image();
    static const std::vector<uint8_t> profile = wideGamutProfile();
    const HVColorProfiles profiles{state.range(1) ? profile.data() : nullptr,
                                   state.range(1) ? int32_t(profile.size()) : 0, nullptr, 0};
    std::vector<uint8_t> bits(size_t(kWidth) * kHeight * 4);
    HVQtImage view{bits.data(), kWidth * 4, kWidth, kHeight, HVP_LAYOUT_BGRA32};
    for (auto _ : state) {
        if (hvHVPImage2QImage(&profiles, source, &view) != 1)
            state.SkipWithError(getErrMsg());
        benchmark::DoNotOptimize(bits.data());
    }
}

// Arguments: source and destination size in pixels, 4 samples a pixel.
void BM_Stretch(benchmark::State &state)
{
    const int sw = int(state.range(0)), sh = int(state.range(1));
    const int dw = int(state.range(2)), dh = int(state.range(3));
    std::vector<uint8_t> source(size_t(sw) * sh * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 2654435761u >> 24);
    std::vector<uint8_t> destination(size_t(dw) * dh * 4);
    for (auto _ : state) {
        if (copyBgraToBgraRect(source.data(), sw * 4, sw, sh, destination.data(), dw * 4, 0, 0, dw, dh, 4) != 1)
            state.SkipWithError(getErrMsg());
        benchmark::DoNotOptimize(destination.data());
    }
}

} // namespace

BENCHMARK(BM_DisplayConversion)
    ->ArgNames({"16bit", "profile"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Stretch)
    ->ArgNames({"sw", "sh", "dw", "dh"})
    ->Args({960, 540, 1920, 1080})    // a preview at decimation 2 pasted into a 1920 x 1080 view
    ->Args({1920, 1080, 3840, 2160})  // the pipeline's paste at decimation 2
    ->Args({3840, 2160, 1920, 1080})  // shrinking
    ->Args({1920, 1080, 1920, 1080})  // same size
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
