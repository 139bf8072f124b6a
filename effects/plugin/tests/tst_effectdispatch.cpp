// Each effect's engine calls, recorded by the stand-in engine library that this test links: the
// plug-in looks the engine up by name and finds the stand-in already loaded.
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "EffectTestRecords.h"
#include "EngineRecorder.h"
#include "HVBokehEffectPlugin.h"
#include "HVEffectRun.h"

namespace {

// Loads the effect's defaults, then writes "key=value ..." over them, as a filter script does.
void setParameters(HVBokehEffectPlugin &plugin, const QString &effect, const QString &parameters)
{
    // libParamsMap first writes the effect's defaults into the plugin's map, so keys left out of
    // `parameters` keep their defaults. Empty parts are skipped, so an empty string leaves the
    // defaults alone. A pair without exactly one '=' fails the test, with the pair as the message.
    QMap<QString, float> *map = plugin.libParamsMap(effect);
    const QStringList pairs = parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QStringList keyValue = pair.split(QLatin1Char('='));
        QVERIFY2(keyValue.size() == 2, qPrintable(pair));
        map->insert(keyValue[0], keyValue[1].toFloat());
    }
}

// Describes the calls taken from the recorder, using the names of these records: P, I0, I1, M, O,
// plus any added with name().
QStringList takeCalls(const EffectTestRecords &records)
{
    return records.describe(EngineRecorder::instance().takeCalls());
}

// Compares every byte of the two records, so a change to any field, pointers included, shows up as
// a difference.
bool sameRecord(const HVPImage &a, const HVPImage &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Runs effects against EngineRecorder, one process-wide recorder of engine calls and of the code
// each engine function returns.
class EffectDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and before each data row. Return codes set with
    // setCode, and calls left unread by one row, therefore never reach the next row.
    void init() { EngineRecorder::instance().reset(); }

    void effectCallsEngine_data();
    void effectCallsEngine();
    void unknownNameRunsNothing_data();
    void unknownNameRunsNothing();
    void engineCodeBecomesStatus_data();
    void engineCodeBecomesStatus();
    void failingStepEndsEffect_data();
    void failingStepEndsEffect();
    void maskAdjustClipLevels_data();
    void maskAdjustClipLevels();
    void fishEyeCentre_data();
    void fishEyeCentre();
    void colourToneMaskFlag_data();
    void colourToneMaskFlag();
    void prismDefaultCentreTruncatesToZero();
    void customMaskWithoutFileCallsNothing();
    void keysMissingFromMapReadAsZero();
    void missingImagesPassNull();
    void integerConversionHoldsRange_data();
    void integerConversionHoldsRange();
    void percentOfLargeImage_data();
    void percentOfLargeImage();
    void errorStringReturnsEngineText_data();
    void errorStringReturnsEngineText();
    void deAllocReleasesThroughEngine();
    void feedbackImageOfOtherKindDoesNothing();
    void feedbackImageBeforeLensEffect();
    void feedbackImageShowsLastAperture();
    void feedbackImageReportsEngineFailure();
    void destructorReleasesApertureAndWorkMask();
};

