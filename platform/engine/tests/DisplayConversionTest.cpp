// Display conversion: colour management against Little CMS itself, precision, masks, the cache.

#include <QtTest>

#include <lcms2.h>

#include "ColourTransformCache.h"
#include "TestImage.h"
#include "hviglint10.h"

namespace {

// Serializes a profile in two passes: the first call, with a null buffer, only reports the size,
// and the second fills a buffer of that size. The handle is closed here, so the caller must not
// use it afterwards.
QByteArray bytesOf(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), 0);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A wide-gamut RGB profile (green and red far beyond sRGB), as photos often carry.
QByteArray wideProfile()
{
    cmsCIExyY white;
    // 6504 K gives the D65 white point, the same white that sRGB uses.
    cmsWhitePointFromTemp(&white, 6504);
    // Red and blue match sRGB's chromaticities, so the gamut differs from sRGB only in green. Each
    // primary's Y is 1.0.
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One gamma 2.2 curve is shared by all three channels.
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The curve can be freed as soon as the profile exists, because the profile keeps its own
    // copies of the curves.
    cmsFreeToneCurve(gamma);
    return bytesOf(profile);
}

QByteArray srgbProfile()
{
    // An sRGB profile passed explicitly as bytes. It differs from an empty array, which the tests
    // use to mean that no profile was given.
    return bytesOf(cmsCreate_sRGBProfile());
}

// What Little CMS itself makes of interleaved pixels, in B, G, R order.
class Reference
{
public:
    // An empty array stands for sRGB on either side. The output is always 8-bit RGB, with
    // perceptual intent and black point compensation. The engine's pixels are compared with this
    // output exactly, so the engine must use the same settings.
    Reference(const QByteArray &from, const QByteArray &to, cmsUInt32Number format)
    {
        cmsHPROFILE in = from.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
        cmsHPROFILE out = to.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
        m_transform = cmsCreateTransform(in, format, out, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
        // Both profiles are closed right away, because a Little CMS transform does not need them
        // once it is built.
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
    ~Reference() { cmsDeleteTransform(m_transform); }
    // T must match the format passed to the constructor: uint8_t for TYPE_RGB_8, uint16_t for
    // TYPE_RGB_16. The result is reordered to B, G, R with alpha 255, which is the byte order of a
    // BGRA32 destination.
    template <typename T>
    QVector<int> bgra(const T rgb[3]) const
    {
        uint8_t result[3];
        cmsDoTransform(m_transform, rgb, result, 1);
        return {result[2], result[1], result[0], 255};
    }

private:
    // Owned by this object and deleted in the destructor.
    cmsHTRANSFORM m_transform;
};

struct Converted {
    QVector<uint8_t> bits;
    // Includes the padding beyond 4 * width bytes.
    int bytesPerLine;
    int32_t code;
    // Returns the four bytes at (x, y) in memory order. For BGRA32 that order is blue, green, red,
    // alpha.
    QVector<int> pixel(int x, int y) const
    {
        const uint8_t *p = bits.constData() + y * bytesPerLine + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
};

Converted convert(const HVPImage *source, const QByteArray &sourceProfile, const QByteArray &monitorProfile,
                  bool withProfiles = true)
{
    Converted c;
    // Each row gets 12 bytes of padding. For example, a width of 19 gives 19 * 4 + 12 = 88 bytes
    // per line.
    c.bytesPerLine = int(source->width) * 4 + 12;
    // 0xAB acts as a marker, so any byte the conversion leaves alone can be recognised afterwards.
    c.bits.fill(0xAB, c.bytesPerLine * int(source->height));
    HVQtImage view{c.bits.data(), c.bytesPerLine, int32_t(source->width), int32_t(source->height), HVP_LAYOUT_BGRA32};
    const HVColorProfiles profiles{reinterpret_cast<const uint8_t *>(sourceProfile.constData()), sourceProfile.size(),
                                   reinterpret_cast<const uint8_t *>(monitorProfile.constData()), monitorProfile.size()};
    // When withProfiles is false, null is passed instead of the profiles struct. Otherwise the
    // struct is passed even when both arrays are empty and have size 0.
    c.code = hvHVPImage2QImage(withProfiles ? &profiles : nullptr, source, &view);
    return c;
}

// Gives a deterministic 0..255 value for each pixel and plane. For example, (1, 1, 0) gives 37 +
// 91 = 128. Each plane uses a different coefficient, so a swapped channel shows up.
int sample(int x, int y, int p) { return (x * 37 + y * 91 + p * 53) % 256; }

} // namespace

class DisplayConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutProfilesShowsSamplesAsTheyAre();
    void matchesLittleCmsForEveryProfilePair_data();
    void matchesLittleCmsForEveryProfilePair();
    void sixteenBitSourcesKeepTheirPrecision();
    void masksAreGrey_data();
    void masksAreGrey();
    void unusableProfileCountsAsSrgb();
    void transformsAreBuiltOncePerProfilePair();
    void refusesBadDestinations_data();
    void refusesBadDestinations();
};

void DisplayConversionTest::withoutProfilesShowsSamplesAsTheyAre()
{
    TestImage image(HVP_LAYOUT_RGB8, 19, 7, sample);
    // Without any profiles, passing a null struct and passing a struct of empty arrays must both
    // give the identity mapping.
    for (bool withProfiles : {false, true}) {
        const Converted c = convert(image.get(), {}, {}, withProfiles);
        QCOMPARE(c.code, 1);
        // Plane 0 (red) lands in byte 2 and plane 2 lands in byte 0. Further on, bits[76] is the
        // first padding byte after row 0's 19 pixels.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x)
                QCOMPARE(c.pixel(x, y), (QVector<int>{sample(x, y, 2), sample(x, y, 1), sample(x, y, 0), 255}));
        // Padding past each row is the caller's and stays untouched.
        QCOMPARE(int(c.bits[19 * 4]), 0xAB);
    }
}

void DisplayConversionTest::matchesLittleCmsForEveryProfilePair_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("monitor");
    // Each row leaves one side empty or sRGB, so only one wide profile acts at a time.
    QTest::newRow("wide photo, no monitor profile") << wideProfile() << QByteArray();
    QTest::newRow("no photo profile, wide monitor") << QByteArray() << wideProfile();
    QTest::newRow("wide photo, sRGB monitor") << wideProfile() << srgbProfile();
}

