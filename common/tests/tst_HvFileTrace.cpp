// The trace file shared by both programs: only with HVTRACE, in the documents folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "HvFileTrace.h"
#include "HvUserFolders.h"

// Tests HvFileTrace and HvUserFolders::documents against a temporary home folder.
class tst_HvFileTrace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void documentsFolderFollowsTheUserDirs_data();
    void documentsFolderFollowsTheUserDirs();
    void nothingWithoutHvtrace();
    void linesAreAppended();
    void startHeaderBeginsAfresh();

private:
    QByteArray traceFile() const;
    std::unique_ptr<QTemporaryDir> m_home;
};

// Each test gets a new home with a Documents folder and no HVTRACE, so tracing stays off unless a
// test turns it on.
void tst_HvFileTrace::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral(".config")).toLocal8Bit());
    QDir(m_home->path()).mkpath(QStringLiteral("Documents"));
    qunsetenv("HVTRACE");
}

// HVTRACE is unset again so a test that turned it on does not affect the next one.
void tst_HvFileTrace::cleanup()
{
    qunsetenv("HVTRACE");
}

QByteArray tst_HvFileTrace::traceFile() const
{
    QFile file(m_home->filePath(QStringLiteral("Documents/hvtrace.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void tst_HvFileTrace::documentsFolderFollowsTheUserDirs_data()
{
    QTest::addColumn<QByteArray>("userDirs");
    QTest::addColumn<QString>("documents");
    // An expected value starting with '=' is an absolute path; otherwise it is appended to the
    // temporary home. "$HOME/" on its own falls back to Documents.
    QTest::newRow("no file") << QByteArray() << "/Documents";
    QTest::newRow("relative to home") << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n") << "/Papers";
    QTest::newRow("absolute") << QByteArray("# comment\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n") << "=/srv/docs";
    QTest::newRow("home itself means none") << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/\"\n") << "/Documents";
}

void tst_HvFileTrace::documentsFolderFollowsTheUserDirs()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, documents);
    if (!userDirs.isEmpty()) {
        QDir(m_home->path()).mkpath(QStringLiteral(".config"));
        QFile file(m_home->filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(userDirs);
    }
    const QString expected = documents.startsWith('=') ? documents.mid(1) : m_home->path() + documents;
    QCOMPARE(QString::fromStdString(HvUserFolders::documents()), expected);
}

void tst_HvFileTrace::nothingWithoutHvtrace()
{
    // Without HVTRACE, not even startHeader creates the file.
    HvFileTrace::startHeader("HA-PluginMain()");
    HvFileTrace::text("HA-x", "y");
    HvFileTrace::number("HA-n", 3);
    QCOMPARE(traceFile(), QByteArray("<none>"));
}

void tst_HvFileTrace::linesAreAppended()
{
    qputenv("HVTRACE", ""); // present, whatever its value
    // Each line is "label - value": numbers in signed decimal, addresses as 16 zero-padded
    // uppercase hex digits.
    HvFileTrace::text("HA-createSharedMem(), exception", "CHVIPC_MEMALLOC_FAILURE");
    HvFileTrace::number("HA-selector", -1000);
    HvFileTrace::address("HA-data", reinterpret_cast<const void *>(quintptr(0x1F)));
    QCOMPARE(traceFile(), QByteArray("HA-createSharedMem(), exception - CHVIPC_MEMALLOC_FAILURE\n"
                                     "HA-selector - -1000\n"
                                     "HA-data - 000000000000001F\n"));
}

void tst_HvFileTrace::startHeaderBeginsAfresh()
{
    qputenv("HVTRACE", "1");
    HvFileTrace::text("HA-old", "line");
    // startHeader drops the earlier line and writes a new header of 13 lines before the next
    // entry.
    HvFileTrace::startHeader("HA-PluginMain()");
    HvFileTrace::text("HA-new", "line");
    const QList<QByteArray> lines = traceFile().split('\n');
    // The 14 lines plus the empty piece after the final newline make 15 parts.
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines[0], QByteArray("HA-PluginMain() new session"));
    QCOMPARE(lines[1], QByteArray("System Information:"));
    QCOMPARE(lines[2], QByteArray("==================="));
    const char *fields[] = {"OEM ID: ", "Processor Architecture: ", "CPU Level: ", "CPU Revision: ",
                            "Number of CPUs: ", "Min Address: ", "Max Address: ", "Page size: ",
                            "Windows Version: "};
    for (int i = 0; i < 9; ++i)
        QVERIFY2(lines[3 + i].startsWith(fields[i]), lines[3 + i].constData());
    // "Number of CPUs: " is 16 characters long, so the count that follows must be at least 1.
    QVERIFY(lines[7].mid(16).toUInt() >= 1);
    // "Page size: " is 11 characters long; the value must match the system page size.
    QCOMPARE(lines[10].mid(11).toUInt(), uint(sysconf(_SC_PAGESIZE)));
    QCOMPARE(lines[12], QByteArray("==================="));
    QCOMPARE(lines[13], QByteArray("HA-new - line"));
}

QTEST_GUILESS_MAIN(tst_HvFileTrace)
#include "tst_HvFileTrace.moc"
