#ifndef HVIGLINT10_H
#define HVIGLINT10_H

/* Calling contract of the image engine library hviglint10.

   - Every function returns a signed 32-bit code: 1 success; 0 stopped because the progress
     callback returned 0; any other value is a failure whose text getErrMsg() returns.
   - The first argument of an effect is the progress record, or null for the set-up calls.
     The callback runs only on the calling thread.
   - Images are HVPImage records. A destination with ownership HVP_OWNER_EMPTY is allocated by
     the function (ownership becomes HVP_OWNER_ENGINE); an engine-owned destination is
     reallocated to fit; a caller-owned destination must already have the right size and
     layout. A region copy's destination carries the region it was made from; an effect's
     output carries the region block and parent of its first input.
   - Sample precision: 8-bit layouts (65, 66) and 16-bit layouts (HVP_LAYOUT_MASK16,
     HVP_LAYOUT_RGB16, samples 0..32767) are accepted everywhere; an output has the
     precision of the function's first image input.
   - A type or mode code outside the values a function knows is refused (code 2, the text
     names the code) and the destination is left as it was; out-of-range amounts, sizes and
     centres are clamped.
   - Engine-owned planes are released with hvHVPImageReAlloc(image, layout, 0, 0, 0), whatever
     layout is named; a caller-owned record is left alone.
   - A record's parent must stay alive while records cut from it are in use: an effect may
     read the parent of a region copy (the star filter finds its lights there at full
     resolution and beyond the region's edges, so a reduced preview matches the final run). */

#include <stdbool.h>
#include <stdint.h>

#include "../interface/HVPImage.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HVIGLINT10_BUILD)
#define HVIGLINT10_API __attribute__((visibility("default")))
#else
#define HVIGLINT10_API
#endif

/* Records and conversion */
HVIGLINT10_API const char *getErrMsg(void);
HVIGLINT10_API int32_t hvHVPImageReAlloc(HVPImage *image, int32_t layout, int32_t width, int32_t height,
                                         int32_t reserved);
/* region: decimation factor, left, top, width, height (in the source's pixels), inside the
   source. Each destination pixel is the average of a factor x factor block; the copy is
   floor(width / factor) x floor(height / factor) pixels, so it never reaches past the region
   (a region smaller than one block is refused). Precision: a caller-owned destination keeps
   its own (8 or 16 bit, same plane count as the source) so results can be copied back into
   16-bit hand-off planes or 8-bit buffers; any other destination takes the source's. An
   engine-filled destination gets the region block (in whole-image pixels when the source is
   itself a region) and the whole image as parent; caller-owned planes keep their own. */
HVIGLINT10_API int32_t hvHVPImageROIcopy(const HVPImage *source, const int32_t *region, HVPImage *destination);
/* profiles null: no colour management (sRGB in, sRGB out). Colour records are converted from
   the source profile to the monitor profile with Little CMS (perceptual intent, black point
   compensation; 16-bit records with 16-bit precision); a profile that is absent, unreadable
   or not RGB counts as sRGB. Masks are shown as grey. The destination must have the source's
   size and layout 68; alpha is set opaque. */
HVIGLINT10_API int32_t hvHVPImage2QImage(const HVColorProfiles *profiles, const HVPImage *source,
                                         HVQtImage *destination);
/* Fills the destination rectangle (1 to 4 samples a pixel) from the whole source, stretched:
   bilinear when enlarging, area-averaged when shrinking. */
HVIGLINT10_API int32_t copyBgraToBgraRect(const uint8_t *sourceBits, int32_t sourceBytesPerLine,
                                          int32_t sourceWidth, int32_t sourceHeight, uint8_t *destinationBits,
                                          int32_t destinationBytesPerLine, int32_t destinationX,
                                          int32_t destinationY, int32_t destinationWidth,
                                          int32_t destinationHeight, int32_t channels);
/* mode 1: trimap overlay (keep, cut and compute areas tinted distinctly);
   mode 5: the view masked by the trimap over the background colour */
HVIGLINT10_API int32_t hvShowImageAlpha(uint8_t *view, int32_t viewBytesPerLine, int32_t width, int32_t height,
                                        const uint8_t *trimap, int32_t trimapBytesPerLine, uint8_t keepLevel,
                                        uint8_t cutLevel, int32_t mode, const uint8_t *background);

/* Effects */
HVIGLINT10_API int32_t hvSharpenDetial(HVEngineProgress *progress, const HVPImage *input, const HVPImage *mask,
                                       HVPImage *output, float radius, float sharpen, float edge, float threshold,
                                       float detailK, float detailBoost);
