/*
 * Implements the effect plug-in by sending each effect name, through the kEffects table, to a
 * member handler. Each handler reads its parameters through an HVEffectRun built from the I/O
 * record and paramMap, then makes one or more engine calls. apertureImage and workMask persist
 * between runs: several handlers rebuild the aperture first, and uiFeedbackImage later shows
 * whichever aperture was built last. Parameters must be set in the map returned by libParamsMap
 * before applyEffect reads them. The engine library is loaded afresh in errorString, deAlloc and
 * uiFeedbackImage.
 */
#include "HVBokehEffectPlugin.h"

#include <cstring>

#include <QFile>

#include "HVEffectCatalogue.h"
#include "HVEffectRun.h"
#include "HVEngineLibrary.h"
#include "hviglint10.h"

namespace {
// The aperture the mask effects compute when they take no aperture parameters of their own.
constexpr int32_t kStandardApertureSize = 101;
// Passed as the shape argument of hvLensAperture together with the size above, by doGraduatedColor
// and doDOFBlurCustomApMask.
constexpr int32_t kStandardApertureShape = 5;
} // namespace

// In the order applyEffect compares the names (case-sensitively).
const HVBokehEffectPlugin::Effect HVBokehEffectPlugin::kEffects[] = {
    {"refocus", &HVBokehEffectPlugin::doRefocus},
    {"lensblur", &HVBokehEffectPlugin::doLensBlur},
    {"adjustment", &HVBokehEffectPlugin::doAdjustment},
    {"vignette", &HVBokehEffectPlugin::doVignetteMaskGen},
    {"grain", &HVBokehEffectPlugin::doAddGrain},
    {"motionblur", &HVBokehEffectPlugin::doMotionBlur},
    {"blend", &HVBokehEffectPlugin::doBlend},
    {"colorblend", &HVBokehEffectPlugin::doConstBlend},
    {"maskadjust", &HVBokehEffectPlugin::doMaskAdjust},
    {"vignette2", &HVBokehEffectPlugin::doVignette},
    {"customblur", &HVBokehEffectPlugin::doCustomBlur},
    {"fisheye", &HVBokehEffectPlugin::doFishEye},
    {"gradcolor", &HVBokehEffectPlugin::doGraduatedColor},
    {"colortone", &HVBokehEffectPlugin::doColorTone},
    {"naturalmask", &HVBokehEffectPlugin::doNaturalMask},
    {"geomdistortion", &HVBokehEffectPlugin::doGeometricDistortion},
    {"doflensblur", &HVBokehEffectPlugin::doLensBlurDOF},
    {"depth2blurmap", &HVBokehEffectPlugin::doDepth2BlurMap},
    {"prism", &HVBokehEffectPlugin::doPrism},
    {"custommask", &HVBokehEffectPlugin::doCustomMask},
    {"doflensblurcustom", &HVBokehEffectPlugin::doDOFBlurCustomApMask},
    {"diffusion", &HVBokehEffectPlugin::doDiffusion},
    {"adaptexp", &HVBokehEffectPlugin::doAdaptiveExposure},
    {"hlsadjust", &HVBokehEffectPlugin::doHLSAdjust},
    {"starfilter", &HVBokehEffectPlugin::doStarFilter},
    {"reflector", &HVBokehEffectPlugin::doReflector},
    {"temperature", &HVBokehEffectPlugin::doTemperature},
    {"arop", &HVBokehEffectPlugin::doArOp},
};

HVBokehEffectPlugin::HVBokehEffectPlugin(QObject *parent)
    : QObject(parent)
{
    // Zero-filling gives both persistent images null planes and ownership HVP_OWNER_EMPTY, so the
    // first engine call that writes into them allocates.
    std::memset(&workMask, 0, sizeof workMask);
    std::memset(&apertureImage, 0, sizeof apertureImage);
}

