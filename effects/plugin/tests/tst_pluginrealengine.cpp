// The built plug-in with the real engine library: the plug-in's folder (build/bin) holds both,
// and no engine is loaded in this process before the plug-in asks for it.
#include <QtTest>

#include <cstring>
#include <vector>

#include <QImage>

#include "EffectTestRecords.h"
#include "HVEffectInterface.h"

namespace {

// Caller-owned planes and a whole-image record over them.
class PixelImage
{
public:
    // setWholeImage fills in the layout, size and channel count. One buffer then holds every plane
    // back to back, each stride times height bytes. For RGB8 at 96 by 64: stride 96, 6144 bytes
    // per plane, plane1 at offset 6144, plane2 at 12288. A one-channel mask gets null plane1 and
    // plane2.
    PixelImage(uint32_t layout, uint32_t width, uint32_t height, uint16_t fill)
    {
        EffectTestRecords::setWholeImage(record, layout, width, height);
        const int planes = record.channels;
        const uint32_t bytes = (layout & HVP_LAYOUT_16BIT_FLAG) ? 2 : 1;
        m_samples.assign(size_t(width) * height * bytes * planes, 0);
        // The stride counts bytes, so a 16-bit row of 96 samples is 192 bytes.
        record.stride = width * bytes;
        uint8_t *plane = m_samples.data();
        record.plane0 = plane;
        record.plane1 = planes == 3 ? plane + size_t(record.stride) * height : nullptr;
        record.plane2 = planes == 3 ? plane + 2 * size_t(record.stride) * height : nullptr;
        // Filling goes through set so that 16-bit values are stored the same way tests later read
        // them.
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    set(&record, p, x, y, fill);
    }
    // Copying is deleted because record's plane pointers point into m_samples; a copy would point
    // into the original's buffer.
    PixelImage(const PixelImage &) = delete;
    PixelImage &operator=(const PixelImage &) = delete;

    // Picks the plane by index and advances by stride bytes per row. A 16-bit sample is copied as
    // two bytes in host order, with no alignment needed for the row.
    static void set(HVPImage *image, int plane, uint32_t x, uint32_t y, uint16_t value)
    {
        uint8_t *row = (plane == 0 ? image->plane0 : plane == 1 ? image->plane1 : image->plane2)
                       + size_t(y) * image->stride;
        if (image->type & HVP_LAYOUT_16BIT_FLAG)
            std::memcpy(row + 2 * x, &value, 2);
        else
            row[x] = uint8_t(value);
    }
    // Returns the byte as is for 8-bit layouts. For 16-bit layouts it returns the two-byte sample
    // read back the same way set wrote it.
    static int get(const HVPImage *image, int plane, uint32_t x, uint32_t y)
    {
        const uint8_t *row = (plane == 0 ? image->plane0 : plane == 1 ? image->plane1 : image->plane2)
                             + size_t(y) * image->stride;
        if (!(image->type & HVP_LAYOUT_16BIT_FLAG))
            return row[x];
        int16_t value;
        std::memcpy(&value, row + 2 * x, 2);
        return value;
    }

    // Public so tests can put &record straight into input lists and compare its size fields.
    HVPImage record;

private:
    // Owns all sample memory; record's plane pointers stay valid only while this vector is neither
    // resized nor destroyed.
    std::vector<uint8_t> m_samples;
};

// The files mapped into this process.
QString loadedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Linux's /proc/self/maps lists every mapped file. An unreadable file gives an empty string,
    // so a contains() check on it then fails.
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

// A progress callback that lets the engine continue. stopNow returns 0, which
// stopRequestGivesStatus14 expects to end the run with the stopped status.
int32_t keepGoing(int32_t, int32_t, void *)
{
    return 1;
}

int32_t stopNow(int32_t, int32_t, void *)
{
    return 0;
}

// One effect step over a dark image with a few highlights, a full mask and an empty output.
struct Step {
    // The input is black except one white sample per plane at the centre, which is (48, 32) at the
    // default 96 by 64. The second image is a flat level, and the mask is fully set. Step is not
    // copyable, because its PixelImage members are not.
    explicit Step(uint32_t layout, uint32_t width = 96, uint32_t height = 64)
        : input(layout, width, height, 0)
        , second(layout, width, height, (layout & HVP_LAYOUT_16BIT_FLAG) ? 8000 : 60)
        , mask(HVP_LAYOUT_MASK8, width, height, 255)
    {
        const uint16_t white = (layout & HVP_LAYOUT_16BIT_FLAG) ? HVP_SAMPLE16_MAX : 255;
        for (int p = 0; p < 3; ++p)
            PixelImage::set(&input.record, p, width / 2, height / 2, white);
        // The output is an all-zero record for the engine to fill. This is also why failure tests
        // can check that plane0 stays null.
        std::memset(&output, 0, sizeof output);
        // Zeroing the progress block first leaves every field not set below at 0.
        std::memset(&inputs.progress, 0, sizeof inputs.progress);
        inputs.images = {&input.record, &second.record};
        inputs.masks = {&mask.record};
        inputs.progress.stepProgress = 100000;
        inputs.progress.progressScale = 100000;
        inputs.progress.progressCallback = keepGoing;
        outputs = {&output};
        // io points at members of this Step, so the Step must outlive every applyEffect call that
        // uses io.
        io = {&inputs, &outputs};
    }

