#ifndef HV_ENGINE_MATRIX_SHAPER_TRANSFORM_H
#define HV_ENGINE_MATRIX_SHAPER_TRANSFORM_H

#include <memory>
#include <vector>

#include "DisplayTransform.h"

namespace hvengine {

// The display conversion between two matrix-shaper profiles (the usual case: photo and monitor
// profiles are curves and primaries), worked out per pixel: the source's curves as a table over
// every sample value, one 3x3 matrix, clipping, then the monitor's inverse curves. Little CMS
// only does this for 8-bit input; its 16-bit path interpolates a grid that clips between grid
// points and strays by many levels near the gamut's edge. Here a 16-bit sample keeps its
// precision and the result stays within one level of Little CMS's exact, unoptimised transform.
class MatrixShaperTransform : public DisplayTransform
{
public:
    // Null unless both profiles are matrix-shapers linked without black point scaling, and the
    // result agrees with Little CMS's exact transform on a probe of colours (dark ramps, the
    // gamut's edges) within one level.
    static std::unique_ptr<MatrixShaperTransform> create(cmsHPROFILE source, cmsHPROFILE monitor, bool sixteenBit);

    void convert(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last) const override;

private:
    MatrixShaperTransform() = default;
    bool setUp(cmsHPROFILE source, cmsHPROFILE monitor, int sampleMax);
    bool agreesWithLittleCms(cmsHPROFILE source, cmsHPROFILE monitor, bool sixteenBit) const;
    template <typename T>
    void convertRow(const T *r, const T *g, const T *b, uint8_t *bgra, uint32_t width) const;

    int m_sampleMax = 0;
    std::vector<float> m_linear[3];  // sample value -> linear light, per source channel
    float m_matrix[3][3] = {};       // source linear RGB -> monitor linear RGB
    std::vector<uint8_t> m_encode[3]; // sqrt(linear) on a fine grid -> monitor's 8-bit value
};

} // namespace hvengine

#endif
