/*
 * Tests CHVIPC through the files it leaves in the segment folder. Each segment is a data object
 * holding the payload plus 16 guard bytes of value 8, together with a 24-byte Info object holding
 * the size value and the lock state. Every test runs in a fresh HvTestEnvironment that init
 * creates and cleanup deletes, so segments and traces never carry over between tests. The cases
 * cover layout, opening, damage detection, creation failures, tracing and the recursive lock, with
 * extra threads acting as other lock owners.
 */
#include "CHVIPC.h"
#include "HvTestEnvironment.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Info object of this segment is named this name plus "Info".
const char kName[] = "__hvTestSegment";

// Both objects of a segment are plain files under the segment folder, so tests can read and forge
// them directly.
QString objectPath(const QString &name)
{
    return HvTestEnvironment::segmentFolder() + "/" + name;
}

// Returns empty when the object does not exist, so a comparison fails instead of the test
// stopping.
QByteArray objectBytes(const QString &name)
{
    QFile f(objectPath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeObject(const QString &name, const QByteArray &bytes)
{
    QFile f(objectPath(name));
    // QVERIFY and QCOMPARE here return from this helper only. The failure is still recorded for
    // the calling test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// The integer a hand-off call threw, or 0 when it returned.
int thrownCode(const std::function<void()> &call)
{
    try {
        call();
    } catch (int code) {
        return code;
    }
    return 0;
}

// Builds the little-endian bytes stored in the Info object: le32(1) is 01 00 00 00.
QByteArray le64(quint64 v)
{
    QByteArray b(8, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// Runs call on a thread of its own, so it carries another system-wide thread id.
template <typename F>
auto onOtherThread(F call)
{
    // result must be default-constructible. join returns only after the thread has written it, so
    // the lambda's reference capture stays valid.
    decltype(call()) result;
    std::thread t([&] { result = call(); });
    t.join();
    return result;
}

} // namespace

class TestCHVIPC : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createLaysOutBothObjects_data();
    void createLaysOutBothObjects();
    void openSeesTheCreatorsSegment_data();
    void openSeesTheCreatorsSegment();
    void openOfMissingSegmentFails();
    void openOfDamagedSegmentFails_data();
    void openOfDamagedSegmentFails();
    void closeRemovesNamesAndKeepsOtherMappings();
    void createReplacesLeftovers();
    void createFailures_data();
    void createFailures();
    void damagedGuardIsSeen_data();
    void damagedGuardIsSeen();
    void failuresAreTraced_data();
    void failuresAreTraced();
    void noTraceWithoutHVTRACE();
    void lockCountsNestingAndRecordsOwner();
    void lockHeldByAnotherThread();
    void lockIsSharedThroughEveryMapping();
    void lockCountOverflowThrowsText();
    void lockWaitGivesUpAfterTimeOut();
    void lockWaitGetsLockReleasedMeanwhile();

private:
    HvTestEnvironment *m_env = nullptr;
};

void TestCHVIPC::init()
{
    // A fresh environment gives each test its own temporary segment folder, and deleting it
    // restores the variables.
    m_env = new HvTestEnvironment;
}

void TestCHVIPC::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

void TestCHVIPC::createLaysOutBothObjects_data()
{
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<quint64>("sizeValue");
    QTest::addColumn<quint64>("payload");
    QTest::newRow("bytes 0") << false << quint64(0) << quint64(0);
    QTest::newRow("bytes 16") << false << quint64(16) << quint64(16);
    QTest::newRow("bytes 1000") << false << quint64(1000) << quint64(1000);
    // For thousands the size value counts units of 1000 bytes, so 1 gives a 1000-byte payload.
    QTest::newRow("thousands 1 (parameter segment)") << true << quint64(1) << quint64(1000);
    QTest::newRow("thousands 3") << true << quint64(3) << quint64(3000);
}

void TestCHVIPC::createLaysOutBothObjects()
{
    QFETCH(bool, thousands);
    QFETCH(quint64, sizeValue);
    QFETCH(quint64, payload);
    auto seg = thousands ? CHVIPC::createThousands(kName, sizeValue) : CHVIPC::createBytes(kName, sizeValue);
    QCOMPARE(seg->sizeValue(), sizeValue);
    QCOMPARE(seg->payloadBytes(), payload);
    QVERIFY(seg->guardIntact());

    const QByteArray data = objectBytes(kName);
    // The data object is the payload plus 16 guard bytes: 1000 + 16 = 1016 for the "bytes 1000"
    // row.
    QCOMPARE(quint64(data.size()), payload + 16);
    QCOMPARE(data.left(int(payload)), QByteArray(int(payload), 0));
    QCOMPARE(data.mid(int(payload)), QByteArray(16, 8));

    const QByteArray info = objectBytes(QString(kName) + "Info");
    // A fresh Info object holds the size value followed by the words of a free lock: 0, 0,
    // 0xFFFFFFFF and 0.
    QCOMPARE(info, le64(sizeValue) + le32(0) + le32(0) + le32(0xFFFFFFFF) + le32(0));

    for (const QString &name : {QString(kName), QString(kName) + "Info"}) {
        struct stat st;
        QCOMPARE(::stat(objectPath(name).toLocal8Bit().constData(), &st), 0);
        // Both objects must be private to the user, with mode 0600.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
}

void TestCHVIPC::openSeesTheCreatorsSegment_data()
{
    // Reuses the same five rows, so every size that can be created is also opened.
    createLaysOutBothObjects_data();
}

void TestCHVIPC::openSeesTheCreatorsSegment()
{
    QFETCH(bool, thousands);
    QFETCH(quint64, sizeValue);
    QFETCH(quint64, payload);
    auto created = thousands ? CHVIPC::createThousands(kName, sizeValue) : CHVIPC::createBytes(kName, sizeValue);
    for (quint64 i = 0; i < payload; ++i)
        static_cast<quint8 *>(created->data())[i] = quint8(i * 7);

    auto opened = CHVIPC::open(kName);
    QCOMPARE(opened->sizeValue(), sizeValue);
    QCOMPARE(opened->payloadBytes(), payload);
    QVERIFY(opened->guardIntact());
    // The open is a separate mapping at another address, yet a write through it below shows up in
    // the creator's view.
    QVERIFY(opened->data() != created->data());
    // payload + 16 includes the guard bytes in the comparison.
    QVERIFY(std::memcmp(opened->data(), created->data(), payload + 16) == 0);

    static_cast<quint8 *>(opened->data())[0] = 0xEE;
    // With payload 0, offset 0 is already a guard byte, so the comparison is skipped.
    if (payload > 0)
        QCOMPARE(static_cast<quint8 *>(created->data())[0], quint8(0xEE));
}

void TestCHVIPC::openOfMissingSegmentFails()
{
    QCOMPARE(thrownCode([] { CHVIPC::open("__neverCreated"); }), int(CHVIPC_SHM_OPEN_NOT_READY));
    // Only the Info object exists: still not a segment.
    QDir().mkpath(HvTestEnvironment::segmentFolder());
    // An Info object with size value 10, but no data object.
    writeObject(QString(kName) + "Info", le64(10) + QByteArray(16, 0));
    QCOMPARE(thrownCode([] { CHVIPC::open(kName); }), int(CHVIPC_SHM_OPEN_NOT_READY));
}

void TestCHVIPC::openOfDamagedSegmentFails_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<int>("dataBytes");
    // The Info words of a free lock, shared by every row. The rows vary the size value, the Info
    // length or the data length.
    const QByteArray lockFree = le32(0) + le32(0) + le32(0xFFFFFFFF) + le32(0);
    // 116 = 100 bytes of payload + 16 guard bytes, the only data length that fits a size value of
    // 100.
    QTest::newRow("intact (control)") << le64(100) + lockFree << 116;
    QTest::newRow("data object shorter") << le64(100) + lockFree << 100;
    QTest::newRow("data object longer") << le64(100) + lockFree << 200;
    // A size value of 1ull << 40 lies far beyond the 116-byte data object.
    QTest::newRow("size value beyond the data") << le64(1ull << 40) + lockFree << 116;
    QTest::newRow("size value 0: creation unfinished") << le64(0) + lockFree << 116;
    QTest::newRow("Info object cut short") << le64(100) + le32(0) << 116;
    QTest::newRow("Info object empty") << QByteArray() << 116;
    QTest::newRow("data object empty") << le64(100) + lockFree << 0;
}

void TestCHVIPC::openOfDamagedSegmentFails()
{
    QFETCH(QByteArray, info);
    QFETCH(int, dataBytes);
    QDir().mkpath(HvTestEnvironment::segmentFolder());
    writeObject(QString(kName) + "Info", info);
    QByteArray data(dataBytes, 0);
    // Guard bytes go at the end whenever there is room, so only the sizes make a row fail.
    if (dataBytes >= 16)
        data.replace(dataBytes - 16, 16, QByteArray(16, 8));
    writeObject(kName, data);

    // Only the control row may open, and its data tag is what marks it.
    const bool intact = QByteArray(QTest::currentDataTag()).startsWith("intact");
    QCOMPARE(thrownCode([] { CHVIPC::open(kName); }), intact ? 0 : int(CHVIPC_SHM_OPEN_NOT_READY));
    // A failed open leaves the other side's objects alone.
    if (!intact)
        QVERIFY(QFile::exists(objectPath(kName)));
}

void TestCHVIPC::closeRemovesNamesAndKeepsOtherMappings()
{
    // Creating and then opening the same segment gives two mappings in one process.
    auto host = CHVIPC::createBytes(kName, 64);
    auto editor = CHVIPC::open(kName);
    std::memset(editor->data(), 0x42, 64);
    // Dropping the opener removes both names from the folder, as the checks below show.
    editor.reset();

    QVERIFY(!QFile::exists(objectPath(kName)));
    QVERIFY(!QFile::exists(objectPath(QString(kName) + "Info")));
    QCOMPARE(thrownCode([] { CHVIPC::open(kName); }), int(CHVIPC_SHM_OPEN_NOT_READY));
    // The host's mapping still works and still holds what the editor wrote.
    QCOMPARE(static_cast<quint8 *>(host->data())[63], quint8(0x42));
    QVERIFY(host->guardIntact());
    // The lock still works through the remaining mapping after the names are gone.
    QCOMPARE(host->lock(), 0);
    QCOMPARE(host->unlock(), 0);
}

void TestCHVIPC::createReplacesLeftovers()
{
    QDir().mkpath(HvTestEnvironment::segmentFolder());
    // A crashed run left a bigger segment whose lock was still held.
    writeObject(QString(kName) + "Info", le64(500) + le32(1) + le32(3) + le32(12345) + le32(0));
    writeObject(kName, QByteArray(516, 'x'));

    // Creating under the same name must throw both objects away and start fresh, shrinking the
    // data object to 20 + 16 bytes.
    auto seg = CHVIPC::createBytes(kName, 20);
    QCOMPARE(objectBytes(kName), QByteArray(20, 0) + QByteArray(16, 8));
    QCOMPARE(objectBytes(QString(kName) + "Info"), le64(20) + le32(0) + le32(0) + le32(0xFFFFFFFF) + le32(0));
    // Another thread can take the lock, so the stale lock state did not survive.
    QCOMPARE(onOtherThread([&] {
                 auto other = CHVIPC::open(kName);
                 const int rc = other->lock();
                 other->unlock();
                 return rc;
             }),
             0);
}

void TestCHVIPC::createFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<int>("code");
    // 1ull << 62 bytes cannot be made into a file, which gives CHVIPC_NEWALLOC_FAILURE.
    QTest::newRow("larger than any file") << QString(kName) << false << quint64(1ull << 62) << int(CHVIPC_NEWALLOC_FAILURE);
    // Counted in thousands, 1ull << 62 times 1000 overflows 64 bits, which gives
    // CHVIPC_MEMALLOC_FAILURE instead.
    QTest::newRow("thousands overflow") << QString(kName) << true << quint64(1ull << 62) << int(CHVIPC_MEMALLOC_FAILURE);
    // Names that would leave the segment folder, or are empty, are refused with
    // CHVIPC_MEMALLOC_FAILURE.
    QTest::newRow("name with a slash") << QString("../escape") << false << quint64(10) << int(CHVIPC_MEMALLOC_FAILURE);
    QTest::newRow("empty name") << QString() << false << quint64(10) << int(CHVIPC_MEMALLOC_FAILURE);
}

void TestCHVIPC::createFailures()
{
    QFETCH(QString, name);
    QFETCH(bool, thousands);
    QFETCH(quint64, size);
    QFETCH(int, code);
    const std::string n = name.toStdString();
    // The returned segment is discarded in both branches; only the thrown code is checked.
    QCOMPARE(thrownCode([&] { thousands ? CHVIPC::createThousands(n, size) : CHVIPC::createBytes(n, size); }), code);
    // Nothing half-made is left behind, and nothing outside the folder was touched.
    const QStringList left = QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    QVERIFY(!QFile::exists(HvTestEnvironment::baseFolder() + "/escape"));
}

void TestCHVIPC::damagedGuardIsSeen_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("first guard byte") << 0;
    QTest::newRow("last guard byte") << 15;
}

void TestCHVIPC::damagedGuardIsSeen()
{
    QFETCH(int, position);
    auto host = CHVIPC::createBytes(kName, 48);
    auto editor = CHVIPC::open(kName);
    // Writing the whole payload, right up to the guard, is fine.
    std::memset(editor->data(), 0xFF, 48);
    QVERIFY(editor->guardIntact());
    // Damage made through one mapping is seen through both, since they map the same object.
    static_cast<quint8 *>(host->data())[48 + position] = 0;
    QVERIFY(!editor->guardIntact());
    QVERIFY(!host->guardIntact());
}

void TestCHVIPC::failuresAreTraced_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("line");
    QTest::newRow("open of a missing segment")
        << "open" << "HA-OpenSharedMem(), exception CHVIPC_SHM_OPEN_NOT_READY - No such file or directory\n";
    // For this row only the start of the line is fixed. The system error text that follows is not
    // compared.
    QTest::newRow("create larger than any file")
        << "huge" << "HA-createSharedMem(), CHVIPC_NEWALLOC_FAILURE - ";
    QTest::newRow("create under a bad name")
        << "badname" << "HA-createSharedMem(), exception - CHVIPC_MEMALLOC_FAILURE\n";
}