    PixelImage input;
    PixelImage second;
    PixelImage mask;
    HVPImage output;
    HVEffectInputs inputs;
    QVector<HVPImage *> outputs;
    HVEffectPluginIO io;
};

} // namespace

// Until the engine has the star filter, its tests have nothing to run on.
#define HV_REQUIRE_STAR_FILTER()                                                                     \
    if (!engineHas({QStringLiteral("hvStarFilter")}))                                                \
    QSKIP("the engine has no hvStarFilter yet")

class PluginRealEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void engineFoundBesideThePlugin();
    void effectRunsWhenTheEngineHasIt_data();
    void effectRunsWhenTheEngineHasIt();
    void starFilterDrawsFromHighlights_data();
    void starFilterDrawsFromHighlights();
    void stopRequestGivesStatus14();
    void engineFailureGivesStatus6AndText();

private:
    bool engineHas(const QStringList &functions) const;

    HVEffectInterface *m_plugin = nullptr;
    // Holds custom.png, the mask file the custom-mask effects read.
    QTemporaryDir m_folder;
};

void PluginRealEngineTest::initTestCase()
{
    const QString bin = qEnvironmentVariable("HV_BIN_DIR");
    // Checking that no engine is mapped before the plug-in loads lets engineFoundBesideThePlugin
    // prove the plug-in itself loaded the engine from its own folder.
    QVERIFY2(!loadedLibraries().contains(QLatin1String("libhviglint10")), "an engine is loaded already");
    QPluginLoader loader(QDir(bin).filePath(QStringLiteral("libglintplugin.so")));
    QObject *instance = loader.instance();
    QVERIFY2(instance, qPrintable(loader.errorString()));
    m_plugin = static_cast<HVEffectInterface *>(instance->qt_metacast(HVEffectInterface_iid));
    QVERIFY(m_plugin);

    QVERIFY(m_folder.isValid());
    // The mask is a 32 by 32 black square with a white 16 by 16 block from 8 to 23 on both axes.
    QImage customMask(32, 32, QImage::Format_Grayscale8);
    customMask.fill(0);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            customMask.setPixel(x, y, qRgb(255, 255, 255));
    QVERIFY(customMask.save(m_folder.filePath(QStringLiteral("custom.png"))));
}

// Loads the engine by path and resolves each name. It is false if the library will not load or if
// any name is absent; an empty list gives true whenever the library loads.
bool PluginRealEngineTest::engineHas(const QStringList &functions) const
{
    QLibrary engine(QDir(qEnvironmentVariable("HV_BIN_DIR")).filePath(QStringLiteral("libhviglint10.so")));
    if (!engine.load())
        return false;
    for (const QString &function : functions)
        if (!engine.resolve(function.toLatin1().constData()))
            return false;
    return true;
}

void PluginRealEngineTest::engineFoundBesideThePlugin()
{
    Step step(HVP_LAYOUT_RGB8);
    m_plugin->libParamsMap(QStringLiteral("starfilter"));
    // Any status other than library-not-loaded shows the engine was found, even if hvStarFilter
    // itself is absent.
    QVERIFY(m_plugin->applyEffect(QStringLiteral("starfilter"), &step.io) != HV_STATUS_LIBRARY_NOT_LOADED);
    m_plugin->deAlloc(&step.output);

    // canonicalPath resolves symbolic links, so the path matches the form listed in
    // /proc/self/maps.
    const QString engine = QDir(qEnvironmentVariable("HV_BIN_DIR")).canonicalPath() + QStringLiteral("/libhviglint10.so");
    QVERIFY2(loadedLibraries().contains(engine), qPrintable(engine));
}

