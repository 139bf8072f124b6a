/*
 * Checks HvSharedFolder, which names and prepares the folders where CHVIPC keeps its segments as
 * files: a per-user base folder under the temporary folder, with a Halvane_IPC segment folder
 * inside it. The tests cover how the names follow TMP, TMPDIR and USERNAME, that both folders end
 * up with mode 0700, that a symbolic link or a folder owned by another user makes segment creation
 * fail, and what opening a segment removes from the base folder. HvTestEnvironment places these
 * folders inside each test's own temporary folder.
 */
#include "CHVIPC.h"
#include "HvSharedFolder.h"
#include "HvTestEnvironment.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kName[] = "__hvTestSegment";

// lstat reports on a link itself rather than on its target. The result keeps the permission and
// special bits, or is -1 when the path does not exist.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Returns true only when creation throws CHVIPC_NEWALLOC_FAILURE. Success, or any other int code,
// gives false.
bool createFails()
{
    try {
        CHVIPC::createBytes(kName, 10);
    } catch (int code) {
        return code == CHVIPC_NEWALLOC_FAILURE;
    }
    return false;
}

} // namespace

class TestHvSharedFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderNames_data();
    void folderNames();
    void foldersAreCreatedPrivate();
    void ownFolderOpenToOthersIsTightened();
    void symbolicLinkIsRefused_data();
    void symbolicLinkIsRefused();
    void folderOfAnotherUserIsRefused_data();
    void folderOfAnotherUserIsRefused();
    void ownLeftoversInTheBaseFolderAreDeleted();

private:
    HvTestEnvironment *m_env = nullptr;
};

void TestHvSharedFolder::init()
{
    m_env = new HvTestEnvironment;
}

void TestHvSharedFolder::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

// TMP wins when it is set and not empty. An empty TMP falls through to TMPDIR, and with neither
// set the folder is /tmp. A missing USERNAME leaves the name ending in the underscore.
void TestHvSharedFolder::folderNames_data()
{
    QTest::addColumn<QByteArray>("tmp");
    QTest::addColumn<QByteArray>("tmpdir");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("base");
    QTest::newRow("TMP wins") << QByteArray("/t1") << QByteArray("/t2") << QByteArray("ann")
                              << "/t1/boost_interprocess_ann";
    QTest::newRow("empty TMP: system temporary folder") << QByteArray("") << QByteArray("/t2") << QByteArray("ann")
                                                         << "/t2/boost_interprocess_ann";
    QTest::newRow("no temporary variables") << QByteArray() << QByteArray() << QByteArray("ann")
                                            << "/tmp/boost_interprocess_ann";
    QTest::newRow("no USERNAME") << QByteArray("/t1") << QByteArray() << QByteArray()
                                 << "/t1/boost_interprocess_";
}

void TestHvSharedFolder::folderNames()
{
    QFETCH(QByteArray, tmp);
    QFETCH(QByteArray, tmpdir);
    QFETCH(QByteArray, user);
    QFETCH(QString, base);
    // TMPDIR is put back after the names are read, including whether it was set at all.
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    // A null QByteArray unsets the variable, while an empty but non-null one sets it to the empty
    // string. This is how the "empty TMP" row differs from the row with no temporary variables.
    auto setOrUnset = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    setOrUnset("TMP", tmp);
    setOrUnset("TMPDIR", tmpdir);
    setOrUnset("USERNAME", user);
    const QString gotBase = QString::fromStdString(HvSharedFolder::baseFolder());
    const QString gotSegments = QString::fromStdString(HvSharedFolder::segmentFolder());
    setOrUnset("TMPDIR", hadTmpdir ? oldTmpdir : QByteArray());
    QCOMPARE(gotBase, base);
    QCOMPARE(gotSegments, base + "/Halvane_IPC");
}

void TestHvSharedFolder::foldersAreCreatedPrivate()
{
    // Creating one segment makes both folders with mode 0700 and two files in the segment folder:
    // the segment and its name followed by "Info".
    QCOMPARE(HvTestEnvironment::baseFolder(), m_env->tempFolder() + "/boost_interprocess_hvtester");
    auto seg = CHVIPC::createBytes(kName, 10);
    QCOMPARE(modeOf(HvTestEnvironment::baseFolder()), 0700);
    QCOMPARE(modeOf(HvTestEnvironment::segmentFolder()), 0700);
    QVERIFY(QFile::exists(HvTestEnvironment::segmentFolder() + "/" + kName));
    QVERIFY(QFile::exists(HvTestEnvironment::segmentFolder() + "/" + kName + "Info"));
}