void TestCHVIPC::failuresAreTraced()
{
    QFETCH(QString, call);
    QFETCH(QString, line);
    // enableFileTrace sets HVTRACE, HOME and XDG_CONFIG_HOME, so the trace goes to a file inside
    // the test's own folder.
    const QString tracePath = m_env->enableFileTrace();
    QVERIFY(thrownCode([&] {
                if (call == "open")
                    CHVIPC::open("__neverCreated");
                else if (call == "huge")
                    CHVIPC::createBytes(kName, 1ull << 62);
                else
                    CHVIPC::createBytes("a/b", 10);
            }) != 0);
    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QString written = QString::fromLocal8Bit(trace.readAll());
    QVERIFY2(written.startsWith(line), qPrintable(written));
    // Each failure must write exactly one line.
    QCOMPARE(written.count('\n'), 1);
}

void TestCHVIPC::noTraceWithoutHVTRACE()
{
    const QString tracePath = m_env->enableFileTrace();
    // HVTRACE is unset directly. The environment's saved record of it still restores the variable
    // at cleanup.
    qunsetenv("HVTRACE");
    QCOMPARE(thrownCode([] { CHVIPC::open("__neverCreated"); }), int(CHVIPC_SHM_OPEN_NOT_READY));
    // Not even an empty trace file may appear.
    QVERIFY(!QFile::exists(tracePath));
}

