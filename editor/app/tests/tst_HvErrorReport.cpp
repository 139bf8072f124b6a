// The numbered error report: its texts, and what each of its buttons does.

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "HvDialogs.h"
#include "HvErrorReport.h"
#include "HvTraceLog.h"

namespace {

// Presses the button whose text is `text` and remembers what the box showed.
struct Answer {
    // A default Answer presses nothing: operator() returns null when no button text matches.
    explicit Answer(const QString &button = QString()) : press(button) {}

    QString press;
    QString text;
    QString informative;
    QString defaultButton;
    QStringList buttons;

    // Installed as the message-box answer: it reads the box's texts, the default button and every
    // label, then returns the button to press.
    QAbstractButton *operator()(QMessageBox &box)
    {
        text = box.text();
        informative = box.informativeText();
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box.buttons()) {
            buttons << button->text();
            if (button->text() == press)
                chosen = button;
        }
        return chosen;
    }
};

} // namespace

class tst_HvErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void mainText_data();
    void mainText();
    void showsCodeDetailAndButtons();
    void dumpTraceSavesTheLog();
    void searchOpensTheKnowledgeBase();
    void cancelDoesNothingElse();
};

void tst_HvErrorReport::cleanup()
{
    // Every hook is reset after each test so a later box or file dialog is not answered by a
    // lambda holding a finished test's locals.
    HvDialogs::setMessageBoxAnswer({});
    HvDialogs::setSaveFileAnswer({});
    HvDialogs::setUrlOpener({});
}

void tst_HvErrorReport::mainText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("titled") << 2003 << "Cannot Load Image" << "Cannot Load Image - Error Code: 2003";
    // An empty title leaves only the code, without the dash separator.
    QTest::newRow("untitled") << 2008 << "" << "Error Code: 2008";
}

void tst_HvErrorReport::mainText()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QCOMPARE(HvErrorReport::mainText(code, title), text);
}

void tst_HvErrorReport::showsCodeDetailAndButtons()
{
    HvTraceLog log;
    Answer answer;
    // std::ref makes the hook use this Answer itself, so its fields can be read after show; a copy
    // would be filled instead.
    HvDialogs::setMessageBoxAnswer(std::ref(answer));
    HvErrorReport(log).show(2004, QStringLiteral("Cannot Load Image"), QStringLiteral("PNG error: bad CRC"));
    QCOMPARE(answer.text, QStringLiteral("Cannot Load Image - Error Code: 2004"));
    QVERIFY(answer.informative.startsWith(QStringLiteral("PNG error: bad CRC<p>The plug-in has encounterred an error")));
    // Three buttons in all: the two checked by name and the Cancel pressed in the last test.
    QCOMPARE(answer.buttons.size(), 3);
    QVERIFY(answer.buttons.contains(QStringLiteral("Dump Trace")));
    QVERIFY(answer.buttons.contains(QStringLiteral("Search Knowledge Base")));
    QCOMPARE(answer.defaultButton, QStringLiteral("Dump Trace"));
    // show also writes one "Error - <main text>" line into the trace.
    QCOMPARE(log.contents(), QByteArray("Error - Cannot Load Image - Error Code: 2004\n"));
}

void tst_HvErrorReport::dumpTraceSavesTheLog()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("dumped.txt"));
    HvTraceLog log;
    // Traced before the report, so the dump shows this line first.
    log.trace("HQ-Main() - begin", QVariant(1));
    Answer answer(QStringLiteral("Dump Trace"));
    HvDialogs::setMessageBoxAnswer(std::ref(answer));
    QString proposed;
    HvDialogs::setSaveFileAnswer([&](const QString &, const QString &path) {
        proposed = path;
        return target;
    });
    HvErrorReport(log).show(2002, QStringLiteral("Library Not Loaded"), QString());
    // The proposed path is Desktop/hvtrace.txt under the home folder; the hook returns the
    // temporary target instead.
    QCOMPARE(proposed, QDir::homePath() + QStringLiteral("/Desktop/hvtrace.txt"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the earlier line followed by the report's own Error line, which was written
    // before the dump.
    QCOMPARE(file.readAll(), QByteArray("HQ-Main() - begin - 1\nError - Library Not Loaded - Error Code: 2002\n"));
}

void tst_HvErrorReport::searchOpensTheKnowledgeBase()
{
    HvTraceLog log;
    Answer answer(QStringLiteral("Search Knowledge Base"));
    HvDialogs::setMessageBoxAnswer(std::ref(answer));
    QUrl opened;
    HvDialogs::setUrlOpener([&](const QUrl &url) {
        opened = url;
        return true;
    });
    HvErrorReport(log).show(2005, QStringLiteral("IPC Memory Verify Failed"), QString());
    // Only the path and the query are checked, not the host.
    QCOMPARE(opened.path(), QStringLiteral("/support/kb/index.php"));
    const QUrlQuery query(opened);
    QCOMPARE(query.queryItemValue(QStringLiteral("View")), QStringLiteral("search"));
    QCOMPARE(query.queryItemValue(QStringLiteral("s")), QStringLiteral("1"));
    // FullyDecoded turns the encoded spaces back into the plain main text.
    QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
             QStringLiteral("IPC Memory Verify Failed - Error Code: 2005"));
    QCOMPARE(query.queryItemValue(QStringLiteral("sb")), QStringLiteral("Go"));
}

void tst_HvErrorReport::cancelDoesNothingElse()
{
    HvTraceLog log;
    Answer answer(QStringLiteral("Cancel"));
    HvDialogs::setMessageBoxAnswer(std::ref(answer));
    bool asked = false;
    HvDialogs::setSaveFileAnswer([&](const QString &, const QString &) {
        asked = true;
        return QString();
    });
    // A call to either hook sets asked; Cancel must trigger neither.
    HvDialogs::setUrlOpener([&](const QUrl &) { return asked = true; });
    HvErrorReport(log).show(1, QStringLiteral("Image Proc Error"), QStringLiteral("Image Proc Trace"));
    QVERIFY(!asked);
    // The log is still open after Cancel, since only a dump closes it, so a later line is
    // appended.
    log.trace("after", QVariant(1));
    QVERIFY(log.contents().endsWith("after - 1\n"));
}

QTEST_MAIN(tst_HvErrorReport)
#include "tst_HvErrorReport.moc"