HVBokehEffectPlugin::~HVBokehEffectPlugin()
{
    // Both persistent images go back through deAlloc. If the engine library cannot be loaded,
    // deAlloc returns quietly and nothing is released.
    deAlloc(&apertureImage);
    deAlloc(&workMask);
}

QStringList HVBokehEffectPlugin::effectNames()
{
    // Only this one name is advertised, although applyEffect sends on every name in kEffects.
    return {QStringLiteral("starfilter")};
}

QMap<QString, float> *HVBokehEffectPlugin::libParamsMap(QString effectName)
{
    // Loads the defaults for this effect into the single shared map and returns the member's own
    // address. The caller's edits therefore land directly in what applyEffect later reads, and a
    // call for another effect reloads the same map.
    HVEffectCatalogue::loadDefaults(effectName, paramMap);
    return &paramMap;
}

void HVBokehEffectPlugin::updateParamValue(QString, double)
{
    // Values arrive through the map returned by libParamsMap.
}

int HVBokehEffectPlugin::applyEffect(QString effectName, HVEffectPluginIO *io)
{
    // A linear scan in table order, so a name is compared up to 28 times. The first exact,
    // case-sensitive match wins, and each match builds a fresh HVEffectRun from io and the current
    // paramMap.
    for (const Effect &effect : kEffects) {
        if (effectName == QLatin1String(effect.name)) {
            HVEffectRun run(io, paramMap);
            // Calls through a pointer to member, so the handler runs on this instance and can use
            // apertureImage, workMask and maskFilename.
            return (this->*effect.run)(run);
        }
    }
    // An unknown name, including one that differs only in case, returns 0.
    return HV_STATUS_NOT_FOUND;
}

QString HVBokehEffectPlugin::errorString()
{
    // If the library will not load or getErrMsg cannot be resolved, the result is an empty string
    // rather than an error.
    HVEngineLibrary engine;
    if (!engine.load())
        return QString();
    const auto lastError = HV_ENGINE_RESOLVE(engine, getErrMsg);
    const char *text = lastError ? lastError() : nullptr;
    // Engine text is decoded with the local 8-bit codec, and a null pointer becomes an empty
    // QString.
    return text ? QString::fromLocal8Bit(text) : QString();
}

void HVBokehEffectPlugin::deAlloc(HVPImage *image)
{
    // A null image is ignored. Otherwise the image is reallocated to zero size, which releases
    // engine-owned planes. The layout is always given as HVP_LAYOUT_RGB8, whatever the image's own
    // type.
    if (!image)
        return;
    HVEngineLibrary engine;
    if (!engine.load())
        return;
    // The return code goes through handleImProcReturnCode and is then dropped, because deAlloc
    // returns nothing.
    if (const auto reAlloc = HV_ENGINE_RESOLVE(engine, hvHVPImageReAlloc))
        engine.handleImProcReturnCode(reAlloc(image, HVP_LAYOUT_RGB8, 0, 0, 0));
}

int HVBokehEffectPlugin::uiFeedbackImage(HVQtImage *image, HVUIFeedbackImageType kind)
{
    // Any feedback kind other than the aperture counts as success and leaves the image untouched.
    if (kind != HVUIFeedbackAperture)
        return HV_STATUS_SUCCESS;
    if (!image)
        return HV_STATUS_ENGINE_FAILURE;
    HVEngineLibrary engine;
    // A missing library or converter also reports success without writing the image. Only a null
    // image is reported as a failure.
    if (!engine.load())
        return HV_STATUS_SUCCESS;
    const auto convert = HV_ENGINE_RESOLVE(engine, hvHVPImage2QImage);
    if (!convert)
        return HV_STATUS_SUCCESS;
    // The size comes from the last aperture built. Before any aperture-building effect has run, it
    // is 0 by 0 from the constructor. No colour profiles are passed to the conversion.
    image->width = int32_t(apertureImage.width);
    image->height = int32_t(apertureImage.height);
    return engine.handleImProcReturnCode(convert(nullptr, &apertureImage, image));
}

