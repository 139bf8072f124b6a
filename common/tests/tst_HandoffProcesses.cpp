/*
 * Tests the hand-off between a host built in this process on HvTestHost and a peer program started
 * as a separate process in the roles "editor", "hold" or "host-crash". In most tests the host is
 * built first: it creates the parameter, profile and three plane segments, fills them, and sets
 * the status to 255. Then the peer is started, and P::waitForOutcome waits until that status
 * changes or the peer is gone. The test then checks the status, the message text, a snapshot of
 * the planes, the settings bytes, the lock word and which segment files are left. Two tests
 * reverse this order: leftoversOfACrashedRunAreReplaced starts and kills a "host-crash" peer
 * before building the host, and editorWithoutHostFailsToOpen builds no host at all, to cover
 * leftovers and a missing host.
 */
#include "CHVIPC.h"
#include "HvHandoffProbe.h"
#include "HvTestEnvironment.h"
#include "HvTestHost.h"

#include <QtTest>

#include <cstring>
#include <functional>

#include <signal.h>

namespace {

using Planes = HvHandoffProbe::Planes;
using P = HvHandoffProbe;

// Only starts the peer; callers read its first line themselves when the role announces readiness
// ("locked", "created").
void startPeer(QProcess &peer, const QStringList &arguments)
{
    peer.setProgram(P::peerPath());
    peer.setArguments(arguments);
    peer.start();
    QVERIFY2(peer.waitForStarted(), qPrintable(peer.errorString()));
}

// SIGKILL gives the peer no chance to unlock or remove segment names, so the segments stay as the
// killed process left them.
void killPeer(QProcess &peer)
{
    ::kill(pid_t(peer.processId()), SIGKILL);
    QVERIFY(P::ended(peer));
    QCOMPARE(peer.exitStatus(), QProcess::CrashExit);
}

// numbers[24] is set to 41 so that the editor's change to 42 in editorRoundTrip can be told apart
// from the host's value.
HvFilterSettings hostSettings()
{
    HvFilterSettings s = HvFilterSettings::hostDefaults();
    s.filterIndex = 3;
    s.numbers[24] = 41.0;
    return s;
}

// Builds the line the peer prints about the profile it read: its size and a 32-bit hash, where
// each byte is XOR-ed in and the result is multiplied, wrapping on overflow. An empty profile
// prints 0 instead of the hash's starting value.
QString profileLine(const HvTestImage &image)
{
    std::uint32_t sum = 2166136261u;
    for (std::uint8_t b : image.profile)
        sum = (sum ^ b) * 16777619u;
    return QString("profile %1 %2").arg(image.profile.size()).arg(image.profile.empty() ? 0u : sum);
}

} // namespace

class TestHandoffProcesses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hostCreatesTheSegments_data();
    void hostCreatesTheSegments();
    void editorRoundTrip_data();
    void editorRoundTrip();
    void editorCancels();
    void damagedGuardIsReported_data();
    void damagedGuardIsReported();
    void hostWaitsForTheParameterLock();
    void editorKilledWhileHoldingTheLock();
    void leftoversOfACrashedRunAreReplaced();
    void editorWithoutHostFailsToOpen();

private:
    HvTestEnvironment *m_env = nullptr;
};

// A fresh environment is made for each test function and each data row, so no segment or trace
// state carries over.
void TestHandoffProcesses::init()
{
    m_env = new HvTestEnvironment;
}

void TestHandoffProcesses::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

// Widths 1 and 7 leave row tails after the image samples; profile lengths 560 and 3144 are checked
// against the profile segment's size.
void TestHandoffProcesses::hostCreatesTheSegments_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("profileLength");
    QTest::newRow("colour, profile") << 8 << false << 560;
    QTest::newRow("colour, no profile") << 16 << false << 0;
    QTest::newRow("grey, profile") << 1 << true << 3144;
    QTest::newRow("grey, no profile") << 7 << true << 0;
}

