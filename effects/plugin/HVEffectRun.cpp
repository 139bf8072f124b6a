/*
 * Gives an effect read access to one call's images and parameters, and converts parameter floats
 * into the integers the engine takes. Each image accessor checks the record and its input or
 * output part before reading. It answers null when either is absent or the index is past the end
 * of the list. The numeric helpers clamp rather than overflow: toInteger holds a float within
 * int32, and percent scales a size in 64 bits before clamping.
 */
#include "HVEffectRun.h"

#include <cmath>
#include <limits>

HVEffectRun::HVEffectRun(HVEffectPluginIO *io, const QMap<QString, float> &params)
    : m_io(io)
    , m_params(params)
{
}

HVEngineProgress *HVEffectRun::progress() const
{
    return m_io && m_io->inputs ? &m_io->inputs->progress : nullptr;
}

HVPImage *HVEffectRun::image(int index) const
{
    return m_io && m_io->inputs ? m_io->inputs->images.value(index, nullptr) : nullptr;
}

HVPImage *HVEffectRun::mask() const
{
    return m_io && m_io->inputs ? m_io->inputs->masks.value(0, nullptr) : nullptr;
}

HVPImage *HVEffectRun::output() const
{
    return m_io && m_io->outputs ? m_io->outputs->value(0, nullptr) : nullptr;
}

float HVEffectRun::value(const char *key) const
{
    return m_params.value(QString::fromLatin1(key), 0.0f);
}

int32_t HVEffectRun::integer(const char *key) const
{
    return toInteger(value(key));
}

uint32_t HVEffectRun::imageSize(uint32_t HVPImage::*field) const
{
    const HVPImage *first = image(0);
    return first ? first->*field : 0;
}

int32_t HVEffectRun::percentOf(const char *key, uint32_t HVPImage::*field) const
{
    // Example: key value 50 with a first image 1000 wide gives 500. With no first image the size
    // is 0, so the result is 0.
    return percent(integer(key), imageSize(field));
}

bool HVEffectRun::flag(const char *key) const
{
    return value(key) != 0.0f;
}

int32_t HVEffectRun::toInteger(float value)
{
    // A float outside the 32-bit range has no defined conversion; hold it to the range instead.
    if (std::isnan(value))
        return 0;
    // 2147483648.0f is exactly 2^31. INT32_MAX is not representable as a float, so the >= test
    // keeps every float that would round up to 2^31 away from the cast.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t HVEffectRun::percent(int32_t percentage, uint32_t size)
{
    // 64-bit product: a large image times a large percentage overflows 32 bits.
    const int64_t scaled = int64_t(size) * percentage / 100;
    if (scaled > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (scaled < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}