bool HVBokehEffectPlugin::hasAdjustableMaskOutput(QString effectName)
{
    // The name is lower-cased first, so unlike applyEffect this test ignores case.
    return effectName.toLower() == QLatin1String("maskadjust");
}

void HVBokehEffectPlugin::setMaskFilename(QString path)
{
    // Stored only; the custommask and doflensblurcustom handlers read it when they run.
    maskFilename = path;
}

int HVBokehEffectPlugin::apertureFromParams(HVEffectRun &run)
{
    // Rebuilds the shared apertureImage from the run's aperture parameters, with no progress
    // reporting. lensblur, customblur and doflensblur call this before they blur.
    return HV_ENGINE_CALL(run, hvLensAperture, nullptr, &apertureImage, run.integer("apertureSize"),
                          run.integer("apertureShape"), run.value("bladeCurvature"), run.value("rotation"),
                          run.value("creamy"), run.value("chromaticAberration"));
}

int HVBokehEffectPlugin::naturalMaskInto(HVEffectRun &run, HVPImage *output)
{
    // Writes a natural mask, computed from the run's mask, into output. The centre row and column
    // go through percentOf against the region height and width, not the whole image.
    return HV_ENGINE_CALL(run, hvNaturalMaskGen, run.progress(), run.mask(), output, run.integer("natType"),
                          run.percentOf("natCenterRow", &HVPImage::roiHeight),
                          run.percentOf("natCenterCol", &HVPImage::roiWidth), run.value("natFeather"),
                          run.value("natRotation"), run.value("natWidth"), run.value("natHeight"),
                          run.flag("natInverse"));
}

int HVBokehEffectPlugin::lensBlurDOF(HVEffectRun &run)
{
    // The shared last step of both depth-of-field blurs. It uses whatever apertureImage holds, so
    // the caller must build or load the aperture first.
    return HV_ENGINE_CALL(run, hvLensBlurDOF, run.progress(), run.image(0), run.output(), run.mask(),
                          &apertureImage, run.integer("dofFocus"), run.value("dof"), run.value("dofFGAmount"),
                          run.value("dofBGAmount"), run.value("dofHiliteBoost"), run.value("dofHiliteTH"));
}

int HVBokehEffectPlugin::doRefocus(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvSharpenDetial, run.progress(), run.image(0), run.mask(), run.output(),
                          run.value("radius"), run.value("sharpen"), run.value("edge"), run.value("threshold"),
                          run.value("detailK"), run.value("detailBoost"));
}

int HVBokehEffectPlugin::doLensBlur(HVEffectRun &run)
{
    // If the aperture cannot be rebuilt, its engine status is returned and no blur is attempted.
    const int status = apertureFromParams(run);
    if (status != HV_STATUS_SUCCESS)
        return status;
    return HV_ENGINE_CALL(run, hvLensBlur, run.progress(), run.image(0), run.output(), run.mask(), &apertureImage,
                          run.value("amount"), run.value("highlightBoost"), run.value("highlightThreshold"), 1);
}

int HVBokehEffectPlugin::doAdjustment(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvAdjustment, run.progress(), run.image(0), run.output(), run.integer("bLinearBC"),
                          run.value("brightness"), run.value("contrast"), run.value("shadow"),
                          run.value("highlight"), run.value("saturation"), run.value("saturationBoost"),
                          run.value("tint"), run.value("castMag"), run.value("castColor"));
}

int HVBokehEffectPlugin::doVignetteMaskGen(HVEffectRun &run)
{
    // Makes a mask from the input mask alone; no image is read.
    return HV_ENGINE_CALL(run, hvVignetteMaskGen, run.progress(), run.mask(), run.output(), run.integer("vigType"),
                          run.value("vigSize"), run.value("feather"), run.value("roundness"));
}

int HVBokehEffectPlugin::doAddGrain(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvAddGrain, run.progress(), run.image(0), run.output(), run.integer("grainType"),
                          run.value("grainAmount"), run.value("grainSize"));
}

