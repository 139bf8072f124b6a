/*
 * Builds a synthetic night photo in a planar 8-bit or 16-bit RGB record that wraps the object's
 * own pixel buffer. The constructor paints a dark sky and skyline first, then adds point lights
 * from a fixed-seed generator, then lit windows until the share of pixels whose brightest channel
 * reaches 0.9 meets highlightFraction. All drawing goes through store, which clamps to 0..1 and
 * quantizes to the record's depth. pointLight reads back through load, so lights add onto what is
 * already there. Fixed seeds make equal options give the same picture every time.
 */
#include "NightPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {
// Typical night lights: sodium, warm white, cool LED, red, green.
const double kColours[][3] = {{1.0, 0.62, 0.25}, {1.0, 0.9, 0.75}, {0.8, 0.9, 1.0}, {1.0, 0.25, 0.2}, {0.4, 1.0, 0.5}};
} // namespace

NightPhoto::NightPhoto(const Options &options) : m_options(options)
{
    const int bytes = options.sixteenBit ? 2 : 1;
    // The three planes lie back to back with no row padding, stride width times bytes. At 1920 x
    // 1080 16-bit each plane is 4147200 bytes.
    const size_t plane = size_t(options.width) * options.height * bytes;
    m_pixels.assign(plane * 3, 0);
    hvpWrapPlanes(&m_record, options.sixteenBit ? HVP_LAYOUT_RGB16 : HVP_LAYOUT_RGB8, m_pixels.data(),
                  m_pixels.data() + plane, m_pixels.data() + 2 * plane, uint32_t(options.width * bytes),
                  uint32_t(options.width), uint32_t(options.height));

    sky();
    // Fixed seed, so equal options give the same lights and windows on every run.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Sizes scale with the photo's linear size: 1 at 6000 x 4000, about 0.29 at 1920 x 1080.
    const double scale = std::sqrt(double(options.width) * options.height / 24e6);
    for (int i = 0; i < options.lights; ++i) {
        // Mostly small lights, a few large ones; more of them low in the picture.
        const double radius = scale * (1.0 + 6.0 * std::pow(unit(random), 3.0));
        // The square root pushes lights toward the bottom, between 0.35 and 1 of the height. The
        // min keeps y on the last row.
        const double y = options.height * (0.35 + 0.65 * std::sqrt(unit(random)));
        pointLight(unit(random) * options.width, std::min(y, options.height - 1.0), radius,
                   kColours[i % 5]);
    }
    // Lit windows, until the highlights reach the requested share of the picture.
    const int64_t target = int64_t(options.highlightFraction * options.width * options.height);
    // Counted once. Each window then adds its nominal area w times h without a recount. With a
    // fraction of 0 no windows are drawn.
    int64_t lit = countAtLeast(0.9);
    while (lit < target) {
        // Windows span 4 to 12 by 6 to 16 pixels times scale, never less than 2.
        const int w = std::max(2, int(scale * (4 + 8 * unit(random))));
        const int h = std::max(2, int(scale * (6 + 10 * unit(random))));
        const int x = int(unit(random) * (options.width - w));
        // The window's bottom edge falls between 0.4 and 1 of the height. Its top is h above that,
        // clamped at row 0.
        const int y = int(options.height * (0.4 + 0.6 * unit(random))) - h;
        window(x, std::max(0, y), w, h, kColours[1]);
        lit += int64_t(w) * h;
    }
}

void NightPhoto::store(int x, int y, const double rgb[3])
{
    // The same sample index works for both depths because 16-bit planes are indexed as uint16_t.
    const size_t i = size_t(y) * m_options.width + x;
    for (int c = 0; c < 3; ++c) {
        // Values are clamped to 0..1 and rounded. For example, 0.5 stores 128 in 8-bit.
        const double v = std::clamp(rgb[c], 0.0, 1.0);
        uint8_t *plane = c == 0 ? m_record.plane0 : c == 1 ? m_record.plane1 : m_record.plane2;
        if (m_options.sixteenBit)
            reinterpret_cast<uint16_t *>(plane)[i] = uint16_t(std::lround(v * HVP_SAMPLE16_MAX));
        else
            plane[i] = uint8_t(std::lround(v * 255));
    }
}

