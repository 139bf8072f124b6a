// Point operations and masks on a 24-megapixel photo, against a plain copy of the same photo.
// Run: build/bench/bench_effects_b [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ImageRecord.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

// Owns one HVPImage: zeroed, its own parent at decimation 1, and released on destruction. The
// sized constructor allocates it with the whole image as region of interest. The default one stays
// unallocated, for an effect to fill as output.
class Record
{
public:
    Record() { clear(); }
    Record(uint32_t layout, uint32_t width, uint32_t height)
    {
        clear();
        allocate(&m_image, layout, width, height);
        m_image.roiWidth = width;
        m_image.roiHeight = height;
    }
    ~Record() { release(&m_image); }
    HVPImage *get() { return &m_image; }

private:
    // Zeroes every field before allocation, so fields allocate does not set stay zero.
    void clear()
    {
        std::memset(&m_image, 0, sizeof m_image);
        m_image.parent = &m_image;
        m_image.decimation = 1;
    }
    HVPImage m_image;
};

// A photo-like pattern: smooth gradients with some texture, the same every run; separable, so
// painting 24 megapixels stays quick.
void paint(HVPImage *image, int phase)
{
    // across and texture depend only on x and the plane, down only on y. So the inner loop does a
    // multiply-add and no trigonometry per sample.
    std::vector<double> across(image->width);
    std::vector<double> texture(image->width);
    std::vector<double> down(image->height);
    for (uint32_t y = 0; y < image->height; ++y)
        down[y] = std::cos(y * 0.003);
    for (int p = 0; p < planeCount(image->type); ++p) {
        for (uint32_t x = 0; x < image->width; ++x) {
            across[x] = 0.3 * std::sin(x * 0.002 + p + phase);
            texture[x] = 0.1 * std::sin(x * 0.31 + p + phase);
        }
        for (uint32_t y = 0; y < image->height; ++y) {
            uint8_t *row = rowOf<uint8_t>(image, p, y);
            for (uint32_t x = 0; x < image->width; ++x) {
                // The texture index shifts 7 per row and wraps at the width. For example, x =
                // 5999, y = 1 reads texture[6].
                const double v = 0.5 + across[x] * down[y] + texture[(x + 7 * y) % image->width];
                // v stays within 0.1 to 0.9, so s stays within 25 to 229 and needs no clamp.
                const int s = int(v * 255.0);
                // 16-bit samples are s times 128, so they span 3200 to 29312.
                if (is16Bit(image))
                    reinterpret_cast<uint16_t *>(row)[x] = uint16_t(s * 128);
                else
                    row[x] = uint8_t(s);
            }
        }
    }
}

// A painted 24-megapixel record, made once.
class Painted
{
public:
    // Paints the record once, at construction. phase shifts the pattern, so phase 2 gives photoB
    // other content.
    Painted(uint32_t layout, int phase) : m_record(layout, kWidth, kHeight) { paint(m_record.get(), phase); }
    HVPImage *get() { return m_record.get(); }

private:
    Record m_record;
};

HVPImage *photo()
{
    // A function-local static, so the record is painted on the first call and reused afterwards.
    static Painted image(HVP_LAYOUT_RGB8, 0);
    return image.get();
}

// A second 8-bit photo for the two-image effects, with other content.
HVPImage *photoB()
{
    static Painted image(HVP_LAYOUT_RGB8, 2);
    return image.get();
}

HVPImage *photo16()
{
    static Painted image(HVP_LAYOUT_RGB16, 0);
    return image.get();
}

HVPImage *mask()
{
    // paint loops over planeCount, so the mask gets as many planes as its layout has.
    static Painted image(HVP_LAYOUT_MASK8, 0);
    return image.get();
}

// Every input is painted before any timing starts.
void paintInputs()
{
    photo();
    photoB();
    photo16();
    mask();
}