int HVBokehEffectPlugin::doMotionBlur(HVEffectRun &run)
{
    // The centres are scaled against the full width and height, not the region size that
    // naturalMaskInto uses.
    return HV_ENGINE_CALL(run, hvMotionBlur, run.progress(), run.image(0), run.output(), run.integer("motionType"),
                          run.integer("motionLevel"), run.percentOf("motionCenterX", &HVPImage::width),
                          run.percentOf("motionCenterY", &HVPImage::height), run.integer("motionAngle"));
}

int HVBokehEffectPlugin::doBlend(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvAlphaBlend, run.progress(), run.image(0), run.image(1), run.mask(), run.output(),
                          run.integer("blendType"));
}

int HVBokehEffectPlugin::doConstBlend(HVEffectRun &run)
{
    // The engine takes 16-bit channel values: the low 16 bits of each.
    const uint16_t colour[3] = {uint16_t(run.integer("rValue")), uint16_t(run.integer("gValue")),
                                uint16_t(run.integer("bValue"))};
    // For example, an rValue of 70000 reaches the engine as 4464, since it wraps modulo 65536.
    return HV_ENGINE_CALL(run, hvAlphaBlendC, run.progress(), run.image(0), colour, run.mask(), run.output(),
                          run.integer("cBlendType"));
}

int HVBokehEffectPlugin::doMaskAdjust(HVEffectRun &run)
{
    int32_t low = run.integer("maClipLow");
    int32_t high = run.integer("maClipHigh");
    // An empty or inverted clip range, such as 200 to 100 or 128 to 128, falls back to the full
    // range 0..255.
    if (low >= high) {
        low = 0;
        high = 255;
    }
    return HV_ENGINE_CALL(run, hvMaskAdjust, run.progress(), run.mask(), run.output(), run.value("maVigSize"),
                          run.value("maVigStrength"), run.value("maFeather"), run.value("maContrast"),
                          run.integer("maBrightness"), low, high);
}

int HVBokehEffectPlugin::doVignette(HVEffectRun &run)
{
    // A failed work mask would leave the previous run's mask in place: stop rather than use it.
    const int status = HV_ENGINE_CALL(run, hvMaskAdjust, nullptr, run.mask(), &workMask, 0.0f, 0.0f, 0.0f, -1.0f,
                                      0, 0, 255);
    if (status != HV_STATUS_SUCCESS)
        return status;
    // The work mask is the input mask passed through hvMaskAdjust with fixed arguments, clip range
    // 0..255 and no progress. Only then is the vignette applied through it.
    return HV_ENGINE_CALL(run, hvVignette, run.progress(), run.image(0), &workMask, run.output(),
                          run.value("v2Amount"));
}

int HVBokehEffectPlugin::doCustomBlur(HVEffectRun &run)
{
    int status = apertureFromParams(run);
    if (status != HV_STATUS_SUCCESS)
        return status;
    // As in doVignette: never blur through a stale work mask.
    status = naturalMaskInto(run, &workMask);
    if (status != HV_STATUS_SUCCESS)
        return status;
    // The blur goes through the natural mask just built, not the run's own mask, with the
    // nat-prefixed amount and highlight settings.
    return HV_ENGINE_CALL(run, hvLensBlur, run.progress(), run.image(0), run.output(), &workMask, &apertureImage,
                          run.value("natBlurAmount"), run.value("natHiBoost"), run.value("natHiThreshold"), 1);
}

int HVBokehEffectPlugin::doFishEye(HVEffectRun &run)
{
    // A centre beyond the image falls back to its middle.
    const auto centre = [&run](const char *key, uint32_t HVPImage::*field) {
        const int32_t percentage = run.integer(key);
        // For example, 120 is above 100, so the centre becomes 50 percent of the size. Values of
        // 100 or less, negative ones included, pass through unchanged.
        return HVEffectRun::percent(percentage > 100 ? 50 : percentage, run.imageSize(field));
    };
    return HV_ENGINE_CALL(run, hvFishEyeDistortion, run.progress(), run.image(0), run.output(),
                          run.integer("flType"), run.value("flLevel"), centre("flCenterX", &HVPImage::width),
                          centre("flCenterY", &HVPImage::height));
}

