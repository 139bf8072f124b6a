// The direct-tap Gaussian of small sigmas, and the choice between it and the box passes.
#include <QtTest>

#include <cmath>

#include "FloatPlane.h"
#include "GaussianKernel.h"
#include "Progress.h"

using namespace hvengine;

class GaussianKernelTest : public QObject
{
    Q_OBJECT

private slots:
    void pointSpreadsByTheSigma_data()
    {
        QTest::addColumn<float>("sigma");
        QTest::newRow("0.2, a reduced preview") << 0.2f;
        QTest::newRow("0.5") << 0.5f;
        QTest::newRow("0.9") << 0.9f;
        QTest::newRow("1.5") << 1.5f;
        QTest::newRow("largest direct") << GaussianKernel::kMaxSigma;
        QTest::newRow("box passes") << 9.0f;
    }
    void pointSpreadsByTheSigma()
    {
        // A point far from the edges keeps its light and spreads with the sigma's variance
        // along each axis.
        QFETCH(float, sigma);
        const int size = 121, c = 60;
        FloatPlane in(size, size), out;
        in.row(c)[c] = 1.0f;
        Progress progress(nullptr);
        QVERIFY(GaussianKernel::blurAny(progress, in, out, sigma, 0.0, 1.0));
        double total = 0, varX = 0, varY = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double v = out.row(y)[x];
                total += v;
                varX += v * (x - c) * (x - c);
                varY += v * (y - c) * (y - c);
            }
        QVERIFY2(std::fabs(total - 1.0) < 1e-4, qPrintable(QString::number(total)));
        const double expected = double(sigma) * sigma;
        QVERIFY2(std::fabs(varX / total - expected) < 0.03 * expected + 0.01, qPrintable(QString::number(varX / total)));
        QVERIFY2(std::fabs(varY / total - expected) < 0.03 * expected + 0.01, qPrintable(QString::number(varY / total)));
    }

    void edgesAreExtended()
    {
        // A ramp across a narrow plane: extended edges keep a flat column flat and the columns at
        // the ends the same from top to bottom.
        FloatPlane plane(5, 9), out;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x)
                plane.row(y)[x] = 0.25f + 0.1f * x;
        Progress progress(nullptr);
        QVERIFY(GaussianKernel(3.0f).blur(progress, plane, out, 0.0, 1.0));
        QCOMPARE(out.height(), int64_t(9));
        for (int y = 0; y < 9; ++y) {
            QVERIFY(std::fabs(out.row(y)[2] - 0.45f) < 1e-5f);
            QVERIFY(std::fabs(out.row(y)[0] - out.row(0)[0]) < 1e-6f);
            QVERIFY(out.row(y)[0] > 0.25f && out.row(y)[4] < 0.65f);
        }
    }
};

QTEST_APPLESS_MAIN(GaussianKernelTest)
#include "test_gaussian_kernel.moc"
