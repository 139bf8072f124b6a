/*
 * A faster display conversion for pairs of matrix-shaper profiles. Per-channel tables take source
 * samples to linear light, one 3x3 matrix takes linear source RGB to linear monitor RGB, and
 * per-channel tables encode the result for the monitor. create refuses pairs it cannot handle this
 * way, builds the tables with setUp, and keeps the result only if agreesWithLittleCms finds it
 * within one step of an unoptimised Little CMS transform on a probe image. convert then runs
 * convertRow over each row, using SSE2 for the matrix.
 */
#include "MatrixShaperTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <emmintrin.h>
#include <lcms2_plugin.h>

#include "ImageRecord.h"
#include "LittleCmsTransform.h"
#include "Samples.h"

namespace hvengine {

namespace {

// The encoding table is indexed by the square root of linear light: dark values, where display
// curves are steepest, get most of the entries.
constexpr int kEncodeSize = 4096;

const cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
const cmsTagSignature kColorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};

// The profile's RGB -> XYZ (D50) matrix; false when a colorant is missing.
bool colorants(cmsHPROFILE profile, cmsMAT3 *m)
{
    // Colorant c's XYZ fills column c, so multiplying the matrix by linear (r, g, b) gives XYZ.
    for (int c = 0; c < 3; ++c) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, kColorantTags[c]));
        if (!xyz)
            return false;
        m->v[0].n[c] = xyz->X;
        m->v[1].n[c] = xyz->Y;
        m->v[2].n[c] = xyz->Z;
    }
    return true;
}

bool sameBlack(cmsHPROFILE source, cmsHPROFILE monitor)
{
    cmsCIEXYZ in, out;
    if (!cmsDetectBlackPoint(&in, source, kDisplayIntent, 0) ||
        !cmsDetectDestinationBlackPoint(&out, monitor, kDisplayIntent, 0))
        return false;
    // Only bit-identical X, Y and Z values count as the same black point.
    return in.X == out.X && in.Y == out.Y && in.Z == out.Z;
}

// An image record over the probe's planes, one row.
struct Probe {
    std::vector<uint16_t> planes[3];
    std::vector<uint8_t> bytes[3];
    // planes collects samples as they are added. asRecord copies them into bytes at the record's
    // sample width and points the record there, so it must follow the last add and the Probe must
    // outlive the record.
    HVPImage record{};

    void add(int r, int g, int b)
    {
        planes[0].push_back(uint16_t(r));
        planes[1].push_back(uint16_t(g));
        planes[2].push_back(uint16_t(b));
    }
    const HVPImage *asRecord(bool sixteenBit)
    {
        const size_t n = planes[0].size();
        record.type = sixteenBit ? HVP_LAYOUT_RGB16 : HVP_LAYOUT_RGB8;
        record.channels = 3;
        record.width = uint32_t(n);
        record.height = 1;
        record.stride = uint32_t(n * (sixteenBit ? 2 : 1));
        uint8_t **pointers[3] = {&record.plane0, &record.plane1, &record.plane2};
        for (int c = 0; c < 3; ++c) {
            // Two bytes a sample are reserved for either width; an 8-bit row uses only the first
            // half.
            bytes[c].resize(n * 2);
            for (size_t i = 0; i < n; ++i) {
                if (sixteenBit)
                    reinterpret_cast<uint16_t *>(bytes[c].data())[i] = planes[c][i];
                else
                    bytes[c][i] = uint8_t(planes[c][i]);
            }
            *pointers[c] = bytes[c].data();
        }
        return &record;
    }
};

} // namespace

std::unique_ptr<MatrixShaperTransform> MatrixShaperTransform::create(cmsHPROFILE source, cmsHPROFILE monitor,
                                                                     bool sixteenBit)
{
    if (!cmsIsMatrixShaper(source) || !cmsIsMatrixShaper(monitor))
        return nullptr;
    // Little CMS scales XYZ when the black points differ: no longer curves and one matrix.
    if ((kDisplayFlags & cmsFLAGS_BLACKPOINTCOMPENSATION) && !sameBlack(source, monitor))
        return nullptr;
    std::unique_ptr<MatrixShaperTransform> t(new MatrixShaperTransform);
    if (!t->setUp(source, monitor, sixteenBit ? HVP_SAMPLE16_MAX : 255))
        return nullptr;
    // Runs after setUp because it converts with the tables just built.
    if (!t->agreesWithLittleCms(source, monitor, sixteenBit))
        return nullptr;
    return t;
}

