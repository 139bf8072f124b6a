#ifndef HV_ENGINE_STAR_FILTER_BAND_H
#define HV_ENGINE_STAR_FILTER_BAND_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hvengine {

// Four floats that the compiler keeps in one vector register (red, green, blue, unused); plain
// vector extensions, so the code builds for any target and uses only baseline instructions.
typedef float StarColour __attribute__((vector_size(16)));

inline StarColour loadColour(const float *p)
{
    StarColour v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeColour(float *p, StarColour v) { std::memcpy(p, &v, sizeof v); }

// The star light falling on a band of rows of the output, four floats a pixel, kept small
// enough to stay in cache while rays and halos are added and the band is composited. Each row
// remembers which blocks of pixels were written, so untouched pixels cost nothing.
class StarFilterBand
{
public:
    static constexpr int kBlockShift = 6; // blocks of 64 pixels

    explicit StarFilterBand(int64_t width, int64_t rows)
        : m_width(width), m_rows(rows), m_blocks((width >> kBlockShift) + 1), m_light(size_t(width * rows * 4), 0.0f),
          m_touched(size_t(rows * m_blocks), 0)
    {
    }

    void start(int64_t y0, int64_t rows)
    {
        m_y0 = y0;
        m_active = std::min(rows, m_rows);
    }
    int64_t y0() const { return m_y0; }
    int64_t rows() const { return m_active; }
    int64_t width() const { return m_width; }
    int64_t blocks() const { return m_blocks; }

    // The four floats of pixel x of band row `row`.
    float *pixel(int64_t row, int64_t x) { return m_light.data() + (row * m_width + x) * 4; }
    void add(int64_t row, int64_t x, StarColour light)
    {
        float *p = pixel(row, x);
        storeColour(p, loadColour(p) + light);
        m_touched[size_t(row * m_blocks + (x >> kBlockShift))] = 1;
    }
    // Marks columns [first, last] of band row `row` as written.
    void touch(int64_t row, int64_t first, int64_t last)
    {
        uint8_t *flags = &m_touched[size_t(row * m_blocks)];
        for (int64_t b = first >> kBlockShift; b <= (last >> kBlockShift); ++b)
            flags[b] = 1;
    }
    bool touched(int64_t row, int64_t block) const { return m_touched[size_t(row * m_blocks + block)] != 0; }

    // Zeroes what was written, ready for the next band.
    void clear()
    {
        for (int64_t row = 0; row < m_active; ++row)
            for (int64_t b = 0; b < m_blocks; ++b) {
                uint8_t &flag = m_touched[size_t(row * m_blocks + b)];
                if (!flag)
                    continue;
                flag = 0;
                const int64_t first = b << kBlockShift, last = std::min(m_width, first + (int64_t(1) << kBlockShift));
                std::fill(pixel(row, first), pixel(row, first) + (last - first) * 4, 0.0f);
            }
    }

private:
    int64_t m_width;
    int64_t m_rows;
    int64_t m_blocks;
    int64_t m_y0 = 0;
    int64_t m_active = 0;
    std::vector<float> m_light;
    std::vector<uint8_t> m_touched;
};

} // namespace hvengine

#endif
