// Float planes take large blocks back from images and planes released earlier, so a new plane
// must never show what the last owner left there.
#include <QtTest>

#include <algorithm>

#include "FloatPlane.h"

using namespace hvengine;

namespace {
// Large enough for its memory to be kept for the next plane of its size.
constexpr int64_t kSide = 1024;

bool allEqual(const FloatPlane &plane, float value)
{
    const float *p = plane.data();
    return std::all_of(p, p + plane.width() * plane.height(), [value](float v) { return v == value; });
}

void fill(FloatPlane &plane, float value)
{
    std::fill(plane.data(), plane.data() + plane.width() * plane.height(), value);
}
} // namespace

class FloatPlaneTest : public QObject
{
    Q_OBJECT

private slots:
    void aNewPlaneIsZeroEvenOnReusedMemory()
    {
        {
            FloatPlane old(kSide, kSide);
            fill(old, 7.0f);
        }
        FloatPlane fresh(kSide, kSide);
        QVERIFY(allEqual(fresh, 0.0f));

        FloatPlane other(kSide, kSide / 2);
        fill(other, 3.0f);
        other.resize(kSide, kSide);
        QVERIFY(allEqual(other, 0.0f));
    }

    void resizeToTheSameCountKeepsTheSamples()
    {
        FloatPlane plane(kSide, kSide);
        fill(plane, 2.0f);
        plane.resize(kSide / 2, kSide * 2);
        QCOMPARE(plane.width(), kSide / 2);
        QCOMPARE(plane.row(1) - plane.row(0), kSide / 2);
        QVERIFY(allEqual(plane, 2.0f));
    }

    void copiesAreIndependent()
    {
        FloatPlane a(kSide, kSide);
        fill(a, 1.0f);
        FloatPlane b = a;
        fill(a, 5.0f);
        QVERIFY(allEqual(b, 1.0f));

        FloatPlane moved = std::move(a);
        QVERIFY(a.empty());
        QVERIFY(allEqual(moved, 5.0f));
        b = moved;
        QVERIFY(allEqual(b, 5.0f));
        QVERIFY(b.data() != moved.data());
    }

    void emptyPlanesHoldNothing()
    {
        FloatPlane plane(0, 5);
        QVERIFY(plane.empty());
        plane.resize(3, 2);
        QVERIFY(allEqual(plane, 0.0f));
        plane.resize(0, 0);
        QVERIFY(plane.empty());
    }
};

QTEST_APPLESS_MAIN(FloatPlaneTest)
#include "test_float_plane.moc"