void TestCHVIPC::lockCountsNestingAndRecordsOwner()
{
    auto seg = CHVIPC::createThousands(kName, 1);
    HvSegmentInfo *info = seg->info();
    // lock returns 0 on success. The nested second lock only raises the count; the lock word stays
    // 1 until the count is back to 0.
    QCOMPARE(seg->lock(), 0);
    QCOMPARE(info->lockWord, 1u);
    QCOMPARE(info->lockCount, 1u);
    QCOMPARE(info->owner, quint32(::gettid()));
    QCOMPARE(seg->lock(), 0);
    QCOMPARE(info->lockCount, 2u);
    QCOMPARE(seg->unlock(), 0);
    QCOMPARE(info->lockWord, 1u);
    QCOMPARE(info->lockCount, 1u);
    QCOMPARE(seg->unlock(), 0);
    QCOMPARE(info->lockWord, 0u);
    QCOMPARE(info->lockCount, 0u);
    // After the last unlock the owner goes back to 0xFFFFFFFF, the value of a free lock.
    QCOMPARE(info->owner, 0xFFFFFFFFu);
    // Unlocking a lock that is already free fails with CHVIPC_NOT_OWNER and leaves it free.
    QCOMPARE(seg->unlock(), int(CHVIPC_NOT_OWNER));
    QCOMPARE(info->lockWord, 0u);
}

