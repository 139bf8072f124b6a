#ifndef HV_ENGINE_ENLARGE_AXIS_H
#define HV_ENGINE_ENLARGE_AXIS_H

#include <cstdint>
#include <vector>

namespace hvengine {

// Enlarges lines of one length to a longer one by linear interpolation, with the same weights as
// ResampleAxis. Eight targets read at most nine neighbouring samples, so on processors with AVX2
// those are loaded once and shuffled into place instead of being read one target at a time.
class EnlargeAxis
{
public:
    EnlargeAxis() = default;
    // For sourceLength <= targetLength; a shorter target is still made, one target at a time.
    EnlargeAxis(int64_t sourceLength, int64_t targetLength);

    int64_t targetLength() const { return int64_t(m_first.size()); }
    // Fills target (targetLength samples) from source (sourceLength samples).
    void row(const float *source, float *target) const;

private:
    int64_t m_sourceLength = 0;
    std::vector<int32_t> m_first;  // the first of the two samples a target reads
    std::vector<int32_t> m_offset; // m_first less the first of its block of eight
    std::vector<float> m_left;     // the weights of the two samples
    std::vector<float> m_right;
    bool m_shuffled = false; // every block's targets lie within eight samples of its first
};

} // namespace hvengine

#endif
