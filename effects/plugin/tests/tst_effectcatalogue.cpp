// The plug-in's names and its parameter map: defaults of each effect, the shared map's rules.
#include <QtTest>

#include "HVBokehEffectPlugin.h"

// Checks what HVBokehEffectPlugin::libParamsMap returns and how the plug-in's name queries match.
// Every slot builds its own plugin, so a map filled by one test never reaches another.
class EffectCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultsOfEachEffect_data();
    void defaultsOfEachEffect();
    void nameIsLowerCasedFirst();
    void unknownNameLoadsNothing();
    void sharedKeysTakeTheLastEffectsDefaults();
    void naturalMaskKeysAreSharedOnce();
    void hasAdjustableMaskOutput_data();
    void hasAdjustableMaskOutput();
    void announcesOnlyTheStarFilter();
};

// One row per effect name, with its defaults as "key=value" pairs split by single spaces. Groups
// that several effects share are written once and joined, so customblur expects the 8
// natural-mask, 3 natural-blur and 6 aperture keys, 17 in all. Keys inside one row must differ,
// because the parsed QMap keeps only the last of two equal keys.
void EffectCatalogueTest::defaultsOfEachEffect_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("defaults");

    const QString naturalMask = "natType=0 natCenterRow=50 natCenterCol=50 natFeather=0 natRotation=0 natWidth=1 "
                                "natHeight=0 natInverse=0";
    const QString naturalBlur = "natBlurAmount=0.25 natHiBoost=0 natHiThreshold=0.85";
    const QString aperture = "apertureSize=101 apertureShape=5 bladeCurvature=-0.2 rotation=30 creamy=-0.5 "
                             "chromaticAberration=0";
    const QString adjustment = "bLinearBC=0 brightness=0 contrast=0 shadow=0 highlight=0 saturation=0 "
                               "saturationBoost=0 tint=0 castMag=0 castColor=0";
    const QString depthOfField = "dofFocus=0 dof=10 dofFGAmount=0.1 dofBGAmount=0.1 dofHiliteBoost=0 dofHiliteTH=0.85";

    QTest::newRow("refocus") << "refocus" << "radius=1 edge=1 sharpen=1 threshold=0 detailK=0 detailBoost=0";
    QTest::newRow("lensblur") << "lensblur" << aperture + " amount=0.25 highlightBoost=0 highlightThreshold=0.85";
    QTest::newRow("adjustment") << "adjustment" << adjustment;
    QTest::newRow("vignette") << "vignette" << "vigType=0 vigSize=0.5 feather=0.4 roundness=0.1";
    QTest::newRow("grain") << "grain" << "grainType=0 grainAmount=0 grainSize=0";
    QTest::newRow("motionblur") << "motionblur"
                                << "motionType=2 motionLevel=20 motionCenterX=1 motionCenterY=1 motionAngle=45";
    QTest::newRow("blend") << "blend" << "blendType=0";
    QTest::newRow("colorblend") << "colorblend" << "rValue=30000 gValue=30000 bValue=30000 cBlendType=0";
    QTest::newRow("maskadjust") << "maskadjust"
                                << "maVigSize=0 maVigStrength=0 maFeather=0 maContrast=1 maBrightness=0 "
                                   "maClipLow=0 maClipHigh=255";
    QTest::newRow("vignette2") << "vignette2" << "v2Amount=1";
    QTest::newRow("customblur") << "customblur" << naturalMask + " " + naturalBlur + " " + aperture;
    QTest::newRow("fisheye") << "fisheye" << "flType=1 flCenterX=50 flCenterY=50 flLevel=0";
    QTest::newRow("gradcolor") << "gradcolor" << naturalMask + " " + naturalBlur + " " + adjustment;
    QTest::newRow("colortone") << "colortone" << "rK=0 rC=50 gK=50 gC=0 bK=0 bC=1 ctUseMask=0";
    QTest::newRow("naturalmask") << "naturalmask" << naturalMask;
    QTest::newRow("geomdistortion") << "geomdistortion"
                                    << "gDistType=1 gDistCx=0 gDistCy=0 gDistLevelX=0.2 gDistLevelY=0.2 "
                                       "gDistScaleX=1 gDistScaleY=1";
    QTest::newRow("doflensblur") << "doflensblur" << depthOfField + " " + aperture;
    QTest::newRow("depth2blurmap") << "depth2blurmap" << "d2bFocus=0 d2bDOF=10 d2bFeather=0";
    // The prism's rotation=45 uses the same key as the aperture group's rotation=30;
    // sharedKeysTakeTheLastEffectsDefaults relies on that overlap.
    QTest::newRow("prism") << "prism"
                           << "centerRow=0.5 centerCol=0.5 radius=0 numOfSplits=2 rotation=45 mixLevel=50 type=1";
    QTest::newRow("custommask") << "custommask" << "custType=0";
    QTest::newRow("doflensblurcustom") << "doflensblurcustom"
                                       << "custType=0 custApRotation=0 custApCreamy=0 custApCA=0 " + depthOfField;
    QTest::newRow("diffusion") << "diffusion" << "softness=0 diffusionLevel=0 type=0 darkLevel=0 lightLevel=0";
    QTest::newRow("adaptexp") << "adaptexp"
                              << "adaptExp=0 regions=20 contrast=0 brightness=0 highlight=0 shadow=0 saturation=0";
    QTest::newRow("hlsadjust") << "hlsadjust" << "hueCenter=0 hueSigma=20 lumGain=0 satGain=0 hueShift=0";
    QTest::newRow("starfilter") << "starfilter"
                                << "starType=0 outputType=0 threshold=0 length=0 intensity=0 angle=0 nop=4 "
                                   "sharpeness=0 saturation=0 hue=0 rainbowIntensity=0 rainbowfreq=0 "
                                   "secondIntensity=0 softflareIntensity=0 ringflareIntensity=0";
    QTest::newRow("reflector") << "reflector" << "type=0 intensity=0.5 falloff=0.5 position=0.5 direction=0";
    QTest::newRow("temperature") << "temperature" << "destTemp=6500";
    QTest::newRow("arop") << "arop" << "arType=1 scaleAmount=0.5";
}

