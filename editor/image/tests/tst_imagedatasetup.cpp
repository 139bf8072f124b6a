/*
 * Tests how MyImageData::setup builds its buffers over planes the caller owns, and how
 * composeViewRect fills the view image according to the view mode. setup converts the 16-bit
 * planes into an ARGB32 original, creates the trimap, mask and star mask images, and wraps the
 * planes and the mask in engine records. Failures are thrown as C strings. Composition normalises
 * the rectangle and cuts it to the image. Depending on the mode, it copies the original, tints it
 * by the trimap, blends the view towards a grey background, or leaves the view alone.
 */
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "FakeHost.h"
#include "ImageDataFixture.h"
#include "HvTraceLog.h"
#include "MyImageData.h"
#include "TestPlanes.h"

// Building the image data over the hand-off planes, and composing the view image from it.
class TestImageDataSetup : public QObject
{
    Q_OBJECT

    HvTraceLog m_log;

    // Scales a sample in 0..32767 to 0..255, rounding to nearest; for example, 16384 gives
    // 4194303/32767 = 128.
    static int to8(int16_t sample) { return (sample * 255 + 16383) / 32767; }
    // A tolerance of one step absorbs rounding differences between this scaling and the data's own
    // conversion.
    static bool near(int a, int b) { return qAbs(a - b) <= 1; }
    // Reads one byte per pixel, so it is only meaningful for 8-bit images such as the trimap and
    // the masks.
    static int countNot(const QImage &image, int value)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.constScanLine(y)[x] != value;
        return n;
    }

