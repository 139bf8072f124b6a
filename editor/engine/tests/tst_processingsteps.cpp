/*
 * Tests chains of effect steps built by a filter's doFilter() script through the HV object.
 * prepareEffect picks an effect; setValue and the use calls set its parameters and its inputs.
 * applyEffect runs the effect as a numbered step whose output is kept, and applyFinalEffect runs
 * the last step into the caller's output image and ends the chain. Each test writes a script, sets
 * it up and runs it once through run(), then reads what the test plug-in logged: "apply" lines
 * with the inputs, masks, output and progress step it received, and "deAlloc" lines for released
 * outputs. The 8×4 images are filled with 10 (input), 200 (mask) and 0 (output).
 */
#include <QtTest>

#include "EngineFixture.h"
#include "HVEffect.h"
#include "HVFiltersAndEffectsModule.h"

// Chains of effect steps as doFilter() scripts run them, seen through the test plug-in's log.
class TestProcessingSteps : public QObject
{
    Q_OBJECT

private:
    EngineFixture *m_fx = nullptr;
    HVFiltersAndEffectsModule *m_module = nullptr;
    HVPImage *m_input = nullptr;
    HVPImage *m_mask = nullptr;
    HVPImage *m_output = nullptr;

    // Sets up a filter with `doFilter` as its processing body, runs it once and returns the status.
    int run(const QByteArray &doFilter, const QByteArray &effectsUsed = "['copy']")
    {
        const QString file = m_fx->writeScript(
            "steps.js", "HV.filtername = 'Steps';\nHV.effectsused = " + effectsUsed +
                            ";\nfunction setupFilter() {}\nfunction doFilter() {\n" + doFilter + "\n}\n");
        // A failed set-up returns -1, a value the module never returns, so the caller's QCOMPARE
        // fails visibly.
        if (m_module->setupFilter(QFileInfo(file)) != 1)
            return -1;
        // The log is cleared after set-up so that only what doFilter() did is checked.
        EngineFixture::clearPluginLog(*m_module);
        return m_module->doFilter(QFileInfo());
    }
    QStringList applied() const { return EngineFixture::pluginLog(*m_module).filter(QRegularExpression("^apply")); }
    QStringList released() const { return EngineFixture::pluginLog(*m_module).filter(QRegularExpression("^deAlloc")); }
    // Scripts report values by writing them to HV.about, which filterInfo() returns.
    QString about() const { return m_module->filterInfo().about; }

private slots:
    void init()
    {
        m_fx = new EngineFixture;
        // A fresh module per test, with only the plug-ins folder and "/masks" as its mask folder;
        // the mask-file test expects that prefix.
        m_module = new HVFiltersAndEffectsModule(nullptr, QString(), EngineFixture::pluginsFolder(), "/masks");
        m_input = m_fx->image(8, 4, 10);
        m_mask = m_fx->image(8, 4, 200);
        m_output = m_fx->image(8, 4, 0);
        // Tests that need missing images call setImages again after this.
        m_module->setImages({m_input}, {m_mask}, {m_output});
    }
    void cleanup()
    {
        // The module goes first because it holds pointers to images the fixture made.
        delete m_module;
        delete m_fx;
    }

