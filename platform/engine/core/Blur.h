#ifndef HV_ENGINE_BLUR_H
#define HV_ENGINE_BLUR_H

#include <cstdint>
#include <vector>

#include "FloatPlane.h"

namespace hvengine {

class Progress;

// Blurs in place with a box of the given radii (fractional radii weigh the outermost sample by the
// fraction, so the result changes smoothly with the radius). Edges are extended. Running sums make
// the cost independent of the radius. Runs on all cores, reporting in [from, to]; false when stopped.
bool boxBlur(Progress &progress, FloatPlane &plane, float radiusX, float radiusY, double from, double to);

// A Gaussian of the given standard deviations (in pixels), as three box passes of exactly its
// variance; cost independent of sigma (wide ones run on a reduced plane).
bool gaussianBlur(Progress &progress, FloatPlane &plane, float sigmaX, float sigmaY, double from, double to);
// The same from `source` into `target` (resized like it), sparing a copy when both are needed.
bool gaussianBlur(Progress &progress, const FloatPlane &source, FloatPlane &target, float sigmaX, float sigmaY,
                  double from, double to);
inline bool gaussianBlur(Progress &progress, FloatPlane &plane, float sigma, double from, double to)
{
    return gaussianBlur(progress, plane, sigma, sigma, from, to);
}

// One box pass of the given radius along a line of `length` samples, edges extended; `pad` is
// scratch space kept between calls.
void boxFilterLine(const float *in, float *out, int64_t length, float radius, std::vector<float> &pad);

// The radius of a fractional box whose variance is `variance` (pixels squared).
float boxRadiusForVariance(double variance);

// The sigma, in reduced pixels, left to blur a copy reduced by `k` so that the area-average
// reduction and the bilinear enlargement (variances about (k^2-1)/12 and (k^2-1)/6) and it
// together blur by `sigma` full-size pixels.
double reducedSigma(double sigma, double k);

} // namespace hvengine

#endif