private slots:
    // A 7x5 image over test planes: every buffer is checked right after setup, before any filter
    // runs.
    void setupBuildsEveryBufferOverThePlanes()
    {
        TestPlanes planes(7, 5);
        FakeHost host(7, 5);
        MyImageData data(&host);
        QSignalSpy trimapStatus(&data, &MyImageData::trimapHistoryStatusChange);
        QCOMPARE(data.setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, 7, 5,
                            &host.viewImages[0]),
                 0);

        const QImage &original = *data.originalImage();
        QCOMPARE(original.size(), QSize(7, 5));
        QCOMPARE(original.format(), QImage::Format_ARGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const QRgb px = original.pixel(x, y);
                QVERIFY2(near(qRed(px), to8(TestPlanes::red(x, y))) && near(qGreen(px), to8(TestPlanes::green(x, y)))
                             && near(qBlue(px), to8(TestPlanes::blue(x, y))) && qAlpha(px) == 255,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        // In the starting mode 0, the whole view is composed as a copy of the original.
        QCOMPARE(host.viewImages[0], original); // mode 0 composes the whole image

        // The trimap and the mask start fully at 255, and the star mask starts fully at 0.
        QCOMPARE(countNot(*data.trimapImage(), 255), 0);
        QCOMPARE(countNot(*data.maskImage(), 255), 0);
        QCOMPARE(countNot(*data.starMaskImage(), 0), 0);
        QCOMPARE(data.trimapImage()->format(), QImage::Format_Indexed8);

        const HVPImage *in = data.inImage();
        QCOMPARE(in->type, uint32_t(HVP_LAYOUT_RGB16));
        QCOMPARE(in->channels, 3);
        // The input record points straight at the caller's planes rather than copies, is its own
        // parent, covers the whole image at decimation 1, and is marked as caller-owned.
        QCOMPARE(in->plane0, planes.plane(0));
        QCOMPARE(in->plane1, planes.plane(1));
        QCOMPARE(in->plane2, planes.plane(2));
        QCOMPARE(int(in->stride), planes.stride());
        QCOMPARE(in->parent, in);
        QCOMPARE(QList<int>({in->decimation, int(in->roiX), int(in->roiY), int(in->roiWidth), int(in->roiHeight)}),
                 QList<int>({1, 0, 0, 7, 5}));
        QCOMPARE(in->ownership, int32_t(HVP_OWNER_CALLER));
        const HVPImage *mask = data.inMask();
        QCOMPARE(mask->type, uint32_t(HVP_LAYOUT_MASK8));
        // The mask record shares the mask image's bits and row length, so editing the mask image
        // changes what the engine reads.
        QCOMPARE(mask->plane0, data.maskImage()->bits());
        QCOMPARE(int(mask->stride), data.maskImage()->bytesPerLine());

        QCOMPARE(data.roi(), QRect(0, 0, 7, 5));
        QCOMPARE(data.processedRect(), QRect());
        QVERIFY(data.processedRect().isNull());
        QCOMPARE(data.viewMode(), 0);
        QVERIFY(data.needsFilter());
        QCOMPARE(data.inDec(), 1);
        // setup emits the trimap history status once, with 0; the parameter history also starts at
        // 0.
        QCOMPARE(trimapStatus.size(), 1);
        QCOMPARE(trimapStatus[0][0].toInt(), 0);
        QCOMPARE(data.paramHistoryStatus(), 0);
    }

    void tooLargeImageThrowsBeforeAnyEngineCall()
    {
        FakeHost host(1, 1);
        MyImageData data(&host);
        // Null planes: an engine call would fail with its own text, not the allocation text.
        QByteArray thrown;
        try {
            // 70000 x 70000 is 4.9e9 pixels, beyond the range of a 32-bit int; the stride of
            // 140000 bytes holds 70000 16-bit samples.
            data.setup(nullptr, nullptr, nullptr, 140000, 33, 70000, 70000, &host.viewImages[0]);
        } catch (const char *text) {
            thrown = text;
        }
        // The size check must throw its own text before the conversion runs, which the absent
        // trace line confirms.
        QCOMPARE(thrown, QByteArray("Memory allocation failure - Image size too big"));
        QVERIFY(!m_log.contents().contains("HQ-MyImageData::setup(), hvHVPImage2QImage"));
    }

    void engineRefusalThrowsTheEngineText()
    {
        TestPlanes planes(6, 4);
        FakeHost host(6, 4);
        MyImageData data(&host);
        QByteArray thrown;
        try {
            // A stride of 6 bytes is shorter than a row of six 16-bit samples (12 bytes), so the
            // engine refuses it.
            data.setup(planes.plane(0), planes.plane(1), planes.plane(2), 6, 33, 6, 4, &host.viewImages[0]);
        } catch (const char *text) {
            thrown = text;
        }
        QVERIFY2(thrown.contains("stride"), thrown.constData());
        // The thrown text is the engine's own message, also traced after the conversion's trace
        // prefix.
        QVERIFY(m_log.contents().contains("HQ-MyImageData::setup(), hvHVPImage2QImage - " + thrown));
    }

    void greyImagesReadPlaneZeroOnly()
    {
        TestPlanes planes(5, 3);
        FakeHost host(5, 3);
        MyImageData data(&host);
        // With only plane 0 given, each pixel's red, green and blue come from that single plane.
        data.setup(planes.plane(0), nullptr, nullptr, planes.stride(), 32, 5, 3, &host.viewImages[0]);
        for (int x = 0; x < 5; ++x) {
            const QRgb px = data.originalImage()->pixel(x, 2);
            QVERIFY(near(qRed(px), to8(TestPlanes::red(x, 2))));
            QCOMPARE(qGreen(px), qRed(px));
            QCOMPARE(qBlue(px), qRed(px));
        }
    }

    // A second setup over refilled planes must reset the trimap to 255, read the new zero samples
    // and reset the trimap history.
    void setupAgainStartsOver()
    {
        ImageDataFixture fx(6, 4);
        MyImageData &data = *fx.data;
        FakeHost &host = fx.host;
        TestPlanes &planes = fx.planes;
        data.trimapImage()->fill(3);
        planes.fill(0, 0);
        data.setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, 6, 4, &host.viewImages[0]);
        QCOMPARE(countNot(*data.trimapImage(), 255), 0);
        QCOMPARE(qRed(data.originalImage()->pixel(3, 3)), 0);
        QCOMPARE(data.trimapHistoryStatus(), 0);
    }

    // Per the rows: mode 0 copies the original; mode 1 tints it where the trimap is 0; mode 5
    // shows grey 100 where the trimap is 0 and keeps the view where it is 255; modes 3 and 4 leave
    // the view as it was.
    void composeViewRectFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("trimap");
        QTest::addColumn<QString>("expected"); // inside the rectangle: original, background, changed, kept
        QTest::newRow("0 copies the original") << 0 << 255 << "original";
        QTest::newRow("1 tints the original by the trimap") << 1 << 0 << "changed";
        QTest::newRow("5 shows the background where cut") << 5 << 0 << "background";
        QTest::newRow("5 keeps the view where kept") << 5 << 255 << "kept";
        QTest::newRow("3 leaves the view") << 3 << 0 << "kept";
        QTest::newRow("4 leaves the view") << 4 << 0 << "kept";
    }
    void composeViewRectFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(int, trimap);
        QFETCH(QString, expected);
        ImageDataFixture fx(9, 6);
        MyImageData &data = *fx.data;
        FakeHost &host = fx.host;
        QImage &view = host.viewImages[0];
        view.fill(qRgb(10, 200, 30));
        const QImage before = view;
        data.trimapImage()->fill(uchar(trimap));
        data.setViewMode(mode);
        // Given reversed and partly outside: normalised and cut to the image.
        data.composeViewRect(QRect(QPoint(12, 4), QPoint(3, 1)));
        // The corners (12,4) and (3,1) normalise to (3,1)-(12,4); cut to the 9x6 image, that
        // becomes x 3..8, y 1..4, i.e. 6x4 at (3,1).
        const QRect inside(3, 1, 6, 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                const QRgb px = view.pixel(x, y);
                const QString where = QStringLiteral("%1,%2").arg(x).arg(y);
                if (!inside.contains(x, y))
                    QVERIFY2(px == before.pixel(x, y), qPrintable(where));
                else if (expected == "original")
                    QVERIFY2(px == data.originalImage()->pixel(x, y), qPrintable(where));
                else if (expected == "background")
                    QVERIFY2(px == qRgb(100, 100, 100), qPrintable(where));
                else if (expected == "kept")
                    QVERIFY2(px == before.pixel(x, y), qPrintable(where));
                else
                    QVERIFY2(px != data.originalImage()->pixel(x, y) && px != before.pixel(x, y), qPrintable(where));
            }
    }

    // At trimap 128, mode 5 blends the view's current pixels towards grey 100 rather than starting
    // from the original. Each compose therefore darkens further, yet never below the grey.
    void maskViewWorksOnWhatTheViewHolds()
    {
        ImageDataFixture fx(4, 4);
        MyImageData &data = *fx.data;
        FakeHost &host = fx.host;
        QImage &view = host.viewImages[0];
        view.fill(qRgb(250, 250, 250));
        data.trimapImage()->fill(128); // half way between keep and cut
        data.setViewMode(5);
        data.composeViewRect(QRect(0, 0, 4, 4));
        const int once = qRed(view.pixel(1, 1));
        data.composeViewRect(QRect(0, 0, 4, 4));
        const int twice = qRed(view.pixel(1, 1));
        QVERIFY2(once < 250 && once > 100, qPrintable(QString::number(once)));
        QVERIFY2(twice < once && twice >= 100, qPrintable(QString::number(twice)));
    }

    // A rectangle entirely outside the image, or a null one, changes nothing. A 2x2 view that does
    // not match the 4x4 image is also left untouched.
    void emptyOrForeignViewsAreLeftAlone()
    {
        ImageDataFixture fx(4, 4);
        MyImageData &data = *fx.data;
        FakeHost &host = fx.host;
        QImage &view = host.viewImages[0];
        view.fill(Qt::white);
        data.composeViewRect(QRect(10, 10, 5, 5)); // outside the image
        data.composeViewRect(QRect());
        QCOMPARE(view.pixel(0, 0), qRgb(255, 255, 255));
        QImage small(2, 2, QImage::Format_ARGB32);
        small.fill(Qt::white);
        data.setViewImage(&small);
        data.composeViewRect(QRect(0, 0, 4, 4));
        QCOMPARE(small.pixel(1, 1), qRgb(255, 255, 255));
    }

    // Before setup there is no original, so the reduced image is null. After setup, 8x4 by 2 gives
    // 4x2, and a factor of 1 reproduces the original exactly.
    void reducedOriginalKeepsTheAspect()
    {
        TestPlanes planes(8, 4);
        FakeHost host(8, 4);
        MyImageData data(&host);
        QVERIFY(data.makeReducedOriginal(2).isNull());
        data.setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, 8, 4, &host.viewImages[0]);
        QCOMPARE(data.makeReducedOriginal(2).size(), QSize(4, 2));
        QCOMPARE(data.makeReducedOriginal(1), *data.originalImage());
    }
};

QTEST_MAIN(TestImageDataSetup)
#include "tst_imagedatasetup.moc"
