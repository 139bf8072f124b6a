#ifndef HV_ENGINE_GAUSSIAN_KERNEL_H
#define HV_ENGINE_GAUSSIAN_KERNEL_H

#include <vector>

#include "FloatPlane.h"

namespace hvengine {

class Progress;

// A sampled Gaussian of a small sigma, applied directly: for a few pixels of sigma its taps
// cost less than the three running-sum box passes of gaussianBlur, which pay for their
// independence from the radius with passes over transposed copies of the plane.
class GaussianKernel
{
public:
    // Up to this sigma (pixels) the direct taps are the cheaper way.
    static constexpr float kMaxSigma = 4.0f;

    // Taps out to three sigma.
    explicit GaussianKernel(float sigma);

    // A Gaussian blur of `source` into another plane `target` by the cheaper way for this
    // sigma: direct taps or gaussianBlur.
    static bool blurAny(Progress &progress, const FloatPlane &source, FloatPlane &target, float sigma, double from,
                        double to);

    int radius() const { return m_radius; }
    // Weight of the tap at offset k, -radius..radius; they sum to 1.
    float weight(int k) const { return m_weights[size_t(k + m_radius)]; }

    // Blurs `source` into `target` (resized like it; not `source` itself) along both axes, edges
    // extended. On all cores, reporting in [from, to]; false when stopped.
    bool blur(Progress &progress, const FloatPlane &source, FloatPlane &target, double from, double to) const;

private:
    int m_radius;
    std::vector<float> m_weights;
};

} // namespace hvengine

#endif
