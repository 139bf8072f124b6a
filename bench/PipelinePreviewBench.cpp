// A preview run through the editor's whole pipeline on a 24-megapixel night photo: region copy
// at the view's decimation, the shipped Star Filter script through the filter module, effect
// plug-in and engine, display conversion, and the paste into the view image.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>

#include <lcms2.h>

#include <cstdlib>
#include <memory>

#include "HVFiltersAndEffectsModule.h"
#include "HvImProc.h"
#include "HvImageDataHost.h"
#include "MyImageData.h"
#include "NightPhoto.h"

namespace {

// The photo's size, 24 megapixels. The host's view image and every centred region below are worked
// out from these two.
const int kWidth = 6000;
const int kHeight = 4000;

// The window: one full-size view image.
class BenchHost : public HvImageDataHost
{
public:
    // The view has the whole photo's size and starts black, so a target rectangle in photo
    // coordinates, as BM_PasteIntoView builds, lies inside it.
    BenchHost() : view(kWidth, kHeight, QImage::Format_ARGB32) { view.fill(Qt::black); }
    // There is no window, and the progress and repaint overrides do nothing, so their cost stays
    // out of the timings.
    QWidget *imageDataWindow() override { return nullptr; }
    QFileInfo currentFilterFile() const override { return filter; }
    void updateProgressBar(int, int) override {}
    int previewViewCount() const override { return 1; }
    QImage *previewViewImage(int) override { return &view; }
    int previewViewMode(int) const override { return 3; }
    void repaintPreviewView(int, const QRect &) override {}
    void loadPresetValues(PresetItem *) override {}

    // Handed to MyImageData::setup by Pipeline and returned by previewViewImage for the single
    // view.
    QImage view;
    // Set once by Pipeline to the Star Filter script path. currentFilterFile returns it.
    QFileInfo filter;
};

// A wide-gamut source profile, so the display conversion has colour management to do.
QByteArray wideGamutProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One 2.2 gamma curve serves all three channels. It is freed once the profile has been built
    // from it.
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // The first save, with a null buffer, only reports the size. The second fills a buffer of
    // exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), 0);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    // Only the serialized bytes leave the function, so the caller holds no lcms handle.
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
    return bytes;
}

// All that a preview run needs, built once: a 16-bit 6000 x 4000 photo, the profile bytes, the
// engine context, the host and the filter module with its image data. Members are constructed in
// declaration order and destroyed in reverse. So photo and host exist before data's setup reads
// the photo planes and the view, and they outlive data.
struct Pipeline {
    NightPhoto photo{[] {
        NightPhoto::Options o;
        o.width = kWidth;
        o.height = kHeight;
        o.sixteenBit = true;
        return o;
    }()};
    // Built once with the pipeline and reused by each case that turns the source profile on.
    QByteArray profile = wideGamutProfile();
    HvImProc context;
    BenchHost host;
    std::unique_ptr<HVFiltersAndEffectsModule> module;
    std::unique_ptr<MyImageData> data;

    Pipeline()
    {
        // HV_BIN_DIR overrides the build-time default directory that holds Filters and Masks.
        const QString bin = QString::fromLocal8Bit(std::getenv("HV_BIN_DIR") ? std::getenv("HV_BIN_DIR")
                                                                                : HV_BIN_DIR_DEFAULT);
        host.filter = QFileInfo(bin + QStringLiteral("/Filters/StarFilter.js"));
        module.reset(new HVFiltersAndEffectsModule(nullptr, bin + QStringLiteral("/Filters"), bin,
                                                   bin + QStringLiteral("/Masks")));
        data.reset(new MyImageData(&host));
        const HVPImage *image = photo.image();
        // The photo's planes and stride go to the image data, so the photo must outlive data,
        // which the member order ensures.
        data->setup(image->plane0, image->plane1, image->plane2, int(image->stride), 33, kWidth, kHeight, &host.view);
        data->setFilterModule(module.get());
        QRect whole(0, 0, kWidth, kHeight);
        // Starts with the whole photo at decimation 1 so setupIOImages has a region to prepare
        // before the filter is set up.
        data->setInRectDec(whole, 1);
        data->setupIOImages();
        // Without the filter no benchmark can run, so a failure ends the process.
        if (module->setupFilter(host.filter) != 1)
            std::abort();
    }

    // Parameters are keyed by group id, not name. The loop sets the value in each group whose name
    // matches, and does nothing if none matches.
    void setValue(const QString &group, const QString &name, double value)
    {
        const ParameterGroupMap groups = module->parameterGroups();
        for (auto g = groups.constBegin(); g != groups.constEnd(); ++g)
            if (g.value()->name == group)
                module->setParameterValue(g.key(), name, value);
    }
};

Pipeline &pipeline()
{
    static Pipeline p;
    return p;
}

