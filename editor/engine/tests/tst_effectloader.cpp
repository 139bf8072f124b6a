/*
 * Checks how the effects module finds effect plug-ins in a folder: which announced effect names it
 * maps, without regard to case; which library file names it tries to load at all; and that
 * libraries it cannot use are passed over without any logged message. Each test builds its own
 * module over one folder, either the fixture's plug-ins folder or a temporary directory holding
 * renamed copies of libraries. It then asks the module for effects by name.
 */
#include <QtTest>

#include "EngineFixture.h"
#include "HVEffectInterface.h"
#include "HVEffectLoader.h"
#include "HVFiltersAndEffectsModule.h"

class TestEffectLoader : public QObject
{
    Q_OBJECT

private:
    // The test plug-in library; once it is loaded, the module answers for "copy", "slow" and
    // "fail".
    static QString testPlugin() { return EngineFixture::pluginsFolder() + "/libhvtestplugin.so"; }

    // Builds a throwaway module that has only an effects folder, and returns the test names it
    // resolves, in this fixed order. An empty list means no plug-in in the folder was loaded.
    static QStringList effectsIn(const QString &folder)
    {
        HVFiltersAndEffectsModule module(nullptr, QString(), folder, QString());
        QStringList names;
        for (const char *name : {"copy", "slow", "fail"})
            if (module.effect(name))
                names << name;
        return names;
    }

private slots:
    // One plug-in object serves every name it announces, so "COPY" and "Slow" give the same
    // pointer. An unknown name gives null, and libParamsMap also ignores letter case.
    void mapsAnnouncedNamesCaseInsensitively()
    {
        EngineFixture fx;
        HVFiltersAndEffectsModule module(nullptr, QString(), EngineFixture::pluginsFolder(), QString());
        HVEffectInterface *copy = module.effect("COPY");
        QVERIFY(copy);
        QCOMPARE(module.effect("Slow"), copy);
        QVERIFY(!module.effect("lensblur"));
        QVERIFY(module.libParamsMap("Copy")->contains("gain"));
        QVERIFY(!module.libParamsMap("nothing"));
    }

    // Only file names that contain "plugin", in any letter case, are loaded; "plug_in" with a
    // separator does not count.
    void onlyFileNamesWithPluginAreTried_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("lower") << "libmyplugin.so" << true;
        QTest::newRow("mixed case") << "libMyPlugIn.so" << true;
        QTest::newRow("upper") << "PLUGIN_effects.so" << true;
        QTest::newRow("word missing") << "libeffects.so" << false;
        QTest::newRow("split word") << "libplug_in.so" << false;
    }
    void onlyFileNamesWithPluginAreTried()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, loaded);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(testPlugin(), dir.path() + "/" + fileName));
        QCOMPARE(!effectsIn(dir.path()).isEmpty(), loaded);
    }

    void foreignLibrariesAreSkippedSilently()
    {
        EngineFixture fx;
        QTemporaryDir dir;
        // Not a library, a library that is no Qt plug-in, a Qt plug-in of another interface.
        QFile garbage(dir.path() + "/libgarbageplugin.so");
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not an ELF file");
        garbage.close();
        // The engine's own library comes from HV_BIN_DIR, or from ../bin beside the test binary
        // when that is unset. It is renamed so that its name contains "plugin" and the loader
        // tries it.
        const QString bin = qEnvironmentVariable("HV_BIN_DIR", QCoreApplication::applicationDirPath() + "/../bin");
        QVERIFY(QFile::copy(bin + "/libhviglint10.so", dir.path() + "/libengineplugin.so"));
        const QString jpeg = QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/imageformats/libqjpeg.so";
        // The Qt JPEG plug-in is copied only when this Qt installation has it, so this case may
        // not be present.
        if (QFile::exists(jpeg))
            QVERIFY(QFile::copy(jpeg, dir.path() + "/libjpegplugin.so"));
        // A directory whose name contains "plugin" must not be taken for a library.
        QVERIFY(QDir().mkpath(dir.path() + "/subplugin"));
        QVERIFY(effectsIn(dir.path()).isEmpty());
        // Placed beside the three foreign files, the test plug-in is still found with all three of
        // its effects.
        QVERIFY(QFile::copy(testPlugin(), dir.path() + "/libzzplugin.so"));
        QCOMPARE(effectsIn(dir.path()), (QStringList{"copy", "slow", "fail"}));
        QVERIFY(fx.takeMessages().isEmpty());
    }
};

QTEST_MAIN(TestEffectLoader)
#include "tst_effectloader.moc"
