/*
 * Builds images and profiles in which every byte can be computed again, so a test can check a copy
 * against sample and profileBytes.
 */
#include "HvTestImage.h"

HvTestImage HvTestImage::make(int width, int height, bool grey, int profileLength)
{
    HvTestImage image;
    image.width = width;
    image.height = height;
    image.grey = grey;
    image.profile = profileBytes(profileLength);
    return image;
}

std::int16_t HvTestImage::sample(int plane, int x, int y)
{
    // Covers 0 and 32767 and differs between planes, so a swapped or shifted plane shows.
    if (x == 0 && y == 0)
        return plane == 0 ? 0 : 32767;
    // For example, plane 1 at (2, 3) gives (9973 + 74 + 3039) % 32768 = 13086.
    return std::int16_t((plane * 9973 + x * 37 + y * 1013) % 32768);
}

std::vector<std::uint8_t> HvTestImage::profileBytes(int length)
{
    std::vector<std::uint8_t> bytes(length);
    for (int i = 0; i < length; ++i)
        bytes[i] = std::uint8_t(i * 131 + 7);
    return bytes;
}
