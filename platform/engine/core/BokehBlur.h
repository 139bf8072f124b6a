#ifndef HV_ENGINE_BOKEH_BLUR_H
#define HV_ENGINE_BOKEH_BLUR_H

#include <cstdint>
#include <functional>
#include <vector>

#include "FloatPlane.h"
#include "Geometry.h"
#include "HVPImage.h"
#include "ReducedCopy.h"
#include "Sampling.h"

namespace hvengine {

class Progress;

// A blur through a lens opening of any shape. The opening, at the blur's size, is quantised to a few
// weight levels; along each of its rows only the places where the weight changes cost anything:
// one read of that row's running sums each. Large blurs run on a reduced image, reduced just enough
// that the cost never grows with the blur's size.
class BokehBlur
{
public:
    // `shape`: the opening's weights (any scale); `radius`: the blur radius in this record's pixels.
    BokehBlur(const FloatPlane &shape, float radius);

    // Fills `row` with row y of the picture, `width` samples.
    using RowSource = std::function<void(int64_t y, float *row)>;
    // Takes row y of the result.
    using RowSink = std::function<void(int64_t y, const float *row)>;

    // The reduced copies of the picture a run works on; kept by the caller, so that the planes and
    // levels of one effect call reuse the memory rather than each taking fresh pages.
    struct Scratch {
        FloatPlane small;
        FloatPlane blurred;
        // How the picture is reduced and the blurred copy enlarged back.
        ReducedCopy copy;
    };

    // Blurs a width x height picture read a row at a time and hands the result over a row at a
    // time, so no full-size copy of it is kept. Rows are read and written from several threads at
    // once. With `wanted` (one flag per row), only the rows flagged are made and only the rows they
    // need are read. Reports in [from, to]; false when stopped.
    bool run(Progress &progress, Scratch &scratch, int64_t width, int64_t height, const RowSource &source,
             const RowSink &sink, double from, double to, const std::vector<char> *wanted = nullptr) const;

    // A run in two halves, for callers that combine several blurs row by row: when the blur works
    // on a reduced image, blurReduced() leaves in `scratch` the reduced result the flagged rows
    // need, and enlargedRow() reads row y of it back at full size (`line`: scratch space).
    bool reduces() const { return m_reduction > 1.0; }
    bool blurReduced(Progress &progress, Scratch &scratch, int64_t width, int64_t height, const RowSource &source,
                     const std::vector<char> &wanted, double from, double to) const;
    static void enlargedRow(const Scratch &scratch, int64_t y, float *row, std::vector<float> &line);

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
    bool convolve(Progress &progress, int64_t width, int64_t height, const RowSource &source, const RowSink &sink,
                  const std::vector<char> &wanted, double from, double to) const;

    std::vector<Tap> m_taps;
    std::vector<float> m_rowWeights; // normalised weight of kernel row dy, at [dy + radius]
    int m_workRadius = 0;
    double m_reduction = 1.0;
};

// The blur radius in record pixels for a blur amount (0..1 of a twentieth of the whole image's
// diagonal), so previews of reduced regions match the full-size result.
float bokehRadius(const RegionGeometry &geometry, float amount);

// Row y of plane `plane` of a record on a 0..1 scale, multiplied by the gain that makes highlights
// above `threshold` (luminance 0..1) stand out in the blur, as bright lights do through a real
// lens. `boost` 0 changes nothing.
void loadBoostedRow(const HVPImage *input, int plane, int64_t y, float boost, float threshold, float *row);

// The openings of an aperture record for each of `planes` channels, as weights.
int32_t aperturesFor(const HVPImage *aperture, int planes, std::vector<FloatPlane> &shapes);

} // namespace hvengine

#endif
