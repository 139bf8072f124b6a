/*
 * Tests how MyImageData runs a filter over the preview region, over thumbnails and over the whole
 * image, using a fake module whose default processing copies its input and blackens the first
 * output pixel. setInRectDec picks the region and the decimation. setupIOImages hands the module
 * one input, one mask and one output record, and doFilter runs the module and pastes the output
 * into a view image. The thumbnail path goes through setupThumbIOImages and doFilterForThumb. The
 * Apply path goes through setupFullIOImages and copyHVPImageOutToIn, which writes the result back
 * into the caller's planes. init builds a fresh 400x200 fixture before each test, and message
 * boxes are answered by a hook that records their text.
 */
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "HvImageRecords.h"
#include "HvDialogs.h"
#include "HvTraceLog.h"
#include "ImageDataFixture.h"

// Filter runs over the preview region, thumbnails and the whole image, seen through a filter
// module whose processing copies its input (through the engine) and blackens the first pixel.
class TestImageDataRuns : public QObject
{
    Q_OBJECT

    static const int W = 400;
    static const int H = 200;

    // Trace output that traced() searches by substring.
    HvTraceLog m_log;
    // Text of each message box the data raised, in order; build clears it so each test sees only
    // its own reports.
    QStringList m_reports;
    // Owns the data, host, module and planes; the raw pointers below point into it and become
    // invalid when it is reset.
    std::unique_ptr<ImageDataFixture> m_fx;
    MyImageData *m_data = nullptr;
    FakeHost *m_host = nullptr;
    FakeFilterModule *m_module = nullptr;
    TestPlanes *m_planes = nullptr;

    // Destroys the old fixture before building the new one, then refreshes every cached pointer
    // from the new one; views sets how many host view images exist.
    void build(int views)
    {
        m_fx.reset();
        m_fx.reset(new ImageDataFixture(W, H, views));
        m_data = m_fx->data.get();
        m_host = &m_fx->host;
        m_module = &m_fx->module;
        m_planes = &m_fx->planes;
        m_reports.clear();
    }
    // Returns a reference into the host, so a test must copy it (as `before` does) to compare
    // against later changes.
    QImage &view(int i = 0) { return m_host->viewImages[i]; }
    // Sets the region and decimation first, then returns doFilter's code unchanged: 1 on a run
    // that succeeds, 0 when the run is refused, or the module's failure code.
    int runPreview(QRect rect, int dec)
    {
        m_data->setInRectDec(rect, dec);
        return m_data->doFilter(m_host->filterFile);
    }
    bool traced(const QByteArray &line) const { return m_log.contents().contains(line); }

private slots:
    void initTestCase()
    {
        // Installed once for all tests: the hook stores the box text and returns no button, so no
        // dialog waits for input.
        HvDialogs::setMessageBoxAnswer([this](QMessageBox &box) -> QAbstractButton * {
            m_reports << box.text();
            return nullptr;
        });
    }
    // A single-view fixture per test, so the module's run count and record lists start empty.
    void init() { build(1); }
    void cleanup() { m_fx.reset(); }