void TestHandoffProcesses::hostCreatesTheSegments()
{
    QFETCH(int, width);
    QFETCH(bool, grey);
    QFETCH(int, profileLength);
    const int height = 5;
    HvTestHost host(HvTestImage::make(width, height, grey, profileLength), HvHandoffParams::RunHidden, hostSettings());
    const HvHandoffParams *p = host.params();

    // The parameter segment has a fixed size, with 1000 payload bytes whatever the image.
    QCOMPARE(host.paramSegment().sizeValue(), quint64(1));
    QCOMPARE(host.paramSegment().payloadBytes(), quint64(1000));
    // 255 is the pending status, which stays until an editor writes its outcome.
    QCOMPARE(p->status(), quint8(255));
    QCOMPARE(p->messageText(), std::string());
    QCOMPARE(p->greyFlag, grey ? 1 : 0);
    QCOMPARE(p->sampleSizeCode, 2);
    QCOMPARE(p->rowBytes, HvHandoffParams::rowBytesFor(width));
    QCOMPARE(p->profileLength, profileLength);
    // The profile segment holds the profile plus 100 bytes, e.g. 560 → 660, or 16 when there is no
    // profile.
    QCOMPARE(host.profileSegment().sizeValue(), quint64(profileLength ? profileLength + 100 : 16));
    QCOMPARE(P::settingsBytes(p->settings), P::settingsBytes(hostSettings()));

    // All three planes exist even for a grey image; each holds rowBytes * height bytes plus 64
    // more.
    for (int plane = 0; plane < 3; ++plane) {
        QCOMPARE(host.planeSegment(plane).sizeValue(), quint64(p->rowBytes) * height + 64);
        QVERIFY(host.planeSegment(plane).guardIntact());
        const std::uint8_t *bytes = host.planeBytes(plane);
        for (int y = 0; y < height; ++y) {
            // Samples are 2 bytes, so a row has rowBytes / 2 of them, including the tail after the
            // image width.
            for (int x = 0; x < p->rowBytes / 2; ++x) {
                const bool image = x < width && (!grey || plane == 0);
                if (image)
                    QCOMPARE(host.sampleAt(plane, x, y), HvTestImage::sample(plane, x, y));
                else   // row tails, and planes 1 and 2 of a grey image, keep the 255 fill
                    QCOMPARE(host.sampleAt(plane, x, y), qint16(-1));
            }
        }
        // The 64 bytes after the rows carry nothing and stay as created.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes) + p->rowBytes * height, 64), QByteArray(64, 0));
    }
}

// Shares the same rows, so the round trip covers every shape the host can create.
void TestHandoffProcesses::editorRoundTrip_data()
{
    hostCreatesTheSegments_data();
}

void TestHandoffProcesses::editorRoundTrip()
{
    QFETCH(int, width);
    QFETCH(bool, grey);
    QFETCH(int, profileLength);
    const HvTestImage sent = HvTestImage::make(width, 6, grey, profileLength);
    HvTestHost host(sent, HvHandoffParams::RunHidden, hostSettings());
    const Planes before = P::snapshot(host);

    QProcess editor;
    startPeer(editor, {"editor"});
    // Returns once the status leaves pending or the peer has exited.
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    // What the status announces is complete the moment it changes, before any lock is taken.
    QCOMPARE(host.params()->settings.filterNameText(), std::string("Filter - Peer Result"));

    Planes planes;
    HvFilterSettings settings;
    // readBack waits up to 10 s for the parameter lock before copying planes and settings, as
    // hostWaitsForTheParameterLock relies on.
    QVERIFY(host.readBack(std::chrono::seconds(10), planes, settings));
    QVERIFY(P::ended(editor));
    QCOMPARE(editor.exitCode(), 0);
    // The peer's printed line must match what was sent, which shows the profile bytes crossed
    // unchanged.
    QCOMPARE(QString(editor.readLine().trimmed()), profileLine(sent));

    // The peer's edits to the block: a new filter name, 41 raised to 42, and text slot 3 set to
    // "done".
    HvFilterSettings expected = hostSettings();
    expected.setFilterName("Filter - Peer Result");
    expected.numbers[24] = 42.0;
    expected.setText(3, "done");
    QCOMPARE(P::settingsBytes(settings), P::settingsBytes(expected));

    const int rowBytes = host.params()->rowBytes;
    for (int plane = 0; plane < 3; ++plane) {
        QVERIFY(host.planeSegment(plane).guardIntact());
        const bool processed = !grey || plane == 0;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < rowBytes / 2; ++x) {
                const std::size_t at = std::size_t(y) * rowBytes + 2 * x;
                std::int16_t got, old;
                std::memcpy(&got, planes[plane].data() + at, 2);
                std::memcpy(&old, before[plane].data() + at, 2);
                // The peer inverts each used sample, e.g. old 1000 → 31767. Row tails and the
                // unused planes of a grey image keep their old values.
                QCOMPARE(got, processed && x < width ? std::int16_t(32767 - old) : old);
            }
        }
    }
    // The editor's close removed the names; the host's own mappings still work.
    QCOMPARE(P::segmentFiles(), QStringList());
    host.close();
}

