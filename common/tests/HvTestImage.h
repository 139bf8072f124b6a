#ifndef HVTESTIMAGE_H
#define HVTESTIMAGE_H

#include <cstdint>
#include <vector>

// A small image as a host hands it over: samples 0 to 32767 from a fixed pattern, one plane for
// grey, three for colour, and optionally a source profile.
struct HvTestImage
{
    int width = 0;
    int height = 0;
    bool grey = false;
    std::vector<std::uint8_t> profile;

    static HvTestImage make(int width, int height, bool grey, int profileLength);

    int planeCount() const { return grey ? 1 : 3; }
    static std::int16_t sample(int plane, int x, int y);
    static std::vector<std::uint8_t> profileBytes(int length);
};

#endif // HVTESTIMAGE_H
