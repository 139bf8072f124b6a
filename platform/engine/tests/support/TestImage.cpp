/*
 * Builds HVPImage records for engine tests and measures them. A caller-owned record keeps its
 * planes back to back in one zero-filled vector with a padded stride, and pointAtStorage aims the
 * plane pointers into it and sets parent to the record itself; this has to run again whenever the
 * vector or the record moves, which the move constructor does. Samples are read raw through at/set
 * or on a 0..1 scale through level/setLevel, which mean, detail, maxDifference and psnr build on.
 * TestProgress's static callback finds its object through the record's context pointer.
 */
#include "TestImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QImage>
#include <QtTest>

#include "hviglint10.h"

namespace {
int bytesPerSample(uint32_t layout) { return (layout & HVP_LAYOUT_16BIT_FLAG) ? 2 : 1; }
// Only the low 16 bits are compared with HVP_LAYOUT_RGB8, so higher flag bits don't change the
// count; every other layout gets a single plane.
int planesOf(uint32_t layout) { return (layout & 0xffff) == HVP_LAYOUT_RGB8 ? 3 : 1; }
} // namespace

TestImage::TestImage()
{
    std::memset(&m_record, 0, sizeof m_record);
}

TestImage::TestImage(uint32_t layout, int width, int height, const Fill &fill) : TestImage()
{
    m_record.type = layout;
    m_record.channels = planesOf(layout);
    m_record.width = uint32_t(width);
    m_record.height = uint32_t(height);
    // A row stride wider than the row, so code that ignores it shows.
    m_record.stride = uint32_t(width * bytesPerSample(layout) + 24);
    m_record.ownership = HVP_OWNER_CALLER;
    m_record.decimation = 1;
    m_record.roiWidth = uint32_t(width);
    m_record.roiHeight = uint32_t(height);
    // Each plane takes stride × height bytes: a 10 × 4 RGB8 image has stride 10 + 24 = 34, so 136
    // bytes per plane and 408 in all.
    m_storage.assign(size_t(m_record.stride) * height * m_record.channels, 0);
    // Must come after assign, which gives the vector the buffer the pointers have to aim at.
    pointAtStorage();
    if (fill)
        for (int p = 0; p < m_record.channels; ++p)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    set(x, y, p, fill(x, y, p));
}

void TestImage::pointAtStorage()
{
    m_record.parent = &m_record;
    // An engine-filled record has no storage, so its plane pointers are left as they are and only
    // parent is reset.
    if (m_storage.empty())
        return;
    const size_t plane = size_t(m_record.stride) * m_record.height;
    m_record.plane0 = m_storage.data();
    m_record.plane1 = m_record.channels > 1 ? m_storage.data() + plane : nullptr;
    m_record.plane2 = m_record.channels > 2 ? m_storage.data() + 2 * plane : nullptr;
}

TestImage TestImage::empty()
{
    TestImage image;
    image.m_record.parent = nullptr;
    return image;
}

TestImage::TestImage(TestImage &&other) noexcept : m_record(other.m_record), m_storage(std::move(other.m_storage))
{
    // Read before the source is cleared: a record that was its own parent must now name this
    // object's record, while a region's parent stays the record it was placed in.
    const bool whole = other.m_record.parent == &other.m_record;
    std::memset(&other.m_record, 0, sizeof other.m_record);
    if (!m_storage.empty() || whole)
        pointAtStorage();
}

TestImage::~TestImage()
{
    // Only engine-owned planes are handed back, by calling hvHVPImageReAlloc with zero sizes;
    // caller-owned planes go with the vector.
    if (m_record.ownership == HVP_OWNER_ENGINE)
        hvHVPImageReAlloc(&m_record, int32_t(m_record.type), 0, 0, 0);
}

int TestImage::at(int x, int y, int plane) const
{
    // Any plane index other than 0 or 1 reads plane2. The stride is in bytes but x counts samples:
    // at 16 bits, x = 3 reads bytes 6 and 7 of the row.
    const uint8_t *p = plane == 0 ? m_record.plane0 : plane == 1 ? m_record.plane1 : m_record.plane2;
    const uint8_t *row = p + size_t(y) * m_record.stride;
    if (m_record.type & HVP_LAYOUT_16BIT_FLAG)
        return reinterpret_cast<const uint16_t *>(row)[x];
    return row[x];
}

void TestImage::set(int x, int y, int plane, int value)
{
    uint8_t *p = plane == 0 ? m_record.plane0 : plane == 1 ? m_record.plane1 : m_record.plane2;
    uint8_t *row = p + size_t(y) * m_record.stride;
    if (m_record.type & HVP_LAYOUT_16BIT_FLAG)
        reinterpret_cast<uint16_t *>(row)[x] = uint16_t(value);
    else
        row[x] = uint8_t(value);
}

int TestImage::sampleMax() const
{
    return (m_record.type & HVP_LAYOUT_16BIT_FLAG) ? HVP_SAMPLE16_MAX : 255;
}

float TestImage::level(int x, int y, int plane) const
{
    return at(x, y, plane) / float(sampleMax());
}

