/*
 * Drives HvHandoffSession, the receiving side of a hand-off, against an HvTestHost that creates
 * the shared segments. A session opens the parameter segment, waits for its lock, opens the image
 * planes and, if needed, the colour profile. It then finishes with OK, Cancel or an error and
 * releases the lock. Most tests follow that order through openUpToPlanes. Each test gets a new
 * HvTestEnvironment in init, deleted in cleanup, so segments left by one test do not reach the
 * next.
 */
#include "HvHandoffSession.h"
#include "HvSegmentNames.h"
#include "HvTestEnvironment.h"
#include "HvTestHost.h"

#include <QtTest>

#include <functional>

namespace {

// The image is 6 by 4 pixels. profileLength sets how many profile bytes the host hands over.
HvTestImage smallImage(bool grey, int profileLength)
{
    return HvTestImage::make(6, 4, grey, profileLength);
}

// The session as far as the planes: parameter segment open and locked, planes open.
void openUpToPlanes(HvHandoffSession &session)
{
    // The lock must be taken before the planes are opened. waitForLock returns 0 once the lock is
    // held within 100 ms. verifyPlanes, openProfile and the finish calls all run after this.
    session.openParams();
    QCOMPARE(session.waitForLock(std::chrono::milliseconds(100)), 0);
    session.openPlanes();
}

} // namespace

class TestHvHandoffSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verifyPlanes_data();
    void verifyPlanes();
    void profileIsHandedOver_data();
    void profileIsHandedOver();
    void damagedProfileLengthThrowsText_data();
    void damagedProfileLengthThrowsText();
    void parameterSegmentTooSmallFailsToOpen();
    void outcomes_data();
    void outcomes();
    void closeRemovesEveryName();

private:
    HvTestEnvironment *m_env = nullptr;
};

void TestHvHandoffSession::init()
{
    m_env = new HvTestEnvironment;
}

void TestHvHandoffSession::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

// Each row either damages one plane segment or makes the parameter fields disagree with the
// planes. In a grey image, damage to plane 0 is reported as GreyPlaneDamaged, while plane 1 gives
// PlaneDamaged.
void TestHvHandoffSession::verifyPlanes_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("damagedPlane");   // -1: none
    QTest::addColumn<QString>("field");      // a parameter field made inconsistent, or empty
    QTest::addColumn<int>("expected");
    using S = HvHandoffSession;
    QTest::newRow("colour intact") << false << -1 << QString() << int(S::GuardsIntact);
    QTest::newRow("grey intact") << true << -1 << QString() << int(S::GuardsIntact);
    QTest::newRow("grey, plane 0 checked on its own") << true << 0 << QString() << int(S::GreyPlaneDamaged);
    QTest::newRow("grey, plane 1") << true << 1 << QString() << int(S::PlaneDamaged);
    QTest::newRow("colour, plane 0") << false << 0 << QString() << int(S::PlaneDamaged);
    QTest::newRow("colour, plane 2") << false << 2 << QString() << int(S::PlaneDamaged);
    QTest::newRow("more rows than the planes hold") << false << -1 << "height" << int(S::PlanesDoNotFitImage);
    QTest::newRow("width beyond the row length") << false << -1 << "width" << int(S::PlanesDoNotFitImage);
    QTest::newRow("zero width") << false << -1 << "zero" << int(S::PlanesDoNotFitImage);
}

void TestHvHandoffSession::verifyPlanes()
{
    QFETCH(bool, grey);
    QFETCH(int, damagedPlane);
    QFETCH(QString, field);
    QFETCH(int, expected);
    HvTestHost host(smallImage(grey, 0), HvHandoffParams::RunHidden, HvFilterSettings::hostDefaults());
    if (damagedPlane >= 0) {
        CHVIPC &plane = host.planeSegment(damagedPlane);
        // Writing a byte 5 past the payload hits the guard area that verifyPlanes checks.
        static_cast<std::uint8_t *>(plane.data())[plane.payloadBytes() + 5] = 0;
    }
    // Height + 1 asks for one row more than the planes hold. rowBytes / 2 + 1 is wider than a row
    // stores at 2 bytes per sample. A width of 0 is rejected as well.
    if (field == "height")
        host.params()->height += 1;
    else if (field == "width")
        host.params()->width = host.params()->rowBytes / 2 + 1;
    else if (field == "zero")
        host.params()->width = 0;

    HvHandoffSession session;
    openUpToPlanes(session);
    QCOMPARE(int(session.verifyPlanes()), expected);
}

void TestHvHandoffSession::profileIsHandedOver_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("none") << 0;
    QTest::newRow("560 bytes") << 560;
}

