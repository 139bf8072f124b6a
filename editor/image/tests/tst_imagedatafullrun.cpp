/*
 * Runs the real filter module, the star effect plug-in from HV_BIN_DIR and the engine on a 120 x
 * 80 picture. initTestCase writes a star filter script into a temporary Filters folder and
 * installs a message box answer that records each box. A full-size run must change the planes only
 * within ray reach of the two lights and must leave the row padding untouched. A preview run over
 * a region at decimation 2 must change the view near the light inside the region and nothing
 * outside it.
 */
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "FakeHost.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvImProc.h"
#include "HvDialogs.h"
#include "HvScriptKey.h"
#include "HvTraceLog.h"
#include "MyImageData.h"
#include "TestPlanes.h"

// The image data with the real filter module, effect plug-in and engine: a small star filter
// script over a dark picture with two point lights.
class TestImageDataFullRun : public QObject
{
    Q_OBJECT

    static const int W = 120;
    static const int H = 80;
    static constexpr double kRay = 0.1; // of the diagonal: about 14 pixels

    HvTraceLog m_log;
    HvImProc m_context;
    QTemporaryDir m_dir;
    QStringList m_messages;
    QString m_filter;
    const QList<QPoint> m_lights{{30, 25}, {85, 55}};

    QString writeFilter()
    {
        QDir().mkpath(m_dir.path() + "/Filters");
        // The script prepares the starfilter effect, sets its parameters with kRay written as a
        // number for the length, then applies it.
        QByteArray script = "HV.filtername = 'Test Stars';\nHV.effectsused = ['starfilter'];\n"
                            "function setupFilter() {}\n"
                            "function doFilter() {\n"
                            "  HV.prepareEffect('starfilter');\n"
                            "  HV.setValue('threshold', 0.9);\n"
                            "  HV.setValue('intensity', 1.0);\n"
                            "  HV.setValue('length', " + QByteArray::number(kRay) + ");\n"
                            "  HV.setValue('nop', 4);\n"
                            "  HV.setValue('sharpeness', 0.8);\n"
                            "  HV.applyFinalEffect();\n}\n";
        // Each byte is scrambled with hvScrambleByte, so the file on disk does not hold the plain
        // script text.
        for (char &c : script)
            c = char(hvScrambleByte(uchar(c)));
        const QString path = m_dir.path() + "/Filters/stars.js";
        QFile file(path);
        // An empty path marks a failed open or short write, and initTestCase then fails.
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            return QString();
        return path;
    }
    static void darkWithLights(TestPlanes &planes, const QList<QPoint> &lights)
    {
        for (int p = 0; p < 3; ++p) {
            // The backgrounds are 1200, 1500 and 1800 for planes 0, 1 and 2. Each light is a 3 x 3
            // block at 32767, the largest sample.
            planes.fill(p, int16_t(1200 + p * 300));
            for (const QPoint &l : lights)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        planes.at(p, l.x() + dx, l.y() + dy) = 32767;
        }
    }
    double distanceToLight(int x, int y) const
    {
        // Gives the distance to the nearer light; 1e9 only seeds the minimum.
        double best = 1e9;
        for (const QPoint &l : m_lights)
            best = qMin(best, std::hypot(x - l.x(), y - l.y()));
        return best;
    }

private slots:
    void initTestCase()
    {
        // Each box is recorded as "title|text" and answered with no button. Both runs expect this
        // list to stay empty.
        HvDialogs::setMessageBoxAnswer([this](QMessageBox &box) -> QAbstractButton * {
            m_messages << box.windowTitle() + "|" + box.text();
            return nullptr;
        });
        m_filter = writeFilter();
        QVERIFY(!m_filter.isEmpty());
    }

    void fullSizeRunChangesThePlanesOnlyAroundTheLights()
    {
        TestPlanes planes(W, H);
        darkWithLights(planes, m_lights);
        const QVector<int16_t> before[3] = {planes.copy(0), planes.copy(1), planes.copy(2)};
        FakeHost host(W, H);
        const QString bin = qEnvironmentVariable("HV_BIN_DIR");
        HVFiltersAndEffectsModule module(nullptr, m_dir.path() + "/Filters", bin, m_dir.path() + "/Masks");
        QVERIFY2(module.effect("starfilter"), "the effect plug-in was not found");
        MyImageData data(&host);
        data.setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, W, H,
                   &host.viewImages[0]);
        data.setFilterModule(&module);
        QCOMPARE(module.setupFilter(QFileInfo(m_filter)), 1);

