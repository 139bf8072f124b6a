#ifndef HV_ENGINE_SAMPLES_H
#define HV_ENGINE_SAMPLES_H

#include <cstdint>
#include <type_traits>

#include "ImageRecord.h"

namespace hvengine {

template <typename T>
struct SampleTraits;

template <>
struct SampleTraits<uint8_t> {
    static constexpr int max = 255;
};

template <>
struct SampleTraits<uint16_t> {
    static constexpr int max = HVP_SAMPLE16_MAX;
};

template <typename T>
constexpr float sampleMax()
{
    return float(SampleTraits<T>::max);
}

// Rounds and clamps a value on the sample scale of T.
template <typename T>
inline T toSample(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= sampleMax<T>())
        return T(SampleTraits<T>::max);
    return T(v + 0.5f);
}

// Calls f with a value of the record's sample type (uint8_t or uint16_t), so one template body
// serves 8-bit and 16-bit records: withSamples(in, [&](auto tag) { using T = decltype(tag); ... }).
template <typename F>
inline decltype(auto) withSamples(const HVPImage *image, F &&f)
{
    if (is16Bit(image))
        return f(uint16_t{});
    return f(uint8_t{});
}

} // namespace hvengine

#endif
