/*
 * Drives the filters module through small generated scripts. The tests check how HV.addUIGroup and
 * HV.addParameter build keys, what the records keep, how a bad name is reported once and stops the
 * set-up's later declarations, and what a snapshot copies. Each test gets a fresh fixture and
 * module from init, and cleanup deletes the module before the fixture.
 */
#include <QtTest>

#include "EngineFixture.h"
#include "HVEffect.h"
#include "HVFiltersAndEffectsModule.h"

// Declarations and value reads as filter scripts make them through HV.
class TestDeclarations : public QObject
{
    Q_OBJECT

private:
    EngineFixture *m_fx = nullptr;
    HVFiltersAndEffectsModule *m_module = nullptr;

    // Sets up a filter whose setupFilter() body is `body`.
    int setUp(const QByteArray &body, const QByteArray &doFilter = "")
    {
        // Every script names the filter 'T', which is why recorded messages begin with 'T|'.
        const QString file = m_fx->writeScript("t.js", "HV.filtername = 'T';\nfunction setupFilter() {\n" + body +
                                                           "\n}\nfunction doFilter() {\n" + doFilter + "\n}\n");
        // Returns the module's set-up status; 1 means success in every test here.
        return m_module->setupFilter(QFileInfo(file));
    }
    QStringList keys() const
    {
        QStringList out;
        const ParameterGroupMap groups = m_module->parameterGroups();
        for (auto g = groups.begin(); g != groups.end(); ++g)
            out << g.key() + ":" + QStringList(g.value()->parameters.keys()).join(",");
        return out;
    }

private slots:
    void init()
    {
        m_fx = new EngineFixture;
        // No parent widget and empty strings for the other arguments; boxes are still caught by
        // the fixture's hook.
        m_module = new HVFiltersAndEffectsModule(nullptr, QString(), QString(), QString());
    }
    void cleanup()
    {
        delete m_module;
        delete m_fx;
    }

