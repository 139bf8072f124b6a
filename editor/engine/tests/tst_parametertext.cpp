/*
 * Tests HvParameterText, which parses a parameter's text into a kind and its numbers. "RGB(r, g,
 * b)" is a colour, "POS(x, y)" a position and "FOCUS(f)" a focal plane; any other text is a plain
 * choice. Markers are recognised in upper case only and are tried in the order RGB, POS, FOCUS.
 */
#include <QtTest>

#include "HvParameterText.h"

class TestParameterText : public QObject
{
    Q_OBJECT

private slots:
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("rgb");
        QTest::newRow("plain") << "RGB(10, 20, 30)" << true << QList<int>{10, 20, 30};
        QTest::newRow("spaces") << "RGB(  1,2 ,  3 )" << true << QList<int>{1, 2, 3};
        // Validity needs at least one comma. With two parts the text is valid and blue stays 0;
        // with one part it is invalid but still yields its red value.
        QTest::newRow("two parts") << "RGB(5, 6)" << true << QList<int>{5, 6, 0};
        QTest::newRow("no comma") << "RGB(7)" << false << QList<int>{7, 0, 0};
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<int>, rgb);
        const HvParameterText t(text);
        QCOMPARE(t.kind(), HvParameterText::Color);
        QCOMPARE(t.isValid(), valid);
        QCOMPARE((QList<int>{t.red(), t.green(), t.blue()}), rgb);
    }

    void positions()
    {
        const HvParameterText t("POS(0.25, 0.5)");
        QCOMPARE(t.kind(), HvParameterText::Position);
        QVERIFY(t.isValid());
        QCOMPARE(t.x(), 0.25f);
        QCOMPARE(t.y(), 0.5f);
        // A position needs both coordinates, so one number makes it invalid.
        QVERIFY(!HvParameterText("POS(0.25)").isValid());
    }

    void focus()
    {
        const HvParameterText t("FOCUS(12.7)");
        QCOMPARE(t.kind(), HvParameterText::Focus);
        QCOMPARE(t.focus(), 12.7f);
        // Spaces inside the parentheses are allowed, and a whole number parses as a float.
        QCOMPARE(HvParameterText("FOCUS( 3 )").focus(), 3.0f);
    }

    // The first marker in RGB, POS, FOCUS order found anywhere in the text decides the kind, even
    // when another marker comes earlier in the text; lower-case markers are not recognised.
    void kindIsDecidedInOrderAndCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("choice") << "Traditional Star" << int(HvParameterText::Choice);
        QTest::newRow("lower case rgb is a choice") << "rgb(1, 2, 3)" << int(HvParameterText::Choice);
        QTest::newRow("RGB wins over POS") << "POS RGB(1, 2, 3)" << int(HvParameterText::Color);
        QTest::newRow("POS wins over FOCUS") << "FOCUS POS(1, 2)" << int(HvParameterText::Position);
    }
    void kindIsDecidedInOrderAndCase()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(int(HvParameterText(text).kind()), kind);
    }
};

QTEST_GUILESS_MAIN(TestParameterText)
#include "tst_parametertext.moc"