// Each row gives the values written over the defaults, a mask file name (empty when unused) and
// the full expected call list. A centre given as a percentage is first truncated to a whole
// percent and then taken of a size: 25.9 becomes 25, and 25% of the 1000 width is 250.
void EffectDispatchTest::effectCallsEngine_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("maskFile");
    QTest::addColumn<QStringList>("calls");

    // The first image is 1000x800, a region of 4000x3000 of its parent; fractions show where a
    // value is truncated, distinct values show the argument order.
    QTest::newRow("refocus") << "refocus"
                             << "radius=1.5 edge=2.5 sharpen=3.5 threshold=4.5 detailK=5.5 detailBoost=6.5" << ""
                             << QStringList{"hvSharpenDetial(P, I0, M, O, 1.5, 3.5, 2.5, 4.5, 5.5, 6.5)"};
    // The aperture is built first, with a null progress record, into a record the plugin owns
    // (#1). Size 51.9 and shape 6.7 are truncated to 51 and 6. The blur then reads that aperture
    // together with mask M, and its last argument is 1.
    QTest::newRow("lensblur")
        << "lensblur"
        << "apertureSize=51.9 apertureShape=6.7 bladeCurvature=-0.3 rotation=12.5 creamy=0.25 "
           "chromaticAberration=0.75 amount=0.5 highlightBoost=1.5 highlightThreshold=0.9"
        << ""
        << QStringList{"hvLensAperture(null, #1, 51, 6, -0.3, 12.5, 0.25, 0.75)",
                       "hvLensBlur(P, I0, O, M, #1, 0.5, 1.5, 0.9, 1)"};
    // bLinearBC 1.9 is truncated to 1; the other nine values pass as floats, in the order listed.
    QTest::newRow("adjustment")
        << "adjustment"
        << "bLinearBC=1.9 brightness=0.1 contrast=0.2 shadow=0.3 highlight=0.4 saturation=0.5 "
           "saturationBoost=0.6 tint=0.7 castMag=0.8 castColor=0.9"
        << "" << QStringList{"hvAdjustment(P, I0, O, 1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9)"};
    // The vignette takes no first image: it reads mask M and writes O, with type 2.9 truncated to
    // 2.
    QTest::newRow("vignette") << "vignette"
                              << "vigType=2.9 vigSize=0.6 feather=0.3 roundness=0.2" << ""
                              << QStringList{"hvVignetteMaskGen(P, M, O, 2, 0.6, 0.3, 0.2)"};
    QTest::newRow("grain") << "grain"
                           << "grainType=1.9 grainAmount=0.4 grainSize=2.5" << ""
                           << QStringList{"hvAddGrain(P, I0, O, 1, 0.4, 2.5)"};
    // Centres are percentages of the first image, not of its region: 25.9 gives 25% of 1000, which
    // is 250, and 75.5 gives 75% of 800, which is 600. The level 30.9 and the angle -45.9 are
    // truncated toward zero, to 30 and -45.
    QTest::newRow("motionblur") << "motionblur"
                                << "motionType=1.9 motionLevel=30.9 motionCenterX=25.9 motionCenterY=75.5 "
                                   "motionAngle=-45.9"
                                << "" << QStringList{"hvMotionBlur(P, I0, O, 1, 30, 250, 600, -45)"};
    // Both images and the mask are passed; blendType 3.9 is truncated to 3.
    QTest::newRow("blend") << "blend"
                           << "blendType=3.9" << "" << QStringList{"hvAlphaBlend(P, I0, I1, M, O, 3)"};
    // The low 16 bits of each channel value.
    QTest::newRow("colorblend") << "colorblend"
                                << "rValue=1000.7 gValue=65537 bValue=-1 cBlendType=2.5" << ""
                                << QStringList{"hvAlphaBlendC(P, I0, [1000, 1, 65535], M, O, 2)"};
    // No first image is read. Brightness -20.9 and clip levels 10.9 and 11.2 are truncated to -20,
    // 10 and 11. Since 10 is below 11, the pair is passed through (see maskAdjustClipLevels).
    QTest::newRow("maskadjust")
        << "maskadjust"
        << "maVigSize=0.1 maVigStrength=0.2 maFeather=0.3 maContrast=1.5 maBrightness=-20.9 maClipLow=10.9 "
           "maClipHigh=11.2"
        << "" << QStringList{"hvMaskAdjust(P, M, O, 0.1, 0.2, 0.3, 1.5, -20, 10, 11)"};
    // A work mask #1 is first built from M with fixed values (contrast -1, clip 0 to 255), none of
    // them from the map. The vignette then runs through that mask; only v2Amount comes from the
    // map.
    QTest::newRow("vignette2") << "vignette2"
                               << "v2Amount=0.75" << ""
                               << QStringList{"hvMaskAdjust(null, M, #1, 0, 0, 0, -1, 0, 0, 255)",
                                              "hvVignette(P, I0, #1, O, 0.75)"};
    // Natural-mask centres are percentages of the region's size.
    QTest::newRow("customblur")
        << "customblur"
        << "natType=2.9 natCenterRow=25.9 natCenterCol=10.5 natFeather=0.1 natRotation=0.2 natWidth=0.3 "
           "natHeight=0.4 natInverse=0.5 natBlurAmount=0.6 natHiBoost=0.7 natHiThreshold=0.8 apertureSize=33.3 "
           "apertureShape=3.9 bladeCurvature=0.1 rotation=15.5 creamy=0.2 chromaticAberration=0.3"
        << ""
        << QStringList{"hvLensAperture(null, #1, 33, 3, 0.1, 15.5, 0.2, 0.3)",
                       "hvNaturalMaskGen(P, M, #2, 2, 750, 400, 0.1, 0.2, 0.3, 0.4, true)",
                       "hvLensBlur(P, I0, O, #2, #1, 0.6, 0.7, 0.8, 1)"};
    // flCenterY 150 is over 100, so the centre's y becomes the middle of the 800 height, 400.
    // flCenterX 25.9 gives 250, and the level 0.5 passes unchanged.
    QTest::newRow("fisheye") << "fisheye"
                             << "flType=2.9 flCenterX=25.9 flCenterY=150 flLevel=0.5" << ""
                             << QStringList{"hvFishEyeDistortion(P, I0, O, 2, 0.5, 250, 400)"};
    // Aperture size and shape are not set here, yet they appear as 101 and 5. The natural mask is
    // written straight to O and no blur runs. natType 1.2 is truncated to 1; 50% of the region's
    // 3000 and 4000 gives 1500 and 2000; natInverse 0 becomes false.
    QTest::newRow("gradcolor")
        << "gradcolor"
        << "bladeCurvature=0.1 rotation=20.5 creamy=0.2 chromaticAberration=0.3 natType=1.2 natCenterRow=50 "
           "natCenterCol=50 natFeather=0.4 natRotation=0.5 natWidth=0.6 natHeight=0.7 natInverse=0"
        << ""
        << QStringList{"hvLensAperture(null, #1, 101, 5, 0.1, 20.5, 0.2, 0.3)",
                       "hvNaturalMaskGen(P, M, O, 1, 1500, 2000, 0.4, 0.5, 0.6, 0.7, false)"};
    // ctUseMask 1 passes M. The first array is rK, gK, bK and the second is rC, gC, bC.
    QTest::newRow("colortone") << "colortone"
                               << "rK=0.1 rC=0.2 gK=0.3 gC=0.4 bK=0.5 bC=0.6 ctUseMask=1" << ""
                               << QStringList{"hvColorFiltering(P, I0, O, M, [0.1, 0.3, 0.5], [0.2, 0.4, 0.6])"};
    // natCenterRow 99.9 gives 99% of the region's 3000 height, which is 2970. natCenterCol 0.5 is
    // truncated to 0%, which is 0. natInverse -1 is non-zero, so it becomes true.
    QTest::newRow("naturalmask")
        << "naturalmask"
        << "bladeCurvature=-0.1 rotation=1.5 creamy=-0.2 chromaticAberration=0.5 natType=3 natCenterRow=99.9 "
           "natCenterCol=0.5 natFeather=1.5 natRotation=2.5 natWidth=3.5 natHeight=4.5 natInverse=-1"
        << ""
        << QStringList{"hvLensAperture(null, #1, 101, 5, -0.1, 1.5, -0.2, 0.5)",
                       "hvNaturalMaskGen(P, M, O, 3, 2970, 0, 1.5, 2.5, 3.5, 4.5, true)"};
    // gDistCx 10.9 and gDistCy 20.9 give 10% of 1000 and 20% of 800, which are 100 and 160; type
    // 2.5 is truncated to 2.
    QTest::newRow("geomdistortion")
        << "geomdistortion"
        << "gDistType=2.5 gDistCx=10.9 gDistCy=20.9 gDistLevelX=0.1 gDistLevelY=0.2 gDistScaleX=1.5 "
           "gDistScaleY=2.5"
        << "" << QStringList{"hvGeomDistortion(P, I0, O, 2, 100, 160, 0.1, 0.2, 1.5, 2.5)"};
    // dofFocus 100.9 is truncated to 100, and aperture size 71.5 and shape 4.5 to 71 and 4, while
    // dof stays at 12.5.
    QTest::newRow("doflensblur")
        << "doflensblur"
        << "dofFocus=100.9 dof=12.5 dofFGAmount=0.2 dofBGAmount=0.3 dofHiliteBoost=0.4 dofHiliteTH=0.9 "
           "apertureSize=71.5 apertureShape=4.5 bladeCurvature=0.1 rotation=2.5 creamy=0.3 chromaticAberration=0.4"
        << ""
        << QStringList{"hvLensAperture(null, #1, 71, 4, 0.1, 2.5, 0.3, 0.4)",
                       "hvLensBlurDOF(P, I0, O, M, #1, 100, 12.5, 0.2, 0.3, 0.4, 0.9)"};
    // d2bFocus 128.7 is truncated to 128; the other two values pass as floats.
    QTest::newRow("depth2blurmap") << "depth2blurmap"
                                   << "d2bFocus=128.7 d2bDOF=12.5 d2bFeather=0.25" << ""
                                   << QStringList{"hvDepthMapToBlurMap(P, M, O, 128, 12.5, 0.25)"};
    // centerRow is taken of the 800 height and centerCol of the 1000 width: 25% gives 200 and 50%
    // gives 500. numOfSplits 3.9 and type 2.9 are truncated to 3 and 2.
    QTest::newRow("prism") << "prism"
                           << "centerRow=25.9 centerCol=50.1 radius=10.5 numOfSplits=3.9 rotation=45.5 "
                              "mixLevel=60.5 type=2.9"
                           << "" << QStringList{"hvSplitPrism(P, I0, O, M, 200, 500, 10.5, 3, 45.5, 60.5, 2)"};
    // The path reaches the engine in the file system's encoding, not as Latin-1.
    QTest::newRow("custommask") << "custommask"
                                << "custType=2.9" << QString::fromUtf8("/masks/Grün.tif")
                                << QStringList{QString::fromUtf8("hvCustomMaskLoad(P, M, O, \"/masks/Grün.tif\", 2)")};
    // The aperture is made with size 101, shape 5 and zero for the four shape values that lensblur
    // takes from the map. The mask file is loaded into that aperture as both source and target,
    // with custType 1.9 truncated to 1. The custAp values then modify the aperture before the
    // depth-of-field blur, where dofFocus 20.5 is truncated to 20.
    QTest::newRow("doflensblurcustom")
        << "doflensblurcustom"
        << "custType=1.9 custApRotation=0.1 custApCreamy=0.2 custApCA=0.3 dofFocus=20.5 dof=5.5 dofFGAmount=0.4 "
           "dofBGAmount=0.5 dofHiliteBoost=0.6 dofHiliteTH=0.7"
        << "/masks/aperture.png"
        << QStringList{"hvLensAperture(null, #1, 101, 5, 0, 0, 0, 0)",
                       "hvCustomMaskLoad(P, #1, #1, \"/masks/aperture.png\", 1)",
                       "hvModifyAperture(null, #1, 0.1, 0.2, 0.3)",
                       "hvLensBlurDOF(P, I0, O, M, #1, 20, 5.5, 0.4, 0.5, 0.6, 0.7)"};
    // lightLevel fills all three values of the first array and darkLevel all three of the second.
    // type 1.9 is truncated to 1 and passed last.
    QTest::newRow("diffusion") << "diffusion"
                               << "softness=0.1 diffusionLevel=0.2 type=1.9 darkLevel=0.3 lightLevel=0.4" << ""
                               << QStringList{"hvDiffusion(P, I0, O, 0.1, [0.4, 0.4, 0.4], [0.3, 0.3, 0.3], 0.2, 1)"};
    // regions 20.5 passes as a float and is not truncated.
    QTest::newRow("adaptexp")
        << "adaptexp"
        << "adaptExp=0.1 regions=20.5 contrast=0.2 brightness=0.3 highlight=0.4 shadow=0.5 saturation=0.6" << ""
        << QStringList{"hvAdaptiveExposure(P, I0, O, 0.1, 20.5, 0.2, 0.3, 0.4, 0.5, 0.6)"};
    // All five values pass unchanged, negative ones included.
    QTest::newRow("hlsadjust") << "hlsadjust"
                               << "hueCenter=120.5 hueSigma=20.5 lumGain=0.1 satGain=0.2 hueShift=-10.5" << ""
                               << QStringList{"hvHLSColorSpaceAdjust(P, I0, O, 120.5, 20.5, 0.1, 0.2, -10.5)"};
    // nop 6.9 is truncated to 6, and the two types to 1 and 2. The mask comes last, after every
    // value.
    QTest::newRow("starfilter")
        << "starfilter"
        << "starType=1.9 outputType=2.9 threshold=0.8 length=0.5 intensity=0.7 angle=15.5 nop=6.9 sharpeness=0.3 "
           "saturation=0.4 hue=0.1 rainbowIntensity=0.2 rainbowfreq=2.5 secondIntensity=0.15 "
           "softflareIntensity=0.25 ringflareIntensity=0.35"
        << ""
        << QStringList{"hvStarFilter(P, I0, O, 1, 2, 0.8, 0.7, 0.5, 15.5, 6, 0.3, 0.4, 0.1, 0.2, 2.5, 0.15, 0.25, "
                       "0.35, M)"};
    // Only type is truncated; direction 90.5 passes unchanged.
    QTest::newRow("reflector") << "reflector"
                               << "type=1.9 intensity=0.6 falloff=0.4 position=0.3 direction=90.5" << ""
                               << QStringList{"hvReflector(P, I0, O, 1, 0.6, 0.4, 0.3, 90.5)"};
    // 5500.7 is truncated to 5500.
    QTest::newRow("temperature") << "temperature"
                                 << "destTemp=5500.7" << "" << QStringList{"hvTemperature(P, I0, O, 5500)"};
    // arType 2.9 is truncated to 2. scaleAmount is not passed at all, and both images go in.
    QTest::newRow("arop") << "arop"
                          << "arType=2.9 scaleAmount=0.7" << "" << QStringList{"hvArOp(P, I0, I1, O, 2)"};
}

