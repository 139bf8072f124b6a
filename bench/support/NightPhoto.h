#ifndef HV_BENCH_NIGHT_PHOTO_H
#define HV_BENCH_NIGHT_PHOTO_H

#include <cstdint>
#include <vector>

#include "HVPImage.h"

// A synthetic night photo for benchmarks: dark sky with a glow at the horizon, dark buildings,
// sensor noise, and point lights of many sizes and colours with clipped cores. Optionally lit
// windows until a given fraction of all pixels are highlights. Always the same picture for the
// same arguments.
class NightPhoto
{
public:
    struct Options {
        int width = 6000;
        int height = 4000;
        int lights = 1000;
        double highlightFraction = 0.0; // 0: point lights only; 0.01: 1 % of pixels are highlights
        bool sixteenBit = false;
    };

    explicit NightPhoto(const Options &options);
    NightPhoto(const NightPhoto &) = delete;
    NightPhoto &operator=(const NightPhoto &) = delete;

    // A whole, caller-owned colour record over the photo's planes.
    const HVPImage *image() const { return &m_record; }
    // Pixels whose brightest channel is at least `level` (0..1) of full scale.
    int64_t countAtLeast(double level) const;

private:
    void sky();
    void pointLight(double cx, double cy, double radius, const double colour[3]);
    void window(int x, int y, int w, int h, const double colour[3]);
    void store(int x, int y, const double rgb[3]);
    void load(int x, int y, double rgb[3]) const;

    Options m_options;
    std::vector<uint8_t> m_pixels;
    HVPImage m_record;
};

#endif