HVIGLINT10_API int32_t hvLensAperture(HVEngineProgress *progress, HVPImage *aperture, int32_t apertureSize,
                                      int32_t apertureShape, float bladeCurvature, float rotation, float creamy,
                                      float chromaticAberration);
HVIGLINT10_API int32_t hvModifyAperture(HVEngineProgress *progress, HVPImage *aperture, float rotation,
                                        float creamy, float chromaticAberration);
HVIGLINT10_API int32_t hvLensBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                  const HVPImage *mask, const HVPImage *aperture, float amount, float highlightBoost,
                                  float highlightThreshold, int32_t useMask);
HVIGLINT10_API int32_t hvLensBlurDOF(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                     const HVPImage *depth, const HVPImage *aperture, int32_t focus, float dof,
                                     float foregroundAmount, float backgroundAmount, float highlightBoost,
                                     float highlightThreshold);
HVIGLINT10_API int32_t hvDepthMapToBlurMap(HVEngineProgress *progress, const HVPImage *depth, HVPImage *output,
                                           int32_t focus, float dof, float feather);
HVIGLINT10_API int32_t hvAdjustment(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    int32_t linearBrightnessContrast, float brightness, float contrast, float shadow,
                                    float highlight, float saturation, float saturationBoost, float tint,
                                    float castMagnitude, float castColor);
HVIGLINT10_API int32_t hvVignetteMaskGen(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                         int32_t vignetteType, float size, float feather, float roundness);
HVIGLINT10_API int32_t hvVignette(HVEngineProgress *progress, const HVPImage *input, const HVPImage *mask,
                                  HVPImage *output, float amount);
HVIGLINT10_API int32_t hvAddGrain(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                  int32_t grainType, float amount, float size);
HVIGLINT10_API int32_t hvMotionBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    int32_t motionType, int32_t level, int32_t centerX, int32_t centerY,
                                    int32_t angle);
HVIGLINT10_API int32_t hvAlphaBlend(HVEngineProgress *progress, const HVPImage *input, const HVPImage *second,
                                    const HVPImage *mask, HVPImage *output, int32_t blendType);
/* colour: three 16-bit channel values, red, green, blue (0..65535) */
HVIGLINT10_API int32_t hvAlphaBlendC(HVEngineProgress *progress, const HVPImage *input, const uint16_t *colour,
                                     const HVPImage *mask, HVPImage *output, int32_t blendType);
HVIGLINT10_API int32_t hvMaskAdjust(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                    float vignetteSize, float vignetteStrength, float feather, float contrast,
                                    int32_t brightness, int32_t clipLow, int32_t clipHigh);
HVIGLINT10_API int32_t hvNaturalMaskGen(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                        int32_t naturalType, int32_t centerRow, int32_t centerColumn, float feather,
                                        float rotation, float width, float height, bool inverse);
HVIGLINT10_API int32_t hvFishEyeDistortion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                           int32_t fishEyeType, float level, int32_t centerX, int32_t centerY);
/* mask may be null; k and c: three floats each, red, green, blue */
HVIGLINT10_API int32_t hvColorFiltering(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                        const HVPImage *mask, const float *k, const float *c);
HVIGLINT10_API int32_t hvGeomDistortion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                        int32_t distortionType, int32_t centerX, int32_t centerY, float levelX,
                                        float levelY, float scaleX, float scaleY);
HVIGLINT10_API int32_t hvSplitPrism(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    const HVPImage *mask, int32_t centerRow, int32_t centerColumn, float radius,
                                    int32_t splits, float rotation, float mixLevel, int32_t prismType);
HVIGLINT10_API int32_t hvCustomMaskLoad(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                        const char *path, int32_t customType);
/* light and dark: three floats each, red, green, blue */
HVIGLINT10_API int32_t hvDiffusion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                   float softness, const float *light, const float *dark, float diffusionLevel,
                                   int32_t diffusionType);
HVIGLINT10_API int32_t hvAdaptiveExposure(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                          float adaptExposure, float regions, float contrast, float brightness,
                                          float highlight, float shadow, float saturation);
HVIGLINT10_API int32_t hvHLSColorSpaceAdjust(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                             float hueCenter, float hueSigma, float luminanceGain,
                                             float saturationGain, float hueShift);