// Builds a fresh plugin and fresh records for each row. The mask file name is set even when it is
// empty. The whole call list is compared, so an extra or reordered call fails.
void EffectDispatchTest::effectCallsEngine()
{
    QFETCH(QString, effect);
    QFETCH(QString, parameters);
    QFETCH(QString, maskFile);
    QFETCH(QStringList, calls);

    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    setParameters(plugin, effect, parameters);
    plugin.setMaskFilename(maskFile);

    QCOMPARE(plugin.applyEffect(effect, records.io()), int(HV_STATUS_SUCCESS));
    QCOMPARE(takeCalls(records), calls);
}

// applyEffect matches names exactly, unlike libParamsMap, which lower-cases them: "LensBlur" and a
// name with a trailing space are both unknown.
void EffectDispatchTest::unknownNameRunsNothing_data()
{
    QTest::addColumn<QString>("effect");
    QTest::newRow("capitals") << "LensBlur";
    QTest::newRow("trailing space") << "starfilter ";
    QTest::newRow("empty") << "";
    QTest::newRow("not an effect") << "sharpen";
}

void EffectDispatchTest::unknownNameRunsNothing()
{
    QFETCH(QString, effect);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    // Loading a map first rules out an empty map as the reason nothing runs.
    plugin.libParamsMap(QStringLiteral("lensblur"));
    const HVPImage outputBefore = records.output;

    // An unknown name gives HV_STATUS_NOT_FOUND, makes no engine call and leaves the output record
    // unchanged.
    QCOMPARE(plugin.applyEffect(effect, records.io()), int(HV_STATUS_NOT_FOUND));
    QVERIFY(takeCalls(records).isEmpty());
    QVERIFY(sameRecord(records.output, outputBefore));
}

