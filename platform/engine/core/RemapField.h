#ifndef HV_ENGINE_REMAP_FIELD_H
#define HV_ENGINE_REMAP_FIELD_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hvengine {

// Where the output pixels of a distortion read, found exactly only on a grid of cells and in
// between by bilinear interpolation of the grid positions: the maps of lens-like distortions
// are smooth, and evaluating them per pixel would cost more than sampling the picture. A cell
// whose interpolated positions stray from the exact ones (a kink, strong curvature) is worked
// out pixel by pixel.
template <typename F>
class RemapField
{
public:
    static constexpr int64_t kCell = 8;
    // Largest distance (pixels) allowed between interpolated and exact positions: far below
    // what the eye can tell after bilinear sampling.
    static constexpr float kTolerance = 1.0f / 16.0f;

    RemapField(F sourceOf, int64_t width, int64_t height)
        : m_sourceOf(sourceOf), m_width(width), m_height(height), m_across(gridLines(width)),
          m_down(gridLines(height))
    {
    }

    // Cell bands (rows of cells) and the record rows band j covers.
    int64_t bands() const { return int64_t(m_down.size()) - 1; }
    int64_t firstRow(int64_t band) const { return m_down[size_t(band)]; }
    int64_t endRow(int64_t band) const
    {
        return band + 1 == bands() ? m_height : m_down[size_t(band) + 1];
    }

    // The exact positions along the band's two grid rows and which of its cells are worked out
    // pixel by pixel.
    struct Band {
        std::vector<float> topX, topY, bottomX, bottomY;
        std::vector<uint8_t> exact;
    };

    // `follows`: b holds the band above, whose bottom grid row is this one's top.
    void prepare(int64_t band, Band &b, bool follows) const
    {
        const size_t n = m_across.size();
        const int64_t y0 = m_down[size_t(band)], y1 = m_down[size_t(band) + 1];
        if (follows) {
            b.topX.swap(b.bottomX);
            b.topY.swap(b.bottomY);
        } else {
            b.topX.resize(n), b.topY.resize(n), b.bottomX.resize(n), b.bottomY.resize(n);
            for (size_t i = 0; i < n; ++i)
                m_sourceOf(m_across[i], y0, b.topX[i], b.topY[i]);
        }
        b.exact.assign(n - 1, 0);
        for (size_t i = 0; i < n; ++i)
            m_sourceOf(m_across[i], y1, b.bottomX[i], b.bottomY[i]);
        // Quarter points and the middle of each cell show curvature and kinks inside it.
        static constexpr int kChecks[5][2] = {{1, 1}, {3, 1}, {2, 2}, {1, 3}, {3, 3}};
        for (size_t i = 0; i + 1 < n; ++i) {
            const int64_t x0 = m_across[i], x1 = m_across[i + 1];
            for (const auto &c : kChecks) {
                const int64_t x = x0 + (x1 - x0) * c[0] / 4, y = y0 + (y1 - y0) * c[1] / 4;
                float ex, ey;
                m_sourceOf(x, y, ex, ey);
                const float v = fraction(y, y0, y1), u = fraction(x, x0, x1);
                const float ix = lerp(lerp(b.topX[i], b.bottomX[i], v), lerp(b.topX[i + 1], b.bottomX[i + 1], v), u);
                const float iy = lerp(lerp(b.topY[i], b.bottomY[i], v), lerp(b.topY[i + 1], b.bottomY[i + 1], v), u);
                if (!(std::fabs(ix - ex) <= kTolerance && std::fabs(iy - ey) <= kTolerance)) {
                    b.exact[i] = 1;
                    break;
                }
            }
        }
    }

    // Cells along a band and the record columns cell i covers.
    size_t cells() const { return m_across.size() - 1; }
    int64_t firstColumn(size_t cell) const { return m_across[cell]; }
    int64_t endColumn(size_t cell) const { return cell + 1 == cells() ? m_width : m_across[cell + 1]; }

    // The positions the pixels of cells [c0, c1) of record row y (inside the prepared band) read
    // from, into sx[x] and sy[x].
    void row(const Band &b, int64_t band, int64_t y, size_t c0, size_t c1, float *sx, float *sy) const
    {
        const float v = fraction(y, m_down[size_t(band)], m_down[size_t(band) + 1]);
        for (size_t i = c0; i < c1; ++i) {
            const int64_t x0 = firstColumn(i);
            const int64_t x1 = endColumn(i);
            if (b.exact[i]) {
                for (int64_t x = x0; x < x1; ++x)
                    m_sourceOf(x, y, sx[x], sy[x]);
                continue;
            }
            const float leftX = lerp(b.topX[i], b.bottomX[i], v), leftY = lerp(b.topY[i], b.bottomY[i], v);
            const float span = float(std::max<int64_t>(1, m_across[i + 1] - x0));
            const float stepX = (lerp(b.topX[i + 1], b.bottomX[i + 1], v) - leftX) / span;
            const float stepY = (lerp(b.topY[i + 1], b.bottomY[i + 1], v) - leftY) / span;
            for (int64_t x = x0; x < x1; ++x) {
                sx[x] = leftX + float(x - x0) * stepX;
                sy[x] = leftY + float(x - x0) * stepY;
            }
        }
    }

private:
    // Grid lines every kCell pixels and on the last pixel; two even for a length of one.
    static std::vector<int64_t> gridLines(int64_t length)
    {
        std::vector<int64_t> lines;
        for (int64_t p = 0; p < length - 1; p += kCell)
            lines.push_back(p);
        lines.push_back(std::max<int64_t>(0, length - 1));
        if (lines.size() < 2)
            lines.push_back(lines.back());
        return lines;
    }
    static float fraction(int64_t p, int64_t p0, int64_t p1)
    {
        return p1 > p0 ? float(p - p0) / float(p1 - p0) : 0.0f;
    }
    static float lerp(float a, float b, float t) { return a + t * (b - a); }

    F m_sourceOf;
    int64_t m_width;
    int64_t m_height;
    std::vector<int64_t> m_across;
    std::vector<int64_t> m_down;
};

} // namespace hvengine

#endif
