// Status 5 where the engine lacks a function: linked against the stand-in engine built without
// hvStarFilter, hvLensBlur, hvModifyAperture, hvHVPImageReAlloc, hvHVPImage2QImage and getErrMsg.
#include <QtTest>

#include "EffectTestRecords.h"
#include "EngineRecorder.h"
#include "HVBokehEffectPlugin.h"

class MissingFunctionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from an empty call record, so takeCalls later returns only the engine calls
    // made inside that test.
    void init() { EngineRecorder::instance().reset(); }

    void missingFunctionEndsEffect_data();
    void missingFunctionEndsEffect();
    void errorStringIsEmpty();
    void feedbackImageLeftUntouched();
    void releaseDoesNothing();
};

void MissingFunctionsTest::missingFunctionEndsEffect_data()
{
    QTest::addColumn<QString>("effect");
    // callsBefore lists, in order, the engine functions the plug-in must reach before the one that
    // is absent. An empty list means the effect stops at its very first engine call.
    QTest::addColumn<QStringList>("callsBefore");
    // The calls before the missing one have run.
    QTest::newRow("first call missing") << "starfilter" << QStringList{};
    QTest::newRow("second call missing") << "lensblur" << QStringList{"hvLensAperture"};
    QTest::newRow("third call missing") << "customblur" << QStringList{"hvLensAperture", "hvNaturalMaskGen"};
    QTest::newRow("third of four missing") << "doflensblurcustom"
                                           << QStringList{"hvLensAperture", "hvCustomMaskLoad"};
}

void MissingFunctionsTest::missingFunctionEndsEffect()
{
    QFETCH(QString, effect);
    QFETCH(QStringList, callsBefore);
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(effect);
    // A non-empty mask file name makes the custom-mask step call the engine. The doflensblurcustom
    // row depends on this to record hvCustomMaskLoad before stopping.
    plugin.setMaskFilename(QStringLiteral("/masks/aperture.png"));

    QCOMPARE(plugin.applyEffect(effect, records.io()), int(HV_STATUS_FUNCTION_MISSING));
    // Comparing the whole call list shows both that the calls before the absent function ran and
    // that nothing was called after it.
    QCOMPARE(EffectTestRecords::functionsOf(EngineRecorder::instance().takeCalls()), callsBefore);
}

void MissingFunctionsTest::errorStringIsEmpty()
{
    HVBokehEffectPlugin plugin;
    // With no error-text function to ask, errorString gives a null QString rather than failing.
    QCOMPARE(plugin.errorString(), QString());
}

void MissingFunctionsTest::feedbackImageLeftUntouched()
{
    HVBokehEffectPlugin plugin;
    EffectTestRecords records;
    plugin.libParamsMap(QStringLiteral("doflensblur"));
    // A successful run comes first, so the feedback request follows a real effect. Its calls are
    // then discarded, so the later check sees only what uiFeedbackImage does.
    QCOMPARE(plugin.applyEffect(QStringLiteral("doflensblur"), records.io()), int(HV_STATUS_SUCCESS));
    EngineRecorder::instance().takeCalls();

    HVQtImage feedback = {nullptr, 64, 7, 9, HVP_LAYOUT_BGRA32};
    // The request still reports success, but it leaves the record's width and height as they were
    // and makes no engine call.
    QCOMPARE(plugin.uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_SUCCESS));
    QCOMPARE(feedback.width, 7);
    QCOMPARE(feedback.height, 9);
    QVERIFY(EngineRecorder::instance().takeCalls().isEmpty());
}

void MissingFunctionsTest::releaseDoesNothing()
{
    EffectTestRecords records;
    {
        HVBokehEffectPlugin plugin;
        plugin.deAlloc(&records.output);
    }
    QVERIFY(EngineRecorder::instance().takeCalls().isEmpty());
}

QTEST_GUILESS_MAIN(MissingFunctionsTest)
#include "tst_missingfunctions.moc"