// Engine code 1 maps to success and 0 maps to stopped. Every other code, negative ones and 14
// included, maps to engine failure rather than passing through as a status.
void EffectDispatchTest::engineCodeBecomesStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::newRow("success") << 1 << int(HV_STATUS_SUCCESS);
    QTest::newRow("stopped by the progress callback") << 0 << int(HV_STATUS_STOPPED);
    QTest::newRow("bad argument") << 2 << int(HV_STATUS_ENGINE_FAILURE);
    QTest::newRow("out of memory") << 3 << int(HV_STATUS_ENGINE_FAILURE);
    QTest::newRow("negative") << -1 << int(HV_STATUS_ENGINE_FAILURE);
    QTest::newRow("equal to status 14") << 14 << int(HV_STATUS_ENGINE_FAILURE);
}

void EffectDispatchTest::engineCodeBecomesStatus()
{
    QFETCH(int, code);
    QFETCH(int, status);
    // The code is set before the plugin is built.
    EngineRecorder::instance().setCode("hvStarFilter", code);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("starfilter"));

    QCOMPARE(plugin.applyEffect(QStringLiteral("starfilter"), records.io()), status);
    // Exactly one call is recorded whatever the code, so a failing code is not retried.
    QCOMPARE(takeCalls(records).size(), 1);
}

