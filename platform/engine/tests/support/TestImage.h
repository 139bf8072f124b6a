#ifndef HV_ENGINE_TEST_IMAGE_H
#define HV_ENGINE_TEST_IMAGE_H

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "HVPImage.h"

// An image record for engine tests. Caller-owned images keep their planes in the object;
// engine-filled ones (empty()) are given back to the engine when the object goes away.
// Samples are read and written either raw (at/set) or on a 0..1 scale whatever the precision
// (level/setLevel), so one test serves 8- and 16-bit records.
class TestImage
{
public:
    using Fill = std::function<int(int x, int y, int plane)>;
    using LevelFill = std::function<float(int x, int y, int plane)>;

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

    int width() const { return int(m_record.width); }
    int height() const { return int(m_record.height); }
    int planes() const { return m_record.channels; }

    int at(int x, int y, int plane = 0) const;
    void set(int x, int y, int plane, int value);

    float level(int x, int y, int plane = 0) const;
    void setLevel(int x, int y, int plane, float value); // clamped to 0..1
    void fillLevels(const LevelFill &value);
    void fillLevels(float value); // every sample of every plane
    // Makes this record a reduced region of `whole`: its pixels start at (left, top) of the whole
    // image and each stands for decimation x decimation whole-image pixels. Pixels are not copied.
    void placeIn(TestImage &whole, int decimation, int left, int top);

    double mean(int plane) const;
    // Mean absolute difference between horizontal neighbours: how much fine detail there is.
    double detail(int plane) const;
    // Largest sample difference against a record of the same size, on the 0..1 scale.
    double maxDifference(const TestImage &other) const;

private:
    TestImage();
    void pointAtStorage();
    int sampleMax() const;

    HVPImage m_record;
    std::vector<uint8_t> m_storage;
};

// Fine detail that any blur of a few pixels removes: a fixed pseudo-random texture, 0..1.
float testTexture(int x, int y, int plane);

// Peak signal-to-noise ratio of two colour records of the same size and precision, in dB.
double psnr(const HVPImage *a, const HVPImage *b);

QString sourcePath(const QString &relative);

// A progress record whose callback answers `answer` and counts its calls.
class TestProgress
{
public:
    explicit TestProgress(int32_t answer = 1);
    TestProgress(const TestProgress &) = delete;
    TestProgress &operator=(const TestProgress &) = delete;

    HVEngineProgress *get() { return &m_record; }
    int calls() const { return m_calls; }

private:
    static int32_t callback(int32_t portion, int32_t total, void *context);
    HVEngineProgress m_record;
    int32_t m_answer;
    int m_calls = 0;
};

#endif
