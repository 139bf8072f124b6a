/*
 * Checks the byte layout and the size arithmetic of the hand-off records that the host process
 * reads as raw memory. HvHandoffParams carries the status byte, a message, the image description,
 * the profile length and an embedded HvFilterSettings block. Both records keep their texts in
 * fixed, terminated character fields. The tests cover row and payload sizes, image type codes, how
 * texts are cut and read back, the two sets of default settings, the offsets of selected fields
 * and the status byte.
 */
#include "HvFilterSettings.h"
#include "HvHandoffParams.h"

#include <QtTest>

#include <cstring>
#include <string>

class TestHvHandoffRecords : public QObject
{
    Q_OBJECT

private slots:
    void rowLengthsAddOneBlock_data();
    void rowLengthsAddOneBlock();
    void describeImageWritesTheHostFields();
    void planePayloadBytes_data();
    void planePayloadBytes();
    void imageTypeCode_data();
    void imageTypeCode();
    void textsAreCutToTheirFields_data();
    void textsAreCutToTheirFields();
    void shorterTextLeavesNoStaleBytes();
    void unterminatedFieldsReadOnlyTheField();
    void hostDefaults();
    void standAloneDefaults();
    void fieldBytesSitAtTheirOffsets();
    void statusRoundTrip();
};

// The expected lengths equal (bytes / 16 + 1) * 16, where bytes is 2 * width for a plane row and 6
// * width for an interleaved row. A length already on a 16-byte boundary still gains a whole
// block. For width 8 that gives (16 / 16 + 1) * 16 = 32 and (48 / 16 + 1) * 16 = 64. For width 7
// it gives (14 / 16 + 1) * 16 = 16 and (42 / 16 + 1) * 16 = 48.
void TestHvHandoffRecords::rowLengthsAddOneBlock_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("interleaved");
    QTest::newRow("1") << 1 << 16 << 16;
    QTest::newRow("7") << 7 << 16 << 48;
    QTest::newRow("8") << 8 << 32 << 64;
    QTest::newRow("16") << 16 << 48 << 112;
    QTest::newRow("1000000") << 1000000 << 2000016 << 6000016;
}

void TestHvHandoffRecords::rowLengthsAddOneBlock()
{
    QFETCH(int, width);
    QFETCH(int, rowBytes);
    QFETCH(int, interleaved);
    QCOMPARE(HvHandoffParams::rowBytesFor(width), rowBytes);
    QCOMPARE(HvHandoffParams::interleavedRowBytesFor(width), interleaved);
}

void TestHvHandoffRecords::describeImageWritesTheHostFields()
{
    HvHandoffParams p;
    // Filling the record with 0xAB shows that describeImage sets every field checked below. For 8
    // by 3 the payload is rowBytes * height + 64 = 32 * 3 + 64 = 160.
    std::memset(&p, 0xAB, sizeof p);
    p.describeImage(8, 3);
    QCOMPARE(p.width, 8);
    QCOMPARE(p.height, 3);
    QCOMPARE(p.greyFlag, 0);
    QCOMPARE(p.sampleSizeCode, 2);
    QCOMPARE(p.interleavedRowBytes, 64);
    QCOMPARE(p.rowBytes, 32);
    QCOMPARE(p.planePayloadBytes(), quint64(32 * 3 + 64));
}

// Consistent fields give rowBytes * height + 64. In the second row 2000016 * 1000000 needs 64
// bits. Width 0, a negative height, a negative rowBytes, or rows shorter than the width needs all
// give 0. Width 100 needs rowBytesFor(100) = 208, which is more than 48.
void TestHvHandoffRecords::planePayloadBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("normal") << 16 << 10 << 48 << quint64(48 * 10 + 64);
    QTest::newRow("big stays 64-bit") << 1000000 << 1000000 << 2000016 << quint64(2000016000000ull + 64);
    QTest::newRow("zero width") << 0 << 10 << 16 << quint64(0);
    QTest::newRow("negative height") << 16 << -1 << 48 << quint64(0);
    QTest::newRow("rows too short for the width") << 100 << 10 << 48 << quint64(0);
    QTest::newRow("negative rowBytes") << 1 << 1 << -16 << quint64(0);
}