// Each row makes one engine step return a code other than 1. The expected names end at that step,
// so no later step runs. Code 0 in any step ends the effect as stopped; any other code ends it as
// an engine failure.
void EffectDispatchTest::failingStepEndsEffect_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("lensblur aperture fails") << "lensblur" << QByteArray("hvLensAperture") << 7
                                             << int(HV_STATUS_ENGINE_FAILURE) << QStringList{"hvLensAperture"};
    QTest::newRow("lensblur stopped in the blur") << "lensblur" << QByteArray("hvLensBlur") << 0
                                                  << int(HV_STATUS_STOPPED)
                                                  << QStringList{"hvLensAperture", "hvLensBlur"};
    QTest::newRow("vignette2 work mask fails") << "vignette2" << QByteArray("hvMaskAdjust") << 2
                                               << int(HV_STATUS_ENGINE_FAILURE) << QStringList{"hvMaskAdjust"};
    QTest::newRow("customblur aperture fails") << "customblur" << QByteArray("hvLensAperture") << 2
                                               << int(HV_STATUS_ENGINE_FAILURE) << QStringList{"hvLensAperture"};
    QTest::newRow("customblur stopped in the work mask")
        << "customblur" << QByteArray("hvNaturalMaskGen") << 0 << int(HV_STATUS_STOPPED)
        << QStringList{"hvLensAperture", "hvNaturalMaskGen"};
    QTest::newRow("gradcolor aperture fails") << "gradcolor" << QByteArray("hvLensAperture") << 3
                                              << int(HV_STATUS_ENGINE_FAILURE) << QStringList{"hvLensAperture"};
    QTest::newRow("doflensblur aperture fails") << "doflensblur" << QByteArray("hvLensAperture") << 3
                                                << int(HV_STATUS_ENGINE_FAILURE) << QStringList{"hvLensAperture"};
    QTest::newRow("doflensblurcustom mask load fails")
        << "doflensblurcustom" << QByteArray("hvCustomMaskLoad") << 4 << int(HV_STATUS_ENGINE_FAILURE)
        << QStringList{"hvLensAperture", "hvCustomMaskLoad"};
    // A stop request while the mask loads is a stop, not a failure to show.
    QTest::newRow("doflensblurcustom stopped in mask load")
        << "doflensblurcustom" << QByteArray("hvCustomMaskLoad") << 0 << int(HV_STATUS_STOPPED)
        << QStringList{"hvLensAperture", "hvCustomMaskLoad"};
    QTest::newRow("doflensblurcustom modify fails")
        << "doflensblurcustom" << QByteArray("hvModifyAperture") << 5 << int(HV_STATUS_ENGINE_FAILURE)
        << QStringList{"hvLensAperture", "hvCustomMaskLoad", "hvModifyAperture"};
}

void EffectDispatchTest::failingStepEndsEffect()
{
    QFETCH(QString, effect);
    QFETCH(QByteArray, failing);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    EngineRecorder::instance().setCode(failing, code);
    HVBokehEffectPlugin plugin;
    plugin.libParamsMap(effect);
    // A mask file is set for every row so that doflensblurcustom reaches its mask load.
    plugin.setMaskFilename(QStringLiteral("/masks/a.png"));
    EffectTestRecords records;

    QCOMPARE(plugin.applyEffect(effect, records.io()), status);
    // Only function names are compared here; arguments are covered by effectCallsEngine.
    QCOMPARE(EffectTestRecords::functionsOf(EngineRecorder::instance().takeCalls()), calls);
}

// Low and high are passed only when, after truncation, low is below high; otherwise 0 and 255 are
// passed. 50.2 and 50.9 both truncate to 50, which are equal, so 0 and 255 go through.
void EffectDispatchTest::maskAdjustClipLevels_data()
{
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<QString>("passed");
    QTest::newRow("reversed") << 200.0f << 100.0f << "0, 255";
    QTest::newRow("equal") << 50.0f << 50.0f << "0, 255";
    QTest::newRow("equal after truncation") << 50.2f << 50.9f << "0, 255";
    QTest::newRow("one apart") << 10.0f << 11.0f << "10, 11";
    QTest::newRow("defaults") << 0.0f << 255.0f << "0, 255";
}

