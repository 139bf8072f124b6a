// The vector row loops against plain loops, at lengths around their lane and piece sizes.
#include <QtTest>

#include <cmath>
#include <vector>

// The eight-lane kernels pass vectors between inline functions of this file only, so the note
// that their ABI differs between instruction sets does not concern it (the engine builds with
// -Wno-psabi too).
#pragma GCC diagnostic ignored "-Wpsabi"
#include "RgbStore.h"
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

    // Three channels stored together land where one channel at a time would put them, rounded
    // and clamped the same, NaN as 0, and nothing written past the row's end.
    void rgbStoreMatchesChannelStores_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("avx2");
        for (int n : {3, 8, 13, 16})
            for (bool avx2 : {false, true})
                QTest::newRow(qPrintable(QString("%1 %2").arg(n).arg(avx2 ? "avx2" : "sse2"))) << n << avx2;
    }
    void rgbStoreMatchesChannelStores()
    {
        QFETCH(int, n);
        QFETCH(bool, avx2);
        if (avx2 && !cpuHasAvx2())
            QSKIP("no AVX2 here");
        const float values[] = {-3.0f, 0.0f, 0.49f, 0.5f, 127.5f, 254.6f, 255.0f, 300.0f, 1e10f, NAN, -1e10f, 17.2f};
        std::vector<uint8_t> together(3 * 24, 7), apart(3 * 24, 7);
        uint8_t *rowsTogether[3] = {&together[0], &together[24], &together[48]};
        uint8_t *rowsApart[3] = {&apart[0], &apart[24], &apart[48]};
        for (uint32_t x = 0; x < uint32_t(n); x += kLaneCount) {
            Lanes v[3];
            for (int c = 0; c < 3; ++c)
                for (uint32_t i = 0; i < kLaneCount; ++i)
                    v[c][i] = values[(x + i + 5 * c) % 12];
            const auto store = [&](auto isa) {
                storeRgbSamples(isa, rowsTogether, x, uint32_t(n), v);
                for (int c = 0; c < 3; ++c)
                    storeSamples(isa, rowsApart[c], x, uint32_t(n), v[c]);
            };
            if (avx2)
                runAvx2(store);
            else
                runSse2(store);
        }
        QCOMPARE(together, apart);
        QCOMPARE(int(together[2]), 0);        // red of pixel 2: 0.49
        QCOMPARE(int(together[24 + 0]), 255); // green of pixel 0: 254.6
        QCOMPARE(int(together[24 + 2]), 255); // green of pixel 2: 300
        QCOMPARE(int(together[48 + 1]), 17);  // blue of pixel 1: 17.2
        for (int c = 0; c < 3; ++c)
            QCOMPARE(int(together[size_t(24 * c + n)]), 7); // past the row
    }
};

QTEST_APPLESS_MAIN(TestRowKernels)
#include "test_row_kernels.moc"
