/*
 * Drives the filters module as the main window does. It sets up a filter script and runs it,
 * changes parameters through the text and value setters, takes snapshots and resets, relays
 * progress, and cancels a run that a parameter change interrupts. write() builds each script from
 * a name line, a per-test top part, a fixed setupFilter() that declares two UI groups, and a
 * per-test doFilter(). The 400×300 images hold 10 for input and 0 for output, with no mask. The
 * tests expect 1 for success, 13 when a run or set-up is refused, 14 for a cancelled run, 15 for a
 * script error and 6 when a plug-in step fails.
 */
#include <QtTest>
#include <QtWidgets>

#include "EngineFixture.h"
#include "HVEffect.h"
#include "HVFilterUI.h"
#include "HVFiltersAndEffectsModule.h"

// The module as the main window drives it: set-up, runs, parameter setters, progress, cancel.
class TestScriptHost : public QObject
{
    Q_OBJECT

private:
    EngineFixture *m_fx = nullptr;
    HVFiltersAndEffectsModule *m_module = nullptr;
    HVPImage *m_input = nullptr;
    HVPImage *m_output = nullptr;

    // The module keeps groups and parameters under keys with a number in front, such as "1Star
    // Settings", "2Main", "0Mode", "10Size", "11Tint", "12Where" and "14Focal Plane Position". The
    // tests pass these group keys to the setters and give parameter names either numbered or
    // plain.
    const QByteArray m_declarations =
        "function setupFilter() {\n"
        "  HV.addUIGroup('Star Settings', '');\n"
        "  HV.addParameter('Star Settings', 'Mode', 'list', '');\n"
        "  HV.setParameter('Star Settings', 'Mode', ['Combined', 'Stars Only'], 'Combined', 'combobox');\n"
        "  HV.addUIGroup('Main', '');\n"
        "  HV.addParameter('Main', 'Size', 'slider', '');\n"
        "  HV.setParameter('Main', 'Size', 0, 10, 2, '%4.2f');\n"
        "  HV.addParameter('Main', 'Tint', 'colorpicker', '');\n"
        "  HV.addParameter('Main', 'Where', 'centerselect', '');\n"
        "  HV.addParameter('Main', 'Select Focal Plane', 'centerselect', '');\n"
        "  HV.addParameter('Main', 'Focal Plane Position', 'slider', '');\n"
        "  HV.setParameter('Main', 'Focal Plane Position', 0, 255, 0, '%3.0f');\n"
        "}\n";

    QString write(const QByteArray &top, const QByteArray &doFilter)
    {
        // Always the same "host.js", so each call replaces the previous script.
        return m_fx->writeScript("host.js", "HV.filtername = 'Host';\n" + top + "\n" + m_declarations +
                                                "function doFilter() {\n" + doFilter + "\n}\n");
    }
    int setUp(const QByteArray &doFilter = "HV.prepareEffect('copy'); HV.applyFinalEffect();",
              const QByteArray &top = "HV.effectsused = ['copy'];")
    {
        return m_module->setupFilter(QFileInfo(write(top, doFilter)));
    }
    ParameterRecord param(const QString &group, const QString &key)
    {
        // value() on an unknown group gives null, and the result is dereferenced, so callers must
        // name an existing group key.
        return m_module->parameterGroups().value(group)->parameters.value(key);
    }

private slots:
    void init()
    {
        m_fx = new EngineFixture;
        m_module = new HVFiltersAndEffectsModule(nullptr, QString(), EngineFixture::pluginsFolder(), "/masks");
        m_input = m_fx->image(400, 300, 10);
        m_output = m_fx->image(400, 300, 0);
        m_module->setImages({m_input}, {}, {m_output});
    }
    void cleanup()
    {
        delete m_module;
        delete m_fx;
    }

    // The module is rebuilt over the filters folder so that the scan evaluates host.js. Without
    // setupFilter(), doFilter() is refused with 13, and the script's doFilter() never runs, so
    // about stays empty.
    void doFilterBeforeSetUpIsRefused()
    {
        // Scanning evaluates the file but sets nothing up.
        write("", "HV.about = 'ran';");
        delete m_module;
        m_module = new HVFiltersAndEffectsModule(nullptr, m_fx->filtersFolder(), QString(), QString());
        QCOMPARE(m_module->filterList().keys(), QStringList{"Host"});
        QCOMPARE(m_module->doFilter(QFileInfo()), 13);
        QVERIFY(m_module->filterInfo().about.isEmpty());
    }

