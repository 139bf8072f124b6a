/*
 * Every sample, padding included, starts at -1 before each pixel gets its position-derived colour,
 * so a test can check that the padding still reads -1 afterwards.
 */
#include "TestPlanes.h"

TestPlanes::TestPlanes(int width, int height, int padding)
    : m_width(width), m_height(height), m_rowSamples(width + padding)
{
    for (auto &p : m_planes)
        p.fill(-1, m_rowSamples * height); // padding a copy must never touch
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            at(0, x, y) = red(x, y);
            at(1, x, y) = green(x, y);
            at(2, x, y) = blue(x, y);
        }
}

void TestPlanes::fill(int p, int16_t value)
{
    // Only the image area is written; the padding keeps its -1.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            at(p, x, y) = value;
}