void TestCHVIPC::lockHeldByAnotherThread()
{
    auto seg = CHVIPC::createThousands(kName, 1);
    QCOMPARE(seg->lock(), 0);
    // Another thread gets 1 for a lock held here, and it cannot release that lock.
    QCOMPARE(onOtherThread([&] { return seg->lock(); }), 1);
    QCOMPARE(onOtherThread([&] { return seg->unlock(); }), int(CHVIPC_NOT_OWNER));
    // The refused unlock left the count untouched.
    QCOMPARE(seg->info()->lockCount, 1u);
    QCOMPARE(seg->unlock(), 0);
    QCOMPARE(onOtherThread([&] { return seg->lock(); }), 0);
    // The other thread ended while still holding the lock, so this thread is refused in turn and
    // cannot unlock it.
    QCOMPARE(seg->lock(), 1);
    QCOMPARE(seg->unlock(), int(CHVIPC_NOT_OWNER));
}

void TestCHVIPC::lockIsSharedThroughEveryMapping()
{
    auto host = CHVIPC::createThousands(kName, 1);
    auto editor = CHVIPC::open(kName);
    // A lock taken through the editor's mapping on another thread is seen as held through the
    // host's mapping.
    QCOMPARE(onOtherThread([&] { return editor->lock(); }), 0);
    QCOMPARE(host->info()->lockWord, 1u);
    QCOMPARE(host->lock(), 1);
}