void EffectDispatchTest::maskAdjustClipLevels()
{
    QFETCH(float, low);
    QFETCH(float, high);
    QFETCH(QString, passed);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("maskadjust"));
    map->insert(QStringLiteral("maClipLow"), low);
    map->insert(QStringLiteral("maClipHigh"), high);

    QCOMPARE(plugin.applyEffect(QStringLiteral("maskadjust"), records.io()), int(HV_STATUS_SUCCESS));
    const QStringList calls = takeCalls(records);
    QCOMPARE(calls.size(), 1);
    // Only the last two arguments, the clip levels, are checked.
    QVERIFY2(calls[0].endsWith(passed + QLatin1Char(')')), qPrintable(calls[0]));
}

// A centre is truncated to a whole percent first and only then compared with 100. So 100.5 becomes
// 100 and gives the 800 edge, while 101 is over 100 and gives the middle, 400. Negative values are
// kept: -10% of 1000 is -100. 12.5 gives 12% of 800, which is 96.
void EffectDispatchTest::fishEyeCentre_data()
{
    QTest::addColumn<float>("centerX");
    QTest::addColumn<float>("centerY");
    QTest::addColumn<QString>("passed");
    // 1000 x 800 image.
    QTest::newRow("beyond the image: middle") << 150.0f << 100.5f << "500, 800";
    QTest::newRow("right edge") << 100.0f << 0.0f << "1000, 0";
    QTest::newRow("truncated percentage") << 25.9f << 12.5f << "250, 96";
    QTest::newRow("just beyond") << 101.0f << 101.0f << "500, 400";
    QTest::newRow("negative stays") << -10.0f << 50.0f << "-100, 400";
}

void EffectDispatchTest::fishEyeCentre()
{
    QFETCH(float, centerX);
    QFETCH(float, centerY);
    QFETCH(QString, passed);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("fisheye"));
    map->insert(QStringLiteral("flCenterX"), centerX);
    map->insert(QStringLiteral("flCenterY"), centerY);

    QCOMPARE(plugin.applyEffect(QStringLiteral("fisheye"), records.io()), int(HV_STATUS_SUCCESS));
    // Type 1 and level 0 are the fisheye defaults.
    QCOMPARE(takeCalls(records), QStringList{"hvFishEyeDistortion(P, I0, O, 1, 0, " + passed + ")"});
}

// Any non-zero ctUseMask, 0.5 and -1 included, passes the mask; only zero passes null. 0.5 is not
// truncated before this test, or it would read as zero.
void EffectDispatchTest::colourToneMaskFlag_data()
{
    QTest::addColumn<float>("useMask");
    QTest::addColumn<QString>("mask");
    QTest::newRow("half") << 0.5f << "M";
    QTest::newRow("negative") << -1.0f << "M";
    QTest::newRow("zero") << 0.0f << "null";
}

void EffectDispatchTest::colourToneMaskFlag()
{
    QFETCH(float, useMask);
    QFETCH(QString, mask);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("colortone"))->insert(QStringLiteral("ctUseMask"), useMask);

    QCOMPARE(plugin.applyEffect(QStringLiteral("colortone"), records.io()), int(HV_STATUS_SUCCESS));
    // Both arrays hold defaults: rK, gK, bK is [0, 50, 0] and rC, gC, bC is [50, 0, 1].
    QCOMPARE(takeCalls(records), QStringList{"hvColorFiltering(P, I0, O, " + mask + ", [0, 50, 0], [50, 0, 1])"});
}

// The default centre of 0.5 truncates to 0%, so both centre arguments are 0 rather than the middle
// of the image.
void EffectDispatchTest::prismDefaultCentreTruncatesToZero()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("prism"));

    QCOMPARE(plugin.applyEffect(QStringLiteral("prism"), records.io()), int(HV_STATUS_SUCCESS));
    QCOMPARE(takeCalls(records), QStringList{"hvSplitPrism(P, I0, O, M, 0, 0, 0, 2, 45, 50, 1)"});
}

// With no mask file set, custommask returns success without any engine call and leaves the output
// record untouched.
void EffectDispatchTest::customMaskWithoutFileCallsNothing()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("custommask"));
    const HVPImage outputBefore = records.output;

    QCOMPARE(plugin.applyEffect(QStringLiteral("custommask"), records.io()), int(HV_STATUS_SUCCESS));
    QVERIFY(takeCalls(records).isEmpty());
    QVERIFY(sameRecord(records.output, outputBefore));
}