bool MatrixShaperTransform::setUp(cmsHPROFILE source, cmsHPROFILE monitor, int sampleMax)
{
    cmsMAT3 toXyz, fromXyz, monitorToXyz, combined;
    if (!colorants(source, &toXyz) || !colorants(monitor, &monitorToXyz) ||
        !_cmsMAT3inverse(&monitorToXyz, &fromXyz))
        return false;
    // combined is the monitor's XYZ-to-RGB matrix times the source's RGB-to-XYZ matrix, so it
    // takes linear source RGB straight to linear monitor RGB.
    _cmsMAT3per(&combined, &fromXyz, &toXyz);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = float(combined.v[i].n[j]);

    m_sampleMax = sampleMax;
    for (int c = 0; c < 3; ++c) {
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(source, kCurveTags[c]));
        const auto *monitorCurve = static_cast<const cmsToneCurve *>(cmsReadTag(monitor, kCurveTags[c]));
        if (!curve || !monitorCurve)
            return false;
        // One entry per possible sample value, sampleMax + 1 of them, so convertRow looks a sample
        // up without interpolating.
        m_linear[c].resize(size_t(sampleMax) + 1);
        for (int v = 0; v <= sampleMax; ++v)
            m_linear[c][size_t(v)] = cmsEvalToneCurveFloat(curve, cmsFloat32Number(v) / cmsFloat32Number(sampleMax));
        cmsToneCurve *inverse = cmsReverseToneCurve(monitorCurve);
        if (!inverse)
            return false;
        m_encode[c].resize(kEncodeSize);
        for (int i = 0; i < kEncodeSize; ++i) {
            const float s = float(i) / float(kEncodeSize - 1);
            // Entry i encodes the linear value (i / 4095)^2, matching convertRow's index of
            // sqrt(linear) * 4095 + 0.5. For example, linear 0.25 gives 0.5 * 4095 + 0.5 = 2048.
            const float v = cmsEvalToneCurveFloat(inverse, s * s);
            m_encode[c][size_t(i)] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        // Only the reversed curve is freed here; the curves read by cmsReadTag belong to their
        // profiles.
        cmsFreeToneCurve(inverse);
    }
    return true;
}

bool MatrixShaperTransform::agreesWithLittleCms(cmsHPROFILE source, cmsHPROFILE monitor, bool sixteenBit) const
{
    const std::unique_ptr<LittleCmsTransform> exact =
        LittleCmsTransform::create(source, monitor, sixteenBit, cmsFLAGS_NOOPTIMIZE);
    if (!exact)
        return false;
    // A grid through the whole cube (its faces are the gamut's edges), and fine ramps in the
    // dark, where the curves are steepest: greys and each primary alone.
    Probe probe;
    const int steps = 16;
    // 17 levels on each axis give 4913 grid points, with the cube's faces included because r, g
    // and b reach m_sampleMax.
    for (int r = 0; r <= steps; ++r)
        for (int g = 0; g <= steps; ++g)
            for (int b = 0; b <= steps; ++b)
                probe.add(r * m_sampleMax / steps, g * m_sampleMax / steps, b * m_sampleMax / steps);
    const int darkEnd = m_sampleMax / 8;
    // For 8-bit input darkEnd is 31 and the step is 1, adding 32 levels four times each. For
    // larger maxima the step keeps about 256 levels.
    for (int v = 0; v <= darkEnd; v += std::max(1, darkEnd / 256)) {
        probe.add(v, v, v);
        probe.add(v, 0, 0);
        probe.add(0, v, 0);
        probe.add(0, 0, v);
    }
    const HVPImage *record = probe.asRecord(sixteenBit);
    const size_t bytes = size_t(record->width) * 4;
    std::vector<uint8_t> want(bytes), got(bytes);
    HVQtImage wantImage{want.data(), int32_t(bytes), int32_t(record->width), 1, HVP_LAYOUT_BGRA32};
    HVQtImage gotImage{got.data(), int32_t(bytes), int32_t(record->width), 1, HVP_LAYOUT_BGRA32};
    exact->convert(record, &wantImage, 0, 1);
    convert(record, &gotImage, 0, 1);
    // Alpha bytes are compared too; both sides write 255 there.
    for (size_t i = 0; i < bytes; ++i)
        if (std::abs(int(want[i]) - int(got[i])) > 1)
            return false;
    return true;
}

