#ifndef HV_ENGINE_SAMPLE_ROWS_H
#define HV_ENGINE_SAMPLE_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "HVPImage.h"

namespace hvengine {

// Point operations work on rows of floats, 0..1 whatever the record's precision, so one body
// serves 8- and 16-bit records and inputs of mixed precision (an 8-bit mask on a 16-bit photo).

// Row y of one plane as floats 0..1.
void loadRow(const HVPImage *image, int plane, int64_t y, float *row);
// Row y of one plane, each sample looked up in `table` (one entry per sample value, 256 or 32768).
void loadRowThrough(const HVPImage *image, int plane, int64_t y, const float *table, float *row);
// Row y as red, green and blue; a one-plane record gives the same grey in all three.
void loadRgbRow(const HVPImage *image, int64_t y, float *const rgb[3]);
// Row y of a mask as weights 0..1; a three-plane record gives its luminance.
void loadMaskRow(const HVPImage *mask, int64_t y, float *row, float *scratch);
// Rounds and clamps row floats into row y of one plane; NaN becomes 0.
void storeRow(const HVPImage *image, int plane, int64_t y, const float *row);
// Stores red, green and blue into a three-plane record.
void storeRgbRow(const HVPImage *image, int64_t y, const float *const rgb[3]);

// How many sample values a record of this precision has: the length of a lookup table.
int sampleLevels(const HVPImage *image);

// A table over every sample value of the record: table[s] = f(s / max).
template <typename F>
std::vector<float> tableFor(const HVPImage *image, F &&f)
{
    const int levels = sampleLevels(image);
    std::vector<float> table(levels);
    const float scale = 1.0f / float(levels - 1);
    for (int s = 0; s < levels; ++s)
        table[s] = f(float(s) * scale);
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