    void chainsFeedEachStepTheChosenOutputs_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<int>("output");
        // Step 1 reads the input (10) and with gain 1 gives 11; step 2 reads step 1's output (11)
        // and with gain 5 gives 16.
        const QByteArray two = "HV.prepareEffect('copy'); HV.setValue('gain', 1); HV.applyEffect();"
                               "HV.prepareEffect('copy'); HV.useOutputOf(1); HV.setValue('gain', 5); HV.applyEffect();";
        QTest::newRow("useOutputOf") << two + "HV.prepareEffect('copy'); HV.useOutputOf(1); HV.applyFinalEffect();"
                                     << QStringList{"10", "11", "11"} << 12;
        // Step 0 stands for the filter's input image. Several chosen inputs show up
        // comma-separated in the log, and the final output follows the first of them: 11 gives 12,
        // and 10 gives 11.
        QTest::newRow("useSteps 1 and 2") << two + "HV.prepareEffect('copy'); HV.useSteps([1, 2]); HV.applyFinalEffect();"
                                          << QStringList{"10", "11", "11,16"} << 12;
        QTest::newRow("useSteps 0 and 2") << two + "HV.prepareEffect('copy'); HV.useSteps([0, 2]); HV.applyFinalEffect();"
                                          << QStringList{"10", "11", "10,16"} << 11;
        QTest::newRow("no selection takes the input")
            << two + "HV.prepareEffect('copy'); HV.applyFinalEffect();" << QStringList{"10", "11", "10"} << 11;
        // The selection is discarded because prepareEffect comes after it, so the final step reads
        // the input (10).
        QTest::newRow("prepareEffect clears the selection")
            << two + "HV.useOutputOf(2); HV.prepareEffect('copy'); HV.applyFinalEffect();"
            << QStringList{"10", "11", "10"} << 11;
    }
    void chainsFeedEachStepTheChosenOutputs()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, inputs);
        QFETCH(int, output);
        QCOMPARE(run(script), 1);
        const QStringList log = applied();
        QCOMPARE(log.size(), inputs.size());
        // Each apply line must show exactly the expected "in=" list for its step.
        for (int i = 0; i < log.size(); ++i)
            QVERIFY2(log[i].contains(" in=" + inputs[i] + " "), qPrintable(log[i]));
        QVERIFY(log.last().endsWith("out=2")); // the final step writes into the caller's image
        QCOMPARE(int(m_output->plane0[0]), output);
        // Both intermediate outputs are given back when the chain ends, and only then.
        QCOMPARE(released(), (QStringList{"deAlloc 11", "deAlloc 16"}));
    }

    // Each step logs step=position/100000, where position is the step number times 100000 divided
    // by the count of effectsused, taken with integer division. With three effects the quotient is
    // 33333, so step 5 gives 166665. Positions go past 100000 when steps outnumber effects, and a
    // list of one effect or none gives 100000 on every step.
    void stepNumbersAndTheirProgressPositions_data()
    {
        QTest::addColumn<QByteArray>("effectsUsed");
        QTest::addColumn<QStringList>("positions");
        QTest::newRow("four effects, five steps") << QByteArray("['a', 'b', 'c', 'd']")
                                                  << QStringList{"25000", "50000", "75000", "100000", "125000"};
        QTest::newRow("three effects") << QByteArray("['a', 'b', 'c']")
                                       << QStringList{"33333", "66666", "99999", "133332", "166665"};
        QTest::newRow("one effect") << QByteArray("['a']")
                                    << QStringList{"100000", "100000", "100000", "100000", "100000"};
        QTest::newRow("none") << QByteArray("[]") << QStringList{"100000", "100000", "100000", "100000", "100000"};
    }
    void stepNumbersAndTheirProgressPositions()
    {
        QFETCH(QByteArray, effectsUsed);
        QFETCH(QStringList, positions);
        QCOMPARE(run("var r = [];"
                     "for (var i = 0; i < 4; ++i) { HV.prepareEffect('copy'); r.push(HV.applyEffect()); }"
                     "HV.prepareEffect('copy'); r.push(HV.applyFinalEffect()); HV.about = r.join(',');",
                     effectsUsed),
                 1);
        // applyEffect returns the step numbers 1 to 4; applyFinalEffect returns 0 here.
        QCOMPARE(about(), QString("1,2,3,4,0"));
        QStringList seen;
        for (const QString &line : applied())
            seen << line.section("step=", 1).section('/', 0, 0);
        QCOMPARE(seen, positions);
        QVERIFY(applied().first().contains("/100000 "));
    }

    void maskStepOutputBecomesTheMask()
    {
        QCOMPARE(run("HV.prepareEffect('copy'); HV.applyEffect();"
                     "HV.prepareEffect('copy'); HV.useMaskOutputOf(1); HV.applyFinalEffect();"),
                 1);
        // The first step gets the mask image (200); after useMaskOutputOf(1), the second step gets
        // step 1's output (11) as its mask.
        QVERIFY(applied()[0].contains("masks=200 "));
        QVERIFY(applied()[1].contains("masks=11 "));
    }

    void referencesToStepsNotRunYet_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("named");
        QTest::newRow("useOutputOf before any step") << QByteArray("HV.prepareEffect('copy'); HV.useOutputOf(1);") << "1";
        QTest::newRow("useSteps beyond") << QByteArray("HV.prepareEffect('copy'); HV.applyEffect(); HV.useSteps([1, 2]);")
                                         << "Invalid input steps";
    }
    void referencesToStepsNotRunYet()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, named);
        // A reference to a step that has not run gives 15 and two messages: the parameter
        // mismatch, which names the bad reference, then the generic processing error.
        QCOMPARE(run(script + "HV.applyFinalEffect();"), 15);
        const QStringList messages = m_fx->takeMessages();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].startsWith("Steps|Filter Parameter Mismatch For Effect: copy\nIn filter function:doFilter() "),
                 qPrintable(messages[0]));
        QVERIFY2(messages[0].endsWith("\n" + named + " not found !"), qPrintable(messages[0]));
        QCOMPARE(messages[1], QString("Steps|Error detected while processing filter"));
        // A script fault lasts until the filter is set up again.
        QCOMPARE(m_module->doFilter(QFileInfo()), 15);
    }

    void stepInputsThatAreNotStoredNeverReachThePlugin_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("named");
        // freeOutputOf(1) releases step 1's output (the "deAlloc 11" line). Any later reference to
        // it, a negative step or a step that never ran is refused before the second step reaches
        // the plug-in.
        const QByteArray one = "HV.prepareEffect('copy'); HV.applyEffect(); HV.freeOutputOf(1); HV.prepareEffect('copy');";
        QTest::newRow("freed output") << one + "HV.useOutputOf(1);" << "1";
        QTest::newRow("freed output in useSteps") << one + "HV.useSteps([0, 1]);" << "1";
        QTest::newRow("freed mask output") << one + "HV.useMaskOutputOf(1);" << "1";
        QTest::newRow("negative step") << one + "HV.useOutputOf(-2);" << "-2";
        QTest::newRow("mask step never run") << one + "HV.useMaskOutputOf(7);" << "7";
    }
    void stepInputsThatAreNotStoredNeverReachThePlugin()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, named);
        QCOMPARE(run(script + "HV.applyFinalEffect();"), 15);
        QCOMPARE(applied().size(), 1); // only the first step ran
        QCOMPARE(released(), QStringList{"deAlloc 11"});
        const QStringList messages = m_fx->takeMessages();
        // value(0) gives an empty string when no message came, so the check fails instead of
        // reading out of range.
        QVERIFY2(messages.value(0).endsWith("Last call: applyEffect\n" + named + " not found !"),
                 qPrintable(messages.value(0)));
    }

    void missingInputImageNeverReachesThePlugin()
    {
        // Without an input image the step is refused before the plug-in, and the message names the
        // input image.
        m_module->setImages({}, {}, {m_output});
        QCOMPARE(run("HV.prepareEffect('copy'); HV.applyFinalEffect();"), 15);
        QVERIFY(applied().isEmpty());
        QVERIFY(m_fx->takeMessages().value(0).endsWith("input image not found !"));
    }

    void setValueNeedsAPreparedEffectAndAKnownKey()
    {
        // setValue before any prepareEffect fails and names the key. After prepareEffect, keys are
        // matched by exact case, so 'Gain' is not 'gain'.
        QCOMPARE(run("HV.setValue('gain', 2);"), 15);
        QVERIFY(m_fx->takeMessages().value(0).endsWith("Last call: setValue\ngain not found !"));
        QCOMPARE(run("HV.prepareEffect('copy'); HV.setValue('Gain', 2); HV.applyFinalEffect();"), 15);
        QVERIFY(m_fx->takeMessages().value(0).endsWith("Gain not found !"));
        QVERIFY(applied().isEmpty());
    }

    void unknownEffect()
    {
        // An unknown effect name gives 3. The mismatch message leaves the effect name empty,
        // because no effect was prepared.
        QCOMPARE(run("HV.prepareEffect('Nothing'); HV.applyFinalEffect();"), 3);
        QCOMPARE(m_fx->takeMessages(),
                 (QStringList{"Steps|Filter Parameter Mismatch For Effect: \nIn filter function:doFilter() "
                              "Last call: prepareEffect\nNothing not found !",
                              "Steps|Effect Plugin not found"}));
    }

    void noPluginsAtAll()
    {
        delete m_module;
        // A module without a plug-ins folder also gives 3 for any effect.
        m_module = new HVFiltersAndEffectsModule(nullptr, QString(), QString(), QString());
        m_module->setImages({m_input}, {}, {m_output});
        QCOMPARE(run("HV.prepareEffect('copy'); HV.applyFinalEffect();"), 3);
    }

    void aFailingStepSkipsTheRestAndEndsTheChain()
    {
        // The 'fail' step makes the run return 6 and ends the chain. The script still runs to its
        // end, but the third and final steps never reach the plug-in. Only step 1's output is
        // released, and applyFinalEffect returns 0.
        QCOMPARE(run("HV.prepareEffect('copy'); HV.applyEffect();"
                     "HV.prepareEffect('fail'); HV.useOutputOf(1); HV.applyEffect();"
                     "HV.prepareEffect('copy'); HV.useOutputOf(2); HV.applyEffect();"
                     "HV.about = HV.applyFinalEffect();"),
                 6);
        QCOMPARE(applied().size(), 2);
        QCOMPARE(released(), QStringList{"deAlloc 11"});
        QCOMPARE(about(), QString("0"));
        QCOMPARE(m_fx->takeMessages(), QStringList{"Steps|Error occurred in Image Proc function"});
        // An engine failure belongs to that run; the next run starts clean.
        EngineFixture::clearPluginLog(*m_module);
        QCOMPARE(m_module->doFilter(QFileInfo()), 6);
        // The second run gives the same status and the same two plug-in calls as the first.
        QCOMPARE(applied().size(), 2);
    }

    void unfinishedChainIsReleasedBeforeTheNextRun()
    {
        // A chain that never reaches applyFinalEffect keeps its step outputs. They are released
        // when the next run starts, and step numbers start again at 1.
        QCOMPARE(run("HV.prepareEffect('copy'); HV.applyEffect(); HV.about = HV.applyEffect();"), 1);
        QCOMPARE(about(), QString("2"));
        QVERIFY(released().isEmpty());
        EngineFixture::clearPluginLog(*m_module);
        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
        QCOMPARE(about(), QString("2")); // numbering started again at 1
        QCOMPARE(released(), (QStringList{"deAlloc 11", "deAlloc 11"}));
    }

    void maskFileReachesThePluginOnce()
    {
        // Only the first mask name set in a chain reaches the plug-in, joined to the module's
        // "/masks" folder. A later run with another name sends no mask line at all.
        QCOMPARE(run("HV.prepareEffect('copy'); HV.setMaskFilename('a.png'); HV.setMaskFilename('b.png');"
                     "HV.applyFinalEffect();"),
                 1);
        QCOMPARE(EngineFixture::pluginLog(*m_module).filter(QRegularExpression("^mask ")), QStringList{"mask /masks/a.png"});
        QCOMPARE(run("HV.prepareEffect('copy'); HV.setMaskFilename('c.png'); HV.applyFinalEffect();"), 1);
        QVERIFY(EngineFixture::pluginLog(*m_module).filter(QRegularExpression("^mask ")).isEmpty());
    }

    void sizeAndCentre()
    {
        // With the 8×4 input, width and height are 8 and 4 and the centre starts at 50 50.
        // Previous centre 0 is 33 66, previous centre 1 is 66 33, and index 2 or -1 gives 50.
        QCOMPARE(run("HV.about = [HV.width(), HV.height(), HV.centerPtX(), HV.centerPtY(),"
                     " HV.previousCenterPtX(0), HV.previousCenterPtY(0), HV.previousCenterPtX(1),"
                     " HV.previousCenterPtY(1), HV.previousCenterPtX(2), HV.previousCenterPtX(-1)].join(' ');"),
                 1);
        QCOMPARE(about(), QString("8 4 50 50 33 66 66 33 50 50"));
        // setCenterPoint(2, 3) gives 2/8 = 25 and 3/4 = 75. recordCenterPoint(4, 1) makes previous
        // centre 0 read 50 25, and the old entry 0 (33) moves to index 1.
        QCOMPARE(run("HV.setCenterPoint(2, 3); HV.recordCenterPoint(4, 1);"
                     "HV.about = [HV.centerPtX(), HV.centerPtY(), HV.previousCenterPtX(0), HV.previousCenterPtY(0),"
                     " HV.previousCenterPtX(1)].join(' ');"),
                 1);
        QCOMPARE(about(), QString("25 75 50 25 33"));
    }

    void noInputImageGivesNeutralSizeAndCentre()
    {
        // With no images, width and height fall back to 1. Neither centre call changes what is
        // read back: 50 50 and 33 stay.
        m_module->setImages({}, {}, {});
        QCOMPARE(run("HV.setCenterPoint(5, 5); HV.recordCenterPoint(5, 5);"
                     "HV.about = [HV.width(), HV.height(), HV.centerPtX(), HV.centerPtY(),"
                     " HV.previousCenterPtX(0)].join(' ');"),
                 1);
        QCOMPARE(about(), QString("1 1 50 50 33"));
    }
};

QTEST_MAIN(TestProcessingSteps)
#include "tst_processingsteps.moc"