void TestHvSharedFolder::ownFolderOpenToOthersIsTightened()
{
    // The existing folders are opened up to 0777 and 0755. Creating a segment must narrow both
    // back to 0700.
    QVERIFY(QDir().mkpath(HvTestEnvironment::segmentFolder()));
    ::chmod(HvTestEnvironment::baseFolder().toLocal8Bit().constData(), 0777);
    ::chmod(HvTestEnvironment::segmentFolder().toLocal8Bit().constData(), 0755);
    auto seg = CHVIPC::createBytes(kName, 10);
    QCOMPARE(modeOf(HvTestEnvironment::baseFolder()), 0700);
    QCOMPARE(modeOf(HvTestEnvironment::segmentFolder()), 0700);
}

void TestHvSharedFolder::symbolicLinkIsRefused_data()
{
    QTest::addColumn<bool>("linkBase");
    QTest::newRow("base folder") << true;
    QTest::newRow("segment folder") << false;
}

// Either folder is replaced by a link to another folder. Creation must fail without writing into
// the link's target, the link is left in place, and prepare throws an interprocess_exception whose
// text mentions the symbolic link.
void TestHvSharedFolder::symbolicLinkIsRefused()
{
    QFETCH(bool, linkBase);
    const QString elsewhere = m_env->tempFolder() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    if (!linkBase)
        QVERIFY(QDir().mkpath(HvTestEnvironment::baseFolder()));
    const QString link = linkBase ? HvTestEnvironment::baseFolder() : HvTestEnvironment::segmentFolder();
    QVERIFY(QFile::link(elsewhere, link));

    QVERIFY(createFails());
    QVERIFY(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    try {
        HvSharedFolder::prepare();
        QFAIL("a linked folder was accepted");
    } catch (const boost::interprocess::interprocess_exception &e) {
        QVERIFY2(QString(e.what()).contains("symbolic link"), e.what());
    }
}

void TestHvSharedFolder::folderOfAnotherUserIsRefused_data()
{
    symbolicLinkIsRefused_data();
}

void TestHvSharedFolder::folderOfAnotherUserIsRefused()
{
    QFETCH(bool, linkBase);
    // Changing a folder's owner needs root, so without root the test is skipped rather than
    // failed.
    if (::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    QVERIFY(QDir().mkpath(HvTestEnvironment::segmentFolder()));
    const QString foreign = linkBase ? HvTestEnvironment::baseFolder() : HvTestEnvironment::segmentFolder();
    // After the owner changes, creation fails and the segment folder stays empty.
    QCOMPARE(::chown(foreign.toLocal8Bit().constData(), 65534, 65534), 0);
    QVERIFY(createFails());
    QVERIFY(QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestHvSharedFolder::ownLeftoversInTheBaseFolderAreDeleted()
{
    const QString base = HvTestEnvironment::baseFolder();
    // One segment stays in use the whole time. Opening it must clear the base folder's leftovers
    // and leave that segment's guard intact.
    auto live = CHVIPC::createBytes("__hvLiveSegment", 10);
    QVERIFY(QDir().mkpath(base + "/oldrun/deeper"));
    QFile(base + "/oldrun/deeper/photo").open(QIODevice::WriteOnly);
    QFile(base + "/stray").open(QIODevice::WriteOnly);
    const QString outside = m_env->tempFolder() + "/keep-me";
    QVERIFY(QFile(outside).open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkpath(m_env->tempFolder() + "/keep-dir"));
    QFile(m_env->tempFolder() + "/keep-dir/inside").open(QIODevice::WriteOnly);
    // The links point outside the base folder. Removing them must not remove the file or the
    // folder contents that they point to.
    QVERIFY(QFile::link(outside, base + "/link-to-file"));
    QVERIFY(QFile::link(m_env->tempFolder() + "/keep-dir", base + "/link-to-dir"));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // A file owned by another user is expected to stay in place. It can only be made when
        // running as root.
        QFile(base + "/foreign").open(QIODevice::WriteOnly);
        QCOMPARE(::chown((base + "/foreign").toLocal8Bit().constData(), 65534, 65534), 0);
    }

    auto opened = CHVIPC::open("__hvLiveSegment");

    QStringList expected{"Halvane_IPC"};
    if (asRoot)
        expected.append("foreign");
    // QDir::System also lists links and other special entries, so a link that is left behind would
    // show up here.
    QCOMPARE(QDir(base).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name), expected);
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(m_env->tempFolder() + "/keep-dir/inside"));
    QVERIFY(live->guardIntact());
    QVERIFY(opened->guardIntact());
}

QTEST_APPLESS_MAIN(TestHvSharedFolder)
#include "tst_HvSharedFolder.moc"
