#ifndef HV_ENGINE_BOKEH_BLUR_H
#define HV_ENGINE_BOKEH_BLUR_H

#include <cstdint>
#include <vector>

#include "FloatPlane.h"
#include "Geometry.h"
#include "HVPImage.h"

namespace hvengine {

class Progress;

// A blur through a lens opening of any shape. The opening, at the blur's size, is quantised to a few
// weight levels; along each of its rows only the places where the weight changes cost anything:
// one read of that row's running sums each. Large blurs run on a proportionally reduced image, so
// the cost never grows with the blur's size.
class BokehBlur
{
public:
    // `shape`: the opening's weights (any scale); `radius`: the blur radius in this record's pixels.
    BokehBlur(const FloatPlane &shape, float radius);

    // Blurs `in` into `out` (resized like `in`). Reports in [from, to]; false when stopped.
    bool run(Progress &progress, const FloatPlane &in, FloatPlane &out, double from, double to) const;

    // The opening's radius on the (possibly reduced) image the runs work on, and the reduction.
    int workRadius() const { return m_workRadius; }
    double reduction() const { return m_reduction; }

private:
    // Where the weight along kernel row dy steps by `step` (already normalised) at offset dx.
    struct Tap {
        int dy;
        int dx;
        float step;
    };
    bool convolve(Progress &progress, const FloatPlane &in, FloatPlane &out, double from, double to) const;

    std::vector<Tap> m_taps;
    std::vector<float> m_rowWeights; // normalised weight of kernel row dy, at [dy + radius]
    int m_workRadius = 0;
    double m_reduction = 1.0;
};

// The blur radius in record pixels for a blur amount (0..1 of a twentieth of the whole image's
// diagonal), so previews of reduced regions match the full-size result.
float bokehRadius(const RegionGeometry &geometry, float amount);

// Multiplies each channel plane by the gain that makes highlights above `threshold` (luminance
// 0..1) stand out in the blur, as bright lights do through a real lens. `boost` 0 changes nothing.
bool boostHighlights(Progress &progress, std::vector<FloatPlane> &channels, float boost, float threshold,
                     double from, double to);

// The openings of an aperture record for each of `planes` channels, as weights.
int32_t aperturesFor(const HVPImage *aperture, int planes, std::vector<FloatPlane> &shapes);

// Every plane of `input` as floats, highlights boosted (see boostHighlights).
bool loadBoosted(Progress &progress, const HVPImage *input, float boost, float threshold,
                 std::vector<FloatPlane> &channels, double from, double to);

} // namespace hvengine

#endif
