#ifndef HV_ENGINE_TEST_IMAGE_H
#define HV_ENGINE_TEST_IMAGE_H

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "HVPImage.h"

// An image record for engine tests. Caller-owned images keep their planes in the object;
// engine-filled ones (empty()) are given back to the engine when the object goes away.
class TestImage
{
public:
    using Fill = std::function<int(int x, int y, int plane)>;

    // A whole caller-owned image of the given layout, sample (x, y, plane) from fill.
    TestImage(uint32_t layout, int width, int height, const Fill &fill = {});
    // An empty record for an engine function to fill.
    static TestImage empty();
    // resources/rocket.jpg as an 8-bit colour image (or 16-bit with wide = true).
    static TestImage rocket(bool wide = false);

    ~TestImage();
    TestImage(TestImage &&other) noexcept;
    TestImage(const TestImage &) = delete;
    TestImage &operator=(const TestImage &) = delete;

    HVPImage *get() { return &m_record; }
    const HVPImage *get() const { return &m_record; }
    HVPImage *operator->() { return &m_record; }
    const HVPImage *operator->() const { return &m_record; }

    int at(int x, int y, int plane = 0) const;
    void set(int x, int y, int plane, int value);

private:
    TestImage();
    void pointAtStorage();

    HVPImage m_record;
    std::vector<uint8_t> m_storage;
};

// Peak signal-to-noise ratio of two colour records of the same size and precision, in dB.
double psnr(const HVPImage *a, const HVPImage *b);

QString sourcePath(const QString &relative);

#endif
