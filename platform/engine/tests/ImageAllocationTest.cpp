// The allocation and release contract of engine-filled records (run under a leak checker too).

#include <QtTest>

#include "ImageRecord.h"
#include "TestImage.h"
#include "hviglint10.h"

class ImageAllocationTest : public QObject
{
    Q_OBJECT

private slots:
    void allocatesEmptyRecordAsEngineOwned_data();
    void allocatesEmptyRecordAsEngineOwned();
    void releaseWithZeroSizeFreesWhateverLayoutIsNamed();
    void reallocationToAnotherSizeReplacesThePlanes();
    void callerOwnedPlanesAreNeverFreed();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void regionCopyRemembersItsSourceUntilWrittenTo();
    void recycledMemoryIsNotTakenForTheSource();
};

void ImageAllocationTest::allocatesEmptyRecordAsEngineOwned_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("planes");
    QTest::addColumn<int>("sampleBytes");
    // Colour layouts have three planes and masks have one. 16-bit layouts use two bytes per
    // sample.
    QTest::newRow("colour 8") << int(HVP_LAYOUT_RGB8) << 3 << 1;
    QTest::newRow("mask 8") << int(HVP_LAYOUT_MASK8) << 1 << 1;
    QTest::newRow("colour 16") << int(HVP_LAYOUT_RGB16) << 3 << 2;
    QTest::newRow("mask 16") << int(HVP_LAYOUT_MASK16) << 1 << 2;
}

void ImageAllocationTest::allocatesEmptyRecordAsEngineOwned()
{
    QFETCH(int, layout);
    QFETCH(int, planes);
    QFETCH(int, sampleBytes);
    TestImage image = TestImage::empty();
    // On an empty record, hvHVPImageReAlloc allocates engine-owned planes of the requested layout
    // and size.
    QCOMPARE(hvHVPImageReAlloc(image.get(), layout, 37, 5, 0), 1);
    QCOMPARE(image->ownership, int(HVP_OWNER_ENGINE));
    QCOMPARE(image->type, uint32_t(layout));
    QCOMPARE(image->channels, planes);
    QCOMPARE(image->width, 37u);
    QCOMPARE(image->height, 5u);
    // The stride may include padding, hence >=. For example, 16-bit colour needs at least 37 * 2 =
    // 74 bytes.
    QVERIFY(image->stride >= 37u * sampleBytes);
    QVERIFY(image->plane0);
    // plane1 and plane2 exist only for the three-plane colour layouts.
    QCOMPARE(image->plane1 != nullptr, planes == 3);
    QCOMPARE(image->plane2 != nullptr, planes == 3);
    // A fresh record becomes a whole image.
    QCOMPARE(image->parent, image.get());
    // The new record is its own parent, has decimation 1, and its region covers its full width.
    QCOMPARE(image->decimation, 1);
    QCOMPARE(image->roiWidth, 37u);
    // Every byte of every plane is writable (the leak checker sees overruns).
    for (int p = 0; p < planes; ++p)
        memset(p == 0 ? image->plane0 : p == 1 ? image->plane1 : image->plane2, 7, size_t(image->stride) * 5);
}

void ImageAllocationTest::releaseWithZeroSizeFreesWhateverLayoutIsNamed()
{
    TestImage image = TestImage::empty();
    // Allocates 16-bit mask planes so that a release naming RGB8 can be checked against them.
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_MASK16, 64, 64, 0), 1);
    // The plug-in gives every record back naming layout 66.
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB8, 0, 0, 0), 1);
    QCOMPARE(image->ownership, int(HVP_OWNER_EMPTY));
    QVERIFY(!image->plane0);
    // reserved is cleared as well, so no engine bookkeeping outlives the planes.
    QVERIFY(!image->reserved);
    // Together with the next call, shows that releasing an already empty record still returns 1.
    QCOMPARE(image->width, 0u);
    // Releasing again, or releasing a record that never had planes, is harmless.
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB8, 0, 0, 0), 1);
}

void ImageAllocationTest::reallocationToAnotherSizeReplacesThePlanes()
{
    TestImage image = TestImage::empty();
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB8, 16, 16, 0), 1);
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB16, 300, 200, 0), 1);
    QCOMPARE(image->type, uint32_t(HVP_LAYOUT_RGB16));
    QCOMPARE(image->width, 300u);
    memset(image->plane2, 1, size_t(image->stride) * 200);
}

void ImageAllocationTest::callerOwnedPlanesAreNeverFreed()
{
    // A TestImage built from a generator supplies caller-owned planes. Here plane 2 holds x at
    // every pixel.
    TestImage image(HVP_LAYOUT_RGB8, 8, 8, [](int x, int, int) { return x; });
    // A release request on caller planes returns 1, but it changes neither the ownership nor the
    // samples.
    QCOMPARE(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB8, 0, 0, 0), 1);
    QCOMPARE(image->ownership, int(HVP_OWNER_CALLER));
    QCOMPARE(image.at(5, 5, 2), 5);
    // A caller-owned record cannot be given another size.
    QVERIFY(hvHVPImageReAlloc(image.get(), HVP_LAYOUT_RGB8, 9, 8, 0) != 1);
    // The refusal of the resize is reported through a non-empty error message.
    QVERIFY(strlen(getErrMsg()) > 0);
}