void TestHandoffProcesses::editorCancels()
{
    // ShowWindow with --cancel makes the peer report a cancel: planes and settings must come back
    // exactly as sent.
    HvTestHost host(HvTestImage::make(9, 4, false, 100), HvHandoffParams::ShowWindow, hostSettings());
    const Planes before = P::snapshot(host);
    QProcess editor;
    startPeer(editor, {"editor", "--cancel"});
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusCancelled));
    QVERIFY(P::ended(editor));
    QCOMPARE(editor.exitCode(), 0);
    QVERIFY(P::snapshot(host) == before);
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
}

// guardByte picks one of the bytes after the payload; damage to the unused plane 2 of a grey image
// must also be caught.
void TestHandoffProcesses::damagedGuardIsReported_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("plane");
    QTest::addColumn<int>("guardByte");
    QTest::newRow("colour, plane 0") << false << 0 << 0;
    QTest::newRow("colour, plane 1") << false << 1 << 15;
    QTest::newRow("colour, plane 2") << false << 2 << 7;
    QTest::newRow("grey, plane 0") << true << 0 << 3;
    QTest::newRow("grey, unused plane 2") << true << 2 << 0;
}

void TestHandoffProcesses::damagedGuardIsReported()
{
    QFETCH(bool, grey);
    QFETCH(int, plane);
    QFETCH(int, guardByte);
    HvTestHost host(HvTestImage::make(12, 3, grey, 0), HvHandoffParams::RunHidden, hostSettings());
    CHVIPC &damaged = host.planeSegment(plane);
    // Writes 9 into the guard area just past the payload; the editor verifies all three guards
    // before touching anything.
    static_cast<std::uint8_t *>(damaged.data())[damaged.payloadBytes() + guardByte] = 9;
    const Planes before = P::snapshot(host);

    QProcess editor;
    startPeer(editor, {"editor"});
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusError));
    QCOMPARE(host.params()->messageText(), std::string("IPC memory verify fail"));
    QVERIFY(P::ended(editor));
    // On a verify failure the peer exits with 1, leaving the planes and block as the host wrote
    // them.
    QCOMPARE(editor.exitCode(), 1);
    QVERIFY(P::snapshot(host) == before);
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
}

// The editor holds the parameter lock for a while after its status: a host that follows the
// protocol waits for it instead of reading the block early.
void TestHandoffProcesses::hostWaitsForTheParameterLock()
{
    HvTestHost host(HvTestImage::make(4, 4, false, 0), HvHandoffParams::RunHidden, hostSettings());
    QProcess editor;
    // --hold-lock 400 makes the peer keep the lock for 400 ms after writing its status.
    startPeer(editor, {"editor", "--hold-lock", "400"});
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    // The host's lock() gives 1 here, just as it does while the hold peer owns the lock, so the
    // status arrives while the lock is still taken.
    QCOMPARE(host.paramSegment().lock(), 1);

    Planes planes;
    HvFilterSettings settings;
    QVERIFY(host.readBack(std::chrono::seconds(10), planes, settings));
    QCOMPARE(settings.filterNameText(), std::string("Filter - Peer Result"));
    // After readBack the lock word is back to 0: the host waited, then released.
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QVERIFY(P::ended(editor));
    QCOMPARE(editor.exitCode(), 0);
}

