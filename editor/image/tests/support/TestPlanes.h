#ifndef TESTPLANES_H
#define TESTPLANES_H

#include <QVector>

#include <cstdint>

// Three hand-off planes of signed 16-bit samples (0..32767) with padded rows, as start-up
// hands them to the window. Every pixel starts as (red, green, blue) of its own position.
class TestPlanes
{
public:
    TestPlanes(int width, int height, int padding = 6);

    static int16_t red(int x, int y) { return int16_t((x * 397 + y * 13) % 32768); }
    static int16_t green(int x, int y) { return int16_t((y * 211 + x * 7) % 32768); }
    static int16_t blue(int x, int y) { return int16_t(((x + y) * 101) % 32768); }

    uint8_t *plane(int p) { return reinterpret_cast<uint8_t *>(m_planes[p].data()); }
    int16_t &at(int p, int x, int y) { return m_planes[p][y * m_rowSamples + x]; }
    int stride() const { return m_rowSamples * 2; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void fill(int p, int16_t value);
    QVector<int16_t> copy(int p) const { return m_planes[p]; }

private:
    int m_width;
    int m_height;
    int m_rowSamples;
    QVector<int16_t> m_planes[3];
};

#endif