    void keysAndTheirOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("keys");
        // B's first parameter rounds the counter from 3 up to 10.
        QTest::newRow("two groups") << QByteArray("HV.addUIGroup('A', ''); HV.addUIGroup('B', '');"
                                                  "['a','b','c'].forEach(function(p){ HV.addParameter('A', p, 'slider', ''); });"
                                                  "['d','e'].forEach(function(p){ HV.addParameter('B', p, 'slider', ''); });")
                                    << QStringList{"1A:0a,1b,2c", "2B:10d,11e"};
        // After exactly ten parameters the counter already stands at 10, so B starts at 10 with no
        // further jump.
        QTest::newRow("ten then next") << QByteArray("HV.addUIGroup('A', ''); HV.addUIGroup('B', '');"
                                                     "for (var i = 0; i < 10; ++i) HV.addParameter('A', 'p' + i, 'slider', '');"
                                                     "HV.addParameter('B', 'q', 'slider', '');")
                                       << QStringList{"1A:0p0,1p1,2p2,3p3,4p4,5p5,6p6,7p7,8p8,9p9", "2B:10q"};
        // Twelve parameters of one name still get distinct keys, sorted as text ('10p' before
        // '1p'), and B rounds 12 up to 20.
        QTest::newRow("twelve then next") << QByteArray("HV.addUIGroup('A', ''); HV.addUIGroup('B', '');"
                                                        "for (var i = 0; i < 12; ++i) HV.addParameter('A', 'p', 'slider', '' + i);"
                                                        "HV.addParameter('B', 'q', 'slider', '');")
                                          << QStringList{"1A:0p,10p,11p,1p,2p,3p,4p,5p,6p,7p,8p,9p", "2B:20q"};
        // Going back to A rounds 11 up to 20, so A's keys skip B's range.
        QTest::newRow("back and forth") << QByteArray("HV.addUIGroup('A', ''); HV.addUIGroup('B', '');"
                                                      "HV.addParameter('A', 'x', 'slider', ''); HV.addParameter('B', 'y', 'list', '');"
                                                      "HV.addParameter('A', 'z', 'slider', '');")
                                        << QStringList{"1A:0x,20z", "2B:10y"};
        // With ten groups, '10G9' sorts first because keys compare as text.
        QTest::newRow("ten groups sort as text")
            << QByteArray("for (var i = 0; i < 10; ++i) HV.addUIGroup('G' + i, '');")
            << QStringList{"10G9:", "1G0:", "2G1:", "3G2:", "4G3:", "5G4:", "6G5:", "7G6:", "8G7:", "9G8:"};
        // The second 'x' gets key '1x' and both records stay in the group.
        QTest::newRow("same name twice: both kept, the name means the later")
            << QByteArray("HV.addUIGroup('A', ''); HV.addParameter('A', 'x', 'slider', 'one');"
                          "HV.addParameter('A', 'x', 'list', 'two');")
            << QStringList{"1A:0x,1x"};
        // The second 'A' gets key '2A', and the name now resolves to it, so the parameter lands
        // there.
        QTest::newRow("group of the same name")
            << QByteArray("HV.addUIGroup('A', 'first'); HV.addUIGroup('A', 'second'); HV.addParameter('A', 'x', 'slider', '');")
            << QStringList{"1A:", "2A:0x"};
    }
    void keysAndTheirOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, keys);
        QCOMPARE(setUp(body), 1);
        QCOMPARE(this->keys(), keys);
        // None of these scripts should raise a message box.
        QVERIFY(m_fx->takeMessages().isEmpty());
    }

    void declaredRecordsAndTheirValues()
    {
        // colorValue matches 'Red', 'Green' and 'BLUE' alike and reads 1, 2 and 3 from the colour
        // record; an unknown channel such as 'alpha' gives 0.
        QCOMPARE(setUp("HV.addUIGroup('Main', 'tip', false);"
                       "HV.addParameter('Main', 'Size', 'slider', 'How big');"
                       "HV.setParameter('Main', 'Size', 0.5, 3, 1.25, '%4.2f');"
                       "HV.addParameter('Main', 'Mode', 'List', 'Which');"
                       "HV.setParameter('Main', 'Mode', ['One', 'Two'], 'Two', 'combobox');"
                       "HV.addParameter('Main', 'Tool', 'colorpicker', '');"
                       "HV.setParameter('Main', 'Tool', 1, 2, 3, '');"
                       "HV.about = [HV.value('Main', 'Size'), HV.choice('Main', 'Mode'), '[' + HV.choice('Main', 'Size') + ']',"
                       "  HV.colorValue('Main', 'Red', 'Tool'), HV.colorValue('Main', 'Green', 'Tool'),"
                       "  HV.colorValue('Main', 'BLUE', 'Tool'), HV.colorValue('Main', 'alpha', 'Tool')].join(' ');"),
                 1);
        // HV.choice on a slider yields an empty string, which shows as '[]'.
        QCOMPARE(m_module->filterInfo().about, QString("1.25 Two [] 1 2 3 0"));
        ParameterGroup *main = m_module->parameterGroups().value("1Main");
        QVERIFY(main);
        QCOMPARE(main->tooltip, QString("tip"));
        QVERIFY(!main->saveInPresets);
        const ParameterRecord size = main->parameters.value("0Size");
        QCOMPARE(size.tooltip, QString("How big"));
        QCOMPARE(size.minimum, 0.5f);
        QCOMPARE(size.maximum, 3.0f);
        QCOMPARE(size.defaultValue, 1.25f);
        QCOMPARE(size.format, QString("%4.2f"));
        const ParameterRecord mode = main->parameters.value("1Mode");
        QCOMPARE(mode.choices, (QStringList{"One", "Two"}));
        QCOMPARE(mode.defaultChoice, QString("Two"));
        // parameterType takes a group key and a plain name; an unknown name or group key gives
        // 'mismatch'.
        QCOMPARE(m_module->parameterType("1Main", "Mode"), QString("List"));
        QCOMPARE(m_module->parameterType("1Main", "Nope"), QString("mismatch"));
        QCOMPARE(m_module->parameterType("9Main", "Mode"), QString("mismatch"));
    }

    void mismatchMessageAndTheStatusGuard()
    {
        // The nameless group is the failing call; 'B' is never added and the later value read
        // returns 0 without a box of its own.
        QCOMPARE(setUp("HV.addUIGroup('A', '');"
                       "HV.addUIGroup('', 'nameless');"
                       "HV.addUIGroup('B', '');"
                       "HV.about = '[' + HV.value('A', 'x') + ']';"),
                 1);
        // One box only, naming the function and the last HV call that failed.
        QCOMPARE(m_fx->takeMessages(),
                 QStringList{"T|Filter Parameter Mismatch For Effect: \nIn filter function:setupFilter() "
                             "Last call: addUIGroup\n not found !"});
        QCOMPARE(keys(), QStringList{"1A:"});          // later declarations did nothing
        // The value read after the failure gives 0.
        QCOMPARE(m_module->filterInfo().about, QString("[0]"));
        // The failed set-up makes doFilter refuse with 15 and show its own error box.
        QCOMPARE(m_module->doFilter(QFileInfo()), 15); // and the run reports it
        QCOMPARE(m_fx->takeMessages(), QStringList{"T|Error detected while processing filter"});
        // The next set-up starts clean.
        QCOMPARE(setUp("HV.addUIGroup('C', '');"), 1);
        QCOMPARE(keys(), QStringList{"1C:"});
        // The earlier failure does not carry over to this run.
        QCOMPARE(m_module->doFilter(QFileInfo()), 1);
    }

    void unknownNamesAreNamedInTheMessage_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("message");
        QTest::newRow("parameter of unknown group") << QByteArray("HV.addParameter('Z', 'x', 'slider', '')")
                                                    << "Last call: addParameter\nZ not found !";
        QTest::newRow("value of unknown parameter") << QByteArray("HV.about = HV.value('A', 'nope')")
                                                    << "Last call: value\nnope not found !";
        QTest::newRow("setParameter of unknown parameter")
            << QByteArray("HV.setParameter('A', 'nope', 0, 1, 0, '')") << "Last call: setParameter\nnope not found !";
        QTest::newRow("choice of unknown group") << QByteArray("HV.choice('Q', 'x')") << "Last call: choice\nQ not found !";
        QTest::newRow("colour of unknown parameter")
            << QByteArray("HV.colorValue('A', 'red', 'nope')") << "Last call: colorValue\nnope not found !";
    }
    void unknownNamesAreNamedInTheMessage()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, message);
        // Whatever the failing call, exactly one box appears and the API status is left at 15.
        QCOMPARE(setUp("HV.addUIGroup('A', ''); " + call + ";"), 1);
        const QStringList messages = m_fx->takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].endsWith(message), qPrintable(messages[0]));
        QCOMPARE(m_module->api()->status(), 15);
    }

    void parameterOfAnotherGroupFollowsTheLaterNumber()
    {
        // B's 'x' gets number 10 and takes over the name, so reading A's 'x' looks for key '10x'
        // in A and fails.
        QCOMPARE(setUp("HV.addUIGroup('A', ''); HV.addUIGroup('B', '');"
                       "HV.addParameter('A', 'x', 'slider', ''); HV.setParameter('A', 'x', 0, 9, 4, '');"
                       "HV.addParameter('B', 'x', 'slider', ''); HV.setParameter('B', 'x', 0, 9, 7, '');"
                       "HV.about = HV.value('B', 'x');"
                       "HV.value('A', 'x');"),
                 1);
        // The read from B still works and gives 7.
        QCOMPARE(m_module->filterInfo().about, QString("7"));
        // "x" now means number 10, which group A does not have.
        QCOMPARE(m_fx->takeMessages().size(), 1);
    }

    void snapshotIsADeepCopyOfTheValues()
    {
        QCOMPARE(setUp("HV.addUIGroup('A', 'tip', false); HV.addParameter('A', 's', 'slider', 'help');"
                       "HV.setParameter('A', 's', 1, 5, 2, '%3.0f');"
                       "HV.addParameter('A', 'l', 'list', ''); HV.setParameter('A', 'l', ['x', 'y'], 'y', 'combobox');"),
                 1);
        // The snapshot holds copies owned by the module, separate from the live groups.
        const ParameterGroupMap snap = m_module->parameterSnapshot();
        QCOMPARE(snap.keys(), QStringList{"1A"});
        ParameterGroup *copy = snap.value("1A");
        QVERIFY(copy != m_module->parameterGroups().value("1A"));
        QVERIFY(!copy->saveInPresets);
        // Tooltips, formats, defaults and choice lists are not copied.
        QVERIFY(copy->tooltip.isEmpty());
        const ParameterRecord s = copy->parameters.value("0s");
        QCOMPARE(s.type, QString("slider"));
        QCOMPARE(s.minimum, 1.0f);
        QCOMPARE(s.maximum, 5.0f);
        QCOMPARE(s.currentValue, 2.0f);
        QVERIFY(s.tooltip.isEmpty() && s.format.isEmpty() && s.defaultValue == 0);
        QCOMPARE(copy->parameters.value("1l").currentChoice, QString("y"));
        QVERIFY(copy->parameters.value("1l").choices.isEmpty());
        // Changing the live value leaves the copy at 2, showing the two do not share records.
        m_module->setParameterValue("1A", "s", 4);
        QCOMPARE(copy->parameters.value("0s").currentValue, 2.0f);
    }
};

QTEST_MAIN(TestDeclarations)
#include "tst_declarations.moc"