// Runs `call(output)` repeatedly into one output record, as an editor rerunning a filter does.
template <typename F>
void runEffect(benchmark::State &state, F &&call)
{
    // Painting 24-megapixel records takes longer than most effects, so it is forced before the
    // loop rather than on the first timed call.
    paintInputs();
    // One output record serves every iteration, so each call after the first writes into a record
    // that a previous call filled.
    Record output;
    for (auto _ : state) {
        const int32_t code = call(output.get());
        if (code != 1) {
            state.SkipWithError(getErrMsg());
            // Stops at the first failure rather than repeating it.
            break;
        }
        benchmark::DoNotOptimize(output.get()->plane0);
    }
}

// The yardstick: every plane copied row by row on all cores (argument: bits per sample).
void BM_PlainCopy(benchmark::State &state)
{
    paintInputs();
    // 16 selects the 16-bit photo. Any other argument selects the 8-bit one.
    HVPImage *in = state.range(0) == 16 ? photo16() : photo();
    // Row bytes exclude padding: 6000 for 8-bit, 12000 for 16-bit.
    const size_t rowBytes = size_t(in->width) * bytesPerSample(in->type);
    Record output;
    for (auto _ : state) {
        // prepareOutput runs inside the timed loop, as the effects prepare their outputs in their
        // own timings.
        prepareOutput(in, output.get(), in->type);
        Progress progress(nullptr);
        // parallelFor hands each worker a range [y0, y1) of rows, and each worker copies those
        // rows of all three planes.
        parallelFor(progress, in->height, [&](int64_t y0, int64_t y1) {
            for (int p = 0; p < 3; ++p)
                for (int64_t y = y0; y < y1; ++y)
                    std::memcpy(rowOf<uint8_t>(output.get(), p, y), rowOf<uint8_t>(in, p, y), rowBytes);
        });
        benchmark::DoNotOptimize(output.get()->plane0);
    }
}

void BM_Temperature(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) { return hvTemperature(nullptr, photo(), out, 3000); });
}

void BM_Temperature16(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) { return hvTemperature(nullptr, photo16(), out, 3000); });
}

void BM_AdjustmentTone(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) {
        return hvAdjustment(nullptr, photo(), out, 0, 0.2f, 0.3f, 0.2f, -0.2f, 0.0f, 0.0f, 0.1f, 0.2f, 30.0f);
    });
}

void BM_AdjustmentSaturation(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) {
        // Identical to the tone case except the sixth and seventh values, 0.3 and 0.4 instead of
        // 0, so the difference shows what those two cost.
        return hvAdjustment(nullptr, photo(), out, 0, 0.2f, 0.3f, 0.2f, -0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 30.0f);
    });
}

void BM_ColorFiltering(benchmark::State &state)
{
    const float k[3] = {0, 50, 0};
    const float c[3] = {50, 0, 1};
    runEffect(state, [&](HVPImage *out) { return hvColorFiltering(nullptr, photo(), out, nullptr, k, c); });
}

void BM_ColorFilteringMasked(benchmark::State &state)
{
    const float k[3] = {0, 50, 0};
    const float c[3] = {50, 0, 1};
    // The same as BM_ColorFiltering but with the mask, so the pair shows the mask's cost.
    runEffect(state, [&](HVPImage *out) { return hvColorFiltering(nullptr, photo(), out, mask(), k, c); });
}

// Argument: the hue turn in degrees (0 keeps each colour's hue and skips the colour rebuild).
void BM_HLSColorSpaceAdjust(benchmark::State &state)
{
    // 20 makes the hue turn. 0 takes the path without the colour rebuild.
    const float shift = float(state.range(0));
    runEffect(state, [shift](HVPImage *out) {
        return hvHLSColorSpaceAdjust(nullptr, photo(), out, 30.0f, 40.0f, 0.2f, 0.3f, shift);
    });
}

// Generated on the first call from mask(), with the arguments BM_VignetteMaskGen times, and kept
// afterwards.
HVPImage *vignetteMask()
{
    static Record image;
    static bool made = false;
    if (!made) {
        hvVignetteMaskGen(nullptr, mask(), image.get(), 0, 0.5f, 0.4f, 0.1f);
        made = true;
    }
    return image.get();
}