// Parses the row into a QMap and compares it with the whole map of a fresh plugin. The loaded map
// must hold exactly these keys, so one extra or missing key fails, not only a wrong value.
void EffectCatalogueTest::defaultsOfEachEffect()
{
    QFETCH(QString, effect);
    QFETCH(QString, defaults);
    QMap<QString, float> expected;
    // Splits on every single space without skipping empty parts. A row with a double space would
    // give a token with no '=', and keyValue[1] would then be out of range.
    for (const QString &pair : defaults.split(QLatin1Char(' '))) {
        const QStringList keyValue = pair.split(QLatin1Char('='));
        expected.insert(keyValue[0], keyValue[1].toFloat());
    }

    HVBokehEffectPlugin plugin;
    QCOMPARE(*plugin.libParamsMap(effect), expected);
}

// Loads the same effect through two separate plugins, one name in mixed case, so the second load
// cannot merge into the first map.
void EffectCatalogueTest::nameIsLowerCasedFirst()
{
    HVBokehEffectPlugin mixedCase;
    HVBokehEffectPlugin lowerCase;
    // Dereferencing takes a copy of the map, so the second plugin's load cannot change what is
    // compared.
    const QMap<QString, float> loaded = *mixedCase.libParamsMap(QStringLiteral("StarFilter"));
    // Without this check, two empty maps would compare equal and the test would pass.
    QVERIFY(!loaded.isEmpty());
    QCOMPARE(loaded, *lowerCase.libParamsMap(QStringLiteral("starfilter")));
}