void DisplayConversionTest::matchesLittleCmsForEveryProfilePair()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, monitor);
    TestImage image(HVP_LAYOUT_RGB8, 23, 11, sample);
    const Converted c = convert(image.get(), source, monitor);
    QCOMPARE(c.code, 1);
    // The reference receives the same possibly empty arrays, so "absent means sRGB" is checked on
    // both sides.
    const Reference reference(source, monitor, TYPE_RGB_8);
    int changed = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x) {
            // Planes are given in R, G, B order, as TYPE_RGB_8 expects.
            const uint8_t rgb[3] = {uint8_t(sample(x, y, 0)), uint8_t(sample(x, y, 1)), uint8_t(sample(x, y, 2))};
            const QVector<int> want = reference.bgra(rgb);
            // The comparison is exact, with no tolerance, so the engine must reproduce Little CMS
            // bit for bit.
            QCOMPARE(c.pixel(x, y), want);
            // want is in BGRA order, so want[2] is compared with red. A pixel counts as changed if
            // any of its channels moved.
            changed += want[2] != rgb[0] || want[1] != rgb[1] || want[0] != rgb[2];
        }
    // The profiles really differ from sRGB: most colours move.
    QVERIFY(changed > 23 * 11 / 2);
}

void DisplayConversionTest::sixteenBitSourcesKeepTheirPrecision()
{
    // Values between two 8-bit levels: an 8-bit detour would give every one the same result.
    TestImage image(HVP_LAYOUT_RGB16, 64, 1, [](int x, int, int p) { return 12000 + x * 2 + p * 700; });
    // The engine's 16-bit samples run from 0 to 32767 (see the without-profiles check below), not
    // over the full 0..65535 range.
    const QByteArray profile = wideProfile();
    const Converted c = convert(image.get(), profile, {});
    QCOMPARE(c.code, 1);
    // The reference is fed 16-bit input directly, so it never passes through 8 bits.
    const Reference reference(profile, {}, TYPE_RGB_16);
    QSet<int> distinct;
    for (int x = 0; x < 64; ++x) {
        uint16_t rgb[3];
        for (int p = 0; p < 3; ++p)
            rgb[p] = uint16_t((uint32_t(image.at(x, 0, p)) * 65535 + 16383) / 32767);
        const QVector<int> want = reference.bgra(rgb);
        QCOMPARE(c.pixel(x, 0), want);
        distinct.insert(c.pixel(x, 0)[2]);
    }
    // The red inputs span only 126 units of 32767, so any difference among the results must come
    // from precision beyond 8 bits.
    QVERIFY(distinct.size() > 1);
    // Without profiles, 16-bit samples map onto 0..255 by rounding.
    TestImage ends(HVP_LAYOUT_RGB16, 3, 1, [](int x, int, int) { return x == 0 ? 0 : x == 1 ? 16384 : 32767; });
    const Converted plain = convert(ends.get(), {}, {});
    QCOMPARE(plain.pixel(0, 0), (QVector<int>{0, 0, 0, 255}));
    // 16384 * 255 / 32767 = 127.504, which rounds to 128.
    QCOMPARE(plain.pixel(1, 0), (QVector<int>{128, 128, 128, 255}));
    QCOMPARE(plain.pixel(2, 0), (QVector<int>{255, 255, 255, 255}));
}

