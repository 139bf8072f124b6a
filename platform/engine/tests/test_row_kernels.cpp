// The vector row loops against plain loops, at lengths around their lane and piece sizes.
#include <QtTest>

#include <cmath>
#include <vector>

#include "RowKernels.h"
#include "TestImage.h"

using namespace hvengine;

class TestRowKernels : public QObject
{
    Q_OBJECT
private slots:
    void lengths_data()
    {
        QTest::addColumn<int>("n");
        for (int n : {1, 7, 8, 9, 63, 64, 65, 200})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void runningSumMatchesAPlainSum_data() { lengths_data(); }
    void runningSumMatchesAPlainSum()
    {
        QFETCH(int, n);
        std::vector<float> src(static_cast<size_t>(n)), sums(static_cast<size_t>(n) + 1);
        for (int i = 0; i < n; ++i)
            src[size_t(i)] = testTexture(i, 0, 0);
        runningSum(src.data(), sums.data(), n, 0.25f);
        double expected = 0.0;
        QCOMPARE(sums[0], 0.0f);
        for (int i = 0; i < n; ++i) {
            expected += src[size_t(i)] - 0.25;
            QVERIFY2(std::fabs(sums[size_t(i) + 1] - expected) < 1e-4, qPrintable(QString::number(i)));
        }
        double total = 0.0;
        for (float v : src)
            total += v;
        QVERIFY(std::fabs(rowMean(src.data(), n) - total / n) < 1e-5);
    }

    void weightedRowSumMatchesAPlainSum_data() { lengths_data(); }
    void weightedRowSumMatchesAPlainSum()
    {
        QFETCH(int, n);
        const int count = 5;
        std::vector<std::vector<float>> rows(count, std::vector<float>(static_cast<size_t>(n)));
        std::vector<const float *> pointers;
        const float weights[count] = {0.5f, -1.0f, 2.0f, 0.0f, 0.125f};
        for (int t = 0; t < count; ++t) {
            for (int i = 0; i < n; ++i)
                rows[size_t(t)][size_t(i)] = testTexture(i, t, 1);
            pointers.push_back(rows[size_t(t)].data());
        }
        std::vector<float> out(static_cast<size_t>(n), -99.0f);
        weightedRowSum(out.data(), 0.75f, pointers.data(), weights, count, n);
        for (int i = 0; i < n; ++i) {
            double expected = 0.75;
            for (int t = 0; t < count; ++t)
                expected += weights[t] * rows[size_t(t)][size_t(i)];
            QVERIFY2(std::fabs(out[size_t(i)] - expected) < 1e-5, qPrintable(QString::number(i)));
        }
    }

    void samplesAreRoundedAndClamped()
    {
        const float src[] = {-0.5f, 0.0f, 0.499f, 0.5f, 0.7f, 1.0f, 2.0f, NAN};
        uint8_t narrow[8];
        toSamples(src, narrow, 8, 255.0f, 255.0f);
        const uint8_t expected8[] = {0, 0, 127, 128, 179, 255, 255, 0};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(int(narrow[i]), int(expected8[i]));
        uint16_t wide[8];
        toSamples(src, wide, 8, 32767.0f, 32767.0f);
        QCOMPARE(int(wide[3]), 16384);
        QCOMPARE(int(wide[6]), 32767);
        QCOMPARE(int(wide[7]), 0);
    }
};

QTEST_APPLESS_MAIN(TestRowKernels)
#include "test_row_kernels.moc"
