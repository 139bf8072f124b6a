/*
 * Holds the parameter keys of each effect name, with their default values, and copies them into a
 * caller's map on request. Rows are built once, on first use, from literal lists and from shared
 * key groups that join splices together. Effects that take the same mask, blur, aperture,
 * adjustment or depth-of-field settings therefore share one definition. loadDefaults scans the
 * rows in order and compares names exactly, so it can only match rows whose names are written in
 * lower case.
 */
#include "HVEffectCatalogue.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Defaults = std::vector<std::pair<const char *, float>>;

// Keys keep their listed order. One key name can appear in several effects with different
// defaults: radius is 1 in refocus but 0 in prism.
struct CatalogueRow {
    const char *effect;
    Defaults keys;
};

// Concatenates the groups in argument order and keeps duplicates. For example, customblur gets the
// 8 natural-mask keys, then the 3 blur keys, then the 6 aperture keys, 17 in all.
Defaults join(std::initializer_list<Defaults> groups)
{
    Defaults keys;
    for (const Defaults &group : groups)
        keys.insert(keys.end(), group.begin(), group.end());
    return keys;
}

// Key groups that several effects share.
const Defaults &naturalMaskKeys()
{
    // A function-local static is built on the first call and shared afterwards. The group is
    // therefore ready whenever catalogue() first asks for it, whatever order static objects
    // elsewhere are set up in.
    static const Defaults keys = {{"natType", 0},    {"natCenterRow", 50}, {"natCenterCol", 50},
                                  {"natFeather", 0}, {"natRotation", 0},   {"natWidth", 1},
                                  {"natHeight", 0},  {"natInverse", 0}};
    return keys;
}

const Defaults &naturalBlurKeys()
{
    static const Defaults keys = {{"natBlurAmount", 0.25f}, {"natHiBoost", 0}, {"natHiThreshold", 0.85f}};
    return keys;
}

const Defaults &apertureKeys()
{
    static const Defaults keys = {{"apertureSize", 101}, {"apertureShape", 5}, {"bladeCurvature", -0.2f},
                                  {"rotation", 30},      {"creamy", -0.5f},    {"chromaticAberration", 0}};
    return keys;
}

const Defaults &adjustmentKeys()
{
    static const Defaults keys = {{"bLinearBC", 0}, {"brightness", 0},      {"contrast", 0}, {"shadow", 0},
                                  {"highlight", 0}, {"saturation", 0},      {"saturationBoost", 0},
                                  {"tint", 0},      {"castMag", 0},         {"castColor", 0}};
    return keys;
}

const Defaults &depthOfFieldKeys()
{
    static const Defaults keys = {{"dofFocus", 0},    {"dof", 10}, {"dofFGAmount", 0.1f}, {"dofBGAmount", 0.1f},
                                  {"dofHiliteBoost", 0}, {"dofHiliteTH", 0.85f}};
    return keys;
}