template <typename T>
void MatrixShaperTransform::convertRow(const T *r, const T *g, const T *b, uint8_t *bgra, uint32_t width) const
{
    // Blocks: table look-ups, then the matrix four pixels at a time, then the encoding look-ups.
    constexpr uint32_t kBlock = 64;
    // Aligned for _mm_load_ps and _mm_store_si128; i advances by four, so each access stays
    // 16-byte aligned.
    alignas(16) float linear[3][kBlock] = {};
    alignas(16) int32_t index[3][kBlock];
    const T *in[3] = {r, g, b};
    const uint32_t top = uint32_t(m_sampleMax);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(float(kEncodeSize - 1));
    const __m128 half = _mm_set1_ps(0.5f);
    for (uint32_t x0 = 0; x0 < width; x0 += kBlock) {
        const uint32_t n = std::min(kBlock, width - x0);
        for (int c = 0; c < 3; ++c) {
            const float *table = m_linear[c].data();
            const T *samples = in[c] + x0;
            for (uint32_t i = 0; i < n; ++i)
                linear[c][i] = table[std::min<uint32_t>(samples[i], top)];
        }
        // A last block whose n is not a multiple of four still runs a full group of four. The
        // extra lanes' indices are never read, because the output loop stops at n.
        for (uint32_t i = 0; i < n; i += 4) {
            const __m128 lr = _mm_load_ps(linear[0] + i);
            const __m128 lg = _mm_load_ps(linear[1] + i);
            const __m128 lb = _mm_load_ps(linear[2] + i);
            for (int c = 0; c < 3; ++c) {
                __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lr, _mm_set1_ps(m_matrix[c][0])),
                                                 _mm_mul_ps(lg, _mm_set1_ps(m_matrix[c][1]))),
                                      _mm_mul_ps(lb, _mm_set1_ps(m_matrix[c][2])));
                // Clamping to 0..1 before the square root keeps the index within 0..4095, and
                // truncating after adding 0.5 rounds.
                v = _mm_min_ps(_mm_max_ps(v, zero), one);
                const __m128 at = _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(v), scale), half);
                _mm_store_si128(reinterpret_cast<__m128i *>(index[c] + i), _mm_cvttps_epi32(at));
            }
        }
        const uint8_t *red = m_encode[0].data();
        const uint8_t *green = m_encode[1].data();
        const uint8_t *blue = m_encode[2].data();
        uint8_t *out = bgra + size_t(x0) * 4;
        // Memory order is B, G, R, A, so red's encoding goes to byte 2.
        for (uint32_t i = 0; i < n; ++i) {
            out[4 * i] = blue[index[2][i]];
            out[4 * i + 1] = green[index[1][i]];
            out[4 * i + 2] = red[index[0][i]];
            out[4 * i + 3] = 255;
        }
    }
}

void MatrixShaperTransform::convert(const HVPImage *source, HVQtImage *destination, int64_t first,
                                    int64_t last) const
{
    withSamples(source, [&](auto tag) {
        using T = decltype(tag);
        // Rows are converted independently, so callers can give different row ranges to different
        // threads.
        for (int64_t y = first; y < last; ++y)
            convertRow(rowOf<T>(source, 0, y), rowOf<T>(source, 1, y), rowOf<T>(source, 2, y),
                       destination->bits + y * destination->bytesPerLine, source->width);
    });
}

} // namespace hvengine