/* starType 0 traditional, 1 sparkle, 2 soft; outputType 0 photo with stars, 1 stars alone on
   black, 2 the highlights that make stars. threshold 0..1 of full brightness (brightest
   channel); intensity 0..4; length 0..1 of the whole image's diagonal; angle in degrees,
   counter-clockwise; numberOfPoints 0..32 rays; sharpness 0..1 (light towards the core);
   saturation -1..1 (white .. twice as colourful); hue -1..1 (cold .. warm); rainbowIntensity
   0..1; rainbowFrequency 0..1 (1 to 8 colour cycles a ray); secondIntensity 0..1 (rays half
   as long between the rays); softFlareIntensity and ringFlareIntensity 0..4. Out-of-range
   floats are clamped; unknown types, more than 32 points and non-numbers are refused.
   mask (may be null): one plane of the input's size; from 127 (neutral) up stars shine as
   they are, lower values fade them out, 0 hides them. Masks start at 255 in the editor. */
HVIGLINT10_API int32_t hvStarFilter(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    int32_t starType, int32_t outputType, float threshold, float intensity,
                                    float length, float angle, int32_t numberOfPoints, float sharpness,
                                    float saturation, float hue, float rainbowIntensity, float rainbowFrequency,
                                    float secondIntensity, float softFlareIntensity, float ringFlareIntensity,
                                    const HVPImage *mask);
HVIGLINT10_API int32_t hvReflector(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                   int32_t reflectorType, float intensity, float falloff, float position,
                                   float direction);
HVIGLINT10_API int32_t hvTemperature(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                     int32_t destinationTemperature);
HVIGLINT10_API int32_t hvArOp(HVEngineProgress *progress, const HVPImage *input, const HVPImage *second,
                              HVPImage *output, int32_t operationType);

/* Trimap and mask painting. Each takes the first byte of the affected rectangle, the image's
   bytes per line and the rectangle's size; points are relative to the rectangle. */
HVIGLINT10_API int32_t hvDrawLine8u(uint8_t *image, int32_t bytesPerLine, int32_t width, int32_t height,
                                    int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t radius, uint8_t value,
                                    uint8_t mode);
HVIGLINT10_API int32_t hvDrawGradientLine8u(uint8_t *trimap, int32_t trimapBytesPerLine, uint8_t *strokes,
                                            int32_t strokesBytesPerLine, int32_t width, int32_t height, int32_t x0,
                                            int32_t y0, int32_t x1, int32_t y1, int32_t lineWidth,
                                            uint8_t startValue, uint8_t endValue);
/* filled: x, y, width, height of what was filled; -1 means out of memory */
HVIGLINT10_API int32_t hvFloodFillAlpha(uint8_t *trimap, int32_t bytesPerLine, int32_t width, int32_t height,
                                        int32_t seedX, int32_t seedY, uint8_t firstLevel, uint8_t secondLevel,
                                        uint8_t value, int32_t reserved, int32_t *filled);

typedef int32_t (*HVPaintProgress)(int32_t value, int32_t total, void *context);

/* The shared block of the mask computations; rectangle is written back with what changed. */
typedef struct HVAlphaComputeBlock {
    const uint8_t *image;
    int32_t imageBytesPerLine;
    uint8_t *trimap;
    int32_t trimapBytesPerLine;
    const uint8_t *guide;
    int32_t guideBytesPerLine;
    uint8_t *strokes;
    int32_t strokesBytesPerLine;
    int32_t fullWidth;
    int32_t fullHeight;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t channels;
    int32_t reserved;
    void *context;
    HVPaintProgress progress;
    float value;
} HVAlphaComputeBlock;

HVIGLINT10_API int32_t hvKeepCutToAlpha(HVAlphaComputeBlock *block, int32_t quality);
HVIGLINT10_API int32_t hvSmartPaintAlphaSmooth(HVAlphaComputeBlock *block, int32_t brushRadius, float toolValue);
HVIGLINT10_API int32_t hvInit_Mask(const uint8_t *image, int32_t imageBytesPerLine, uint8_t *trimap,
                                   int32_t trimapBytesPerLine, uint8_t *strokes, int32_t strokesBytesPerLine,
                                   int32_t width, int32_t height, int32_t channels, HVPaintProgress progress,
                                   void *context, int32_t rectX, int32_t rectY, int32_t rectWidth,
                                   int32_t rectHeight, int32_t centerX, int32_t centerY, uint8_t keepLevel,
                                   uint8_t cutLevel, uint8_t computeLevel);

#ifdef __cplusplus
}
#endif

#endif