void TestHvHandoffRecords::planePayloadBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rowBytes);
    QFETCH(quint64, expected);
    HvHandoffParams p{};
    p.width = width;
    p.height = height;
    p.rowBytes = rowBytes;
    QCOMPARE(p.planePayloadBytes(), expected);
}

// The code is 16 * sampleSizeCode, plus 1 for colour. Grey 8-bit gives 16 and colour 16-bit gives
// 33. Any sample size other than 1 or 2 gives 0, whatever the grey flag.
void TestHvHandoffRecords::imageTypeCode_data()
{
    QTest::addColumn<int>("greyFlag");
    QTest::addColumn<int>("sampleSizeCode");
    QTest::addColumn<int>("code");
    QTest::newRow("grey, 8-bit") << 1 << 1 << 16;
    QTest::newRow("grey, 16-bit") << 1 << 2 << 32;
    QTest::newRow("colour, 8-bit") << 0 << 1 << 17;
    QTest::newRow("colour, 16-bit") << 0 << 2 << 33;
    QTest::newRow("sample size 0") << 0 << 0 << 0;
    QTest::newRow("sample size 3") << 1 << 3 << 0;
    QTest::newRow("sample size -2") << 0 << -2 << 0;
}

void TestHvHandoffRecords::imageTypeCode()
{
    QFETCH(int, greyFlag);
    QFETCH(int, sampleSizeCode);
    QFETCH(int, code);
    HvHandoffParams p{};
    p.greyFlag = greyFlag;
    p.sampleSizeCode = sampleSizeCode;
    QCOMPARE(p.imageTypeCode(), code);
}

// The message keeps up to 257 characters, while the filter name and each text keep up to 99.
// Longer input is cut at that point, and shorter input is kept whole, including the empty string.
void TestHvHandoffRecords::textsAreCutToTheirFields_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("nameKept");
    QTest::addColumn<int>("messageKept");
    QTest::newRow("empty") << 0 << 0 << 0;
    QTest::newRow("99") << 99 << 99 << 99;
    QTest::newRow("100") << 100 << 99 << 100;
    QTest::newRow("257") << 257 << 99 << 257;
    QTest::newRow("258") << 258 << 99 << 257;
    QTest::newRow("5000") << 5000 << 99 << 257;
}

void TestHvHandoffRecords::textsAreCutToTheirFields()
{
    QFETCH(int, length);
    QFETCH(int, nameKept);
    QFETCH(int, messageKept);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += char('a' + i % 26);

    HvHandoffParams p;
    // Filling the record with 0x55 shows where writes stop: the terminator after the kept text is
    // written, and the next field, width, keeps its fill bytes.
    std::memset(&p, 0x55, sizeof p);
    p.setMessage(text);
    QCOMPARE(p.messageText(), text.substr(0, messageKept));
    QCOMPARE(p.message[messageKept], '\0');
    QCOMPARE(p.width, 0x55555555);   // the field after the message is untouched

    HvFilterSettings s = HvFilterSettings::hostDefaults();
    s.setFilterName(text);
    s.setText(3, text);
    QCOMPARE(s.filterNameText(), text.substr(0, nameKept));
    QCOMPARE(s.text(3), text.substr(0, nameKept));
    QCOMPARE(s.filterName[nameKept], '\0');
    QCOMPARE(s.numbers[0], 1.0);      // the field after the name is untouched
    // Setting text 3 leaves text 2 as host defaults had it.
    QCOMPARE(s.text(2), std::string());
}

// Writing a short text after a long one must clear the whole rest of the field, not only one
// terminator byte. Otherwise the old bytes would reach the other process.
void TestHvHandoffRecords::shorterTextLeavesNoStaleBytes()
{
    HvFilterSettings s = HvFilterSettings::hostDefaults();
    s.setText(1, std::string(99, 'x'));
    s.setText(1, "Soft");
    for (int i = 4; i < HvFilterSettings::kTextBytes; ++i)
        QCOMPARE(s.texts[1][i], '\0');
}

// With no terminator anywhere, readers stop at the end of the field: 258 characters for the
// message and 100 for the name and the texts.
void TestHvHandoffRecords::unterminatedFieldsReadOnlyTheField()
{
    HvHandoffParams p;
    std::memset(&p, 'z', sizeof p);
    QCOMPARE(p.messageText(), std::string(258, 'z'));
    QCOMPARE(p.settings.filterNameText(), std::string(100, 'z'));
    QCOMPARE(p.settings.text(0), std::string(100, 'z'));
    QCOMPARE(p.settings.text(3), std::string(100, 'z'));
}

