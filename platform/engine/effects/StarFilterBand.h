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
// enough to stay in cache while the rays are drawn and the band is composited. Each row
// remembers which blocks of pixels were written, so untouched pixels cost nothing.
//
// A ray is drawn anti-aliased onto the pixel pair beside its course, so the band has a guard
// row above and below and a guard column left and right: rays write there without checks.
// The row below the band is the next band's first row; a strip of consecutive bands carries
// it over (carry()), a fresh band drops it.
class StarFilterBand
{
public:
    static constexpr int kBlockShift = 6; // blocks of 64 buffer columns (column x is buffer column x + 1)

    explicit StarFilterBand(int64_t width, int64_t rows)
        : m_width(width), m_rows(rows), m_stride(rowStrideFor(width)), m_blocks(((width + 1) >> kBlockShift) + 1),
          m_light(size_t((rows + 2) * m_stride), 0.0f), m_touched(size_t((rows + 3) * m_blocks), 0)
    {
    }

    // Starts a band of `rows` rows at image row y0, every row dark.
    void start(int64_t y0, int64_t rows)
    {
        clearRows(-1, m_rows + 1);
        m_y0 = y0;
        m_active = std::min(rows, m_rows);
    }
    // Moves on to the next band of a strip: the light that fell below this band becomes the
    // new band's first row.
    void carry(int64_t rows)
    {
        clearRows(-1, m_active);
        std::swap_ranges(row(m_active), row(m_active) + m_stride, row(0));
        for (int64_t b = 0; b < m_blocks; ++b)
            std::swap(m_touched[size_t(b * (m_rows + 3) + m_active + 1)], m_touched[size_t(b * (m_rows + 3) + 1)]);
        clearRows(m_active, m_rows + 1);
        m_y0 += m_active;
        m_active = std::min(rows, m_rows);
    }

    int64_t y0() const { return m_y0; }
    int64_t rows() const { return m_active; }
    int64_t width() const { return m_width; }
    int64_t blocks() const { return m_blocks; }
    int64_t rowStride() const { return m_stride; }
    // Floats from one row to the next on a band `width` pixels wide.
    static int64_t rowStrideFor(int64_t width) { return (width + 2) * 4; }

    // The four floats of pixel x (-1..width) of band row `row` (-1..rows()).
    float *pixel(int64_t row, int64_t x) { return this->row(row) + (x + 1) * 4; }
    const float *pixel(int64_t row, int64_t x) const { return m_light.data() + (row + 1) * m_stride + (x + 1) * 4; }
    // Marks pixels [x0, x1] of band rows [row0, row1] as written (a block's flags are kept row
    // after row, so each block is one short fill).
    void markArea(int64_t row0, int64_t row1, int64_t x0, int64_t x1)
    {
        for (int64_t b = (x0 + 1) >> kBlockShift; b <= (x1 + 1) >> kBlockShift; ++b)
            std::memset(&m_touched[size_t(b * (m_rows + 3) + row0 + 1)], 1, size_t(row1 - row0 + 1));
    }
    // Rows [row0, row1) were read and left dark by the caller: nothing there to clear.
    void forgetRows(int64_t row0, int64_t row1)
    {
        for (int64_t b = 0; b < m_blocks; ++b)
            std::memset(&m_touched[size_t(b * (m_rows + 3) + row0 + 1)], 0, size_t(row1 - row0));
    }
    bool touched(int64_t row, int64_t block) const { return m_touched[size_t(block * (m_rows + 3) + row + 1)] != 0; }
    // Image columns [first, last) of a block.
    int64_t blockFirst(int64_t block) const { return std::max<int64_t>(0, (block << kBlockShift) - 1); }
    int64_t blockEnd(int64_t block) const { return std::min(m_width, ((block + 1) << kBlockShift) - 1); }

private:
    float *row(int64_t r) { return m_light.data() + (r + 1) * m_stride; }
    // Flags of rows -1 .. rows() + 1 per block; the last is never marked.
    // Zeroes what rows [first, last) had written.
    void clearRows(int64_t first, int64_t last)
    {
        for (int64_t b = 0; b < m_blocks; ++b) {
            uint8_t *f = &m_touched[size_t(b * (m_rows + 3))];
            for (int64_t r = first; r < last; ++r) {
                if (!f[r + 1])
                    continue;
                f[r + 1] = 0;
                float *from = row(r) + (b << kBlockShift) * 4;
                const int64_t count = std::min<int64_t>(int64_t(1) << kBlockShift, m_width + 2 - (b << kBlockShift));
                std::fill(from, from + count * 4, 0.0f);
            }
        }
    }

    int64_t m_width;
    int64_t m_rows;
    int64_t m_stride; // floats from one row to the next
    int64_t m_blocks;
    int64_t m_y0 = 0;
    int64_t m_active = 0;
    std::vector<float> m_light;
    std::vector<uint8_t> m_touched;
};

} // namespace hvengine

#endif