// None of gradcolor's keys are in the map, so every value it reads is 0. Aperture size and shape
// still come out as 101 and 5, so gradcolor does not take those two from the map.
void EffectDispatchTest::keysMissingFromMapReadAsZero()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    // Only the star filter's keys are in the map; "gradcolor" reads none of them.
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("starfilter"));
    const QStringList keysBefore = map->keys();

    QCOMPARE(plugin.applyEffect(QStringLiteral("gradcolor"), records.io()), int(HV_STATUS_SUCCESS));
    QCOMPARE(takeCalls(records), (QStringList{"hvLensAperture(null, #1, 101, 5, 0, 0, 0, 0)",
                                              "hvNaturalMaskGen(P, M, O, 0, 0, 0, 0, 0, 0, 0, false)"}));
    // Reading the parameters inserts no keys into the map.
    QCOMPARE(map->keys(), keysBefore);
}

// With the image, mask and output lists empty, each missing record is passed as null, while the
// progress record still comes from io.
void EffectDispatchTest::missingImagesPassNull()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    records.inputs.images.clear();
    records.inputs.masks.clear();
    records.outputs.clear();
    plugin.libParamsMap(QStringLiteral("motionblur"));
    plugin.libParamsMap(QStringLiteral("blend"));

    // Centres of a missing image are 0; the engine rejects the null records itself.
    QCOMPARE(plugin.applyEffect(QStringLiteral("motionblur"), records.io()), int(HV_STATUS_SUCCESS));
    // With no io at all, every record argument is null, the progress record included. blendType is
    // still read from the map, at its default of 0.
    QCOMPARE(plugin.applyEffect(QStringLiteral("blend"), nullptr), int(HV_STATUS_SUCCESS));
    QCOMPARE(takeCalls(records), (QStringList{"hvMotionBlur(P, null, null, 2, 20, 0, 0, 45)",
                                              "hvAlphaBlend(null, null, null, null, null, 0)"}));
}

// toInteger truncates toward zero and keeps the result within int. NaN gives 0, and infinity or a
// value past either end gives the nearest limit. 2147483520 is the largest float below 2^31, so it
// converts exactly, and -2^31 is exactly the int minimum.
void EffectDispatchTest::integerConversionHoldsRange_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("integer");
    QTest::newRow("truncates down") << 2.9f << 2;
    QTest::newRow("truncates toward zero") << -2.9f << -2;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("too large") << 3e9f << std::numeric_limits<int>::max();
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << std::numeric_limits<int>::max();
    QTest::newRow("too small") << -3e9f << std::numeric_limits<int>::min();
    QTest::newRow("lowest") << -2147483648.0f << std::numeric_limits<int>::min();
    QTest::newRow("largest below 2^31") << 2147483520.0f << 2147483520;
}

void EffectDispatchTest::integerConversionHoldsRange()
{
    QFETCH(float, value);
    QFETCH(int, integer);
    QCOMPARE(HVEffectRun::toInteger(value), integer);
}

// percent gives percentage times size over 100, truncated toward zero: -33 × 10 / 100 = -3.3,
// which gives -3. The product is computed wider than 32 bits, so 100000 × 100000 = 10^10, and
// dividing by 100 gives 10^8. Results beyond int are held at the nearest limit.
void EffectDispatchTest::percentOfLargeImage_data()
{
    QTest::addColumn<int>("percentage");
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("half") << 50 << 1000u << 500;
    QTest::newRow("truncates toward zero") << -33 << 10u << -3;
    QTest::newRow("beyond 32-bit product") << 100000 << 100000u << 100000000;
    QTest::newRow("held to range") << std::numeric_limits<int>::max() << 4000000000u
                                   << std::numeric_limits<int>::max();
    QTest::newRow("held to range below") << std::numeric_limits<int>::min() << 4000000000u
                                         << std::numeric_limits<int>::min();
}

void EffectDispatchTest::percentOfLargeImage()
{
    QFETCH(int, percentage);
    QFETCH(uint, size);
    QFETCH(int, result);
    QCOMPARE(HVEffectRun::percent(percentage, size), result);
}

// errorString turns the engine's text into a QString; an empty byte array and a null one both give
// an empty string.
void EffectDispatchTest::errorStringReturnsEngineText_data()
{
    QTest::addColumn<QByteArray>("engineText");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QByteArray("hvStarFilter: empty image (0x0)") << "hvStarFilter: empty image (0x0)";
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("null") << QByteArray() << "";
}

void EffectDispatchTest::errorStringReturnsEngineText()
{
    QFETCH(QByteArray, engineText);
    QFETCH(QString, text);
    EngineRecorder::instance().setErrorText(engineText);
    HVBokehEffectPlugin plugin;

    QCOMPARE(plugin.errorString(), text);
    // Records are built here only to describe the call, since getErrMsg takes no records.
    EffectTestRecords records;
    QCOMPARE(takeCalls(records), QStringList{"getErrMsg()"});
}

// deAlloc passes each non-null record to hvHVPImageReAlloc with 66 and three zeros, and makes no
// call for null. The code 6 set before the last call changes only what the engine returns; that
// call is still made and recorded.
void EffectDispatchTest::deAllocReleasesThroughEngine()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.deAlloc(&records.output);
    plugin.deAlloc(nullptr);
    EngineRecorder::instance().setCode("hvHVPImageReAlloc", 6);
    plugin.deAlloc(&records.input);

    QCOMPARE(takeCalls(records), (QStringList{"hvHVPImageReAlloc(O, 66, 0, 0, 0)", "hvHVPImageReAlloc(I0, 66, 0, 0, 0)"}));
}

