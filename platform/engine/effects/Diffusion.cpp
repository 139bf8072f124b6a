// hvDiffusion: a diffusion filter on the lens. Light from bright areas spreads into darker
// surroundings and darkness into lighter ones, each by its own per-colour level.
#include <vector>

#include "CoarseField.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "RowLoop.h"
#include "SampleRows.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Values of the diffusionType argument.
enum DiffusionType { PerColour = 0, Luminance = 1 };

// The weights sum to 1, so a grey pixel keeps its value as its luminance.
void luminanceRow(const float *const rgb[3], float *out, int64_t n)
{
    for (int64_t x = 0; x < n; ++x)
        out[x] = 0.299f * rgb[0][x] + 0.587f * rgb[1][x] + 0.114f * rgb[2][x];
}
} // namespace

extern "C" int32_t hvDiffusion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output, float softness,
                               const float *light, const float *dark, float diffusionLevel, int32_t diffusionType)
{
    return guarded("hvDiffusion", [&]() -> int32_t {
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvDiffusion input");
        if (code != Ok)
            return code;
        // When both arrays are null, the message names the light levels.
        if (!light || !dark)
            return fail(BadArgument, "hvDiffusion: no %s levels", light ? "dark" : "light");
        if (diffusionType != PerColour && diffusionType != Luminance)
            return fail(BadArgument, "hvDiffusion: unknown diffusion type %d (0 per colour, 1 luminance)",
                        diffusionType);
        const float spread = clampParam(softness, 0.0f, 1.0f, 0.0f);
        const float level = clampParam(diffusionLevel, 0.0f, 1.0f, 0.0f);
        float lightLevel[3], darkLevel[3];
        for (int c = 0; c < 3; ++c) {
            // Each colour's level is clamped to 0..2.
            lightLevel[c] = clampParam(light[c], 0.0f, 2.0f, 0.0f);
            darkLevel[c] = clampParam(dark[c], 0.0f, 2.0f, 0.0f);
        }

        Progress reporter(progress);
        const int planes = planeCount(input->type);
        const int64_t w = input->width;
        // Softness 1: the light spreads over a fiftieth of the whole image's diagonal.
        const double sigma = spread * 0.02 * geometryOf(input).recordDiagonal();
        // The surroundings of every pixel: of each colour, or of the luminance. So wide a blur
        // is worked out on a coarse grid and read back row by row, never as whole planes.
        const bool luminance = diffusionType == Luminance && planes == 3;
        // Luminance mode needs three planes; a single-plane image asked for it still gets one
        // field per plane.
        const int fields = luminance ? 1 : planes;
        std::vector<CoarseField> around;
        around.reserve(size_t(fields));
        bool ok = true;
        // The loop stops at the first failed field. Progress 0..0.7 is split evenly across the
        // fields, with the first 80% of each share for gathering and the rest for blurring: with 3
        // fields, field 1 gathers over about 0.233..0.420 and blurs over 0.420..0.467.
        for (int i = 0; i < fields && ok; ++i) {
            // Because of the reserve above, adding a field never moves the earlier ones.
            CoarseField &field = around.emplace_back(w, input->height, sigma);
            const double from = 0.7 * i / fields, to = 0.7 * (i + 1) / fields;
            ok = field.gather(
                     reporter, 4,
                     [&](int64_t y, RowScratch &s) {
                         // Either way the gathered row ends up in scratch row 0, and rows 1..3 are
                         // only used for the RGB samples.
                         if (!luminance) {
                             loadRow(input, i, y, s.row(0));
                             return;
                         }
                         float *const rgb[3] = {s.row(1), s.row(2), s.row(3)};
                         loadRgbRow(input, y, rgb);
                         luminanceRow(rgb, s.row(0), w);
                     },
                     from, from + 0.8 * (to - from)) &&
                 field.blur(reporter, from + 0.8 * (to - from), to);
        }
        float up[3], down[3];
        for (int p = 0; p < planes; ++p) {
            // A single-plane image uses the green (index 1) light and dark levels.
            const int colour = planes == 3 ? p : 1;
            up[p] = level * lightLevel[colour];
            down[p] = level * darkLevel[colour];
        }
        // Second pass over progress 0.7..1.0, using five scratch rows: three plane values, the
        // luminance and the blurred row.
        ok = ok && forEachRow(
                       reporter, uint32_t(w), input->height, 5,
                       [&](int64_t y, RowScratch &s) {
                           float *const v[3] = {s.row(0), s.row(1), s.row(2)};
                           float *lum = s.row(3), *blurred = s.row(4);
                           for (int p = 0; p < planes; ++p)
                               loadRow(input, p, y, v[p]);
                           if (luminance) {
                               luminanceRow(v, lum, w);
                               // In luminance mode one blurred row serves all planes, so it is
                               // read once per row.
                               around[0].row(y, blurred);
                           }
                           for (int p = 0; p < planes; ++p) {
                               // Each plane is compared with its own blur, or in luminance mode
                               // the pixel's luminance with the blurred luminance, so that every
                               // channel gets the same difference.
                               const float *__restrict a = luminance ? lum : v[p];
                               if (!luminance)
                                   around[size_t(p)].row(y, blurred);
                               const float *__restrict b = blurred;
                               float *__restrict c = v[p];
                               for (int64_t x = 0; x < w; ++x) {
                                   // Positive where the surroundings are brighter: their light flows in.
                                   const float d = b[x] - a[x];
                                   // With surroundings 0.8, pixel 0.5 and an up level of 0.5, the
                                   // value gains 0.15; a negative difference uses the dark level
                                   // and darkens the pixel instead.
                                   c[x] += (d > 0.0f ? up[p] : down[p]) * d;
                               }
                               storeRow(out.get(), p, y, c);
                           }
                       },
                       0.7, 1.0);
        return out.finish(ok);
    });
}
