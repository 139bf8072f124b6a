#include "TestImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImageRecord.h"

using namespace hvengine;

TestImage::TestImage()
{
    std::memset(&m_image, 0, sizeof m_image);
}

TestImage::TestImage(uint32_t layout, int width, int height) : TestImage()
{
    allocate(&m_image, layout, uint32_t(width), uint32_t(height));
    m_image.parent = &m_image;
    m_image.decimation = 1;
    m_image.roiWidth = uint32_t(width);
    m_image.roiHeight = uint32_t(height);
    fill([](int, int, int) { return 0.0f; });
}

TestImage::~TestImage()
{
    release(&m_image);
}

int TestImage::planes() const
{
    return planeCount(m_image.type);
}

float TestImage::at(int plane, int x, int y) const
{
    if (is16Bit(&m_image))
        return rowOf<uint16_t>(&m_image, plane, y)[x] / float(HVP_SAMPLE16_MAX);
    return rowOf<uint8_t>(&m_image, plane, y)[x] / 255.0f;
}

void TestImage::set(int plane, int x, int y, float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    if (is16Bit(&m_image))
        rowOf<uint16_t>(&m_image, plane, y)[x] = uint16_t(std::lround(value * HVP_SAMPLE16_MAX));
    else
        rowOf<uint8_t>(&m_image, plane, y)[x] = uint8_t(std::lround(value * 255.0f));
}

void TestImage::fill(const std::function<float(int, int, int)> &value)
{
    for (int p = 0; p < planes(); ++p)
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                set(p, x, y, value(p, x, y));
}

double TestImage::mean(int plane) const
{
    double sum = 0.0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            sum += at(plane, x, y);
    return sum / (double(width()) * height());
}

double TestImage::detail(int plane) const
{
    double sum = 0.0;
    for (int y = 0; y < height(); ++y)
        for (int x = 1; x < width(); ++x)
            sum += std::fabs(at(plane, x, y) - at(plane, x - 1, y));
    return sum / (double(width() - 1) * height());
}

double TestImage::maxDifference(const TestImage &other) const
{
    double worst = 0.0;
    for (int p = 0; p < planes(); ++p)
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                worst = std::max(worst, double(std::fabs(at(p, x, y) - other.at(p, x, y))));
    return worst;
}

TestProgress::TestProgress(int32_t answer) : m_answer(answer)
{
    std::memset(&m_record, 0, sizeof m_record);
    m_record.stepProgress = 100000;
    m_record.progressScale = 100000;
    m_record.progressCallback = &TestProgress::callback;
    m_record.progressContext = this;
}

int32_t TestProgress::callback(int32_t, int32_t, void *context)
{
    auto *self = static_cast<TestProgress *>(context);
    ++self->m_calls;
    return self->m_answer;
}

float testTexture(int plane, int x, int y)
{
    uint32_t h = uint32_t(x * 73856093) ^ uint32_t(y * 19349663) ^ uint32_t(plane * 83492791);
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    return float((h >> 8) & 0xff) / 255.0f;
}