void PluginRealEngineTest::effectRunsWhenTheEngineHasIt_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<bool>("writesOutput");
    // Each row names the engine functions its effect calls; an effect passes only if the engine
    // exports all of them. Every row expects output.
    QTest::newRow("refocus") << "refocus" << QStringList{"hvSharpenDetial"} << true;
    QTest::newRow("lensblur") << "lensblur" << QStringList{"hvLensAperture", "hvLensBlur"} << true;
    QTest::newRow("adjustment") << "adjustment" << QStringList{"hvAdjustment"} << true;
    QTest::newRow("vignette") << "vignette" << QStringList{"hvVignetteMaskGen"} << true;
    QTest::newRow("grain") << "grain" << QStringList{"hvAddGrain"} << true;
    QTest::newRow("motionblur") << "motionblur" << QStringList{"hvMotionBlur"} << true;
    QTest::newRow("blend") << "blend" << QStringList{"hvAlphaBlend"} << true;
    QTest::newRow("colorblend") << "colorblend" << QStringList{"hvAlphaBlendC"} << true;
    QTest::newRow("maskadjust") << "maskadjust" << QStringList{"hvMaskAdjust"} << true;
    QTest::newRow("vignette2") << "vignette2" << QStringList{"hvMaskAdjust", "hvVignette"} << true;
    QTest::newRow("customblur") << "customblur" << QStringList{"hvLensAperture", "hvNaturalMaskGen", "hvLensBlur"}
                                << true;
    QTest::newRow("fisheye") << "fisheye" << QStringList{"hvFishEyeDistortion"} << true;
    QTest::newRow("gradcolor") << "gradcolor" << QStringList{"hvLensAperture", "hvNaturalMaskGen"} << true;
    QTest::newRow("colortone") << "colortone" << QStringList{"hvColorFiltering"} << true;
    QTest::newRow("naturalmask") << "naturalmask" << QStringList{"hvLensAperture", "hvNaturalMaskGen"} << true;
    QTest::newRow("geomdistortion") << "geomdistortion" << QStringList{"hvGeomDistortion"} << true;
    QTest::newRow("doflensblur") << "doflensblur" << QStringList{"hvLensAperture", "hvLensBlurDOF"} << true;
    QTest::newRow("depth2blurmap") << "depth2blurmap" << QStringList{"hvDepthMapToBlurMap"} << true;
    QTest::newRow("prism") << "prism" << QStringList{"hvSplitPrism"} << true;
    QTest::newRow("custommask") << "custommask" << QStringList{"hvCustomMaskLoad"} << true;
    QTest::newRow("doflensblurcustom")
        << "doflensblurcustom"
        << QStringList{"hvLensAperture", "hvCustomMaskLoad", "hvModifyAperture", "hvLensBlurDOF"} << true;
    QTest::newRow("diffusion") << "diffusion" << QStringList{"hvDiffusion"} << true;
    QTest::newRow("adaptexp") << "adaptexp" << QStringList{"hvAdaptiveExposure"} << true;
    QTest::newRow("hlsadjust") << "hlsadjust" << QStringList{"hvHLSColorSpaceAdjust"} << true;
    QTest::newRow("starfilter") << "starfilter" << QStringList{"hvStarFilter"} << true;
    QTest::newRow("reflector") << "reflector" << QStringList{"hvReflector"} << true;
    QTest::newRow("temperature") << "temperature" << QStringList{"hvTemperature"} << true;
    QTest::newRow("arop") << "arop" << QStringList{"hvArOp"} << true;
}

void PluginRealEngineTest::effectRunsWhenTheEngineHasIt()
{
    QFETCH(QString, effect);
    QFETCH(QStringList, functions);
    QFETCH(bool, writesOutput);
    Step step(HVP_LAYOUT_RGB8);
    m_plugin->libParamsMap(effect);
    // The mask file is set for the custom-mask effects and cleared right after the run, because
    // the plug-in instance is shared by every row and test.
    m_plugin->setMaskFilename(m_folder.filePath(QStringLiteral("custom.png")));

    const int status = m_plugin->applyEffect(effect, &step.io);
    m_plugin->setMaskFilename(QString());
    // When any needed function is absent, the missing-function status is the only accepted
    // outcome; otherwise the run must succeed.
    if (!engineHas(functions)) {
        QCOMPARE(status, int(HV_STATUS_FUNCTION_MISSING));
        m_plugin->deAlloc(&step.output);
        return;
    }
    QVERIFY2(status == HV_STATUS_SUCCESS, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(m_plugin->errorString())));
    if (writesOutput) {
        QCOMPARE(step.output.width, step.input.record.width);
        QCOMPARE(step.output.height, step.input.record.height);
        QVERIFY(step.output.plane0);
    }
    // deAlloc releases the engine-owned output and must clear plane0.
    m_plugin->deAlloc(&step.output);
    QVERIFY(!step.output.plane0);
}