    // In "cut to the image", 380+50 passes the width of 400, so the region shrinks to 20 wide, and
    // 190+50 passes the height of 200, so it shrinks to 10 high; at decimation 2 that gives 10x5.
    // In "reduced by 3", 30/3 = 10 and 20/3 truncates to 6.
    void previewRegionIsCopiedAtTheDecimation_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("dec");
        QTest::addColumn<QRect>("region"); // the region block the copy carries
        QTest::addColumn<QSize>("size");
        QTest::newRow("full resolution") << QRect(8, 4, 30, 20) << 1 << QRect(8, 4, 30, 20) << QSize(30, 20);
        QTest::newRow("reduced by 3") << QRect(8, 4, 30, 20) << 3 << QRect(8, 4, 30, 20) << QSize(10, 6);
        QTest::newRow("cut to the image") << QRect(380, 190, 50, 50) << 2 << QRect(380, 190, 20, 10) << QSize(10, 5);
    }
    void previewRegionIsCopiedAtTheDecimation()
    {
        QFETCH(QRect, rect);
        QFETCH(int, dec);
        QFETCH(QRect, region);
        QFETCH(QSize, size);
        m_data->setInRectDec(rect, dec);
        QCOMPARE(m_data->inRect(), region);
        // A successful setup gives the module exactly one record of each kind.
        QCOMPARE(m_data->setupIOImages(), 1);
        QCOMPARE(m_module->inputs.size(), 1);
        QCOMPARE(m_module->masks.size(), 1);
        QCOMPARE(m_module->outputs.size(), 1);
        const HVPImage *in = m_module->inputs[0];
        QCOMPARE(QSize(int(in->width), int(in->height)), size);
        QCOMPARE(in->type, uint32_t(HVP_LAYOUT_RGB16));
        QCOMPARE(QList<int>({in->decimation, int(in->roiX), int(in->roiY), int(in->roiWidth), int(in->roiHeight)}),
                 QList<int>({dec, region.x(), region.y(), region.width(), region.height()}));
        const HVPImage *mask = m_module->masks[0];
        QCOMPARE(mask->type, uint32_t(HVP_LAYOUT_MASK8));
        QCOMPARE(QSize(int(mask->width), int(mask->height)), size);
        QCOMPARE(m_module->outputs[0]->width, 0u); // the filter fills it
        // The input maps pixel for pixel only at full resolution. The stride is in bytes, so
        // plane1 + 2*stride is row 2, and element 3 is column 3, matching the green sample at the
        // region origin offset by (3,2).
        if (dec == 1) {
            const int16_t *row = reinterpret_cast<const int16_t *>(in->plane1 + in->stride * 2);
            QCOMPARE(row[3], TestPlanes::green(region.x() + 3, region.y() + 2));
        }
    }

    // A null rectangle makes the region copy fail: the failure is traced, doFilter returns 0, the
    // module never runs and no records are left behind.
    void nullRectangleRunsNoFilter()
    {
        QRect none;
        m_data->setInRectDec(none, 1);
        QCOMPARE(m_data->doFilter(m_host->filterFile), 0);
        QCOMPARE(m_module->runs, 0);
        QVERIFY(m_module->inputs.isEmpty() && m_module->masks.isEmpty() && m_module->outputs.isEmpty());
        QVERIFY(traced("HQ-MyImageData::setupIOImages(), hvHVPImageROIcopy - "));
    }

    // After a run the view shows mode 3, so a region change keeps the preview fresh; only in mode
    // 0 does the same change mark the filter as needed.
    void regionChangesMarkTheUnprocessedViewStale()
    {
        QCOMPARE(runPreview(QRect(0, 0, 40, 40), 1), 1);
        QVERIFY(!m_data->needsFilter());
        QRect r(10, 10, 40, 40);
        m_data->setInRectDec(r, 2); // the view shows the processed preview: stays fresh
        QVERIFY(!m_data->needsFilter());
        m_data->setViewMode(0);
        m_data->setInRectDec(r, 2);
        QVERIFY(m_data->needsFilter());
    }

    // The processed rectangle starts at the region's corner and spans the decimated size times the
    // decimation. With 301x99 at 2, the output is 150x49, so the rectangle spans 300x98, from
    // (1,1) to (300,98). With 300x150 at 3, the sizes divide exactly and the rectangle is (40,20)
    // to (339,169).
    void previewRunIsPastedOverItsRegion_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("dec");
        QTest::addColumn<QRect>("processed");
        QTest::newRow("reduced by 3") << QRect(40, 20, 300, 150) << 3 << QRect(QPoint(40, 20), QPoint(339, 169));
        QTest::newRow("full resolution") << QRect(5, 6, 10, 7) << 1 << QRect(QPoint(5, 6), QPoint(14, 12));
        QTest::newRow("odd size by 2") << QRect(1, 1, 301, 99) << 2 << QRect(QPoint(1, 1), QPoint(300, 98));
    }
    void previewRunIsPastedOverItsRegion()
    {
        QFETCH(QRect, rect);
        QFETCH(int, dec);
        QFETCH(QRect, processed);
        QSignalSpy done(m_data, &MyImageData::filterDone);
        const QImage before = view();
        QCOMPARE(runPreview(rect, dec), 1);
        QCOMPARE(m_module->runs, 1);
        QCOMPARE(m_module->lastFile, m_host->filterFile);
        QCOMPARE(m_data->processedRect(), processed);
        // The processed image has the truncated decimated size, not the region size.
        QCOMPARE(m_data->processedImage()->size(), QSize(rect.width() / dec, rect.height() / dec));
        QCOMPARE(m_data->viewMode(), 3);
        QVERIFY(!m_data->needsFilter());
        QCOMPARE(done.size(), 1);
        // The host records repaints as "repaint <view> x,y wxh", here for the processed rectangle
        // in view 0.
        QVERIFY(m_host->calls.contains(QStringLiteral("repaint 0 %1,%2 %3x%4")
                                           .arg(processed.x()).arg(processed.y())
                                           .arg(processed.width()).arg(processed.height())));
        // Progress reaching its full value is the last thing the host is told.
        QCOMPARE(m_host->calls.last(), QStringLiteral("progress 100000/100000"));
        // The blackened first output pixel lands at the region's corner; outside, nothing moved.
        QCOMPARE(view().pixel(processed.topLeft()), qRgb(0, 0, 0));
        const QPoint centre = processed.center();
        const QRgb was = before.pixel(centre);
        const QRgb now = view().pixel(centre);
        // The output is a copy, so the centre stays close to the original; the tolerance of 24 per
        // channel covers the change that decimating and pasting back makes.
        QVERIFY(qAbs(qRed(was) - qRed(now)) < 24 && qAbs(qGreen(was) - qGreen(now)) < 24);
        // Pixels one step diagonally outside the processed rectangle must be untouched; any such
        // point outside the view is skipped.
        for (const QPoint p : {processed.topLeft() - QPoint(1, 1), processed.bottomRight() + QPoint(1, 1)})
            if (view().rect().contains(p))
                QCOMPARE(view().pixel(p), before.pixel(p));
    }

    // During the run, the module re-enters doFilter, setupIOImages and onStarMaskUpdated. Each
    // nested call must return 0 without a second run, while the outer run still finishes once,
    // pastes its output and clears the busy flag.
    void secondRunDuringARunIsRefused()
    {
        int nested = -1;
        int nestedSetup = -1;
        m_module->process = [&] {
            nested = m_data->doFilter(m_host->filterFile);
            nestedSetup = m_data->setupIOImages();
            m_data->onStarMaskUpdated();
            return m_module->copyWithMark();
        };
        QSignalSpy done(m_data, &MyImageData::filterDone);
        QCOMPARE(runPreview(QRect(10, 10, 60, 30), 1), 1);
        QCOMPARE(nested, 0);
        QCOMPARE(nestedSetup, 0);
        QCOMPARE(m_module->runs, 1);
        QVERIFY(traced("HQ-MyImageData::doFilter(), end - reentry blocked"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(m_data->processedRect(), QRect(10, 10, 60, 30));
        QCOMPARE(view().pixel(10, 10), qRgb(0, 0, 0));
        QVERIFY(!m_data->filterBusy());
    }

    // A blocked filter returns 0 without calling the module; once unblocked, doFilter runs over
    // the region that was already set.
    void blockedFilterDoesNotRun()
    {
        m_data->setFilterBlocked(true);
        QCOMPARE(runPreview(QRect(0, 0, 40, 40), 1), 0);
        QCOMPARE(m_module->runs, 0);
        m_data->setFilterBlocked(false);
        QCOMPARE(m_data->doFilter(m_host->filterFile), 1);
    }

    // Per the row names, code 6 raises a message box with the given text, while codes 15 and 14
    // reach only the trace.
    void failedRunKeepsTheLastPreview_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("report");
        QTest::newRow("engine failure is reported") << 6 << "Image Proc Error - Error Code: 1";
        QTest::newRow("script error is only traced") << 15 << "";
        QTest::newRow("stopped run is only traced") << 14 << "";
    }
    void failedRunKeepsTheLastPreview()
    {
        QFETCH(int, code);
        QFETCH(QString, report);
        QCOMPARE(runPreview(QRect(0, 0, 100, 100), 2), 1);
        const QImage shown = view();
        const QImage processed = *m_data->processedImage();
        QSignalSpy done(m_data, &MyImageData::filterDone);
        // The failed run still writes into the output record, so the test can prove that nothing
        // from it is pasted or kept.
        m_module->process = [&] {
            m_module->copyWithMark();
            m_module->outputs[0]->plane0[10] = 0x55; // whatever a failed run leaves must not show
            return code;
        };
        // doFilter passes the module's failure code straight back.
        QCOMPARE(runPreview(QRect(50, 50, 100, 100), 1), code);
        QCOMPARE(view(), shown);
        QCOMPARE(*m_data->processedImage(), processed);
        // The processed rectangle and image still belong to the earlier successful run.
        QCOMPARE(m_data->processedRect(), QRect(0, 0, 100, 100));
        QCOMPARE(done.size(), 0);
        QCOMPARE(m_reports, report.isEmpty() ? QStringList() : QStringList{report});
        QVERIFY(traced("HQ-MyImageData::doFilter() - Error  - " + QByteArray::number(code)));
        QVERIFY(traced("HQ-MyImageData::doFilter(), ImProc Trace - "));
    }

    void doneSignalShowsOnlyASuccessfulOutput()
    {
        QCOMPARE(runPreview(QRect(0, 0, 40, 40), 1), 1);
        const QImage shown = view();
        QSignalSpy done(m_data, &MyImageData::filterDone);
        m_module->outputs[0]->plane1[0] = 0x7f;
        m_data->handleFilterDone(13); // the panel's run was refused while another ran
        QCOMPARE(view(), shown);
        // handleFilterDone(1) on a released output finds it empty: it traces this, emits no
        // filterDone and leaves the view as it was.
        HvImageRecords::release(m_module->outputs[0]); // an engine that made nothing
        m_data->handleFilterDone(1);
        QCOMPARE(done.size(), 0);
        QCOMPARE(view(), shown);
        QVERIFY(traced("HQ-MyImageData::handleFilterDone(), empty output - "));
    }

    // The result goes into view 0 only when the first view shows mode 3 and the second does not;
    // in every other row it goes into view 1.
    void splitViewPastesIntoTheRightView_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("target");
        QTest::newRow("first shows the result, second not") << 3 << 0 << 0;
        QTest::newRow("neither shows it") << 0 << 0 << 1;
        QTest::newRow("both show it") << 3 << 3 << 1;
        QTest::newRow("second shows it") << 0 << 3 << 1;
    }
    void splitViewPastesIntoTheRightView()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, target);
        // Two host views whose modes come from viewModes; the view that is not chosen must stay
        // identical to its copy.
        build(2);
        m_host->viewModes = {first, second};
        const QImage views[2] = {view(0), view(1)};
        QCOMPARE(runPreview(QRect(20, 20, 50, 50), 1), 1);
        QCOMPARE(m_data->viewImage(), &view(target));
        QCOMPARE(view(target).pixel(20, 20), qRgb(0, 0, 0));
        QCOMPARE(view(1 - target), views[1 - target]);
        QVERIFY(m_host->calls.contains(QStringLiteral("repaint %1 20,20 50x50").arg(target)));
    }

    // A mode change to the current mode emits nothing and leaves the view white. A change to a new
    // mode emits modeChanged with the rectangle, stores the mode and recomposes the view, so the
    // white fill is replaced.
    void modeChangeToTheCurrentModeDoesNothing()
    {
        QList<QRect> changed;
        connect(m_data, &MyImageData::modeChanged, this, [&](QRect &r) { changed << r; });
        view().fill(Qt::white);
        QRect whole(0, 0, W, H);
        m_data->modeChange(whole, 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(view().pixel(5, 5), qRgb(255, 255, 255));
        m_data->modeChange(whole, 1);
        QCOMPARE(changed, QList<QRect>{whole});
        QCOMPARE(m_data->viewMode(), 1);
        QVERIFY(view().pixel(5, 5) != qRgb(255, 255, 255));
    }

    // The region is set but never run, so the first switch to mode 3 runs the filter once. The
    // switch back to mode 0 shows the original pixels.
    void switchingToTheResultRunsOnlyWhenStale()
    {
        QRect region(30, 30, 60, 60);
        m_data->setInRectDec(region, 1);
        QRect whole(0, 0, W, H);
        m_data->modeChange(whole, 3);
        QCOMPARE(m_module->runs, 1);
        m_data->modeChange(whole, 0);
        QCOMPARE(view().pixel(30, 30), m_data->originalImage()->pixel(30, 30));
        m_data->modeChange(whole, 3); // fresh: the kept preview is pasted again
        QCOMPARE(m_module->runs, 1);
        QCOMPARE(view().pixel(30, 30), qRgb(0, 0, 0));
        QCOMPARE(m_data->viewMode(), 3);
    }

    // With a null rectangle, requestUpdate recomposes the whole image and emits updateView with
    // the full 400x200 rectangle. In mode 3 it does not run while a compute rectangle is pending.
    // Once that rectangle is cleared, it reruns the filter and emits no updateView, so the count
    // stays at 1.
    void requestUpdateRefreshesOrReruns()
    {
        QList<QRect> updated;
        connect(m_data, &HvImageData::updateView, this, [&](QRect &r) { updated << r; });
        view().fill(Qt::white);
        QRect none;
        m_data->requestUpdate(none); // the whole image
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated[0], QRect(0, 0, W, H));
        QCOMPARE(view(), m_data->originalImage()->convertToFormat(QImage::Format_ARGB32));

        QRect region(0, 0, 50, 50);
        m_data->setInRectDec(region, 1);
        m_data->setViewMode(3);
        m_data->setPendingComputeRect(QRect(1, 1, 5, 5));
        m_data->requestUpdate(none);
        QCOMPARE(m_module->runs, 0);
        m_data->setPendingComputeRect(QRect());
        m_data->requestUpdate(none);
        QCOMPARE(m_module->runs, 1);
        QCOMPARE(updated.size(), 1);
    }

    // Every row uses the same offset of (7,3), so the decimation is shown to vary only with the
    // region size; an empty region gives 1.
    void thumbnailDecimation_data()
    {
        QTest::addColumn<QSize>("region");
        QTest::addColumn<int>("dec");
        QTest::newRow("1200 x 900") << QSize(1200, 900) << 5;
        QTest::newRow("100 x 100") << QSize(100, 100) << 1;
        QTest::newRow("empty") << QSize(0, 0) << 1;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 8;
    }
    void thumbnailDecimation()
    {
        QFETCH(QSize, region);
        QFETCH(int, dec);
        QCOMPARE(MyImageData::thumbnailDecimation(QRect(QPoint(7, 3), region)), dec);
    }

    // A thumbnail setup at decimation 5 covers the whole image: 400/5 = 80 and 200/5 = 40, with
    // the region spanning all 400x200 pixels.
    void thumbnailRunsOnTheWholeImageWithThePreset()
    {
        QCOMPARE(m_data->setupThumbIOImages(5), 1);
        const HVPImage *in = m_module->inputs[0];
        QCOMPARE(QSize(int(in->width), int(in->height)), QSize(80, 40));
        QCOMPARE(QList<int>({in->decimation, int(in->roiX), int(in->roiY), int(in->roiWidth), int(in->roiHeight)}),
                 QList<int>({5, 0, 0, W, H}));
        QPixmap thumbnail;
        // A placeholder pointer that the test only compares with the one the host received.
        auto *preset = reinterpret_cast<PresetItem *>(quintptr(0x1234));
        QCOMPARE(m_data->doFilterForThumb(m_host->filterFile, preset, thumbnail), 1);
        // The 240x120 pixmap keeps the image's 2:1 aspect.
        QCOMPARE(thumbnail.size(), QSize(240, 120));
        QCOMPARE(m_host->lastPreset, preset);
        QVERIFY(m_module->quietDuringRun);
        QVERIFY(m_data->processedImage() == nullptr); // the preview is not touched
        QCOMPARE(m_host->calls, QStringList({"preset", "progress 100000/100000"}));

        QPixmap none;
        // Code 13 returns 0 and leaves the pixmap null with no report; code 6 also returns 0 but
        // raises the single message box checked next.
        m_module->process = [] { return 13; };
        QCOMPARE(m_data->doFilterForThumb(m_host->filterFile, preset, none), 0);
        QVERIFY(none.isNull());
        m_module->process = [] { return 6; };
        QCOMPARE(m_data->doFilterForThumb(m_host->filterFile, preset, none), 0);
        QCOMPARE(m_reports, QStringList{"Image Proc Error - Error Code: 1"});

        QRect region(0, 0, 40, 40); // the panel restores the preview images afterwards
        m_data->setInRectDec(region, 1);
        // After thumbnail runs, setupIOImages rebuilds the preview records at the region's own
        // width of 40.
        QCOMPARE(m_data->setupIOImages(), 1);
        QCOMPARE(m_module->inputs[0]->width, 40u);
    }

    // setupFullIOImages(true) drops the processed preview and the star mask and hands the module
    // the data's own input and mask records. Copying back writes the output into the caller's
    // planes: only pixel (0,0) changes in each plane, row padding included, the original image
    // follows, and the output record is released.
    void fullSizeResultGoesBackIntoThePlanes()
    {
        const QVector<int16_t> red = m_planes->copy(0);
        const QVector<int16_t> blue = m_planes->copy(2);
        m_data->setupFullIOImages(true);
        QVERIFY(!m_data->processedImage());
        QVERIFY(!m_data->starMaskImage());
        QCOMPARE(m_module->inputs, QVector<HVPImage *>{const_cast<HVPImage *>(m_data->inImage())});
        QCOMPARE(m_module->masks, QVector<HVPImage *>{const_cast<HVPImage *>(m_data->inMask())});
        QCOMPARE(m_module->doFilter(m_host->filterFile), 1);
        QCOMPARE(m_data->outImage()->width, uint32_t(W));
        QCOMPARE(m_data->copyHVPImageOutToIn(), 1);

        QCOMPARE(m_planes->at(0, 0, 0), int16_t(0));
        QCOMPARE(m_planes->at(2, 0, 0), int16_t(0));
        QVector<int16_t> expectRed = red;
        QVector<int16_t> expectBlue = blue;
        expectRed[0] = expectBlue[0] = 0;
        QCOMPARE(m_planes->copy(0), expectRed); // row padding included
        QCOMPARE(m_planes->copy(2), expectBlue);
        QCOMPARE(m_data->originalImage()->pixel(0, 0), qRgb(0, 0, 0));
        QVERIFY(!m_data->outImage());
        QVERIFY(m_module->outputs.isEmpty());
        QVERIFY(m_reports.isEmpty());
    }

    // With no run since setup, the output is empty, so copying back returns a code other than 1.
    // It reports code 2008, leaves the planes untouched and still releases the output.
    void failedCopyBackIsReported()
    {
        m_data->setupFullIOImages(true);
        const QVector<int16_t> green = m_planes->copy(1);
        // The final run never filled the output: the caller learns the copy failed.
        QVERIFY(m_data->copyHVPImageOutToIn() != 1);
        QCOMPARE(m_reports, QStringList{"Image Proc Error - Error Code: 2008"});
        QVERIFY(traced("HQ-MyImageData::copyHVPImageOutToIn(), hvHVPImageROIcopy RC - "));
        QCOMPARE(m_planes->copy(1), green);
        QVERIFY(!m_data->outImage());
    }

    // Builds two parameter history entries (gain 1, then 2) and one trimap entry.
    // setupFullIOImages(false) must then emit both status signals with 0.
    void applyClearsTheHistoriesAndKeepsPainting()
    {
        m_module->gain = 1;
        m_data->paramHistoryRequest(1);
        m_module->gain = 2;
        m_data->paramHistoryRequest(1);
        m_data->trimapImage()->fill(3);
        m_data->trimapHistoryRequest(1);
        QCOMPARE(m_data->paramHistoryStatus(), 1);
        QCOMPARE(m_data->trimapHistoryStatus(), 1);
        QSignalSpy params(m_data, &HvImageData::paramHistoryStatusChange);
        QSignalSpy trimaps(m_data, &MyImageData::trimapHistoryStatusChange);
        m_data->setupFullIOImages(false);
        QCOMPARE(params.size(), 1);
        QCOMPARE(params[0][0].toInt(), 0);
        QCOMPARE(trimaps.size(), 1);
        QCOMPARE(trimaps[0][0].toInt(), 0);
        // After Apply, the trimap history has the trimap as it stood then (filled with 3) as its
        // base, so stepping through it brings back 3 rather than the later 4.
        m_data->trimapImage()->fill(4);
        m_data->trimapHistoryRequest(1);
        m_data->trimapHistoryRequest(2);
        QCOMPARE(int(m_data->trimapImage()->constScanLine(0)[0]), 3); // the trimap at Apply
    }

    // The star mask is zero except for a 5x5 block of 77 at x 110..114, y 60..64. Relative to the
    // region origin (100,50), that block starts at mask offset (10,10), and row 9 (y 59) stays 0.
    // onStarMaskUpdated copies the star mask into the mask image and reruns the filter once.
    void starMaskChangeRerunsWithTheNewMask()
    {
        QRect region(100, 50, 40, 20);
        m_data->setInRectDec(region, 1);
        m_data->starMaskImage()->fill(0);
        for (int y = 60; y < 65; ++y)
            std::fill_n(m_data->starMaskImage()->scanLine(y) + 110, 5, uchar(77));
        QSignalSpy done(m_data, &MyImageData::filterDone);
        m_data->onStarMaskUpdated();
        QCOMPARE(m_module->runs, 1);
        QCOMPARE(done.size(), 1);
        QCOMPARE(*m_data->maskImage(), *m_data->starMaskImage());
        const HVPImage *mask = m_module->masks[0];
        QCOMPARE(int(mask->plane0[10 * mask->stride + 10]), 77);
        QCOMPARE(int(mask->plane0[9 * mask->stride + 10]), 0);
    }

    // After a preview of 40x20 at (0,0), doPreviewModeChanged pastes the processed rows at r.
    // Processed pixel (0,0), which is black, lands at (100,50), and pixel (20,10) lands at
    // (120,60). Column 99 lies outside r and stays white.
    void previewModeChangeInsertsTheProcessedRows()
    {
        QCOMPARE(runPreview(QRect(0, 0, 40, 20), 1), 1);
        m_data->setViewMode(1);
        view().fill(Qt::white);
        QRect r(100, 50, 40, 20);
        m_data->doPreviewModeChanged(r, 0, 0);
        QCOMPARE(view().pixel(100, 50), qRgb(0, 0, 0));
        QCOMPARE(view().pixel(120, 60), m_data->processedImage()->pixel(20, 10));
        QCOMPARE(view().pixel(99, 50), qRgb(255, 255, 255));
        QVERIFY(traced("HQ-HvImageData::makeViewImage(), rect - 100, 50, 40, 20"));
    }

    // Preview, thumbnail and full records all hold engine planes when the data is destroyed. The
    // caller's planes must survive and stay readable. Pixel (5,5) is unchanged because nothing was
    // copied back into the planes.
    void destructionReleasesEveryRecord()
    {
        // Every record kind holds engine planes here; the leak check run covers the rest.
        QCOMPARE(runPreview(QRect(0, 0, 80, 80), 2), 1);
        QCOMPARE(m_data->setupThumbIOImages(4), 1);
        m_data->setupFullIOImages(true);
        QCOMPARE(m_module->doFilter(m_host->filterFile), 1);
        m_fx->data.reset();
        QVERIFY(m_planes->at(1, 5, 5) == TestPlanes::green(5, 5));
    }
};

QTEST_MAIN(TestImageDataRuns)
#include "tst_imagedataruns.moc"