// libParamsMap hands back the same map pointer for every name. An unknown or empty name returns
// that map without loading defaults into it or clearing it, which the hand-written destTemp=3200
// surviving both calls shows.
void EffectCatalogueTest::unknownNameLoadsNothing()
{
    HVBokehEffectPlugin plugin;
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("temperature"));
    (*map)[QStringLiteral("destTemp")] = 3200;

    QCOMPARE(plugin.libParamsMap(QStringLiteral("no such effect")), map);
    QCOMPARE(plugin.libParamsMap(QString()), map);
    // The map still holds only destTemp, so neither of the two unknown-name calls added any keys.
    QCOMPARE(*map, (QMap<QString, float>{{"destTemp", 3200}}));
}

// Loading an effect writes its defaults over the one shared map and never clears it. Here lensblur
// is loaded and two keys are changed, then prism is loaded. rotation, which prism also has, goes
// from 4 to prism's 45. amount and highlightThreshold, which prism lacks, keep 0.75 and lensblur's
// 0.85.
void EffectCatalogueTest::sharedKeysTakeTheLastEffectsDefaults()
{
    HVBokehEffectPlugin plugin;
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("lensblur"));
    map->insert(QStringLiteral("rotation"), 4);
    map->insert(QStringLiteral("amount"), 0.75f);
    // Only the side effect on the shared map matters here; the returned pointer is the same map.
    plugin.libParamsMap(QStringLiteral("prism"));

    QCOMPARE(map->value(QStringLiteral("rotation")), 45.0f);
    // Keys prism does not have keep what was written.
    QCOMPARE(map->value(QStringLiteral("amount")), 0.75f);
    QCOMPARE(map->value(QStringLiteral("highlightThreshold")), 0.85f);
}

// Three effects carry the natural-mask keys. Loading them in turn keeps one entry per key, and
// customblur's load resets the hand-set natInverse=1 to its default of 0.
void EffectCatalogueTest::naturalMaskKeysAreSharedOnce()
{
    HVBokehEffectPlugin plugin;
    QMap<QString, float> *map = plugin.libParamsMap(QStringLiteral("naturalmask"));
    const int naturalKeys = map->size();
    map->insert(QStringLiteral("natInverse"), 1);
    plugin.libParamsMap(QStringLiteral("customblur"));
    plugin.libParamsMap(QStringLiteral("gradcolor"));

    QCOMPARE(map->count(QStringLiteral("natInverse")), 1);
    QCOMPARE(map->value(QStringLiteral("natInverse")), 0.0f);
    // naturalmask 8, customblur adds 3 + 6, gradcolor adds 10 adjustment keys.
    QCOMPARE(naturalKeys, 8);
    QCOMPARE(map->size(), 8 + 3 + 6 + 10);
}

// The check matches "maskadjust" ignoring case only. It does no trimming and no prefix match, does
// not accept any other mask effect, and gives false for the empty string.
void EffectCatalogueTest::hasAdjustableMaskOutput_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<bool>("adjustable");
    QTest::newRow("lower case") << "maskadjust" << true;
    QTest::newRow("mixed case") << "MaskAdjust" << true;
    QTest::newRow("upper case") << "MASKADJUST" << true;
    QTest::newRow("with a space") << "mask adjust" << false;
    QTest::newRow("longer name") << "maskadjust2" << false;
    QTest::newRow("other mask effect") << "naturalmask" << false;
    QTest::newRow("empty") << "" << false;
}

// Each row gets a fresh plugin, so the answer cannot depend on an earlier map load.
void EffectCatalogueTest::hasAdjustableMaskOutput()
{
    QFETCH(QString, effect);
    QFETCH(bool, adjustable);
    HVBokehEffectPlugin plugin;
    QCOMPARE(plugin.hasAdjustableMaskOutput(effect), adjustable);
}

// Only "starfilter" is announced, although libParamsMap has defaults for every effect in the table
// above.
void EffectCatalogueTest::announcesOnlyTheStarFilter()
{
    HVBokehEffectPlugin plugin;
    QCOMPARE(plugin.effectNames(), QStringList{QStringLiteral("starfilter")});
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(EffectCatalogueTest)
#include "tst_effectcatalogue.moc"