// In the order names are compared; within an effect, in insertion order.
const std::vector<CatalogueRow> &catalogue()
{
    // Built on the first call. The group functions called here each build their own static before
    // returning, so the joined rows never copy an unbuilt group.
    static const std::vector<CatalogueRow> rows = {
        {"refocus", {{"radius", 1}, {"edge", 1}, {"sharpen", 1}, {"threshold", 0}, {"detailK", 0}, {"detailBoost", 0}}},
        {"lensblur", join({apertureKeys(), {{"amount", 0.25f}, {"highlightBoost", 0}, {"highlightThreshold", 0.85f}}})},
        {"adjustment", adjustmentKeys()},
        {"vignette", {{"vigType", 0}, {"vigSize", 0.5f}, {"feather", 0.4f}, {"roundness", 0.1f}}},
        {"grain", {{"grainType", 0}, {"grainAmount", 0}, {"grainSize", 0}}},
        {"motionblur",
         {{"motionType", 2}, {"motionLevel", 20}, {"motionCenterX", 1}, {"motionCenterY", 1}, {"motionAngle", 45}}},
        {"blend", {{"blendType", 0}}},
        {"colorblend", {{"rValue", 30000}, {"gValue", 30000}, {"bValue", 30000}, {"cBlendType", 0}}},
        {"maskadjust",
         {{"maVigSize", 0}, {"maVigStrength", 0}, {"maFeather", 0}, {"maContrast", 1}, {"maBrightness", 0},
          {"maClipLow", 0}, {"maClipHigh", 255}}},
        {"vignette2", {{"v2Amount", 1}}},
        {"customblur", join({naturalMaskKeys(), naturalBlurKeys(), apertureKeys()})},
        {"fisheye", {{"flType", 1}, {"flCenterX", 50}, {"flCenterY", 50}, {"flLevel", 0}}},
        {"gradcolor", join({naturalMaskKeys(), naturalBlurKeys(), adjustmentKeys()})},
        {"colortone", {{"rK", 0}, {"rC", 50}, {"gK", 50}, {"gC", 0}, {"bK", 0}, {"bC", 1}, {"ctUseMask", 0}}},
        {"naturalmask", naturalMaskKeys()},
        {"geomdistortion",
         {{"gDistType", 1}, {"gDistCx", 0}, {"gDistCy", 0}, {"gDistLevelX", 0.2f}, {"gDistLevelY", 0.2f},
          {"gDistScaleX", 1}, {"gDistScaleY", 1}}},
        {"doflensblur", join({depthOfFieldKeys(), apertureKeys()})},
        {"depth2blurmap", {{"d2bFocus", 0}, {"d2bDOF", 10}, {"d2bFeather", 0}}},
        {"prism",
         {{"centerRow", 0.5f}, {"centerCol", 0.5f}, {"radius", 0}, {"numOfSplits", 2}, {"rotation", 45},
          {"mixLevel", 50}, {"type", 1}}},
        {"custommask", {{"custType", 0}}},
        {"doflensblurcustom",
         join({{{"custType", 0}, {"custApRotation", 0}, {"custApCreamy", 0}, {"custApCA", 0}}, depthOfFieldKeys()})},
        {"diffusion", {{"softness", 0}, {"diffusionLevel", 0}, {"type", 0}, {"darkLevel", 0}, {"lightLevel", 0}}},
        {"adaptexp",
         {{"adaptExp", 0}, {"regions", 20}, {"contrast", 0}, {"brightness", 0}, {"highlight", 0}, {"shadow", 0},
          {"saturation", 0}}},
        {"hlsadjust", {{"hueCenter", 0}, {"hueSigma", 20}, {"lumGain", 0}, {"satGain", 0}, {"hueShift", 0}}},
        {"starfilter",
         {{"starType", 0}, {"outputType", 0}, {"threshold", 0}, {"length", 0}, {"intensity", 0}, {"angle", 0},
          {"nop", 4}, {"sharpeness", 0}, {"saturation", 0}, {"hue", 0}, {"rainbowIntensity", 0},
          {"rainbowfreq", 0}, {"secondIntensity", 0}, {"softflareIntensity", 0}, {"ringflareIntensity", 0}}},
        {"reflector", {{"type", 0}, {"intensity", 0.5f}, {"falloff", 0.5f}, {"position", 0.5f}, {"direction", 0}}},
        {"temperature", {{"destTemp", 6500}}},
        {"arop", {{"arType", 1}, {"scaleAmount", 0.5f}}},
    };
    return rows;
}

} // namespace

bool HVEffectCatalogue::loadDefaults(const QString &effectName, QMap<QString, float> &map)
{
    // Only the argument is lower-cased. "LensBlur" finds the row lensblur, but a row name
    // containing capitals could never be found.
    const QString name = effectName.toLower();
    for (const CatalogueRow &row : catalogue()) {
        if (name != QLatin1String(row.effect))
            continue;
        // insert overwrites a key that is already present and leaves all other keys in place. Keys
        // left over from a different effect stay in the map, and a key repeated within one row
        // would end with its later default.
        for (const auto &key : row.keys)
            map.insert(QString::fromLatin1(key.first), key.second);
        return true;
    }
    return false;
}