void TestCHVIPC::lockCountOverflowThrowsText()
{
    auto seg = CHVIPC::createThousands(kName, 1);
    QCOMPARE(seg->lock(), 0);
    // Forces the count just below its limit. The next lock reaches 0xFFFFFFFF, and the one after
    // must throw text.
    seg->info()->lockCount = 0xFFFFFFFEu;
    QCOMPARE(seg->lock(), 0);
    QString text;
    try {
        seg->lock();
    } catch (const char *thrown) {
        text = thrown;
    }
    QCOMPARE(text, QString("boost::interprocess::emulation_recursive_mutex recursive lock overflow"));
    // The throw leaves the count at its maximum instead of letting it wrap to 0.
    QCOMPARE(seg->info()->lockCount, 0xFFFFFFFFu);
}

void TestCHVIPC::lockWaitGivesUpAfterTimeOut()
{
    auto seg = CHVIPC::createThousands(kName, 1);
    QCOMPARE(seg->lock(), 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(onOtherThread([&] { return seg->lockWait(std::chrono::milliseconds(100)); }), int(CHVIPC_LOCK_TIMEOUT));
    // lockWait must have waited the whole time-out, and the holder is still this thread.
    QVERIFY(timer.elapsed() >= 100);
    QCOMPARE(seg->info()->owner, quint32(::gettid()));
}

void TestCHVIPC::lockWaitGetsLockReleasedMeanwhile()
{
    auto seg = CHVIPC::createThousands(kName, 1);
    std::atomic<bool> held{false};
    int holderLock = -1;
    int holderUnlock = -1;
    // The holder thread takes the lock, signals through held, and releases the lock after 100 ms
    // while the main thread is in lockWait.
    std::thread holder([&] {
        holderLock = seg->lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holderUnlock = seg->unlock();
    });
    // Yields until the holder owns the lock, so lockWait really has to wait.
    while (!held)
        std::this_thread::yield();
    // The 30-second limit is only an upper bound; the lock frees after about 100 ms.
    QCOMPARE(seg->lockWait(std::chrono::seconds(30)), 0);
    holder.join();
    QCOMPARE(holderLock, 0);
    QCOMPARE(holderUnlock, 0);
    // After the wait the main thread owns the lock and must unlock it to leave it free.
    QCOMPARE(seg->info()->owner, quint32(::gettid()));
    QCOMPARE(seg->unlock(), 0);
}

QTEST_APPLESS_MAIN(TestCHVIPC)
#include "tst_CHVIPC.moc"