// A kind other than HVUIFeedbackAperture returns success, makes no engine call and leaves the
// feedback's 7 by 9 size as it was.
void EffectDispatchTest::feedbackImageOfOtherKindDoesNothing()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    HVQtImage feedback = {nullptr, 64, 7, 9, HVP_LAYOUT_BGRA32};

    QCOMPARE(plugin.uiFeedbackImage(&feedback, static_cast<HVUIFeedbackImageType>(1)), int(HV_STATUS_SUCCESS));
    QCOMPARE(feedback.width, 7);
    QCOMPARE(feedback.height, 9);
    QVERIFY(takeCalls(records).isEmpty());
}

// Asking for the aperture before any effect has run still converts the plugin's aperture record,
// with a null progress record, so the feedback's 7 by 9 size is overwritten.
void EffectDispatchTest::feedbackImageBeforeLensEffect()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    HVQtImage feedback = {nullptr, 64, 7, 9, HVP_LAYOUT_BGRA32};
    // Naming the feedback F lets the call list show it as the third argument.
    records.name(&feedback, QStringLiteral("F"));

    QCOMPARE(plugin.uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_SUCCESS));
    const QVector<RecordedCall> calls = EngineRecorder::instance().takeCalls();
    QCOMPARE(records.describe(calls), QStringList{"hvHVPImage2QImage(null, #1, F)"});
    // The aperture record is still empty: no pixels, zero size, and that size copied.
    const auto *aperture = static_cast<const HVPImage *>(calls[0].arguments[1].pointer);
    QCOMPARE(aperture->ownership, int(HVP_OWNER_EMPTY));
    QCOMPARE(aperture->width, 0u);
    QCOMPARE(aperture->height, 0u);
    QCOMPARE(feedback.width, 0);
    QCOMPARE(feedback.height, 0);
}

// The plugin keeps one aperture record: the one the lens blur built is the one converted later.
// The record's size, 31 by 29, is copied into the feedback.
void EffectDispatchTest::feedbackImageShowsLastAperture()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("lensblur"));
    QCOMPARE(plugin.applyEffect(QStringLiteral("lensblur"), records.io()), int(HV_STATUS_SUCCESS));
    const QVector<RecordedCall> lensCalls = EngineRecorder::instance().takeCalls();
    // Fill the aperture record as the engine would.
    auto *aperture = static_cast<HVPImage *>(const_cast<void *>(lensCalls[0].arguments[1].pointer));
    aperture->width = 31;
    aperture->height = 29;

    HVQtImage feedback = {nullptr, 128, 0, 0, HVP_LAYOUT_BGRA32};
    QCOMPARE(plugin.uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_SUCCESS));
    const QVector<RecordedCall> calls = EngineRecorder::instance().takeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].arguments[1].pointer, static_cast<const void *>(aperture));
    QCOMPARE(calls[0].arguments[2].pointer, static_cast<const void *>(&feedback));
    QCOMPARE(feedback.width, 31);
    QCOMPARE(feedback.height, 29);
}

// The conversion's code maps the same way as an effect's code: 2 gives engine failure and 0 gives
// stopped.
void EffectDispatchTest::feedbackImageReportsEngineFailure()
{
    HVBokehEffectPlugin plugin;
    EngineRecorder::instance().setCode("hvHVPImage2QImage", 2);
    HVQtImage feedback = {nullptr, 128, 0, 0, HVP_LAYOUT_BGRA32};
    QCOMPARE(plugin.uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_ENGINE_FAILURE));
    EngineRecorder::instance().setCode("hvHVPImage2QImage", 0);
    QCOMPARE(plugin.uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_STOPPED));
}

// Deleting the plugin releases the aperture and then the work mask through hvHVPImageReAlloc. The
// records are declared first, so they outlive the plugin.
void EffectDispatchTest::destructorReleasesApertureAndWorkMask()
{
    EffectTestRecords records;
    auto *plugin = new HVBokehEffectPlugin;
    plugin->libParamsMap(QStringLiteral("customblur"));
    QCOMPARE(plugin->applyEffect(QStringLiteral("customblur"), records.io()), int(HV_STATUS_SUCCESS));
    // The plugin is deleted before the calls are taken, so the release calls land in the same list
    // as the effect's calls, and #1 and #2 name the same records in both.
    delete plugin;

    // #1 is the aperture, #2 the work mask (see the customblur row).
    QCOMPARE(takeCalls(records), (QStringList{"hvLensAperture(null, #1, 101, 5, -0.2, 30, -0.5, 0)",
                                              "hvNaturalMaskGen(P, M, #2, 0, 1500, 2000, 0, 0, 1, 0, false)",
                                              "hvLensBlur(P, I0, O, #2, #1, 0.25, 0, 0.85, 1)",
                                              "hvHVPImageReAlloc(#1, 66, 0, 0, 0)",
                                              "hvHVPImageReAlloc(#2, 66, 0, 0, 0)"}));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(EffectDispatchTest)
#include "tst_effectdispatch.moc"