void ImageAllocationTest::refusesBadArguments_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    // 67 is given as the unknown layout.
    QTest::newRow("unknown layout") << 67 << 4 << 4 << "layout";
    QTest::newRow("negative width") << int(HVP_LAYOUT_RGB8) << -4 << 4 << "negative";
    QTest::newRow("zero height") << int(HVP_LAYOUT_RGB8) << 4 << 0 << "out of range";
    // A side of 1 << 21, which is 2,097,152 pixels, is rejected as out of range.
    QTest::newRow("side too large") << int(HVP_LAYOUT_MASK8) << (1 << 21) << 2 << "out of range";
}

void ImageAllocationTest::refusesBadArguments()
{
    QFETCH(int, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    TestImage image = TestImage::empty();
    const int32_t code = hvHVPImageReAlloc(image.get(), layout, width, height, 0);
    // Argument errors return a code that is neither 1 nor 0. In the star filter tests, 0 is the
    // result of a run that was asked to stop.
    QVERIFY(code != 1 && code != 0);
    QVERIFY2(QString::fromLatin1(getErrMsg()).contains(message), getErrMsg());
    // A refused allocation leaves the record empty, with no planes.
    QCOMPARE(image->ownership, int(HVP_OWNER_EMPTY));
    QVERIFY(!image->plane0);
    // A null record is rejected even when the call is a release.
    QVERIFY(hvHVPImageReAlloc(nullptr, HVP_LAYOUT_RGB8, 0, 0, 0) != 1);
}

void ImageAllocationTest::regionCopyRemembersItsSourceUntilWrittenTo()
{
    TestImage source(HVP_LAYOUT_RGB8, 20, 10);
    TestImage copy = TestImage::empty();
    // The region block is {decimation, x, y, width, height}. This one is the whole 20x10 image at
    // decimation 2.
    const int32_t region[5] = {2, 0, 0, 20, 10};
    QCOMPARE(hvHVPImageROIcopy(source.get(), region, copy.get()), 1);
    // Right after the copy, the engine reports source as the record the copy came from, with the
    // source's pixels unchanged.
    QCOMPARE(hvengine::unchangedSourceOf(copy.get()), source.get());
    // The source moving to other planes makes the memory of it worthless.
    TestImage other(HVP_LAYOUT_RGB8, 20, 10);
    // The record is copied, given other's plane0, and written back. So the source keeps its
    // address but now points at different pixels.
    HVPImage moved = *source.get();
    moved.plane0 = other->plane0;
    *source.get() = moved;
    // A null result here shows that the engine checks the source's planes, not only the record's
    // address.
    QVERIFY(!hvengine::unchangedSourceOf(copy.get()));
    // Writing into the copy does too.
    QCOMPARE(hvHVPImageROIcopy(other.get(), region, copy.get()), 1);
    // A new copy sets the remembered source again, this time to other.
    QCOMPARE(hvengine::unchangedSourceOf(copy.get()), other.get());
    // allocate counts as writing even with the same layout and size, so afterwards the engine no
    // longer claims a source.
    QCOMPARE(hvengine::allocate(copy.get(), copy->type, copy->width, copy->height), 1);
    QVERIFY(!hvengine::unchangedSourceOf(copy.get()));
}

void ImageAllocationTest::recycledMemoryIsNotTakenForTheSource()
{
    // A large image's memory serves the next image of its size: released and allocated again,
    // the record ends up on the very same planes, now holding another picture.
    TestImage source = TestImage::empty();
    // At 1024x512 the image is large enough that its memory is reused for the next image of the
    // same size.
    QCOMPARE(hvengine::allocate(source.get(), HVP_LAYOUT_RGB8, 1024, 512), 1);
    TestImage copy = TestImage::empty();
    const int32_t region[5] = {2, 0, 0, 1024, 512};
    QCOMPARE(hvHVPImageROIcopy(source.get(), region, copy.get()), 1);
    QCOMPARE(hvengine::unchangedSourceOf(copy.get()), source.get());
    // The plane address is kept to show, after the reallocation, that the same memory came back.
    const uint8_t *before = source->plane0;
    hvengine::release(source.get());
    QCOMPARE(hvengine::allocate(source.get(), HVP_LAYOUT_RGB8, 1024, 512), 1);
    // The addresses match, so matching planes alone cannot prove that the source is unchanged.
    QCOMPARE(static_cast<const uint8_t *>(source->plane0), before);
    // The engine must still drop the remembered source, because the memory was released and
    // allocated again in between.
    QVERIFY(!hvengine::unchangedSourceOf(copy.get()));
}

QTEST_GUILESS_MAIN(ImageAllocationTest)
#include "ImageAllocationTest.moc"
