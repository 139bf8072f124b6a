// The editor program's exit codes, seen from outside as a user or the host sees them.

#include <QtTest>

#include "HvEditorProcessRun.h"

class tst_HvEditorProcess : public QObject
{
    Q_OBJECT

private slots:
    void failuresEndWithMinusOne_data();
    void failuresEndWithMinusOne();
};

void tst_HvEditorProcess::failuresEndWithMinusOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // A corrupted PNG from an installed system package; this row needs that file present.
    const QString corrupt = QStringLiteral(
        "/usr/share/doc/libsixel-examples/examples/images/pngsuite/corrupted/xcsn0g01.png");
    QTest::newRow("corrupt file") << QStringList {corrupt} << "Cannot Load Image - Error Code: 2004";
    QTest::newRow("missing file") << QStringList {"/nonexistent/photo.jpg"} << "Error Code: 2004";
    // With no argument at all, the expected report is -1004 rather than an image-load code.
    QTest::newRow("no argument and no host") << QStringList {} << "No Image From The Host - Error Code: -1004";
}

void tst_HvEditorProcess::failuresEndWithMinusOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const HvEditorProcessRun run =
        HvEditorProcessRun::run(qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/hvglinteffects_x64"), arguments);
    // finished is false on a timeout or crash, so a hung editor fails here.
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 255); // -1 as a process exit code
    // Reports are looked for in standard error, which is also printed when the check fails.
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(tst_HvEditorProcess)
#include "tst_HvEditorProcess.moc"