void TestHandoffProcesses::editorKilledWhileHoldingTheLock()
{
    HvTestHost host(HvTestImage::make(10, 10, false, 64), HvHandoffParams::ShowWindow, hostSettings());
    const Planes before = P::snapshot(host);
    QProcess editor;
    // The hold peer prints "locked" once it owns the parameter lock; its owner id is kept so it
    // can be compared after the kill.
    startPeer(editor, {"hold"});
    QCOMPARE(P::nextLine(editor), QByteArray("locked"));
    const quint32 holder = host.paramSegment().info()->owner;
    QVERIFY(holder != HvSegmentInfo::kNoOwner);
    QCOMPARE(host.paramSegment().lock(), 1);
    // The peer dies holding the lock and never writes a status.
    killPeer(editor);

    // The host's wait ends because the process is gone, not because of a status.
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusPending));
    QVERIFY(P::snapshot(host) == before);
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
    // The dead holder's lock is never granted; a wait for it gives up.
    QCOMPARE(host.paramSegment().info()->owner, holder);
    // The owner id still names the dead process, so a 100 ms wait ends with CHVIPC_LOCK_TIMEOUT
    // instead of taking the lock.
    QCOMPARE(host.paramSegment().lockWait(std::chrono::milliseconds(100)), int(CHVIPC_LOCK_TIMEOUT));
    host.close();
    // The host's close removes every segment name even after the editor crashed.
    QCOMPARE(P::segmentFiles(), QStringList());
}

void TestHandoffProcesses::leftoversOfACrashedRunAreReplaced()
{
    QProcess crashed;
    // The host-crash peer creates the segments, prints "created", and is killed before it can
    // clean up, leaving 10 files.
    startPeer(crashed, {"host-crash"});
    QCOMPARE(P::nextLine(crashed), QByteArray("created"));
    killPeer(crashed);
    QCOMPARE(P::segmentFiles().size(), 10);
    // The stray folder in the base folder must be removed when the new host creates its segments.
    const QString stray = HvTestEnvironment::baseFolder() + "/boost_leftover";
    QVERIFY(QDir().mkpath(stray));

    const HvTestImage sent = HvTestImage::make(5, 3, true, 0);
    HvTestHost host(sent, HvHandoffParams::RunHidden, hostSettings());
    QVERIFY(!QFile::exists(stray));
    // The new host starts from a free lock with no owner; the leftovers' state is not kept.
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QCOMPARE(host.paramSegment().info()->owner, HvSegmentInfo::kNoOwner);
    // The sizes come from the new image, e.g. width 5 gives 16 row bytes: 16 * 3 + 64. With no
    // profile the profile segment is 16 bytes.
    QCOMPARE(host.planeSegment(0).sizeValue(), quint64(16 * 3 + 64));
    QCOMPARE(host.profileSegment().sizeValue(), quint64(16));

    QProcess editor;
    startPeer(editor, {"editor"});
    P::waitForOutcome(editor, host.params());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    QVERIFY(P::ended(editor));
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(QString(editor.readLine().trimmed()), profileLine(sent));
    // The last column of the last row is inverted, so the editor worked on the new segments and
    // not the crashed run's.
    QCOMPARE(host.sampleAt(0, 4, 2), qint16(32767 - HvTestImage::sample(0, 4, 2)));
}

void TestHandoffProcesses::editorWithoutHostFailsToOpen()
{
    // With no host the editor's open fails: it exits with 3 and writes one trace line naming the
    // exception and the system error text.
    const QString tracePath = m_env->enableFileTrace();
    QProcess editor;
    startPeer(editor, {"editor"});
    QVERIFY(P::ended(editor));
    QCOMPARE(editor.exitCode(), 3);
    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    QCOMPARE(trace.readAll(), QByteArray("HA-OpenSharedMem(), exception CHVIPC_SHM_OPEN_NOT_READY - No such file or directory\n"));
}

// No GUI application is needed: the peer runs as a plain process.
QTEST_GUILESS_MAIN(TestHandoffProcesses)
#include "tst_HandoffProcesses.moc"