void BM_VignetteMaskGen(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) { return hvVignetteMaskGen(nullptr, mask(), out, 0, 0.5f, 0.4f, 0.1f); });
}

void BM_Vignette(benchmark::State &state)
{
    // Called before runEffect so the mask is made outside the timing. The lambda then gets the
    // cached record.
    vignetteMask();
    runEffect(state, [](HVPImage *out) { return hvVignette(nullptr, photo(), vignetteMask(), out, 0.8f); });
}

// Arguments: grain type (0 monochrome, 1 colour) and size in percent (the finest grain remakes
// its lattice rows most often).
void BM_AddGrain(benchmark::State &state)
{
    const int type = int(state.range(0));
    // Percent to fraction: 30 gives 0.3, 100 gives 1.0, 0 gives the finest grain.
    const float size = float(state.range(1)) / 100.0f;
    runEffect(state, [type, size](HVPImage *out) { return hvAddGrain(nullptr, photo(), out, type, 0.5f, size); });
}

void BM_AlphaBlend(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) { return hvAlphaBlend(nullptr, photo(), photoB(), mask(), out, 3); });
}

void BM_AlphaBlendC(benchmark::State &state)
{
    const uint16_t colour[3] = {60000, 30000, 10000};
    runEffect(state, [&](HVPImage *out) { return hvAlphaBlendC(nullptr, photo(), colour, mask(), out, 0); });
}

void BM_ArOp(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) { return hvArOp(nullptr, photo(), photoB(), out, 1); });
}

void BM_MaskAdjust(benchmark::State &state)
{
    // 0 measures without feathering, 50 with a feather of 0.5.
    const float feather = float(state.range(0)) / 100.0f;
    runEffect(state, [feather](HVPImage *out) { return hvMaskAdjust(nullptr, mask(), out, 0.3f, 0.5f, feather, 1.2f, 5, 10, 240); });
}

void BM_NaturalMaskGen(benchmark::State &state)
{
    const int type = int(state.range(0));
    runEffect(state, [type](HVPImage *out) {
        return hvNaturalMaskGen(nullptr, mask(), out, type, 2000, 3000, 0.1f, 20, 0.5f, 0.4f, false);
    });
}

void BM_AdaptiveExposure(benchmark::State &state)
{
    runEffect(state, [](HVPImage *out) {
        return hvAdaptiveExposure(nullptr, photo(), out, 0.7f, 20, 0.2f, 0.1f, 0.1f, 0.1f, 0.2f);
    });
}

} // namespace

// No iteration count is set here, so the library picks one per case.
#define HV_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()

HV_BENCH(BM_PlainCopy)->Arg(8)->Arg(16);
HV_BENCH(BM_Temperature);
HV_BENCH(BM_Temperature16);
HV_BENCH(BM_AdjustmentTone);
HV_BENCH(BM_AdjustmentSaturation);
HV_BENCH(BM_ColorFiltering);
HV_BENCH(BM_ColorFilteringMasked);
HV_BENCH(BM_HLSColorSpaceAdjust)->Arg(20)->Arg(0);
HV_BENCH(BM_VignetteMaskGen);
HV_BENCH(BM_Vignette);
// Both grain types at size 0.3 and at the finest size 0, plus colour grain at size 1.
HV_BENCH(BM_AddGrain)->Args({0, 30})->Args({1, 30})->Args({0, 0})->Args({1, 0})->Args({1, 100});
HV_BENCH(BM_AlphaBlend);
HV_BENCH(BM_AlphaBlendC);
HV_BENCH(BM_ArOp);
HV_BENCH(BM_MaskAdjust)->Arg(0)->Arg(50);
HV_BENCH(BM_NaturalMaskGen)->Arg(0)->Arg(1);
HV_BENCH(BM_AdaptiveExposure);

BENCHMARK_MAIN();
