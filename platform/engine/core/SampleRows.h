#ifndef HV_ENGINE_SAMPLE_ROWS_H
#define HV_ENGINE_SAMPLE_ROWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "HVPImage.h"

namespace hvengine {

// Rows of floats, 0..1 whatever the record's precision, so one body serves 8- and 16-bit records
// and inputs of mixed precision (an 8-bit mask on a 16-bit photo). Whole float planes
// (FloatPlane) are read and written through these rows too.

// Row y of one plane as floats 0..1.
void loadRow(const HVPImage *image, int plane, int64_t y, float *row);
// Row y as red, green and blue; a one-plane record gives the same grey in all three.
void loadRgbRow(const HVPImage *image, int64_t y, float *const rgb[3]);
// Row y of a mask as weights 0..1; a three-plane record gives its luminance.
void loadMaskRow(const HVPImage *mask, int64_t y, float *row, float *scratch);
// Rounds and clamps row floats into row y of one plane; NaN becomes 0.
void storeRow(const HVPImage *image, int plane, int64_t y, const float *row);
// Stores red, green and blue into a three-plane record.
void storeRgbRow(const HVPImage *image, int64_t y, const float *const rgb[3]);

// How many sample values a record of this precision has.
int sampleLevels(const HVPImage *image);

// A table over every sample value of the record (256 or 32768 entries): table[s] is
// f(s / max), a value 0..1, rounded back to the record's sample scale.
template <typename F>
std::vector<uint16_t> sampleTable(const HVPImage *image, F &&f)
{
    const int levels = sampleLevels(image);
    std::vector<uint16_t> table(static_cast<size_t>(levels));
    const float top = float(levels - 1);
    for (int s = 0; s < levels; ++s)
        table[size_t(s)] = uint16_t(std::clamp(f(float(s) / top), 0.0f, 1.0f) * top + 0.5f);
    return table;
}

// Scratch rows of floats for one worker's chunk of rows. Each row has room for a multiple of
// 16 floats, so kernels may run whole vectors past the image's last pixel.
class RowScratch
{
public:
    RowScratch(uint32_t width, int rows) : m_width((size_t(width) + 15) & ~size_t(15)), m_data(m_width * rows) {}
    float *row(int i) { return m_data.data() + size_t(i) * m_width; }

private:
    size_t m_width;
    std::vector<float> m_data;
};

} // namespace hvengine

#endif