// Clamps, then rounds to the nearest step: 0.5 at 8 bits is 127.5, stored as 128.
void TestImage::setLevel(int x, int y, int plane, float value)
{
    set(x, y, plane, int(std::lround(std::clamp(value, 0.0f, 1.0f) * sampleMax())));
}

void TestImage::fillLevels(const LevelFill &value)
{
    for (int p = 0; p < planes(); ++p)
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                setLevel(x, y, p, value(x, y, p));
}

void TestImage::fillLevels(float value)
{
    fillLevels([value](int, int, int) { return value; });
}

void TestImage::placeIn(TestImage &whole, int decimation, int left, int top)
{
    // Only the region fields change; this record's own size, planes and storage stay. A 40 × 30
    // record with decimation 2 at (10, 6) covers 80 × 60 whole-image pixels from (10, 6).
    m_record.parent = whole.get();
    m_record.decimation = decimation;
    m_record.roiX = uint32_t(left);
    m_record.roiY = uint32_t(top);
    m_record.roiWidth = m_record.width * uint32_t(decimation);
    m_record.roiHeight = m_record.height * uint32_t(decimation);
}

double TestImage::mean(int plane) const
{
    double sum = 0.0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            sum += level(x, y, plane);
    return sum / (double(width()) * height());
}

double TestImage::detail(int plane) const
{
    double sum = 0.0;
    for (int y = 0; y < height(); ++y)
        for (int x = 1; x < width(); ++x)
            sum += std::fabs(level(x, y, plane) - level(x - 1, y, plane));
    // Each row gives width − 1 neighbour pairs: a row 0, 1, 0 has differences 1 and 1, so a detail
    // of 1.
    return sum / (double(width() - 1) * height());
}

double TestImage::maxDifference(const TestImage &other) const
{
    double worst = 0.0;
    for (int p = 0; p < planes(); ++p)
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                worst = std::max(worst, double(std::fabs(level(x, y, p) - other.level(x, y, p))));
    return worst;
}

float testTexture(int x, int y, int plane)
{
    // The same (x, y, plane) always gives the same value; bits 8 to 15 of the mixed hash become
    // 0..255, scaled to 0..1 in steps of 1/255.
    uint32_t h = uint32_t(x * 73856093) ^ uint32_t(y * 19349663) ^ uint32_t(plane * 83492791);
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    return float((h >> 8) & 0xff) / 255.0f;
}

QString sourcePath(const QString &relative)
{
    return qEnvironmentVariable("HV_SOURCE_DIR", QStringLiteral(".")) + QLatin1Char('/') + relative;
}

TestImage TestImage::rocket(bool wide)
{
    QImage photo(sourcePath(QStringLiteral("resources/rocket.jpg")));
    if (photo.isNull())
        qFatal("resources/rocket.jpg not readable (HV_SOURCE_DIR=%s)", qPrintable(sourcePath(QString())));
    photo = photo.convertToFormat(QImage::Format_RGB32);
    return TestImage(wide ? HVP_LAYOUT_RGB16 : HVP_LAYOUT_RGB8, photo.width(), photo.height(),
                     [&](int x, int y, int plane) {
                         const QRgb c = photo.pixel(x, y);
                         const int v = plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c);
                         // Wide records scale 0..255 to 0..32767, rounding to nearest: 128 becomes
                         // (128 × 32767 + 127) / 255 = 16448, and 255 becomes 32767.
                         return wide ? (v * 32767 + 127) / 255 : v;
                     });
}

double psnr(const HVPImage *a, const HVPImage *b)
{
    const bool wide = a->type & HVP_LAYOUT_16BIT_FLAG;
    const double peak = wide ? 32767.0 : 255.0;
    double sum = 0;
    for (int p = 0; p < 3; ++p) {
        const uint8_t *pa = p == 0 ? a->plane0 : p == 1 ? a->plane1 : a->plane2;
        const uint8_t *pb = p == 0 ? b->plane0 : p == 1 ? b->plane1 : b->plane2;
        for (uint32_t y = 0; y < a->height; ++y)
            for (uint32_t x = 0; x < a->width; ++x) {
                const double va = wide ? reinterpret_cast<const uint16_t *>(pa + y * a->stride)[x] : pa[y * a->stride + x];
                const double vb = wide ? reinterpret_cast<const uint16_t *>(pb + y * b->stride)[x] : pb[y * b->stride + x];
                sum += (va - vb) * (va - vb);
            }
    }
    const double mse = sum / (3.0 * a->width * a->height);
    // Identical records have zero error and an unbounded ratio, so 200 dB stands in for that case.
    return mse <= 0 ? 200.0 : 10.0 * std::log10(peak * peak / mse);
}

TestProgress::TestProgress(int32_t answer) : m_answer(answer)
{
    std::memset(&m_record, 0, sizeof m_record);
    m_record.stepProgress = 100000;
    m_record.progressScale = 100000;
    m_record.progressCallback = &TestProgress::callback;
    m_record.progressContext = this;
}

// Portion and total are ignored; the call is counted and the fixed answer returned, so
// TestProgress(0) answers 0 from the first call, which blurStopsWhenAsked expects to end the blur.
int32_t TestProgress::callback(int32_t, int32_t, void *context)
{
    auto *self = static_cast<TestProgress *>(context);
    ++self->m_calls;
    return self->m_answer;
}