void NightPhoto::load(int x, int y, double rgb[3]) const
{
    const size_t i = size_t(y) * m_options.width + x;
    for (int c = 0; c < 3; ++c) {
        const uint8_t *plane = c == 0 ? m_record.plane0 : c == 1 ? m_record.plane1 : m_record.plane2;
        // The inverse of store's scaling, without the rounding store applied.
        rgb[c] = m_options.sixteenBit ? reinterpret_cast<const uint16_t *>(plane)[i] / double(HVP_SAMPLE16_MAX)
                                      : plane[i] / 255.0;
    }
}

void NightPhoto::sky()
{
    // A separate seed keeps the sky noise independent of the lights.
    std::mt19937 random(7u);
    std::normal_distribution<double> noise(0.0, 0.006);
    const int w = m_options.width, h = m_options.height;
    for (int y = 0; y < h; ++y) {
        const double t = double(y) / h;
        // Buildings: a skyline of blocks in the lower half.
        for (int x = 0; x < w; ++x) {
            // block ranges from -1.5 to 1.5, so the skyline's top lies between 0.4 and 0.7 of the
            // height.
            const double block = std::sin(x * 0.0031) + std::sin(x * 0.0113 + 1.0) * 0.5;
            const bool building = t > 0.55 + 0.1 * block;
            // The horizon glow peaks at 0.12 at t = 0.65 and falls to about 37 percent of that one
            // sixth of the height away.
            const double glow = std::exp(-std::pow((0.65 - t) * 6.0, 2.0)) * 0.12;
            const double base[3] = {0.02 + glow * 0.8, 0.03 + glow * 0.5, 0.09 + glow * 0.3};
            double rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = (building ? base[c] * 0.25 : base[c]) + noise(random);
            store(x, y, rgb);
        }
    }
}

void NightPhoto::pointLight(double cx, double cy, double radius, const double colour[3])
{
    // A clipped core and a soft falloff around it, as a lens renders a bright lamp.
    const int reach = int(std::ceil(radius * 3.0));
    for (int y = std::max(0, int(cy) - reach); y <= std::min(m_options.height - 1, int(cy) + reach); ++y)
        for (int x = std::max(0, int(cx) - reach); x <= std::min(m_options.width - 1, int(cx) + reach); ++x) {
            const double r = std::hypot(x - cx, y - cy) / radius;
            // At the centre 2.5 is added, so a channel whose colour is 1 saturates within about
            // 0.96 radii.
            const double energy = 2.5 * std::exp(-r * r);
            double rgb[3];
            load(x, y, rgb);
            for (int c = 0; c < 3; ++c)
                rgb[c] += energy * (0.5 + 0.5 * colour[c]);
            store(x, y, rgb);
        }
}

void NightPhoto::window(int x, int y, int w, int h, const double colour[3])
{
    // Clipped at the right and bottom edges.
    for (int yy = y; yy < std::min(m_options.height, y + h); ++yy)
        for (int xx = x; xx < std::min(m_options.width, x + w); ++xx)
            store(xx, yy, colour);
}

int64_t NightPhoto::countAtLeast(double level) const
{
    int64_t count = 0;
    const double full = m_options.sixteenBit ? HVP_SAMPLE16_MAX : 255;
    // Rounded up, so 0.9 in 8-bit needs 230, not 229.
    const int threshold = int(std::ceil(level * full));
    for (int y = 0; y < m_options.height; ++y)
        for (int x = 0; x < m_options.width; ++x) {
            const size_t i = size_t(y) * m_options.width + x;
            int bright = 0;
            for (const uint8_t *plane : {m_record.plane0, m_record.plane1, m_record.plane2})
                bright = std::max<int>(bright, m_options.sixteenBit ? reinterpret_cast<const uint16_t *>(plane)[i]
                                                                     : plane[i]);
            // A pixel counts when its brightest channel reaches the threshold.
            count += bright >= threshold;
        }
    return count;
}