void PluginRealEngineTest::starFilterDrawsFromHighlights_data()
{
    QTest::addColumn<uint>("layout");
    QTest::newRow("8-bit") << uint(HVP_LAYOUT_RGB8);
    QTest::newRow("16-bit") << uint(HVP_LAYOUT_RGB16);
}

void PluginRealEngineTest::starFilterDrawsFromHighlights()
{
    HV_REQUIRE_STAR_FILTER();
    QFETCH(uint, layout);
    Step step(layout);
    // libParamsMap returns the effect's parameter map, so these inserts change what the following
    // applyEffect passes to the engine.
    QMap<QString, float> *parameters = m_plugin->libParamsMap(QStringLiteral("starfilter"));
    parameters->insert(QStringLiteral("threshold"), 0.5f);
    parameters->insert(QStringLiteral("intensity"), 1.0f);
    parameters->insert(QStringLiteral("length"), 0.3f);
    parameters->insert(QStringLiteral("nop"), 4);

    QCOMPARE(m_plugin->applyEffect(QStringLiteral("starfilter"), &step.io), int(HV_STATUS_SUCCESS));
    const HVPImage &out = step.output;
    QCOMPARE(out.type, uint32_t(layout));
    QCOMPARE(out.width, step.input.record.width);
    QCOMPARE(out.height, step.input.record.height);
    // The output is owned by the engine, which is why the test ends with deAlloc.
    QCOMPARE(out.ownership, int(HVP_OWNER_ENGINE));
    QCOMPARE(out.roiWidth, step.input.record.roiWidth);
    QCOMPARE(out.roiHeight, step.input.record.roiHeight);
    // The highlight stays, a spike leaves it, and the far corner stays dark.
    const uint32_t cx = out.width / 2, cy = out.height / 2;
    QVERIFY(PixelImage::get(&out, 1, cx, cy) > 0);
    int spike = 0;
    // The spike search looks in the green plane from 3 to 11 samples right of and below the
    // highlight, and takes the largest value found.
    for (uint32_t x = cx + 3; x < cx + 12; ++x)
        spike = qMax(spike, PixelImage::get(&out, 1, x, cy));
    for (uint32_t y = cy + 3; y < cy + 12; ++y)
        spike = qMax(spike, PixelImage::get(&out, 1, cx, y));
    QVERIFY2(spike > 0, "no spike next to the highlight");
    // Sample (1, 1) is black in the input and far from the highlight, so it must stay exactly 0.
    QCOMPARE(PixelImage::get(&out, 1, 1, 1), 0);
    m_plugin->deAlloc(&step.output);
    QVERIFY(!step.output.plane0);
}

void PluginRealEngineTest::stopRequestGivesStatus14()
{
    HV_REQUIRE_STAR_FILTER();
    // A 1200 by 800 image with stopNow as the callback, so the engine's first progress report ends
    // the run.
    Step step(HVP_LAYOUT_RGB8, 1200, 800);
    step.inputs.progress.progressCallback = stopNow;
    QMap<QString, float> *parameters = m_plugin->libParamsMap(QStringLiteral("starfilter"));
    parameters->insert(QStringLiteral("threshold"), 0.5f);
    parameters->insert(QStringLiteral("intensity"), 1.0f);
    parameters->insert(QStringLiteral("length"), 0.3f);

    QCOMPARE(m_plugin->applyEffect(QStringLiteral("starfilter"), &step.io), int(HV_STATUS_STOPPED));
    m_plugin->deAlloc(&step.output);
}

void PluginRealEngineTest::engineFailureGivesStatus6AndText()
{
    HV_REQUIRE_STAR_FILTER();
    Step step(HVP_LAYOUT_RGB8);
    // With no input images the engine must fail, give error text and leave the output record
    // empty.
    step.inputs.images.clear();
    m_plugin->libParamsMap(QStringLiteral("starfilter"));

    QCOMPARE(m_plugin->applyEffect(QStringLiteral("starfilter"), &step.io), int(HV_STATUS_ENGINE_FAILURE));
    QVERIFY(!m_plugin->errorString().isEmpty());
    QVERIFY(!step.output.plane0);
}

QTEST_GUILESS_MAIN(PluginRealEngineTest)
#include "tst_pluginrealengine.moc"