// Host defaults set six numbers (1, 0.75, 0.5, 75, 4, 0.2), zero for every later number, two
// texts, and the Star Filter name at index 0.
void TestHvHandoffRecords::hostDefaults()
{
    const HvFilterSettings s = HvFilterSettings::hostDefaults();
    QCOMPARE(s.filterIndex, 0);
    QCOMPARE(s.filterNameText(), std::string("Filter - Star Filter"));
    const double expected[6] = {1.0, 0.75, 0.5, 75.0, 4.0, 0.2};
    for (int i = 0; i < HvFilterSettings::kNumberCount; ++i)
        QCOMPARE(s.numbers[i], i < 6 ? expected[i] : 0.0);
    QCOMPARE(s.text(0), std::string("Combined"));
    QCOMPARE(s.text(1), std::string("Traditional Star"));
    QCOMPARE(s.text(2), std::string());
    QCOMPARE(s.text(3), std::string());
}

// Stand-alone defaults share the name and the index with host defaults, but every number is zero
// and every text is empty.
void TestHvHandoffRecords::standAloneDefaults()
{
    const HvFilterSettings s = HvFilterSettings::standAloneDefaults();
    QCOMPARE(s.filterIndex, 0);
    QCOMPARE(s.filterNameText(), std::string("Filter - Star Filter"));
    for (double n : s.numbers)
        QCOMPARE(n, 0.0);
    for (int i = 0; i < HvFilterSettings::kTextCount; ++i)
        QCOMPARE(s.text(i), std::string());
}

// The other process sees bytes, not members: check a few values where the layout puts them.
void TestHvHandoffRecords::fieldBytesSitAtTheirOffsets()
{
    // Expected layout: width at 260, rowBytes at 272, and the settings block at 288. Inside the
    // block the index takes 4 bytes, the name starts at +4, numbers[0] is at +104, texts[0] is at
    // +304 and each text takes 100 bytes. The profile length is at 992. The bytes 4, 3, 2, 1 for
    // 0x01020304 show a little-endian order.
    HvHandoffParams p{};
    p.describeImage(16, 2);
    p.settings = HvFilterSettings::hostDefaults();
    p.settings.filterIndex = 0x01020304;
    p.settings.numbers[24] = 2.5;
    p.settings.setText(3, "last");
    p.profileLength = 0x0A0B0C0D;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&p);
    const unsigned char width16[4] = {16, 0, 0, 0};
    QVERIFY(std::memcmp(b + 260, width16, 4) == 0);
    const unsigned char rowBytes48[4] = {48, 0, 0, 0};
    QVERIFY(std::memcmp(b + 272, rowBytes48, 4) == 0);
    const unsigned char index[4] = {4, 3, 2, 1};
    QVERIFY(std::memcmp(b + 288, index, 4) == 0);
    QVERIFY(std::memcmp(b + 288 + 4, "Filter - Star Filter", 21) == 0);
    double last;
    std::memcpy(&last, b + 288 + 104 + 24 * 8, 8);
    QCOMPARE(last, 2.5);
    QVERIFY(std::memcmp(b + 288 + 304 + 300, "last", 5) == 0);
    const unsigned char length[4] = {0x0D, 0x0C, 0x0B, 0x0A};
    QVERIFY(std::memcmp(b + 992, length, 4) == 0);
}

// Pending is published as 255 and is stored in byte 1 of the record, which is the byte the host
// reads. Error is stored as 2.
void TestHvHandoffRecords::statusRoundTrip()
{
    HvHandoffParams p{};
    p.publishStatus(HvHandoffParams::StatusPending);
    QCOMPARE(p.status(), quint8(255));
    QCOMPARE(reinterpret_cast<const unsigned char *>(&p)[1], quint8(255));
    p.publishStatus(HvHandoffParams::StatusError);
    QCOMPARE(p.statusByte, quint8(2));
}

QTEST_APPLESS_MAIN(TestHvHandoffRecords)
#include "tst_HvHandoffRecords.moc"
