// The planes the window works on: file samples in, results out, nothing lost on the way.

#include <QtTest>

#include <vector>

#include "HvPlaneConverter.h"

namespace {

// One row of 3 pixels of interleaved RGB holding `samples`, with the record describing it.
struct Interleaved {
    std::vector<uint16_t> storage;
    HvImageIORecord record {};

    Interleaved(const std::vector<uint16_t> &samples, int bits)
    {
        // Each pixel takes three samples, so callers pass a count divisible by 3. The row is one
        // pixel high.
        record.width = int(samples.size() / 3);
        record.height = 1;
        record.bitsPerSample = bits;
        if (bits == 8) {
            // The buffer is counted in 16-bit units: (n + 1) / 2 units hold n bytes, plus 8 spare
            // units. For example, 9 samples give 5 units (10 bytes) and 13 units in all. The 8-bit
            // record then points at the same memory read as bytes.
            storage.resize((samples.size() + 1) / 2 + 8);
            auto *bytes = reinterpret_cast<uint8_t *>(storage.data());
            for (size_t i = 0; i < samples.size(); ++i)
                bytes[i] = uint8_t(samples[i]);
            record.pixels8 = bytes;
            // The row stride is in bytes: one byte per sample at 8 bits, two per sample at 16
            // bits.
            record.rowStride = int(samples.size());
        } else {
            storage = samples;
            record.pixels16 = storage.data();
            record.rowStride = int(samples.size() * 2);
        }
    }
    uint16_t sample(int i) const
    {
        // Reads from the buffer the record points at, so after merge it returns what merge wrote,
        // not the original samples.
        return record.bitsPerSample == 8 ? record.pixels8[i] : record.pixels16[i];
    }
};

// Three planes with one int16 per pixel. They start at -7, so any sample that split never writes
// stays negative and fails the 0..32767 check.
struct Planes {
    std::vector<int16_t> data[3];
    int16_t *pointers[3];
    explicit Planes(int width)
    {
        for (int c = 0; c < 3; ++c) {
            data[c].assign(size_t(width), -7);
            pointers[c] = data[c].data();
        }
    }
};

} // namespace

class tst_HvPlaneConverter : public QObject
{
    Q_OBJECT

private slots:
    void everyFileSampleSurvivesUntouched_data();
    void everyFileSampleSurvivesUntouched();
    void eightBitSamplesEnterTimes128();
    void changedSamplesGoBackToTheFileRange_data();
    void changedSamplesGoBackToTheFileRange();
    void rowStridePaddingIsSkipped();
};

void tst_HvPlaneConverter::everyFileSampleSurvivesUntouched_data()
{
    QTest::addColumn<int>("bits");
    QTest::newRow("8-bit") << 8;
    QTest::newRow("16-bit") << 16;
}

void tst_HvPlaneConverter::everyFileSampleSurvivesUntouched()
{
    QFETCH(int, bits);
    // Covers every value the depth can hold. 256 % 3 and 65536 % 3 are both 1, so the loop below
    // adds two copies of the top value, giving widths of 86 and 21846.
    const int count = bits == 8 ? 256 : 65536;
    std::vector<uint16_t> samples;
    for (int v = 0; v < count; ++v)
        samples.push_back(uint16_t(v));
    while (samples.size() % 3)
        samples.push_back(uint16_t(count - 1));
    Interleaved file(samples, bits);
    Planes planes(file.record.width);
    // The third argument is the plane row stride in bytes: width int16 samples at 2 bytes each.
    HvPlaneConverter::split(file.record, planes.pointers, file.record.width * 2);
    for (int c = 0; c < 3; ++c)
        for (int16_t s : planes.data[c])
            QVERIFY(s >= 0 && s <= 32767);
    // Merge writes back into the same record, so the check below demands that every file value
    // survives the round trip exactly.
    HvPlaneConverter::merge(planes.pointers, file.record.width * 2, file.record);
    for (size_t i = 0; i < samples.size(); ++i)
        if (file.sample(int(i)) != samples[i])
            QFAIL(qPrintable(QStringLiteral("sample %1 came back as %2").arg(samples[i]).arg(file.sample(int(i)))));
}

