// The in-memory trace: its line forms and the dump.

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "HvTraceLog.h"

class tst_HvTraceLog : public QObject
{
    Q_OBJECT

private slots:
    void lineForms_data();
    void lineForms();
    void markersPrintAsAddresses();
    void dumpWritesEverythingAndClosesTheLog();
    void failedDumpKeepsNothingOnDisk();
    void oneLiveLogPerProcess();
};

void tst_HvTraceLog::lineForms_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("line");
    // Each entry is written as "name - value" and ends with a newline.
    QTest::newRow("integer") << QVariant(-42) << QByteArray("HQ-x - -42\n");
    QTest::newRow("double") << QVariant(0.5) << QByteArray("HQ-x - 0.5\n");
    QTest::newRow("text") << QVariant(QStringLiteral("ja_JP")) << QByteArray("HQ-x - ja_JP\n");
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 6));
    // The date-time uses QDateTime::toString's default form, converted to local 8-bit text.
    QTest::newRow("date-time") << QVariant(when) << ("HQ-x - " + when.toString().toLocal8Bit() + "\n");
}

void tst_HvTraceLog::lineForms()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, line);
    HvTraceLog log;
    log.trace("HQ-x", value);
    QCOMPARE(log.contents(), line);
}

void tst_HvTraceLog::markersPrintAsAddresses()
{
    HvTraceLog log;
    // A pointer value is printed as 16 upper-case hex digits with zero padding.
    const void *object = reinterpret_cast<const void *>(quintptr(0xABCDEF12));
    log.trace("HQ-object", object);
    // A character literal is printed as its address, not its text, so only the 16-digit form is
    // checked.
    log.trace("HQ-marker", "begin");
    const QList<QByteArray> lines = log.contents().split('\n');
    QCOMPARE(lines[0], QByteArray("HQ-object - 00000000ABCDEF12"));
    QVERIFY(QRegularExpression(QStringLiteral("^HQ-marker - [0-9A-F]{16}$")).match(QString(lines[1])).hasMatch());
}

void tst_HvTraceLog::dumpWritesEverythingAndClosesTheLog()
{
    QTemporaryDir dir;
    HvTraceLog log;
    log.trace("first", QVariant(1));
    log.trace("second", QVariant(2));
    const QString path = dir.filePath(QStringLiteral("hvtrace.txt"));
    // After dump, later traces are neither written to the file nor kept: the file holds only the
    // first two lines.
    log.dump(path);
    log.trace("after the dump", QVariant(3));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first - 1\nsecond - 2\n"));
    QVERIFY(!log.contents().contains("after the dump"));
}

void tst_HvTraceLog::failedDumpKeepsNothingOnDisk()
{
    HvTraceLog log;
    log.trace("kept", QVariant(1));
    // A cancelled save dialog gives an empty path.
    log.dump(QString());
    // A folder that does not exist creates no file; the log stays open and keeps collecting.
    log.dump(QStringLiteral("/nonexistent-folder/hvtrace.txt"));
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent-folder/hvtrace.txt")));
    log.trace("still open", QVariant(2));
    QCOMPARE(log.contents(), QByteArray("kept - 1\nstill open - 2\n"));
}

void tst_HvTraceLog::oneLiveLogPerProcess()
{
    // current() is null while no log exists, points at a log during its lifetime and is null again
    // after it is destroyed. This holds only while no other HvTraceLog is alive in the process.
    QVERIFY(!HvTraceLog::current());
    {
        HvTraceLog log;
        QCOMPARE(HvTraceLog::current(), &log);
    }
    QVERIFY(!HvTraceLog::current());
}

QTEST_GUILESS_MAIN(tst_HvTraceLog)
#include "tst_HvTraceLog.moc"
