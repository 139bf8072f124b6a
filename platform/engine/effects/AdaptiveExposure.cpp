// hvAdaptiveExposure: exposes each part of the photo on its own, lifting dark regions and
// holding back bright ones, then applies global tone and colour.
//   adaptExp     0..1: how far each region moves towards a middle exposure (at most two stops)
//   regions      1..200: how many regions fit across the whole image's diagonal; fewer means
//                larger, gentler regions (the local light is a blur of 1/(2 regions) of the diagonal)
//   contrast, brightness, highlight, shadow  -1..1, the global tone curve (see ToneCurve)
//   saturation   -1..1: -1 grey, 0 unchanged, 1 twice the colour
// Out-of-range values are clamped. The result is colour in the input's precision.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Blur.h"
#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "FloatPlane.h"
#include "Geometry.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "ToneCurve.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// The exposure every region is drawn towards, and the most it may move (two stops each way).
constexpr float kMiddle = 0.45f;
constexpr float kMaxGain = 4.0f;
// The local light is smooth, so it is worked out on a grid this many times coarser than its blur.
constexpr double kGridPerSigma = 0.25;
constexpr int kToneSteps = 4096;

// One grid cell's span in record pixels: [first, last) for cell i of size `cell`.
struct Span {
    int64_t first;
    int64_t last;
};

Span cellSpan(int64_t i, int64_t cell, int64_t length)
{
    return {i * cell, std::min(length, (i + 1) * cell)};
}

// Where record pixel x falls between grid cells: the left cell and the share of the right one.
struct GridTap {
    int64_t left;
    int64_t right;
    float share;
};

std::vector<GridTap> gridTaps(int64_t length, int64_t cell, int64_t cells)
{
    std::vector<GridTap> taps(static_cast<size_t>(length));
    for (int64_t x = 0; x < length; ++x) {
        const double g = std::clamp((double(x) + 0.5) / double(cell) - 0.5, 0.0, double(cells - 1));
        const int64_t left = int64_t(g);
        taps[size_t(x)] = {left, std::min(left + 1, cells - 1), float(g - double(left))};
    }
    return taps;
}

// A float table of the tone curve, read with linear interpolation.
class ToneTable
{
public:
    explicit ToneTable(const ToneCurve &curve) : m_identity(curve.isIdentity()), m_values(kToneSteps + 1)
    {
        for (int i = 0; i <= kToneSteps; ++i)
            m_values[size_t(i)] = curve(float(i) / kToneSteps);
    }

    void apply(float *row, uint32_t n) const
    {
        if (m_identity)
            return;
        for (uint32_t x = 0; x < n; ++x) {
            const float t = std::clamp(row[x], 0.0f, 1.0f) * kToneSteps;
            const int i = std::min(int(t), kToneSteps - 1);
            row[x] = m_values[size_t(i)] + (t - float(i)) * (m_values[size_t(i) + 1] - m_values[size_t(i)]);
        }
    }

private:
    bool m_identity;
    std::vector<float> m_values;
};

} // namespace

extern "C" int32_t hvAdaptiveExposure(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                      float adaptExp, float regions, float contrast, float brightness,
                                      float highlight, float shadow, float saturation)
{
    return guarded("hvAdaptiveExposure", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAdaptiveExposure input"); code != Ok)
            return code;
        const float strength = clampParam(adaptExp, 0.0f, 1.0f, 0.0f);
        const double sigma = geometryOf(input).recordDiagonal() / (2.0 * clampParam(regions, 1.0f, 200.0f, 20.0f));
        const ToneTable tone(ToneCurve(false, brightness, contrast, shadow, highlight));
        const float factor = 1.0f + clampParam(saturation, -1.0f, 1.0f, 0.0f);

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const int64_t width = input->width;
        const int64_t height = input->height;
        const int64_t cell = std::max<int64_t>(1, int64_t(sigma * kGridPerSigma));
        const int64_t cellsX = (width + cell - 1) / cell;
        const int64_t cellsY = (height + cell - 1) / cell;

        // The log of each grid cell's mean luminance, blurred: the local light, turned into a gain.
        FloatPlane light(cellsX, cellsY);
        if (strength > 0.0f) {
            const bool gathered = parallelFor(
                p, cellsY,
                [&](int64_t j0, int64_t j1) {
                    RowScratch s(uint32_t(width), 3);
                    float *const rgb[3] = {s.row(0), s.row(1), s.row(2)};
                    for (int64_t j = j0; j < j1; ++j) {
                        float *cells = light.row(j);
                        std::fill(cells, cells + cellsX, 0.0f);
                        const Span rows = cellSpan(j, cell, height);
                        for (int64_t y = rows.first; y < rows.last; ++y) {
                            loadRgbRow(input, y, rgb);
                            for (int64_t i = 0; i < cellsX; ++i) {
                                const Span cols = cellSpan(i, cell, width);
                                float sum = 0.0f;
                                for (int64_t x = cols.first; x < cols.last; ++x)
                                    sum += luminance(rgb[0][x], rgb[1][x], rgb[2][x]);
                                cells[i] += sum;
                            }
                        }
                        for (int64_t i = 0; i < cellsX; ++i) {
                            const Span cols = cellSpan(i, cell, width);
                            cells[i] = std::log(cells[i] / float((rows.last - rows.first) * (cols.last - cols.first)) + 1e-3f);
                        }
                    }
                },
                0.0, 0.4);
            if (!gathered || !gaussianBlur(p, light, float(sigma / double(cell)), 0.4, 0.5))
                return out.finish(false);
            const float target = std::log(kMiddle);
            for (int64_t j = 0; j < cellsY; ++j)
                for (int64_t i = 0; i < cellsX; ++i) {
                    float &g = light.row(j)[i];
                    g = std::clamp(std::exp(strength * (target - g)), 1.0f / kMaxGain, kMaxGain);
                }
        } else {
            std::fill(light.data(), light.data() + cellsX * cellsY, 1.0f);
        }

        const std::vector<GridTap> across = gridTaps(width, cell, cellsX);
        const std::vector<GridTap> down = gridTaps(height, cell, cellsY);
        const bool done = forEachRow(
            p, uint32_t(width), height, 4,
            [&](int64_t y, RowScratch &s) {
                float *const rgb[3] = {s.row(0), s.row(1), s.row(2)};
                float *gain = s.row(3);
                loadRgbRow(input, y, rgb);
                const GridTap &v = down[size_t(y)];
                const float *upper = light.row(v.left);
                const float *lower = light.row(v.right);
                for (int64_t x = 0; x < width; ++x) {
                    const GridTap &h = across[size_t(x)];
                    const float top = upper[h.left] + h.share * (upper[h.right] - upper[h.left]);
                    const float bottom = lower[h.left] + h.share * (lower[h.right] - lower[h.left]);
                    gain[x] = top + v.share * (bottom - top);
                }
                for (int c = 0; c < 3; ++c) {
                    for (int64_t x = 0; x < width; ++x)
                        rgb[c][x] *= gain[x];
                    tone.apply(rgb[c], uint32_t(width));
                }
                if (factor != 1.0f)
                    saturateRow(rgb[0], rgb[1], rgb[2], uint32_t(width), factor, 0.0f);
                storeRgbRow(out.get(), y, rgb);
            },
            0.5, 1.0);
        return out.finish(done);
    });
}