int HVBokehEffectPlugin::doGraduatedColor(HVEffectRun &run)
{
    // Builds the aperture at the fixed standard size and shape. The mask written next does not
    // read it, but it stays in place for uiFeedbackImage.
    const int status = HV_ENGINE_CALL(run, hvLensAperture, nullptr, &apertureImage, kStandardApertureSize,
                                      kStandardApertureShape, run.value("bladeCurvature"), run.value("rotation"),
                                      run.value("creamy"), run.value("chromaticAberration"));
    if (status != HV_STATUS_SUCCESS)
        return status;
    return naturalMaskInto(run, run.output());
}

int HVBokehEffectPlugin::doColorTone(HVEffectRun &run)
{
    const float gain[3] = {run.value("rK"), run.value("gK"), run.value("bK")};
    const float offset[3] = {run.value("rC"), run.value("gC"), run.value("bC")};
    // With ctUseMask clear, the engine receives a null mask and the colour filter is not limited
    // by any mask.
    const HVPImage *mask = run.flag("ctUseMask") ? run.mask() : nullptr;
    return HV_ENGINE_CALL(run, hvColorFiltering, run.progress(), run.image(0), run.output(), mask, gain, offset);
}

int HVBokehEffectPlugin::doNaturalMask(HVEffectRun &run)
{
    // The natural mask is the graduated-colour mask on its own.
    return doGraduatedColor(run);
}

int HVBokehEffectPlugin::doGeometricDistortion(HVEffectRun &run)
{
    // Like motion blur, the distortion centre is scaled against the full image width and height.
    return HV_ENGINE_CALL(run, hvGeomDistortion, run.progress(), run.image(0), run.output(), run.integer("gDistType"),
                          run.percentOf("gDistCx", &HVPImage::width), run.percentOf("gDistCy", &HVPImage::height),
                          run.value("gDistLevelX"), run.value("gDistLevelY"), run.value("gDistScaleX"),
                          run.value("gDistScaleY"));
}

int HVBokehEffectPlugin::doLensBlurDOF(HVEffectRun &run)
{
    const int status = apertureFromParams(run);
    if (status != HV_STATUS_SUCCESS)
        return status;
    return lensBlurDOF(run);
}

int HVBokehEffectPlugin::doDepth2BlurMap(HVEffectRun &run)
{
    // The run's mask carries the depth map that is turned into a blur map.
    return HV_ENGINE_CALL(run, hvDepthMapToBlurMap, run.progress(), run.mask(), run.output(),
                          run.integer("d2bFocus"), run.value("d2bDOF"), run.value("d2bFeather"));
}

int HVBokehEffectPlugin::doPrism(HVEffectRun &run)
{
    // centerRow is scaled by height and centerCol by width.
    return HV_ENGINE_CALL(run, hvSplitPrism, run.progress(), run.image(0), run.output(), run.mask(),
                          run.percentOf("centerRow", &HVPImage::height), run.percentOf("centerCol", &HVPImage::width),
                          run.value("radius"), run.integer("numOfSplits"), run.value("rotation"),
                          run.value("mixLevel"), run.integer("type"));
}

int HVBokehEffectPlugin::doCustomMask(HVEffectRun &run)
{
    // With no mask file set, the effect succeeds without calling the engine and leaves the output
    // as it was.
    if (maskFilename.isEmpty())
        return HV_STATUS_SUCCESS;
    // Converted to the file-system encoding. The local array keeps the bytes alive through the
    // engine call.
    const QByteArray path = QFile::encodeName(maskFilename);
    return HV_ENGINE_CALL(run, hvCustomMaskLoad, run.progress(), run.mask(), run.output(), path.constData(),
                          run.integer("custType"));
}