// The profile bytes must arrive unchanged. With length 0 the pointer is still non-null.
void TestHvHandoffSession::profileIsHandedOver()
{
    QFETCH(int, length);
    const HvTestImage image = smallImage(false, length);
    HvTestHost host(image, HvHandoffParams::RunHidden, HvFilterSettings::hostDefaults());
    HvHandoffSession session;
    openUpToPlanes(session);
    session.openProfile();
    QCOMPARE(session.profileLength(), length);
    QVERIFY(session.profileBytes() != nullptr);
    QVERIFY(std::equal(image.profile.begin(), image.profile.end(), session.profileBytes()));
}

// Length 117 is longer than the profile segment of an image created with length 0, and -1 is
// negative. Both make openProfile throw this C string.
void TestHvHandoffSession::damagedProfileLengthThrowsText_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("longer than the segment") << 117;
    QTest::newRow("negative") << -1;
}

void TestHvHandoffSession::damagedProfileLengthThrowsText()
{
    QFETCH(int, length);
    HvTestHost host(smallImage(false, 0), HvHandoffParams::RunHidden, HvFilterSettings::hostDefaults());
    host.params()->profileLength = length;
    HvHandoffSession session;
    openUpToPlanes(session);
    QString text;
    try {
        session.openProfile();
    } catch (const char *thrown) {
        text = thrown;
    }
    QCOMPARE(text, QString("IPC color profile length does not fit its segment"));
}

void TestHvHandoffSession::parameterSegmentTooSmallFailsToOpen()
{
    // A 999-byte segment already holds the parameter name. openParams throws
    // CHVIPC_SHM_OPEN_NOT_READY, and because nothing was mapped, waitForLock then returns
    // CHVIPC_NOT_MAPPED.
    auto tooSmall = CHVIPC::createBytes(HvSegmentNames::param, 999);
    HvHandoffSession session;
    int code = 0;
    try {
        session.openParams();
    } catch (int thrown) {
        code = thrown;
    }
    QCOMPARE(code, int(CHVIPC_SHM_OPEN_NOT_READY));
    QCOMPARE(session.waitForLock(std::chrono::milliseconds(10)), int(CHVIPC_NOT_MAPPED));
}

// A 300-character error message is expected back cut to 257 characters, the size of the message
// field.
void TestHvHandoffSession::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << int(HvHandoffParams::StatusOk) << QString();
    QTest::newRow("cancelled") << int(HvHandoffParams::StatusCancelled) << QString();
    QTest::newRow("error") << int(HvHandoffParams::StatusError) << QString("unknown error from GUI");
    QTest::newRow("error, long text cut") << int(HvHandoffParams::StatusError) << QString(300, 'e');
}

void TestHvHandoffSession::outcomes()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    const HvFilterSettings sent = HvFilterSettings::hostDefaults();
    HvTestHost host(smallImage(false, 0), HvHandoffParams::RunHidden, sent);
    HvHandoffSession session;
    openUpToPlanes(session);
    // filterIndex 7 shows whether the block was written back. Only finishOk writes it, and the
    // other outcomes leave the host's 0.
    HvFilterSettings result = sent;
    result.filterIndex = 7;
    if (status == HvHandoffParams::StatusOk)
        session.finishOk(result);
    else if (status == HvHandoffParams::StatusCancelled)
        session.finishCancelled();
    else
        session.finishError(message.toStdString());
    QCOMPARE(host.params()->status(), quint8(status));
    QCOMPARE(QString::fromStdString(host.params()->messageText()), message.left(257));
    QCOMPARE(host.params()->settings.filterIndex, status == HvHandoffParams::StatusOk ? 7 : 0);
    // Releasing the lock returns 0, and the host sees a lock word of 0 in the segment's info.
    QCOMPARE(session.releaseLock(), 0);
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
}

// close clears the session's pointers and removes every segment name from the folder. The plane
// that the host has already mapped stays usable, with its guard intact.
void TestHvHandoffSession::closeRemovesEveryName()
{
    HvTestHost host(smallImage(true, 40), HvHandoffParams::RunHidden, HvFilterSettings::hostDefaults());
    HvHandoffSession session;
    openUpToPlanes(session);
    session.openProfile();
    session.close();
    QVERIFY(session.params() == nullptr);
    QVERIFY(session.plane(0) == nullptr);
    QCOMPARE(QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(host.planeSegment(0).guardIntact());
}

QTEST_APPLESS_MAIN(TestHvHandoffSession)
#include "tst_HvHandoffSession.moc"
