// The plug-in as the editor loads it, in a process with no engine library: a copy of the built
// plug-in in a folder of its own, where neither the name lookup nor the plug-in's folder finds
// an engine.
#include <QtTest>

#include <cstring>

#include "EffectTestRecords.h"
#include "HVEffectInterface.h"

class PluginNoEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersMetaCastByIdentifier_data();
    void answersMetaCastByIdentifier();
    void instanceIsKept();
    void effectsReportEngineNotLoadable_data();
    void effectsReportEngineNotLoadable();
    void customMaskWithoutFileNeedsNoEngine();
    void unknownEffectIsNotFound();
    void engineOperationsDoNothing();

private:
    // Holds the plug-in copy for the whole test case. It is removed only when the test object is
    // destroyed.
    QTemporaryDir m_folder;
    QObject *m_instance = nullptr;
    // This is the same object as m_instance, reached through the interface-identifier cast the
    // editor uses.
    HVEffectInterface *m_plugin = nullptr;
};

void PluginNoEngineTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Only the plug-in file is copied, so the copy's folder holds no engine for the plug-in to
    // find beside itself.
    const QString built = QDir(qEnvironmentVariable("HV_BIN_DIR")).filePath(QStringLiteral("libglintplugin.so"));
    const QString copy = m_folder.filePath(QStringLiteral("libglintplugin.so"));
    QVERIFY2(QFile::copy(built, copy), qPrintable(built));

    QPluginLoader loader(copy);
    // QPluginLoader::metaData reads the embedded metadata without instantiating the plug-in, so
    // the identifier is checked before any plug-in code runs.
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral(HVEffectInterface_iid));
    // instance() must succeed even though no engine can be found, so loading the plug-in cannot
    // depend on the engine.
    m_instance = loader.instance();
    QVERIFY2(m_instance, qPrintable(loader.errorString()));
    // The editor's cast: by the identifier, through the meta-object.
    m_plugin = static_cast<HVEffectInterface *>(m_instance->qt_metacast(HVEffectInterface_iid));
    QVERIFY(m_plugin);
}

void PluginNoEngineTest::answersMetaCastByIdentifier_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("answers");
    QTest::newRow("identifier") << QByteArray(HVEffectInterface_iid) << true;
    QTest::newRow("interface class") << QByteArray("HVEffectInterface") << true;
    QTest::newRow("plug-in class") << QByteArray("HVBokehEffectPlugin") << true;
    QTest::newRow("other version") << QByteArray("com.halvanelabs.common.HVEffectInterface/2.0") << false;
    QTest::newRow("other class") << QByteArray("HVFilterModuleInterace") << false;
}

void PluginNoEngineTest::answersMetaCastByIdentifier()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, answers);
    // The identifier and both class names must answer; another identifier or class name must give
    // null.
    void *cast = m_instance->qt_metacast(name.constData());
    QCOMPARE(cast != nullptr, answers);
    // The plug-in's own class name casts to the object itself, not to its interface subobject.
    // Only the other two names are therefore compared with qobject_cast's result.
    if (answers && name != "HVBokehEffectPlugin")
        QCOMPARE(static_cast<HVEffectInterface *>(cast), qobject_cast<HVEffectInterface *>(m_instance));
}

void PluginNoEngineTest::instanceIsKept()
{
    QPluginLoader again(m_folder.filePath(QStringLiteral("libglintplugin.so")));
    // QPluginLoader shares one root object per library, so a second loader on the same file must
    // hand back the first instance.
    QCOMPARE(again.instance(), m_instance);
    // The effect name list needs no engine and holds exactly "starfilter".
    QCOMPARE(m_plugin->effectNames(), QStringList{QStringLiteral("starfilter")});
}

void PluginNoEngineTest::effectsReportEngineNotLoadable_data()
{
    QTest::addColumn<QString>("effect");
    QTest::newRow("starfilter") << "starfilter";
    QTest::newRow("lensblur") << "lensblur";
    QTest::newRow("vignette2") << "vignette2";
    QTest::newRow("arop") << "arop";
}

void PluginNoEngineTest::effectsReportEngineNotLoadable()
{
    QFETCH(QString, effect);
    EffectTestRecords records;
    m_plugin->libParamsMap(effect);
    // Copied before the run so the memcmp below can prove the output record was left byte for byte
    // as it was.
    const HVPImage outputBefore = records.output;

    QCOMPARE(m_plugin->applyEffect(effect, records.io()), int(HV_STATUS_LIBRARY_NOT_LOADED));
    QVERIFY(std::memcmp(&records.output, &outputBefore, sizeof outputBefore) == 0);
}

void PluginNoEngineTest::customMaskWithoutFileNeedsNoEngine()
{
    EffectTestRecords records;
    // With an empty mask file name, custommask succeeds without the engine. Once a file is named,
    // the engine is needed. The name is cleared at the end because m_plugin is shared by every
    // later test function.
    m_plugin->setMaskFilename(QString());
    QCOMPARE(m_plugin->applyEffect(QStringLiteral("custommask"), records.io()), int(HV_STATUS_SUCCESS));
    m_plugin->setMaskFilename(QStringLiteral("/masks/m.png"));
    QCOMPARE(m_plugin->applyEffect(QStringLiteral("custommask"), records.io()), int(HV_STATUS_LIBRARY_NOT_LOADED));
    m_plugin->setMaskFilename(QString());
}

void PluginNoEngineTest::unknownEffectIsNotFound()
{
    EffectTestRecords records;
    // Effect names match case-sensitively: "StarFilter" is not "starfilter".
    QCOMPARE(m_plugin->applyEffect(QStringLiteral("StarFilter"), records.io()), int(HV_STATUS_NOT_FOUND));
}

void PluginNoEngineTest::engineOperationsDoNothing()
{
    QCOMPARE(m_plugin->errorString(), QString());

    // Only width 7 and height 9 are checked afterwards. They must come back unchanged even though
    // no engine is loaded.
    HVQtImage feedback = {nullptr, 64, 7, 9, HVP_LAYOUT_BGRA32};
    QCOMPARE(m_plugin->uiFeedbackImage(&feedback, HVUIFeedbackAperture), int(HV_STATUS_SUCCESS));
    QCOMPARE(feedback.width, 7);
    QCOMPARE(feedback.height, 9);

    EffectTestRecords records;
    const HVPImage before = records.input;
    // With no engine loaded, releasing a caller's record must leave it untouched.
    m_plugin->deAlloc(&records.input);
    QVERIFY(std::memcmp(&records.input, &before, sizeof before) == 0);
}

QTEST_GUILESS_MAIN(PluginNoEngineTest)
#include "tst_pluginnoengine.moc"