// Arguments: decimation, 1 for the full look (rainbow, secondary points, glow, ring), 1 for a
// wide-gamut source profile, ray length in percent of the diagonal (the filter's Size; 50 is
// its default, and rays that long reach into the view from lights anywhere in the photo).
void BM_PreviewRun(benchmark::State &state)
{
    Pipeline &p = pipeline();
    const int dec = int(state.range(0));
    const bool full = state.range(1) != 0;
    // The optional effects share one strength: 0.5 with the full look, 0 otherwise.
    const double extra = full ? 0.5 : 0.0;
    // Secondary Points sits in both Color Adjustments and Additional Effects. setValue touches
    // only the named group, so both loops set it.
    for (const char *name : {"RainBow Strength", "Secondary Points"})
        p.setValue(QStringLiteral("Color Adjustments"), QString::fromLatin1(name), extra);
    for (const char *name : {"Secondary Points", "Glow", "Ring Flare"})
        p.setValue(QStringLiteral("Additional Effects"), QString::fromLatin1(name), extra);
    p.setValue(QStringLiteral("Color Adjustments"), QStringLiteral("RainBow Frequency"), full ? 2.0 : 0.0);
    // Size is passed as a fraction: 50 gives 0.5, 10 gives 0.1.
    p.setValue(QStringLiteral("Main Adjustments"), QStringLiteral("Size"), double(state.range(3)) / 100.0);
    // The pipeline is shared across cases, so the profile is set either way. Otherwise a previous
    // case's setting would carry over.
    if (state.range(2))
        p.context.setSourceProfile(reinterpret_cast<const uint8_t *>(p.profile.constData()), p.profile.size());
    else
        p.context.setSourceProfile(nullptr, 0);
    // A 1920 x 1080 view: at decimation d it shows a region d times as large, centred.
    const int w = 1920 * dec;
    // At decimation 1 the region is 1920 x 1080 at (2040, 1460). At decimation 2 it is 3840 x 2160
    // at (1080, 920).
    const int h = 1080 * dec;
    QRect region((kWidth - w) / 2, (kHeight - h) / 2, w, h);
    for (auto _ : state) {
        // Setting the region is part of each timed run, as in a preview, before doFilter works
        // through the pipeline.
        p.data->setInRectDec(region, dec);
        if (p.data->doFilter(p.host.filter) != 1)
            state.SkipWithError("the preview run failed");
    }
}

// The pipeline's own steps around the filter, for a 1920 x 1080 region at full resolution.
void BM_RegionCopy(benchmark::State &state)
{
    Pipeline &p = pipeline();
    // The same centred 1920 x 1080 region, at (2040, 1460).
    QRect region((kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080);
    // Set outside the loop, so only setupIOImages is timed.
    p.data->setInRectDec(region, 1);
    for (auto _ : state)
        if (p.data->setupIOImages() != 1)
            state.SkipWithError("the region copy failed");
}

void BM_DisplayConversion(benchmark::State &state)
{
    Pipeline &p = pipeline();
    QRect region((kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080);
    p.data->setInRectDec(region, 1);
    // Prepared once here because refreshOriginalImage reads the first input.
    p.data->setupIOImages();
    if (state.range(0))
        p.context.setSourceProfile(reinterpret_cast<const uint8_t *>(p.profile.constData()), p.profile.size());
    else
        p.context.setSourceProfile(nullptr, 0);
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (auto _ : state)
        if (p.data->refreshOriginalImage(p.data->inputs().first(), image) != 1)
            state.SkipWithError("the conversion failed");
}

void BM_PasteIntoView(benchmark::State &state)
{
    Pipeline &p = pipeline();
    const int dec = int(state.range(0));
    QImage processed(1920, 1080, QImage::Format_ARGB32);
    processed.fill(Qt::gray);
    // At decimation 2 the target is 3840 x 2160 at (1080, 920), twice as wide and high as the
    // processed image.
    const QRect target((kWidth - 1920 * dec) / 2, (kHeight - 1080 * dec) / 2, 1920 * dec, 1080 * dec);
    for (auto _ : state)
        p.data->pasteProcessedImage(processed, target);
}

} // namespace

BENCHMARK(BM_RegionCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DisplayConversion)->ArgName("profile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PasteIntoView)->ArgName("dec")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(9)->ReportAggregatesOnly(true);
// The preview run sets region and profile itself, so it does not depend on what earlier cases left
// in the shared pipeline. Each repetition is fixed at 5 runs.
BENCHMARK(BM_PreviewRun)
    ->ArgNames({"dec", "full", "profile", "size"})
    ->Args({1, 0, 0, 50})
    ->Args({1, 0, 0, 10})
    ->Args({1, 1, 0, 10})
    ->Args({1, 1, 1, 10})
    ->Args({1, 1, 1, 50})
    ->Args({2, 1, 1, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Must precede QApplication so it can be built without a display. The pipeline, built lazily
    // on the first pipeline() call, needs that application to exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication may remove the Qt options it recognizes from argc and argv first, so the
    // benchmark library parses the rest.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