void tst_HvPlaneConverter::eightBitSamplesEnterTimes128()
{
    // Two pixels, (0, 1, 255) and (128, 2, 254). The planes hold red (0, 128), green (1, 2) and
    // blue (255, 254), each times 128; for example 128 * 128 = 16384. The plane stride is 2 pixels
    // * 2 bytes = 4.
    Interleaved file({0, 1, 255, 128, 2, 254}, 8);
    Planes planes(2);
    HvPlaneConverter::split(file.record, planes.pointers, 4);
    QCOMPARE(planes.data[0], (std::vector<int16_t> {0, 128 * 128}));
    QCOMPARE(planes.data[1], (std::vector<int16_t> {128, 256}));
    QCOMPARE(planes.data[2], (std::vector<int16_t> {255 * 128, 254 * 128}));
}

void tst_HvPlaneConverter::changedSamplesGoBackToTheFileRange_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("planeSample");
    QTest::addColumn<int>("fileSample");
    // The rows expect 32767 to give the top file value and 16384 to give 255 / 128 at 8 bits or
    // 32769 at 16 bits. -32768 gives white, any other negative gives black, and 1 gives 2 at 16
    // bits.
    QTest::newRow("8-bit top") << 8 << 32767 << 255;
    QTest::newRow("8-bit middle") << 8 << 16384 << 128;
    QTest::newRow("8-bit 32768 is white") << 8 << -32768 << 255;
    QTest::newRow("8-bit negative is black") << 8 << -5 << 0;
    QTest::newRow("16-bit top") << 16 << 32767 << 65535;
    QTest::newRow("16-bit middle") << 16 << 16384 << 32769;
    QTest::newRow("16-bit one") << 16 << 1 << 2;
    QTest::newRow("16-bit negative is black") << 16 << -1 << 0;
}

void tst_HvPlaneConverter::changedSamplesGoBackToTheFileRange()
{
    QFETCH(int, bits);
    QFETCH(int, planeSample);
    QFETCH(int, fileSample);
    // The file held 7 everywhere; the editor then wrote planeSample into the red plane.
    Interleaved file({7, 7, 7}, bits);
    Planes planes(1);
    HvPlaneConverter::split(file.record, planes.pointers, 2);
    planes.data[0][0] = int16_t(planeSample);
    HvPlaneConverter::merge(planes.pointers, 2, file.record);
    QCOMPARE(int(file.sample(0)), fileSample);
    // Green was never changed, so its untouched plane value must come back as the file's 7.
    QCOMPARE(int(file.sample(1)), 7);
}

void tst_HvPlaneConverter::rowStridePaddingIsSkipped()
{
    // Two rows of one pixel with two padding bytes after each row.
    std::vector<uint8_t> pixels = {10, 20, 30, 0xEE, 0xEE, 40, 50, 60, 0xEE, 0xEE};
    // Built by hand so the 5-byte stride can exceed the 3 bytes a one-pixel row uses.
    HvImageIORecord record {};
    record.pixels8 = pixels.data();
    record.width = 1;
    record.height = 2;
    record.rowStride = 5;
    record.bitsPerSample = 8;
    std::vector<int16_t> data[3];
    int16_t *pointers[3];
    for (int c = 0; c < 3; ++c) {
        data[c].assign(2, 0);
        pointers[c] = data[c].data();
    }
    // Plane stride 2 means one int16 per plane row, since the width is 1.
    HvPlaneConverter::split(record, pointers, 2);
    QCOMPARE(data[0], (std::vector<int16_t> {10 * 128, 40 * 128}));
    // Only the second row's blue becomes 0. Merge must write 0 to byte 7 and leave the 0xEE
    // padding bytes at 3, 4, 8 and 9 as they were.
    data[2][1] = 0;
    HvPlaneConverter::merge(pointers, 2, record);
    QCOMPARE(pixels, (std::vector<uint8_t> {10, 20, 30, 0xEE, 0xEE, 40, 50, 0, 0xEE, 0xEE}));
}

QTEST_GUILESS_MAIN(tst_HvPlaneConverter)
#include "tst_HvPlaneConverter.moc"
