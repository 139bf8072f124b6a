#ifndef HV_ENGINE_TEST_IMAGE_H
#define HV_ENGINE_TEST_IMAGE_H

#include <cstdint>
#include <functional>

#include "HVPImage.h"

// An engine-allocated whole-image record for tests, with sample access on a 0..1 scale whatever
// its precision. Released on destruction.
class TestImage
{
public:
    TestImage(uint32_t layout, int width, int height);
    explicit TestImage(); // an empty output record
    ~TestImage();
    TestImage(const TestImage &) = delete;
    TestImage &operator=(const TestImage &) = delete;

    HVPImage *get() { return &m_image; }
    const HVPImage *get() const { return &m_image; }
    int width() const { return int(m_image.width); }
    int height() const { return int(m_image.height); }
    int planes() const;

    float at(int plane, int x, int y) const;
    void set(int plane, int x, int y, float value);
    void fill(const std::function<float(int plane, int x, int y)> &value);
    double mean(int plane) const;
    // Mean absolute difference between neighbouring pixels: how much fine detail there is.
    double detail(int plane) const;
    // Largest sample difference against another record of the same size, on the 0..1 scale.
    double maxDifference(const TestImage &other) const;

private:
    HVPImage m_image;
};

// Fine detail that any blur of a few pixels removes: a fixed pseudo-random texture, 0..1.
float testTexture(int plane, int x, int y);

// A progress record whose callback answers `answer` and counts its calls.
class TestProgress
{
public:
    explicit TestProgress(int32_t answer = 1);
    HVEngineProgress *get() { return &m_record; }
    int calls() const { return m_calls; }

private:
    static int32_t callback(int32_t portion, int32_t total, void *context);
    HVEngineProgress m_record;
    int32_t m_answer;
    int m_calls = 0;
};

#endif