int HVBokehEffectPlugin::doDOFBlurCustomApMask(HVEffectRun &run)
{
    // Starts from a standard aperture with every modifier at zero. The mask file is then loaded
    // over it in place, and rotation, creaminess and chromatic aberration are applied last.
    int status = HV_ENGINE_CALL(run, hvLensAperture, nullptr, &apertureImage, kStandardApertureSize,
                                kStandardApertureShape, 0.0f, 0.0f, 0.0f, 0.0f);
    if (status != HV_STATUS_SUCCESS)
        return status;
    // Unlike doCustomMask, an empty maskFilename is passed on to the engine as an empty path.
    const QByteArray path = QFile::encodeName(maskFilename);
    // apertureImage is both the source and the destination of the load.
    status = HV_ENGINE_CALL(run, hvCustomMaskLoad, run.progress(), &apertureImage, &apertureImage, path.constData(),
                            run.integer("custType"));
    if (status != HV_STATUS_SUCCESS)
        return status;
    // The modifiers act on the loaded aperture in place, with no progress reporting.
    status = HV_ENGINE_CALL(run, hvModifyAperture, nullptr, &apertureImage, run.value("custApRotation"),
                            run.value("custApCreamy"), run.value("custApCA"));
    if (status != HV_STATUS_SUCCESS)
        return status;
    return lensBlurDOF(run);
}

int HVBokehEffectPlugin::doDiffusion(HVEffectRun &run)
{
    const float light = run.value("lightLevel");
    const float dark = run.value("darkLevel");
    // The single light level and the single dark level are each repeated for all three channels.
    const float lightLevels[3] = {light, light, light};
    const float darkLevels[3] = {dark, dark, dark};
    return HV_ENGINE_CALL(run, hvDiffusion, run.progress(), run.image(0), run.output(), run.value("softness"),
                          lightLevels, darkLevels, run.value("diffusionLevel"), run.integer("type"));
}

int HVBokehEffectPlugin::doAdaptiveExposure(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvAdaptiveExposure, run.progress(), run.image(0), run.output(), run.value("adaptExp"),
                          run.value("regions"), run.value("contrast"), run.value("brightness"),
                          run.value("highlight"), run.value("shadow"), run.value("saturation"));
}

int HVBokehEffectPlugin::doHLSAdjust(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvHLSColorSpaceAdjust, run.progress(), run.image(0), run.output(),
                          run.value("hueCenter"), run.value("hueSigma"), run.value("lumGain"), run.value("satGain"),
                          run.value("hueShift"));
}

int HVBokehEffectPlugin::doStarFilter(HVEffectRun &run)
{
    // Here the run's mask is passed last, after all the flare settings.
    return HV_ENGINE_CALL(run, hvStarFilter, run.progress(), run.image(0), run.output(), run.integer("starType"),
                          run.integer("outputType"), run.value("threshold"), run.value("intensity"),
                          run.value("length"), run.value("angle"), run.integer("nop"), run.value("sharpeness"),
                          run.value("saturation"), run.value("hue"), run.value("rainbowIntensity"),
                          run.value("rainbowfreq"), run.value("secondIntensity"), run.value("softflareIntensity"),
                          run.value("ringflareIntensity"), run.mask());
}

int HVBokehEffectPlugin::doReflector(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvReflector, run.progress(), run.image(0), run.output(), run.integer("type"),
                          run.value("intensity"), run.value("falloff"), run.value("position"),
                          run.value("direction"));
}

int HVBokehEffectPlugin::doTemperature(HVEffectRun &run)
{
    return HV_ENGINE_CALL(run, hvTemperature, run.progress(), run.image(0), run.output(), run.integer("destTemp"));
}

int HVBokehEffectPlugin::doArOp(HVEffectRun &run)
{
    // Takes the first two input images, as doBlend does, but no mask.
    return HV_ENGINE_CALL(run, hvArOp, run.progress(), run.image(0), run.image(1), run.output(),
                          run.integer("arType"));
}