    void runWritesTheOutputAndReportsSuccess()
    {
        QCOMPARE(setUp(), 1);
        QCOMPARE(m_module->stateMachine().state(), HvProcessingStateMachine::Ready);
        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
        // The copy step turns 10 into 11 at the first pixel and at the last of 400 × 300.
        QCOMPARE(int(m_output->plane0[0]), 11);
        QCOMPARE(int(m_output->plane0[400 * 300 - 1]), 11);
        QCOMPARE(m_module->stateMachine().state(), HvProcessingStateMachine::Ready);
        QVERIFY(m_fx->takeMessages().isEmpty());
    }

    void setUpErrorsNameFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("top");
        QTest::addColumn<QString>("where");
        QTest::newRow("syntax error on line 5") << QByteArray("\n\n\nvar = 1;") << ":5: SyntaxError";
        QTest::newRow("error inside setupFilter()")
            << QByteArray("HV.effectsused = [];\nfunction setupFilter() {\n  undefinedCall();\n}") << ":4: ReferenceError";
    }
    void setUpErrorsNameFileAndLine()
    {
        QFETCH(QByteArray, top);
        QFETCH(QString, where);
        // A second setupFilter defined later in the file would win, so the error case stands alone.
        const QString file = m_fx->writeScript("bad.js", "HV.filtername = 'Bad';\n" + top + "\n");
        QCOMPARE(m_module->setupFilter(QFileInfo(file)), 15);
        const QStringList messages = m_fx->takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("QtScript|" + file + where), qPrintable(messages[0]));
        // A failed set-up leaves no filter to run, so the run is refused.
        QCOMPARE(m_module->doFilter(QFileInfo()), 13);
    }

    void unreadableFileIsAScriptError()
    {
        QCOMPARE(m_module->setupFilter(QFileInfo(m_fx->filtersFolder() + "/gone.js")), 15);
        const QStringList messages = m_fx->takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith("QtScript|" + m_fx->filtersFolder() + "/gone.js:0: "));
    }

    void aScriptThatThrowsInDoFilterFails()
    {
        // Set-up succeeds because doFilter() only runs at run time. The throw stops the script
        // before applyFinalEffect, so the output stays 0.
        QCOMPARE(setUp("HV.prepareEffect('copy'); notDefined(); HV.applyFinalEffect();"), 1);
        QCOMPARE(m_module->doFilter(QFileInfo()), 15);
        QCOMPARE(m_fx->takeMessages(), QStringList{"Host|Error detected while processing filter"});
        QCOMPARE(int(m_output->plane0[0]), 0);
    }

    void colourPositionAndFocusTexts()
    {
        QCOMPARE(setUp("HV.about = [HV.colorValue('Main', 'green', 'Tint'), HV.centerPtX(), HV.centerPtY(),"
                       " HV.previousCenterPtX(0), HV.previousCenterPtY(0), HV.focalPlane(),"
                       " HV.value('Main', 'Focal Plane Position')].join(' ');"
                       "HV.prepareEffect('copy'); HV.applyFinalEffect();"),
                 1);
        // An RGB text puts red, green and blue into minimum, maximum and currentValue of the
        // colour parameter.
        m_module->setParameterText("2Main", "Tint", "RGB(10, 20, 30)");
        QCOMPARE(param("2Main", "11Tint").minimum, 10.0f);
        QCOMPARE(param("2Main", "11Tint").maximum, 20.0f);
        QCOMPARE(param("2Main", "11Tint").currentValue, 30.0f);

        m_module->setParameterText("2Main", "Where", "POS(0.25, 0.5)");
        // POS fractions give 0.25 × 400 = 100 and 0.5 × 300 = 150, and are stored in minimum and
        // maximum.
        QCOMPARE(m_module->centerPoint(), QPoint(100, 150));
        QCOMPARE(param("2Main", "12Where").minimum, 0.25f);
        QCOMPARE(param("2Main", "12Where").maximum, 0.5f);

        m_module->setParameterText("2Main", "Select Focal Plane", "FOCUS(12.7)");
        // FOCUS(12.7) sets the focal plane to 12 by truncation and writes 12.7 into the Focal
        // Plane Position slider.
        QCOMPARE(m_module->focalPlane(), 12);
        QCOMPARE(param("2Main", "14Focal Plane Position").currentValue, 12.7f);

        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
        // colorValue('green') reads the maximum (20). The centre reads 25 50 in per cent, and
        // previous centre 0 reads the same. value() shows the float 12.7 widened to double.
        QCOMPARE(m_module->filterInfo().about, QString("20 25 50 25 50 12 12.699999809265137"));
    }

    void textsThatDoNotApplyAreIgnored()
    {
        // Texts with too few parts, a numbered key, an unknown group or an unknown parameter
        // change nothing and log nothing.
        QCOMPARE(setUp(), 1);
        m_module->setParameterText("2Main", "Tint", "RGB(10)");
        m_module->setParameterText("2Main", "Where", "POS(0.3)");
        m_module->setParameterText("2Main", "14Focal Plane Position", "RGB(1, 2, 3)"); // numbered key: not found
        m_module->setParameterText("9Main", "Tint", "RGB(1, 2, 3)");
        m_module->setParameterText("2Main", "Nope", "Combined");
        QCOMPARE(param("2Main", "11Tint").maximum, 0.0f);
        QCOMPARE(param("2Main", "14Focal Plane Position").minimum, 0.0f);
        // A null QPoint shows that no POS text took effect.
        QCOMPARE(m_module->centerPoint(), QPoint());
        QVERIFY(m_fx->takeMessages().isEmpty());
    }

    void choicesAndValuesByKeyOrPlainName()
    {
        QCOMPARE(setUp(), 1);
        m_module->setParameterText("1Star Settings", "0Mode", "Stars Only");
        QCOMPARE(param("1Star Settings", "0Mode").currentChoice, QString("Stars Only"));
        m_module->setParameterText("1Star Settings", "Mode", "Combined");
        QCOMPARE(param("1Star Settings", "0Mode").currentChoice, QString("Combined"));
        m_module->setParameterValue("2Main", "10Size", 3.5);
        QCOMPARE(param("2Main", "10Size").currentValue, 3.5f);
        // A plain parameter name is accepted together with an id.
        m_module->setParameterValueWithId("2Main", "Size", 8, 4.5);
        QCOMPARE(param("2Main", "10Size").currentValue, 4.5f);
        m_module->setParameterValue("Main", "Size", 9); // a plain group name is not a key
        QCOMPARE(param("2Main", "10Size").currentValue, 4.5f);
    }

    void snapshotValuesApplyBackAndResetRestoresDefaults()
    {
        QCOMPARE(setUp(), 1);
        m_module->setParameterValue("2Main", "Size", 7);
        m_module->setParameterText("1Star Settings", "Mode", "Stars Only");
        const ParameterGroupMap snap = m_module->parameterSnapshot();
        // resetParameters(false) restores the declared defaults (Size 2, Mode Combined) without
        // rerunning; applyParameterValues then puts the snapshot's values back.
        m_module->resetParameters(false);
        QCOMPARE(param("2Main", "10Size").currentValue, 2.0f);
        QCOMPARE(param("1Star Settings", "0Mode").currentChoice, QString("Combined"));
        m_module->applyParameterValues(snap);
        QCOMPARE(param("2Main", "10Size").currentValue, 7.0f);
        QCOMPARE(param("1Star Settings", "0Mode").currentChoice, QString("Stars Only"));
    }

    void rerunEmitsAndWarnsOnce()
    {
        QCOMPARE(setUp("HV.prepareEffect('fail'); HV.applyFinalEffect();"), 1);
        QSignalSpy updated(m_module, &HVFiltersAndEffectsModule::filterUIUpdated);
        QSignalSpy done(m_module, &HVFiltersAndEffectsModule::filterProcessingDone);
        // With true, the reset also reruns the filter: the UI update and processing-done signals
        // are each emitted once, and done carries the failing run's status with one message.
        m_module->resetParameters(true);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), 6);
        QCOMPARE(m_fx->takeMessages(), QStringList{"Host|Error occurred in Image Proc function"});
    }

    void progressIsRelayed()
    {
        // The slow effect, set to 4 steps, reports four times as k × 25000 out of 100000.
        QCOMPARE(setUp("HV.prepareEffect('slow'); HV.setValue('steps', 4); HV.applyFinalEffect();"), 1);
        QSignalSpy progress(m_module, &HVFiltersAndEffectsModule::updateProgressBar);
        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
        QCOMPARE(progress.count(), 4);
        QList<int> portions;
        for (const QList<QVariant> &call : progress) {
            portions << call.at(0).toInt();
            QCOMPARE(call.at(1).toInt(), 100000);
        }
        QCOMPARE(portions, (QList<int>{25000, 50000, 75000, 100000}));
    }

    void aChangeDuringARunCancelsIt()
    {
        QCOMPARE(setUp("HV.prepareEffect('slow'); HV.applyEffect(); HV.prepareEffect('copy'); HV.useOutputOf(1);"
                       "HV.applyFinalEffect();",
                       "HV.effectsused = ['slow', 'copy'];"),
                 1);
        QSignalSpy info(m_module, &HVFiltersAndEffectsModule::showUserInfo);
        QSignalSpy done(m_module, &HVFiltersAndEffectsModule::filterProcessingDone);
        int progressCalls = 0;
        int nestedSetUp = 0;
        // What a slider release does while the engine reports progress.
        auto connection = connect(m_module, &HVFiltersAndEffectsModule::updateProgressBar, this, [&]() {
            if (++progressCalls == 2) {
                m_module->panel()->rerunFilter();
                nestedSetUp = setUp();
            }
        });
        EngineFixture::clearPluginLog(*m_module);
        QCOMPARE(m_module->doFilter(QFileInfo()), 14);
        // Disconnected right away so the second doFilter() below is not interrupted too.
        disconnect(connection);
        QCOMPARE(progressCalls, 2);                         // stopped at the next progress call
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), 13);             // the nested request was refused
        QCOMPARE(nestedSetUp, 13);                          // and so was a set-up mid-run
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toString(), QString("Cancelling Current Processing!"));
        QCOMPARE(m_module->stateMachine().state(), HvProcessingStateMachine::Ready);
        QVERIFY(m_fx->takeMessages().isEmpty());            // an abort is silent
        QCOMPARE(int(m_output->plane0[0]), 0);
        // Only the slow step ran; the copy step never reached the plug-in.
        const QStringList log = EngineFixture::pluginLog(*m_module);
        QCOMPARE(log.filter("apply").size(), 1);
        // Being stopped is no lasting fault: the next run works.
        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
        // That run passes through slow and then copy, so 10 becomes 12.
        QCOMPARE(int(m_output->plane0[0]), 12);
    }

    void filterInfoCopiesTheProperties()
    {
        // Each HV property is copied into FilterInfo, and boolean values come back as 1.
        QCOMPARE(setUp("", "HV.provider = 'P'; HV.url = 'http://example.com/'; HV.email = 'a@example.com';"
                           "HV.about = 'About'; HV.genres = ['g1', 'g2']; HV.effectsused = ['copy', 'slow'];"
                           "HV.allowtuning = true; HV.formatsupport = 3; HV.needsInputMask = true; HV.zoomsupport = 2;"),
                 1);
        const FilterInfo info = m_module->filterInfo();
        QCOMPARE(info.filterName, QString("Host"));
        QCOMPARE(info.provider, QString("P"));
        QCOMPARE(info.url, QString("http://example.com/"));
        QCOMPARE(info.email, QString("a@example.com"));
        QCOMPARE(info.about, QString("About"));
        QCOMPARE(info.genres, (QStringList{"g1", "g2"}));
        QCOMPARE(info.effectsUsed, (QStringList{"copy", "slow"}));
        QCOMPARE(info.allowTuning, 1);
        QCOMPARE(info.formatSupport, 3);
        QCOMPARE(info.needsInputMask, 1);
        QCOMPARE(info.zoomSupport, 2);
    }

    void panelHeaderWithoutTuning()
    {
        // Without tuning, the panel shows one notice label. A second buildPanel replaces the panel
        // instead of adding to it, leaving three layout items; after a set-up with tuning the
        // label is gone and two items remain.
        QCOMPARE(setUp("", "HV.allowtuning = false;"), 1);
        QWidget parent;
        auto *layout = new QVBoxLayout(&parent);
        m_module->buildPanel(&parent, layout, 210);
        QList<QLabel *> labels = parent.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels[0]->text().contains("Fine tuning not available for this filter!"));
        m_module->buildPanel(&parent, layout, 210); // rebuilt, not doubled
        QCOMPARE(parent.findChildren<QLabel *>().size(), 1);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(setUp("", "HV.allowtuning = true;"), 1);
        m_module->buildPanel(&parent, layout, 210);
        QCOMPARE(parent.findChildren<QLabel *>().size(), 0);
        QCOMPARE(layout->count(), 2);
    }
};

QTEST_MAIN(TestScriptHost)
#include "tst_scripthost.moc"
