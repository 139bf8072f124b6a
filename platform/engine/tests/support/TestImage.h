#ifndef HV_ENGINE_TEST_IMAGE_H
#define HV_ENGINE_TEST_IMAGE_H

// Small image records and progress records for the engine's tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "HVPImage.h"
#include "ImageRecord.h"
#include "Samples.h"

namespace hvtest {

// A whole-image record the test owns (engine-allocated planes, released on destruction), or an
// empty output record when constructed without a size.
class TestImage
{
public:
    TestImage() { clear(); }
    TestImage(uint32_t layout, uint32_t width, uint32_t height)
    {
        clear();
        if (hvengine::allocate(&m_image, layout, width, height) != 1)
            std::abort();
        m_image.roiWidth = width;
        m_image.roiHeight = height;
    }
    ~TestImage() { hvengine::release(&m_image); }
    TestImage(const TestImage &) = delete;
    TestImage &operator=(const TestImage &) = delete;

    HVPImage *get() { return &m_image; }
    const HVPImage *get() const { return &m_image; }
    HVPImage *operator->() { return &m_image; }
    const HVPImage *operator->() const { return &m_image; }

    int planes() const { return hvengine::planeCount(m_image.type); }
    int maxValue() const { return hvengine::is16Bit(&m_image) ? HVP_SAMPLE16_MAX : 255; }

    int at(int plane, uint32_t x, uint32_t y) const
    {
        if (hvengine::is16Bit(&m_image))
            return hvengine::rowOf<uint16_t>(&m_image, plane, y)[x];
        return hvengine::rowOf<uint8_t>(&m_image, plane, y)[x];
    }
    // Sample as 0..1.
    double value(int plane, uint32_t x, uint32_t y) const { return double(at(plane, x, y)) / maxValue(); }
    void set(int plane, uint32_t x, uint32_t y, int v)
    {
        if (hvengine::is16Bit(&m_image))
            hvengine::rowOf<uint16_t>(&m_image, plane, y)[x] = uint16_t(v);
        else
            hvengine::rowOf<uint8_t>(&m_image, plane, y)[x] = uint8_t(v);
    }
    // Sets every sample from f(plane, x, y) given as 0..1.
    void fill(const std::function<double(int, uint32_t, uint32_t)> &f)
    {
        for (int p = 0; p < planes(); ++p)
            for (uint32_t y = 0; y < m_image.height; ++y)
                for (uint32_t x = 0; x < m_image.width; ++x)
                    set(p, x, y, int(std::lround(std::clamp(f(p, x, y), 0.0, 1.0) * maxValue())));
    }
    void fillValue(double v)
    {
        fill([v](int, uint32_t, uint32_t) { return v; });
    }
    double mean(int plane) const
    {
        double sum = 0.0;
        for (uint32_t y = 0; y < m_image.height; ++y)
            for (uint32_t x = 0; x < m_image.width; ++x)
                sum += value(plane, x, y);
        return sum / (double(m_image.width) * m_image.height);
    }
    bool samePixels(const TestImage &other) const
    {
        if (other->width != m_image.width || other->height != m_image.height || other->type != m_image.type)
            return false;
        for (int p = 0; p < planes(); ++p)
            for (uint32_t y = 0; y < m_image.height; ++y)
                for (uint32_t x = 0; x < m_image.width; ++x)
                    if (at(p, x, y) != other.at(p, x, y))
                        return false;
        return true;
    }

private:
    void clear()
    {
        std::memset(&m_image, 0, sizeof m_image);
        m_image.parent = &m_image;
        m_image.decimation = 1;
    }

    HVPImage m_image;
};

// A progress record whose callback asks to stop at its `stopAt`-th call (never when 0).
class StoppingProgress
{
public:
    explicit StoppingProgress(int stopAt = 0) : m_stopAt(stopAt)
    {
        std::memset(&m_record, 0, sizeof m_record);
        m_record.stepProgress = 100000;
        m_record.progressScale = 100000;
        m_record.progressCallback = &StoppingProgress::callback;
        m_record.progressContext = this;
    }
    HVEngineProgress *get() { return &m_record; }
    int calls() const { return m_calls; }

private:
    static int32_t callback(int32_t, int32_t, void *context)
    {
        auto *self = static_cast<StoppingProgress *>(context);
        ++self->m_calls;
        return self->m_stopAt > 0 && self->m_calls >= self->m_stopAt ? 0 : 1;
    }

    HVEngineProgress m_record;
    int m_stopAt;
    int m_calls = 0;
};

} // namespace hvtest

#endif
