#include <QtTest>

#include <QImage>
#include <QLibrary>

#include "EngineFixture.h"
#include "HVEffect.h"
#include "HVFilterLoader.h"
#include "HVFiltersAndEffectsModule.h"

// The filter scripts delivered with the product: stored correctly, declared soundly, wired to
// the star filter's real parameter keys, and changing the sample photo through the real plug-in.
class TestShippedFilters : public QObject
{
    Q_OBJECT

private:
    const QString m_bin = qEnvironmentVariable("HV_BIN_DIR");
    const QString m_source = qEnvironmentVariable("HV_SOURCE_DIR");
    const QStringList m_names{"Filter - Cross Screen", "Filter - Rainbow Burst", "Filter - Snowflake",
                              "Filter - Soft Glow", "Filter - Sparkle", "Filter - Star Filter"};

    QString storedFolder() const { return m_bin + "/Filters"; }

    static QString readLatin1(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The values the star filter step received, from the test plug-in's log.
    static QMap<QString, double> starValues(HVFiltersAndEffectsModule &module)
    {
        QMap<QString, double> values;
        const QStringList lines = EngineFixture::pluginLog(module, "starfilter").filter(QRegularExpression("^values "));
        if (lines.isEmpty())
            return values;
        for (const QString &pair : lines.last().mid(7).split(' '))
            values.insert(pair.section('=', 0, 0), pair.section('=', 1).toDouble());
        return values;
    }

private slots:
    void storedScriptsAreTheReadableOnesScrambled()
    {
        const QDir readable(m_source + "/filters/scripts");
        const QStringList files = readable.entryList({"*.js"}, QDir::Files);
        QCOMPARE(QDir(storedFolder()).entryList({"*.js"}, QDir::Files), files);
        for (const QString &file : files) {
            const QString stored = readLatin1(storedFolder() + "/" + file);
            QVERIFY(stored != readLatin1(readable.filePath(file)));
            QCOMPARE(HVFilterLoader::unscrambleScript(stored), readLatin1(readable.filePath(file)));
        }
    }

    void scramblerRefusesNonAscii()
    {
        QTemporaryDir dir;
        QFile in(dir.path() + "/bad.js");
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write("var a = 1;\nvar b = 2;\nHV.about = 'caf\xc3\xa9';\n");
        in.close();
        QProcess p;
        p.start(HV_SCRAMBLE_PATH, {in.fileName(), dir.path() + "/out.js"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("bad.js:3: error"), "the error names the line");
        QVERIFY(!QFile::exists(dir.path() + "/out.js"));
    }

    void everyFilterSetsUpAndRunsCleanly()
    {
        EngineFixture fx;
        HVFiltersAndEffectsModule module(nullptr, storedFolder(), EngineFixture::pluginsFolder(), QString());
        const QMap<QString, QFileInfo> filters = module.filterList();
        QCOMPARE(filters.keys(), m_names);
        HVPImage *input = fx.image(16, 8, 90);
        HVPImage *output = fx.image(16, 8, 0);
        module.setImages({input}, {}, {output});
        for (const QString &name : m_names) {
            QCOMPARE(module.setupFilter(filters[name]), 1);
            QCOMPARE(module.filterInfo().filterName, name);
            QVERIFY(module.filterInfo().allowTuning);
            QVERIFY(!module.filterInfo().about.isEmpty());
            bool hasMaskTools = false;
            const ParameterGroupMap groups = module.parameterGroups();
            for (const ParameterGroup *g : groups) {
                QVERIFY2(!g->tooltip.isEmpty(), qPrintable(name + ": " + g->name));
                for (const ParameterRecord &p : g->parameters) {
                    const QString what = name + ": " + p.name;
                    QVERIFY2(p.tooltip.length() > 20, qPrintable(what + " needs a helpful tool tip"));
                    hasMaskTools |= p.type == "masktools";
                    if (p.type == "slider") {
                        QVERIFY2(p.minimum < p.maximum, qPrintable(what));
                        QVERIFY2(p.defaultValue >= p.minimum && p.defaultValue <= p.maximum, qPrintable(what));
                        QVERIFY2(p.format.size() > 3, qPrintable(what));
                    } else if (p.type == "list") {
                        QVERIFY2(p.choices.contains(p.defaultChoice), qPrintable(what));
                    } else {
                        QCOMPARE(p.type, QString("masktools"));
                    }
                }
            }
            QVERIFY2(hasMaskTools, qPrintable(name));
            EngineFixture::clearPluginLog(module, "starfilter");
            output->plane0[0] = 0;
            QCOMPARE(module.doFilter(QFileInfo()), 1);
            QCOMPARE(int(output->plane0[0]), 90);
            const QMap<QString, double> values = starValues(module);
            QVERIFY2(values.value("threshold") > 0 && values.value("intensity") > 0, qPrintable(name));
            QVERIFY2(values.value("nop") >= 2, qPrintable(name));
            QVERIFY(fx.takeMessages().isEmpty());
        }
    }

    void starFilterTakesTheHostSettings()
    {
        EngineFixture fx;
        HVFiltersAndEffectsModule module(nullptr, storedFolder(), EngineFixture::pluginsFolder(), QString());
        QCOMPARE(module.setupFilter(module.filterList().value("Filter - Star Filter")), 1);
        const ParameterGroupMap groups = module.parameterGroups();
        QStringList layout;
        for (auto g = groups.begin(); g != groups.end(); ++g) {
            QStringList params;
            for (const ParameterRecord &p : g.value()->parameters)
                params << p.name;
            layout << g.key() + ": " + params.join(", ");
        }
        QCOMPARE(layout, (QStringList{
            "1Star Settings: Mode, Star Type",
            "2Main Adjustments: Threshold, Luminance, Size, Angle, Number of Points, Spread",
            "3Color Adjustments: Saturation, Temperature, RainBow Strength, RainBow Frequency",
            "4Additional Effects: Secondary Points, Glow, Ring Flare",
            "5Show/Hide Stars: Brushes"}));
        QCOMPARE(groups["1Star Settings"]->parameters["0Mode"].currentChoice, QString("Combined"));
        QCOMPARE(groups["1Star Settings"]->parameters["1Star Type"].currentChoice, QString("Traditional Star"));

        // A new host block: texts 1 and 2, numbers 1 to 13, applied by name as the main window does.
        module.setParameterText("1Star Settings", "Mode", "Combined");
        module.setParameterText("1Star Settings", "Star Type", "Traditional Star");
        const QStringList numbers{"2Main Adjustments/Threshold", "2Main Adjustments/Luminance", "2Main Adjustments/Size",
                                  "2Main Adjustments/Angle", "2Main Adjustments/Number of Points",
                                  "2Main Adjustments/Spread", "3Color Adjustments/Saturation",
                                  "3Color Adjustments/Temperature", "3Color Adjustments/RainBow Strength",
                                  "3Color Adjustments/RainBow Frequency", "4Additional Effects/Secondary Points",
                                  "4Additional Effects/Glow", "4Additional Effects/Ring Flare"};
        const QList<double> hostDefaults{1.0, 0.75, 0.5, 75.0, 4.0, 0.2, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < numbers.size(); ++i) {
            const QString group = numbers[i].section('/', 0, 0);
            const QString name = numbers[i].section('/', 1);
            const ParameterRecord p = groups[group]->parameters[module.api()->parameters().parameterKey(name)];
            QVERIFY2(hostDefaults[i] >= p.minimum && hostDefaults[i] <= p.maximum, qPrintable(name));
            module.setParameterValue(group, name, hostDefaults[i]);
        }
        HVPImage *input = fx.image(4, 4, 50);
        HVPImage *output = fx.image(4, 4, 0);
        module.setImages({input}, {}, {output});
        QCOMPARE(module.doFilter(QFileInfo()), 1);
        const QMap<QString, double> v = starValues(module);
        QCOMPARE(v["outputType"], 0.0);
        QCOMPARE(v["starType"], 0.0);
        QCOMPARE(v["threshold"], 1.0);
        QCOMPARE(v["intensity"], 0.75);
        QCOMPARE(v["length"], 0.5);
        QCOMPARE(v["angle"], 75.0);
        QCOMPARE(v["nop"], 4.0);
        QCOMPARE(float(v["sharpeness"]), 0.8f);
        QCOMPARE(v["rainbowIntensity"], 0.0);
        module.setParameterText("1Star Settings", "Mode", "Stars Only");
        QCOMPARE(module.doFilter(QFileInfo()), 1);
        QCOMPARE(starValues(module)["outputType"], 1.0);
    }

    void deliveredPluginOffersTheStarFilter()
    {
        if (!QFile::exists(m_bin + "/libglintplugin.so"))
            QSKIP("the delivered plug-in is not built in this tree");
        HVFiltersAndEffectsModule module(nullptr, QString(), m_bin, QString());
        QVERIFY(module.effect("StarFilter"));
        QVERIFY(module.libParamsMap("starfilter")->contains("ringflareIntensity"));
    }

    // Every filter at its defaults on the sample photo, through the delivered plug-in and engine.
    // HV_FILTER_SHOTS names a folder to keep the results in, to look at them.
    void everyFilterChangesTheSamplePhoto()
    {
        QLibrary engine(m_bin + "/libhviglint10.so");
        if (!QFile::exists(m_bin + "/libglintplugin.so") || !engine.resolve("hvStarFilter"))
            QSKIP("the delivered plug-in or the engine's star filter is not built in this tree");
        EngineFixture fx;
        const QImage photo = QImage(m_source + "/resources/rocket.jpg").convertToFormat(QImage::Format_RGB32);
        QVERIFY(!photo.isNull());
        const int w = photo.width(), h = photo.height();
        QVector<QByteArray> in(3, QByteArray(w * h, 0)), out(3, QByteArray(w * h, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = photo.pixel(x, y);
                in[0][y * w + x] = char(qRed(c));
                in[1][y * w + x] = char(qGreen(c));
                in[2][y * w + x] = char(qBlue(c));
            }
        auto record = [&](QVector<QByteArray> &planes) {
            HVPImage r{};
            r.type = HVP_LAYOUT_RGB8;
            r.channels = 3;
            r.plane0 = reinterpret_cast<uint8_t *>(planes[0].data());
            r.plane1 = reinterpret_cast<uint8_t *>(planes[1].data());
            r.plane2 = reinterpret_cast<uint8_t *>(planes[2].data());
            r.stride = uint32_t(w);
            r.width = uint32_t(w);
            r.height = uint32_t(h);
            r.decimation = 1;
            r.roiWidth = uint32_t(w);
            r.roiHeight = uint32_t(h);
            r.ownership = HVP_OWNER_CALLER;
            return r;
        };
        HVPImage input = record(in), output = record(out);
        input.parent = &input;
        output.parent = &output;
        HVFiltersAndEffectsModule module(nullptr, storedFolder(), m_bin, QString());
        module.setImages({&input}, {}, {&output});
        const QString shots = qEnvironmentVariable("HV_FILTER_SHOTS");
        for (const QString &name : m_names) {
            for (QByteArray &plane : out)
                plane.fill(0);
            QCOMPARE(module.setupFilter(module.filterList().value(name)), 1);
            QCOMPARE(module.doFilter(QFileInfo()), 1);
            int changed = 0;
            QImage result(w, h, QImage::Format_RGB32);
            for (int i = 0; i < w * h; ++i) {
                int diff = 0;
                for (int c = 0; c < 3; ++c)
                    diff = qMax(diff, qAbs(int(uchar(out[c][i])) - int(uchar(in[c][i]))));
                changed += diff > 8;
                result.setPixel(i % w, i / w, qRgb(uchar(out[0][i]), uchar(out[1][i]), uchar(out[2][i])));
            }
            if (!shots.isEmpty())
                result.save(shots + "/" + QString(name).remove("Filter - ").remove(' ') + ".png");
            // Stars show on the lights without washing out the whole picture.
            QVERIFY2(changed > w * h / 500, qPrintable(name + ": " + QString::number(changed)));
            QVERIFY2(changed < w * h / 2, qPrintable(name + ": " + QString::number(changed)));
        }
        QVERIFY(fx.takeMessages().isEmpty());
    }
};

QTEST_MAIN(TestShippedFilters)
#include "tst_shippedfilters.moc"
