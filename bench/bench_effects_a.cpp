// Effects of the spatial group on a 24-megapixel photo (6000 x 4000, 8-bit): medians of three runs,
// wall time and the CPU time of all threads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "ImageRecord.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Size of the shared 8-bit photo, its depth map and every output.
constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

// Inputs shared by every benchmark: an 8-bit RGB image, an 8-bit depth mask of the same size, and
// a lens aperture made once by hvLensAperture. The image and the depth mask are each set as their
// own parent with decimation 1.
struct Photo {
    HVPImage image{};
    HVPImage depth{};
    HVPImage aperture{};
    Photo()
    {
        allocate(&image, HVP_LAYOUT_RGB8, kWidth, kHeight);
        allocate(&depth, HVP_LAYOUT_MASK8, kWidth, kHeight);
        image.parent = &image;
        image.decimation = 1;
        image.roiWidth = kWidth;
        image.roiHeight = kHeight;
        depth.parent = &depth;
        depth.decimation = 1;
        // Gradients, a per-plane offset and a 32-step texture from (x ^ y) & 31. For example, x =
        // 1, y = 2, p = 0 gives 7 + 26 + 0 + 3 = 36.
        for (int p = 0; p < 3; ++p)
            for (uint32_t y = 0; y < kHeight; ++y) {
                uint8_t *row = rowOf<uint8_t>(&image, p, y);
                for (uint32_t x = 0; x < kWidth; ++x)
                    row[x] = uint8_t((x * 7 + y * 13 + p * 50 + ((x ^ y) & 31)) & 255);
            }
        // Depth ramps down the rows: row 0 is 0, row 2000 is 127, row 3999 is 254.
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memset(rowOf<uint8_t>(&depth, 0, y), int(y * 255 / kHeight), kWidth);
        // Made once here, so building the aperture stays out of each lens-blur timing.
        hvLensAperture(nullptr, &aperture, 101, 6, -0.2f, 30, -0.5f, 0);
    }
    // Releases all three records, including the aperture that hvLensAperture filled.
    ~Photo()
    {
        release(&image);
        release(&depth);
        release(&aperture);
    }
};

// Built on first use. BM_PlainCopy, registered first, calls it before its timed loop, so in
// registration order the later lambdas that call photo() find it built.
Photo &photo()
{
    static Photo p;
    return p;
}

// One output record is reused for every iteration and released once after the loop.
void run(benchmark::State &state, const std::function<int32_t(HVPImage *)> &effect)
{
    HVPImage out{};
    for (auto _ : state) {
        if (effect(&out) != 1)
            state.SkipWithError(getErrMsg());
    }
    release(&out);
}

void BM_PlainCopy(benchmark::State &state)
{
    HVPImage &in = photo().image;
    run(state, [&](HVPImage *out) {
        // The code from prepareOutput is returned after the copies.
        const int32_t code = prepareOutput(&in, out, in.type);
        // Each plane copies stride times height bytes, row padding included.
        for (int p = 0; p < 3; ++p)
            std::memcpy(planeOf(out, p), planeOf(&in, p), size_t(in.stride) * in.height);
        return code;
    });
}

void BM_LensBlur(benchmark::State &state)
{
    // amount in hundredths: the blur radius is amount * 361 pixels on this photo
    const float amount = float(state.range(0)) / 100.0f;
    Photo &ph = photo();
    run(state, [&](HVPImage *out) {
        return hvLensBlur(nullptr, &ph.image, out, nullptr, &ph.aperture, amount, 0.5f, 0.85f, 1);
    });
}

void BM_LensBlurDOF(benchmark::State &state)
{
    Photo &ph = photo();
    run(state, [&](HVPImage *out) {
        return hvLensBlurDOF(nullptr, &ph.image, out, &ph.depth, &ph.aperture, 128, 10, 0.1f, 0.25f, 0.5f, 0.85f);
    });
}

void BM_MotionBlur(benchmark::State &state)
{
    // motion type (0 line, 1 zoom, 2 spin), level
    const int type = int(state.range(0));
    const int level = int(state.range(1));
    run(state, [&](HVPImage *out) { return hvMotionBlur(nullptr, &photo().image, out, type, level, 0, 0, 45); });
}

void BM_FishEye(benchmark::State &state)
{
    const int type = int(state.range(0));
    // 3000 and 2000 are half the photo's width and height.
    run(state, [&](HVPImage *out) { return hvFishEyeDistortion(nullptr, &photo().image, out, type, 0.5f, 3000, 2000); });
}

void BM_GeomDistortion(benchmark::State &state)
{
    const int type = int(state.range(0));
    run(state, [&](HVPImage *out) { return hvGeomDistortion(nullptr, &photo().image, out, type, 0, 0, 0.5f, 0.5f, 1, 1); });
}

void BM_SplitPrism(benchmark::State &state)
{
    run(state, [&](HVPImage *out) {
        return hvSplitPrism(nullptr, &photo().image, out, nullptr, 0, 0, 5, 3, 45, 50, 1);
    });
}

void BM_Diffusion(benchmark::State &state)
{
    // The same three levels are passed for both level arguments.
    const float levels[3] = {0.8f, 0.8f, 0.8f};
    run(state, [&](HVPImage *out) {
        return hvDiffusion(nullptr, &photo().image, out, 0.5f, levels, levels, 0.7f, 0);
    });
}

void BM_Reflector(benchmark::State &state)
{
    run(state, [&](HVPImage *out) { return hvReflector(nullptr, &photo().image, out, 1, 0.5f, 0.5f, 0.5f, 0); });
}

void BM_SharpenDetial(benchmark::State &state)
{
    // radius; from 3 the edge-energy blur is worked on a reduced copy
    const float radius = float(state.range(0));
    run(state, [&](HVPImage *out) {
        return hvSharpenDetial(nullptr, &photo().image, nullptr, out, radius, 1.5f, 1, 0.1f, 1, 0.5f);
    });
}

void BM_DepthMapToBlurMap(benchmark::State &state)
{
    run(state, [&](HVPImage *out) { return hvDepthMapToBlurMap(nullptr, &photo().depth, out, 128, 10, 0.2f); });
}

// CPU is that of every thread of the process: on a busy machine it shows the work when wall time
// mostly shows the wait.
#define HV_BENCH(b)                                                                                          \
    BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)    \
        ->MeasureProcessCPUTime()->UseRealTime()
// Exactly one run per repetition, three repetitions, so each 24-megapixel effect is timed three
// times in all.
HV_BENCH(BM_PlainCopy);
// By the rule in BM_LensBlur, 2 gives a radius of about 7 pixels and 100 one of 361.
HV_BENCH(BM_LensBlur)->Arg(2)->Arg(3)->Arg(5)->Arg(10)->Arg(25)->Arg(100);
HV_BENCH(BM_LensBlurDOF);
// The line type is measured only at level 20. Zoom and spin are measured at 20 and 100.
HV_BENCH(BM_MotionBlur)->Args({0, 20})->Args({1, 20})->Args({1, 100})->Args({2, 20})->Args({2, 100});
HV_BENCH(BM_FishEye)->Arg(0)->Arg(1);
HV_BENCH(BM_GeomDistortion)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
HV_BENCH(BM_SplitPrism);
HV_BENCH(BM_Diffusion);
HV_BENCH(BM_Reflector);
// 2 and 3 sit on either side of the radius at which the reduced copy starts.
HV_BENCH(BM_SharpenDetial)->Arg(2)->Arg(3);
HV_BENCH(BM_DepthMapToBlurMap);
} // namespace

BENCHMARK_MAIN();