        // The whole-image records go to the module here. After the module's own doFilter,
        // copyHVPImageOutToIn puts the output into the planes that the checks below read.
        data.setupFullIOImages(true);
        QCOMPARE(module.doFilter(QFileInfo(m_filter)), 1);
        data.copyHVPImageOutToIn();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));

        // 0.1 of the 120 x 80 diagonal is about 14.4 pixels. The extra 3 pixels of slack give a
        // reach of about 17.4.
        const double reach = kRay * std::hypot(W, H) + 3;
        int changedNear[2] = {0, 0};
        for (int p = 0; p < 3; ++p) {
            const QVector<int16_t> after = planes.copy(p);
            for (int i = 0; i < after.size(); ++i) {
                // Samples per row are 126 with the default padding of 6, so x from 120 to 125 is
                // padding.
                const int x = i % (planes.stride() / 2);
                const int y = i / (planes.stride() / 2);
                if (x >= W) { // row padding
                    QCOMPARE(after[i], before[p][i]);
                    continue;
                }
                if (after[i] == before[p][i])
                    continue;
                const double d = distanceToLight(x, y);
                QVERIFY2(d <= reach, qPrintable(QStringLiteral("plane %1 changed at %2,%3, %4 px from a light")
                                                    .arg(p).arg(x).arg(y).arg(d)));
                QVERIFY(after[i] >= 0);
                // Changes more than 3 pixels from a light count as rays. A ray is credited to the
                // first light when it lies within that light's reach, otherwise to the second.
                if (d > 3)
                    ++changedNear[std::hypot(x - m_lights[0].x(), y - m_lights[0].y()) <= reach ? 0 : 1];
            }
        }
        QVERIFY2(changedNear[0] > 0 && changedNear[1] > 0, "each light should get rays");
        // The display copy follows the new planes.
        const QPoint ray = m_lights[0] + QPoint(6, 0);
        // Six pixels right of the first light lies on a ray. (36, 5) is about 21 pixels from the
        // first light and farther from the second, so the two display pixels should differ.
        QVERIFY(data.originalImage()->pixel(ray) != data.originalImage()->pixel(ray.x(), 5));
    }

    void previewRunShowsTheStarsInTheView()
    {
        TestPlanes planes(W, H);
        darkWithLights(planes, m_lights);
        FakeHost host(W, H);
        HVFiltersAndEffectsModule module(nullptr, m_dir.path() + "/Filters", qEnvironmentVariable("HV_BIN_DIR"),
                                         m_dir.path() + "/Masks");
        MyImageData data(&host);
        data.setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, W, H,
                   &host.viewImages[0]);
        data.setFilterModule(&module);
        QCOMPARE(module.setupFilter(QFileInfo(m_filter)), 1);
        const QImage before = host.viewImages[0];
        // The region spans x 10..69 and y 10..49, so it holds the first light at (30, 25) but not
        // the second at (85, 55).
        QRect region(10, 10, 60, 40);
        data.setInRectDec(region, 2);
        QCOMPARE(data.doFilter(QFileInfo(m_filter)), 1);
        // The processed rectangle stays in image coordinates even though the run is at decimation
        // 2.
        QCOMPARE(data.processedRect(), QRect(10, 10, 60, 40));
        const QImage &view = host.viewImages[0];
        // Eight pixels right of the first light, well within ray reach, the view must show the
        // filter's change.
        QVERIFY(view.pixel(m_lights[0] + QPoint(8, 0)) != before.pixel(m_lights[0] + QPoint(8, 0)));
        QCOMPARE(view.pixel(m_lights[1]), before.pixel(m_lights[1])); // outside the region
        // (5, 70) lies outside the region and far from both lights, so the view keeps its pixel.
        QCOMPARE(view.pixel(5, 70), before.pixel(5, 70));
    }
};

QTEST_MAIN(TestImageDataFullRun)
#include "tst_imagedatafullrun.moc"