void DisplayConversionTest::masksAreGrey_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("scale");
    QTest::newRow("8-bit") << int(HVP_LAYOUT_MASK8) << 1;
    // 16-bit mask values are v * 128, which keeps them under 32767. For example, 255 * 128 = 32640
    // maps to 32640 * 255 / 32767 = 254.02, which is within the tolerance of one level.
    QTest::newRow("16-bit") << int(HVP_LAYOUT_MASK16) << 128;
}

void DisplayConversionTest::masksAreGrey()
{
    QFETCH(int, layout);
    QFETCH(int, scale);
    // The 16x16 grid holds each value v from 0 to 255 exactly once, at (v % 16, v / 16).
    TestImage mask(uint32_t(layout), 16, 16, [scale](int x, int y, int) { return (y * 16 + x) * scale; });
    // A mask is data, not colour: profiles do not touch it.
    const Converted c = convert(mask.get(), wideProfile(), srgbProfile());
    QCOMPARE(c.code, 1);
    for (int v = 0; v < 256; ++v) {
        const QVector<int> px = c.pixel(v % 16, v / 16);
        // A tolerance of one level allows for the 16-bit rescale. The three colour bytes must be
        // equal, so the result is grey.
        QVERIFY(std::abs(px[0] - v) <= 1);
        QCOMPARE(px[1], px[0]);
        QCOMPARE(px[2], px[0]);
        QCOMPARE(px[3], 255);
    }
}

void DisplayConversionTest::unusableProfileCountsAsSrgb()
{
    TestImage image(HVP_LAYOUT_RGB8, 9, 9, sample);
    const Converted plain = convert(image.get(), {}, {});
    // 300 repeated bytes do not form an ICC profile. The call still succeeds, and its output must
    // equal the no-profile output byte for byte, including the padding.
    const Converted corrupt = convert(image.get(), QByteArray(300, '\x5a'), {});
    QCOMPARE(corrupt.code, 1);
    QCOMPARE(corrupt.bits, plain.bits);
}

void DisplayConversionTest::transformsAreBuiltOncePerProfilePair()
{
    using Cache = hvengine::ColourTransformCache;
    const QByteArray a = wideProfile();
    // b holds a copy of a's bytes at another address, so the lookup below returning the same
    // object shows that the cache matches on content, not on the pointer.
    const QByteArray b = QByteArray(a.constData(), a.size()); // same bytes, another buffer
    const auto *pa = reinterpret_cast<const uint8_t *>(a.constData());
    const auto *pb = reinterpret_cast<const uint8_t *>(b.constData());
    // A null destination with size 0 stands for sRGB, as an empty array does in convert.
    const auto first = Cache::instance().transform(pa, a.size(), nullptr, 0, Cache::Input::Rgb8);
    QVERIFY(first);
    QCOMPARE(Cache::instance().transform(pb, b.size(), nullptr, 0, Cache::Input::Rgb8).get(), first.get());
    // The input format is part of the key: the same profile pair read as 16-bit input gets a
    // different transform.
    QVERIFY(Cache::instance().transform(pa, a.size(), nullptr, 0, Cache::Input::Rgb16).get() != first.get());
    // Same profile on both sides: nothing to transform.
    QVERIFY(!Cache::instance().transform(pa, a.size(), pb, b.size(), Cache::Input::Rgb8));
}

void DisplayConversionTest::refusesBadDestinations_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    // The first row gives a 9x8 destination for an 8x8 source.
    QTest::newRow("other size") << 9 << 8 << 64 << int(HVP_LAYOUT_BGRA32) << "destination is";
    // The second row gives 31 bytes per line, one less than the 8 * 4 = 32 that a BGRA32 row
    // needs.
    QTest::newRow("short lines") << 8 << 8 << 31 << int(HVP_LAYOUT_BGRA32) << "bytes per line";
    // The third row gives a layout value that the conversion refuses.
    QTest::newRow("other layout") << 8 << 8 << 64 << 66 << "layout";
}

void DisplayConversionTest::refusesBadDestinations()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytesPerLine);
    QFETCH(int, type);
    QFETCH(QString, message);
    TestImage image(HVP_LAYOUT_RGB8, 8, 8, sample);
    // The buffer holds 9 rows of 64 bytes, which covers every row's view. A stray write would
    // therefore stay inside the buffer and be caught by the all-zero check.
    QVector<uint8_t> bits(64 * 9, 0);
    HVQtImage view{bits.data(), bytesPerLine, width, height, type};
    QVERIFY(hvHVPImage2QImage(nullptr, image.get(), &view) != 1);
    // The refusal must be explained through getErrMsg, and the message must name the offending
    // property.
    QVERIFY2(QString::fromLatin1(getErrMsg()).contains(message), getErrMsg());
    // A refused conversion must write nothing at all, not even partial rows.
    QVERIFY(std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; }));
}

QTEST_GUILESS_MAIN(DisplayConversionTest)
#include "DisplayConversionTest.moc"
