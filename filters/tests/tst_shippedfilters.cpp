/*
 * Checks the filter scripts delivered with the product. It confirms that each stored script is its
 * readable source scrambled, that the scrambler rejects non-ASCII input, and that every filter
 * loads with consistent parameter declarations and runs. It also checks that the star filter's
 * settings arrive under the engine's keys, with list choices turned into codes and point counts
 * rounded and limited. Those checks run through EngineFixture's test plug-in, whose log starValues
 * parses. The last three tests run the sample photo through the built plug-in and engine, skipping
 * when engineBuilt finds them absent, and measure brightness against each pixel's distance to
 * full-brightness samples.
 */
#include <QtTest>

#include <QImage>
#include <QLibrary>

#include <cmath>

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
    // Compared with filterList().keys(), which a QMap returns sorted, so this list must stay in
    // sorted order.
    const QStringList m_names{"Filter - Cross Screen", "Filter - Rainbow Burst", "Filter - Snowflake",
                              "Filter - Soft Glow", "Filter - Sparkle", "Filter - Star Filter"};

    QString storedFolder() const { return m_bin + "/Filters"; }

    // Latin-1 turns each byte into one character, matching the scrambler's one character per byte.
    // An unreadable file gives an empty string.
    static QString readLatin1(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The values the star filter step received, from the test plug-in's log.
    static QMap<QString, double> starValues(HVFiltersAndEffectsModule &module)
    {
        // Uses the last "values " line and splits the text after its 7-character prefix into
        // key=value pairs. For example, "values threshold=1 nop=4" gives threshold 1 and nop 4.
        // With no such line the map is empty, and value() then reads every key as 0.
        QMap<QString, double> values;
        const QStringList lines = EngineFixture::pluginLog(module, "starfilter").filter(QRegularExpression("^values "));
        if (lines.isEmpty())
            return values;
        for (const QString &pair : lines.last().mid(7).split(' '))
            values.insert(pair.section('=', 0, 0), pair.section('=', 1).toDouble());
        return values;
    }

    bool engineBuilt() const
    {
        QLibrary engine(m_bin + "/libhviglint10.so");
        // resolve loads the engine as needed, so this is true only when the plug-in file exists
        // and the engine exports hvStarFilter.
        return QFile::exists(m_bin + "/libglintplugin.so") && engine.resolve("hvStarFilter");
    }

    // The sample photo as caller-owned 8-bit planes, with an output of the same size, handed to
    // a filter module over the given filters and effect plug-ins.
    class SamplePhoto
    {
    public:
        // A photo that fails to load becomes a null image of 0 by 0, so loaded() is false and
        // pixels() is 0. Pixels are stored row by row with index i = y * width + x.
        SamplePhoto(const QString &path, const QString &filters, const QString &plugins)
            : m_photo(QImage(path).convertToFormat(QImage::Format_RGB32)), m_w(m_photo.width()), m_h(m_photo.height()),
              m_in(3, QByteArray(m_w * m_h, 0)), m_out(3, QByteArray(m_w * m_h, 0)),
              module(nullptr, filters, plugins, QString())
        {
            for (int i = 0; i < pixels(); ++i) {
                // With a width of 100, i = 250 reads column 50 of row 2.
                const QRgb c = m_photo.pixel(i % m_w, i / m_w);
                m_in[0][i] = char(qRed(c));
                m_in[1][i] = char(qGreen(c));
                m_in[2][i] = char(qBlue(c));
            }
            wrap(m_input, m_in);
            wrap(m_output, m_out);
            // One input, no masks, one output. The records point into m_in and m_out, so those
            // byte arrays must never be reallocated.
            module.setImages({&m_input}, {}, {&m_output});
        }
        SamplePhoto(const SamplePhoto &) = delete;
        SamplePhoto &operator=(const SamplePhoto &) = delete;
        bool loaded() const { return !m_photo.isNull(); }
        int width() const { return m_w; }
        int height() const { return m_h; }
        int pixels() const { return m_w * m_h; }
        // The cast to uchar keeps samples in 0 to 255 even where char is signed; otherwise 200
        // could read as -56.
        int in(int c, int i) const { return uchar(m_in[c][i]); }
        int out(int c, int i) const { return uchar(m_out[c][i]); }
        int brightness(int i) const { return qMax(in(0, i), qMax(in(1, i), in(2, i))); }
        int outBrightness(int i) const { return qMax(out(0, i), qMax(out(1, i), out(2, i))); }
        int difference(int i) const
        {
            // The largest change over the three channels. Brightness, by contrast, is the largest
            // channel value.
            return qMax(qAbs(out(0, i) - in(0, i)), qMax(qAbs(out(1, i) - in(1, i)), qAbs(out(2, i) - in(2, i))));
        }

        // Sets up `name` at its defaults and runs it; without a name, runs the current filter.
        int run(const QString &name = QString())
        {
            // An unknown name gives an empty QFileInfo. Any setup result other than 1 returns 0
            // without running, and the tests expect 1.
            if (!name.isEmpty() && module.setupFilter(module.filterList().value(name)) != 1)
                return 0;
            // fill keeps each array's size, so the wrapped plane pointers stay valid. Clearing
            // stops a previous filter's result from passing for this one.
            for (QByteArray &plane : m_out)
                plane.fill(0);
            return module.doFilter(QFileInfo());
        }
        QImage result() const
        {
            QImage image(m_w, m_h, QImage::Format_RGB32);
            for (int i = 0; i < pixels(); ++i)
                image.setPixel(i % m_w, i / m_w, qRgb(out(0, i), out(1, i), out(2, i)));
            return image;
        }
        // Per pixel, how many pixels away (in steps along rows, columns or diagonals) the nearest
        // sample at full brightness is, counted up to `limit`.
        QVector<int> distanceToLights(int limit) const
        {
            // Chebyshev distance: each full-brightness sample lowers the distance over a square of
            // radius limit around it. A light at (10, 10) gives (13, 11) the distance max(3, 1) =
            // 3. Pixels with no light within limit keep the value limit.
            QVector<int> distance(pixels(), limit);
            for (int i = 0; i < pixels(); ++i) {
                if (brightness(i) < 255)
                    continue;
                const int x = i % m_w, y = i / m_w;
                for (int yy = qMax(0, y - limit); yy <= qMin(m_h - 1, y + limit); ++yy)
                    for (int xx = qMax(0, x - limit); xx <= qMin(m_w - 1, x + limit); ++xx) {
                        int &d = distance[yy * m_w + xx];
                        d = qMin(d, qMax(qAbs(xx - x), qAbs(yy - y)));
                    }
            }
            return distance;
        }

    private:
        void wrap(HVPImage &record, QVector<QByteArray> &planes)
        {
            // The planes are packed 8-bit, so the stride equals the width.
            hvpWrapPlanes(&record, HVP_LAYOUT_RGB8, reinterpret_cast<uint8_t *>(planes[0].data()),
                          reinterpret_cast<uint8_t *>(planes[1].data()),
                          reinterpret_cast<uint8_t *>(planes[2].data()), uint32_t(m_w), uint32_t(m_w),
                          uint32_t(m_h));
        }

        QImage m_photo;
        int m_w;
        int m_h;
        QVector<QByteArray> m_in;
        QVector<QByteArray> m_out;
        HVPImage m_input{};
        HVPImage m_output{};

    public:
        // Declared before module, so the fixture is built before the module and destroyed after
        // it.
        EngineFixture fx;
        HVFiltersAndEffectsModule module;
    };

    // The sample photo through the delivered plug-in and engine.
    QString photoPath() const { return m_source + "/resources/rocket.jpg"; }

    // How far the star filter's rays reach at the default Size (a tenth of the diagonal), and a
    // few pixels more for smoothing.
    static int defaultReach(const SamplePhoto &photo)
    {
        // For a 640 by 480 photo, hypot is 800, a tenth is 80, and the reach is 84.
        return int(0.1 * std::hypot(photo.width(), photo.height())) + 4;
    }

private slots:
    void storedScriptsAreTheReadableOnesScrambled()
    {
        const QDir readable(m_source + "/filters/scripts");
        const QStringList files = readable.entryList({"*.js"}, QDir::Files);
        // Both folders must hold the same script file names.
        QCOMPARE(QDir(storedFolder()).entryList({"*.js"}, QDir::Files), files);
        for (const QString &file : files) {
            const QString stored = readLatin1(storedFolder() + "/" + file);
            // A stored script must differ from its readable source, yet unscramble back to exactly
            // that source.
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
        // The scrambler exits before writing anything, so no output file may appear.
        QVERIFY(!QFile::exists(dir.path() + "/out.js"));
    }

    void everyFilterSetsUpAndRunsCleanly()
    {
        EngineFixture fx;
        HVFiltersAndEffectsModule module(nullptr, storedFolder(), EngineFixture::pluginsFolder(), QString());
        const QMap<QString, QFileInfo> filters = module.filterList();
        QCOMPARE(filters.keys(), m_names);
        // The run must bring the input's first sample, 90, through to the output.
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
                    // Tool tips must be longer than 20 characters.
                    QVERIFY2(p.tooltip.length() > 20, qPrintable(what + " needs a helpful tool tip"));
                    hasMaskTools |= p.type == "masktools";
                    // Every parameter must be a slider, a list or masktools. Any other type fails
                    // the QCOMPARE in the last branch.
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
            // Every filter must offer mask tools.
            QVERIFY2(hasMaskTools, qPrintable(name));
            // Clearing the log means starValues sees only this filter's run. If no line is
            // written, the map is empty and the checks below fail.
            EngineFixture::clearPluginLog(module, "starfilter");
            // Resetting the sample means the 90 afterwards proves this run wrote the output.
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
        // Group and parameter keys carry a leading digit, as in "1Star Settings" and "0Mode". The
        // QMap's key order therefore fixes the display order compared below.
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
        // Pairs with numbers by index. Each value is checked to lie within its slider's range
        // before it is set.
        const QList<double> hostDefaults{1.0, 0.75, 0.5, 75.0, 4.0, 0.2, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < numbers.size(); ++i) {
            const QString group = numbers[i].section('/', 0, 0);
            const QString name = numbers[i].section('/', 1);
            // parameterKey turns a display name into the map's key, the digit-prefixed form seen
            // in "0Mode".
            const ParameterRecord p = groups[group]->parameters[module.api()->parameters().parameterKey(name)];
            QVERIFY2(hostDefaults[i] >= p.minimum && hostDefaults[i] <= p.maximum, qPrintable(name));
            module.setParameterValue(group, name, hostDefaults[i]);
        }
        HVPImage *input = fx.image(4, 4, 50);
        HVPImage *output = fx.image(4, 4, 0);
        module.setImages({input}, {}, {output});
        QCOMPARE(module.doFilter(QFileInfo()), 1);
        const QMap<QString, double> v = starValues(module);
        // The texts "Combined" and "Traditional Star" reach the engine as code 0.
        QCOMPARE(v["outputType"], 0.0);
        QCOMPARE(v["starType"], 0.0);
        QCOMPARE(v["threshold"], 1.0);
        QCOMPARE(v["intensity"], 0.75);
        // Half of the Size range: rays a tenth of the image diagonal long.
        QCOMPARE(float(v["length"]), 0.1f);
        QCOMPARE(v["angle"], 75.0);
        QCOMPARE(v["nop"], 4.0);
        QCOMPARE(float(v["sharpeness"]), 0.8f);
        // Host defaults of 0 for these seven settings must arrive as 0.
        for (const char *key : {"saturation", "hue", "rainbowIntensity", "rainbowfreq", "secondIntensity",
                                "softflareIntensity", "ringflareIntensity"})
            QCOMPARE(v[key], 0.0);
    }

    // A setting as the engine receives it: every list choice as the engine's code; a text the list
    // does not offer (a settings block written by something else) as the first choice rather than
    // an invalid code; point counts whole and within what the engine accepts.
    void starFilterSettingsReachTheEngineAsItTakesThem_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("expected");
        const QString star = "1Star Settings", main = "2Main Adjustments";
        // Choices arrive as their index in the list. A text the list does not offer, such as
        // "Mixed", falls back to index 0.
        QTest::newRow("Combined") << star << "Mode" << QVariant("Combined") << "outputType" << 0.0;
        QTest::newRow("Stars Only") << star << "Mode" << QVariant("Stars Only") << "outputType" << 1.0;
        QTest::newRow("Highlights Only") << star << "Mode" << QVariant("Highlights Only") << "outputType" << 2.0;
        QTest::newRow("unknown mode") << star << "Mode" << QVariant("Mixed") << "outputType" << 0.0;
        QTest::newRow("Traditional Star") << star << "Star Type" << QVariant("Traditional Star") << "starType" << 0.0;
        QTest::newRow("Sparkle Star") << star << "Star Type" << QVariant("Sparkle Star") << "starType" << 1.0;
        QTest::newRow("Soft Star") << star << "Star Type" << QVariant("Soft Star") << "starType" << 2.0;
        QTest::newRow("unknown star type") << star << "Star Type" << QVariant("Thin Star") << "starType" << 0.0;
        // Point counts are rounded and limited: 5.6 becomes 6, 0 becomes 2 and 40 becomes 16.
        QTest::newRow("points round") << main << "Number of Points" << QVariant(5.6) << "nop" << 6.0;
        QTest::newRow("too few points") << main << "Number of Points" << QVariant(0.0) << "nop" << 2.0;
        QTest::newRow("too many points") << main << "Number of Points" << QVariant(40.0) << "nop" << 16.0;
    }

    void starFilterSettingsReachTheEngineAsItTakesThem()
    {
        QFETCH(QString, group);
        QFETCH(QString, param);
        QFETCH(QVariant, setting);
        QFETCH(QString, key);
        QFETCH(double, expected);
        EngineFixture fx;
        HVFiltersAndEffectsModule module(nullptr, storedFolder(), EngineFixture::pluginsFolder(), QString());
        QCOMPARE(module.setupFilter(module.filterList().value("Filter - Star Filter")), 1);
        module.setImages({fx.image(4, 4, 50)}, {}, {fx.image(4, 4, 0)});
        // A string setting goes through the text setter, like a list choice; any other value goes
        // through the number setter.
        if (setting.type() == QVariant::String)
            module.setParameterText(group, param, setting.toString());
        else
            module.setParameterValue(group, param, setting.toDouble());
        QCOMPARE(module.doFilter(QFileInfo()), 1);
        QCOMPARE(starValues(module)[key], expected);
        QVERIFY(fx.takeMessages().isEmpty());
    }

    void deliveredPluginOffersTheStarFilter()
    {
        if (!QFile::exists(m_bin + "/libglintplugin.so"))
            QSKIP("the delivered plug-in is not built in this tree");
        // No filters folder is given; the plug-ins come from the build folder. The effect's
        // display name "StarFilter" differs from its parameter key "starfilter".
        HVFiltersAndEffectsModule module(nullptr, QString(), m_bin, QString());
        QVERIFY(module.effect("StarFilter"));
        QVERIFY(module.libParamsMap("starfilter")->contains("ringflareIntensity"));
    }

    // Every filter at its defaults on the sample photo, through the delivered plug-in and engine.
    // HV_FILTER_SHOTS names a folder to keep the results in, to look at them.
    void everyFilterChangesTheSamplePhoto()
    {
        if (!engineBuilt())
            QSKIP("the delivered plug-in or the engine's star filter is not built in this tree");
        SamplePhoto photo(photoPath(), storedFolder(), m_bin);
        QVERIFY(photo.loaded());
        // Unset, the results are not saved.
        const QString shots = qEnvironmentVariable("HV_FILTER_SHOTS");
        for (const QString &name : m_names) {
            QCOMPARE(photo.run(name), 1);
            int changed = 0, darker = 0;
            for (int i = 0; i < photo.pixels(); ++i) {
                // A pixel counts as changed when any channel moves by more than 8.
                changed += photo.difference(i) > 8;
                for (int c = 0; c < 3; ++c)
                    darker += photo.out(c, i) < photo.in(c, i);
            }
            if (!shots.isEmpty())
                photo.result().save(shots + "/" + QString(name).remove("Filter - ").remove(' ') + ".png");
            // Stars show on the lights without washing out the whole picture, and only add light.
            QVERIFY2(changed > photo.pixels() / 500, qPrintable(name + ": " + QString::number(changed)));
            QVERIFY2(changed < photo.pixels() / 4, qPrintable(name + ": " + QString::number(changed)));
            QVERIFY2(darker == 0, qPrintable(name + ": " + QString::number(darker) + " samples darker"));
        }
        QVERIFY(photo.fx.takeMessages().isEmpty());
    }

    // At its defaults the star filter puts stars on the floodlights: the dark sky beyond the reach
    // of their rays keeps its pixels, while the surroundings of the lights brighten clearly.
    void starFilterLightsTheFloodlightsOnly()
    {
        if (!engineBuilt())
            QSKIP("the delivered plug-in or the engine's star filter is not built in this tree");
        SamplePhoto photo(photoPath(), storedFolder(), m_bin);
        QVERIFY(photo.loaded());
        QCOMPARE(photo.run("Filter - Star Filter"), 1);

        const int reach = defaultReach(photo);
        // Limiting at reach + 1 gives pixels with no light in reach the value reach + 1, so they
        // pass the distance > reach test below.
        const QVector<int> distance = photo.distanceToLights(reach + 1);
        int far = 0, farChanged = 0, near = 0;
        double gain = 0;
        for (int i = 0; i < photo.pixels(); ++i) {
            // Far pixels lie beyond the rays' reach and have brightness below 128; none may change
            // by more than 1. Near pixels lie 2 to 12 samples from a light.
            if (distance[i] > reach && photo.brightness(i) < 128) {
                ++far;
                farChanged += photo.difference(i) > 1;
            } else if (distance[i] >= 2 && distance[i] <= 12) {
                ++near;
                gain += photo.outBrightness(i) - photo.brightness(i);
            }
        }
        QVERIFY2(far > photo.pixels() / 2, qPrintable(QString::number(far)));
        QCOMPARE(farChanged, 0);
        QVERIFY(near > 0);
        // The average gain in the largest channel near the lights must exceed 25.
        QVERIFY2(gain / near > 25, qPrintable(QString("average gain near the lights %1").arg(gain / near)));
    }

    // The star filter's two other modes through the real engine: the stars alone on black, and
    // just the highlights that make stars.
    void starFilterModesOnTheSamplePhoto()
    {
        if (!engineBuilt())
            QSKIP("the delivered plug-in or the engine's star filter is not built in this tree");
        SamplePhoto photo(photoPath(), storedFolder(), m_bin);
        QVERIFY(photo.loaded());
        HVFiltersAndEffectsModule &module = photo.module;
        // The filter is set up once; run() without a name then keeps it together with the mode set
        // below.
        QCOMPARE(module.setupFilter(module.filterList().value("Filter - Star Filter")), 1);
        const int reach = defaultReach(photo);
        const QVector<int> distance = photo.distanceToLights(reach + 1);

        module.setParameterText("1Star Settings", "Mode", "Stars Only");
        QCOMPARE(photo.run(), 1);
        int farLit = 0, nearLit = 0, near = 0;
        for (int i = 0; i < photo.pixels(); ++i) {
            // In Stars Only mode nothing beyond the reach may be lit at all, and more than half of
            // the near pixels must exceed 20.
            if (distance[i] > reach)
                farLit += photo.outBrightness(i) > 0;
            else if (distance[i] >= 2 && distance[i] <= 12)
                ++near, nearLit += photo.outBrightness(i) > 20;
        }
        QCOMPARE(farLit, 0);
        QVERIFY2(nearLit > near / 2, qPrintable(QString("%1 of %2").arg(nearLit).arg(near)));

        // At the default Threshold of 1.00 only samples at full brightness make stars.
        module.setParameterText("1Star Settings", "Mode", "Highlights Only");
        QCOMPARE(photo.run(), 1);
        int wrong = 0, kept = 0;
        for (int i = 0; i < photo.pixels(); ++i) {
            // In Highlights Only mode, pixels whose largest channel is 255 keep all three channels
            // and every other pixel becomes 0.
            const bool passes = photo.brightness(i) == 255;
            kept += passes;
            for (int c = 0; c < 3; ++c)
                wrong += photo.out(c, i) != (passes ? photo.in(c, i) : 0);
        }
        // The photo must contain at least one full-brightness pixel, or the check above proves
        // nothing.
        QVERIFY(kept > 0);
        QCOMPARE(wrong, 0);
        QVERIFY(photo.fx.takeMessages().isEmpty());
    }
};

QTEST_MAIN(TestShippedFilters)
#include "tst_shippedfilters.moc"
