#ifndef HV_ENGINE_SAMPLE_TABLE_H
#define HV_ENGINE_SAMPLE_TABLE_H

#include <cstdint>
#include <vector>

#include "HVPImage.h"
#include "SampleRows.h"

namespace hvengine {

// A curve over every sample value of one precision, so mapping a sample costs one look-up
// whatever the curve: f(value 0..1) -> value 0..1. 8-bit rows map two samples a look-up.
class SampleTable
{
public:
    template <typename F>
    SampleTable(const HVPImage *image, F &&f) : m_samples(sampleTable(image, f))
    {
        if (sampleLevels(image) == 256)
            makePairs();
    }

    // n samples of src through the curve into dst, both of the table's precision.
    void map(const uint8_t *src, uint32_t n, uint8_t *dst) const;
    void map(const uint16_t *src, uint32_t n, uint16_t *dst) const;

private:
    void makePairs();

    std::vector<uint16_t> m_samples;
    std::vector<uint16_t> m_pairs; // 8-bit: two samples a look-up
};

} // namespace hvengine

#endif
