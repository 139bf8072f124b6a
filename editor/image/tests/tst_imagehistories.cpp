/*
 * Checks undo and redo of filter parameter sets and the trimap state ring, both through
 * MyImageData built by an ImageDataFixture and on HvParamHistory and HvTrimapHistory directly.
 * Each test gets a fresh 13 by 9 fixture whose input region is the whole image at decimation 1,
 * and cleanup drops it. History requests are coded as the tests use them: 1 records, 2 undoes, 3
 * redoes, and 0 leaves nothing to undo or redo. Status values read as bits, 1 when undo is
 * possible and 2 when redo is, so 3 means both.
 */
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "HvTraceLog.h"
#include "HvParamHistory.h"
#include "HvTrimapHistory.h"
#include "ImageDataFixture.h"

// The parameter history (undo and redo of filter settings) and the trimap ring.
class TestImageHistories : public QObject
{
    Q_OBJECT

    HvTraceLog m_log;
    std::unique_ptr<ImageDataFixture> m_fx;
    MyImageData *m_data = nullptr;
    FakeFilterModule *m_module = nullptr;

    // Sets the fake module's gain first, so the set that request 1 records carries that gain.
    void record(float gain)
    {
        m_module->gain = gain;
        m_data->paramHistoryRequest(1);
    }
    // Reads the pixel at column 6 of row 4, the centre of the 13 by 9 trimap; paint fills every
    // pixel, so any one pixel shows the state.
    int trimapValue() const { return m_data->trimapImage()->constScanLine(4)[6]; }
    void paint(int value)
    {
        // The whole trimap changes before request 1 records it, so each call pushes one distinct
        // state.
        m_data->trimapImage()->fill(uchar(value));
        m_data->trimapHistoryRequest(1);
    }

private slots:
    void init()
    {
        m_fx.reset(new ImageDataFixture(13, 9));
        m_data = m_fx->data.get();
        m_module = &m_fx->module;
        QRect region(0, 0, 13, 9);
        m_data->setInRectDec(region, 1);
    }
    void cleanup() { m_fx.reset(); }

    void undoAndRedoApplyTheKeptSetsAndRerun()
    {
        QSignalSpy status(m_data, &HvImageData::paramHistoryStatusChange);
        record(1); // choosing a filter records its first set: nothing to undo yet
        QCOMPARE(status.takeLast()[0].toInt(), 0);
        record(2);
        record(3);
        QCOMPARE(status.takeLast()[0].toInt(), 1);

        // With sets 1, 2 and 3 kept, the first undo applies gain 2 and runs the filter once; undo
        // and redo are then both possible, status 3.
        m_data->paramHistoryRequest(2);
        QCOMPARE(m_module->appliedGains, QList<float>({2}));
        QCOMPARE(m_module->runs, 1);
        QCOMPARE(status.takeLast()[0].toInt(), 3);
        m_data->paramHistoryRequest(2);
        QCOMPARE(m_module->appliedGains, QList<float>({2, 1}));
        QCOMPARE(status.takeLast()[0].toInt(), 2);
        // Two redos apply 2 and then 3, each followed by a run, making four runs in all.
        m_data->paramHistoryRequest(3);
        m_data->paramHistoryRequest(3);
        QCOMPARE(m_module->appliedGains, QList<float>({2, 1, 2, 3}));
        QCOMPARE(m_module->runs, 4);
        QCOMPARE(status.takeLast()[0].toInt(), 1);
        m_data->paramHistoryRequest(3); // nothing to redo: nothing applied, nothing run
        QCOMPARE(m_module->runs, 4);
        QCOMPARE(status.takeLast()[0].toInt(), 1);

        m_data->paramHistoryRequest(2);
        record(7); // a new change drops what could be redone
        QCOMPARE(status.takeLast()[0].toInt(), 1);
        m_data->paramHistoryRequest(0);
        QCOMPARE(status.takeLast()[0].toInt(), 0);
        // After the history is emptied an undo has nothing to apply; runs stays at the 5 reached
        // by the undo before record(7).
        m_data->paramHistoryRequest(2);
        QCOMPARE(m_module->runs, 5);
    }

    void keptSetsOutliveTheModulesSnapshot()
    {
        // The module frees each snapshot at its next one; the history must not point into it.
        record(1.5f);
        record(2.5f);
        record(3.5f);
        // One more snapshot frees the one that held 3.5; the undos below must still read 2.5 and
        // 1.5 from the history's own copies.
        m_module->parameterSnapshot();
        m_data->paramHistoryRequest(2);
        m_data->paramHistoryRequest(2);
        QCOMPARE(m_module->appliedGains, QList<float>({2.5f, 1.5f}));
    }

    void historyHoldsAtMostAThousandSets()
    {
        HvParamHistory history(HvImageData::kParamHistoryCapacity);
        ParameterGroup group;
        const ParameterGroupMap set{{QStringLiteral("1Star"), &group}};
        // Fills the history with 1000 sets, all pointing at the same local group.
        for (int i = 0; i < 1000; ++i)
            history.record(set);
        QVERIFY(history.undo());
        QCOMPARE(history.redoCount(), 1);
        history.record(set);
        QCOMPARE(history.undoCount(), 1000);
        QCOMPARE(history.redoCount(), 0);
        QVERIFY(history.undo());
        history.record(set); // the 1001st: dropped, but the redo stack is still emptied
        history.record(set);
        QCOMPARE(history.undoCount(), 1000);
        QCOMPARE(history.redoCount(), 0);
        // Status 1: undo is still possible and the later records left nothing to redo.
        QCOMPARE(history.status(), 1);
    }

    void freshTrimapHasNothingToUndo()
    {
        QCOMPARE(m_data->trimapHistoryStatus(), 0);
        QList<QRect> updates;
        connect(m_data, &HvImageData::updateView, this, [&](QRect &r) { updates << r; });
        paint(1);
        QCOMPARE(m_data->trimapHistoryStatus(), 1);
        QSignalSpy status(m_data, &MyImageData::trimapHistoryStatusChange);
        m_data->trimapHistoryRequest(2);
        // The first undo goes back to the state the fixture set up, and the view gets a single
        // refresh covering the whole 13 by 9 image.
        QCOMPARE(trimapValue(), 255); // the set-up trimap
        QCOMPARE(status.takeLast()[0].toInt(), 2);
        QCOMPARE(updates, QList<QRect>{QRect(0, 0, 13, 9)});
        m_data->trimapHistoryRequest(2); // nothing older: unchanged, no refresh
        QCOMPARE(updates.size(), 1);
        m_data->trimapHistoryRequest(3);
        QCOMPARE(trimapValue(), 1);
        QCOMPARE(status.takeLast()[0].toInt(), 1);
        m_data->trimapHistoryRequest(0);
        QCOMPARE(status.takeLast()[0].toInt(), 0);
    }

    void ringKeepsTheLatestStates()
    {
        // Nine strokes paint 10, 20 and so on up to 90, more states than the ring holds.
        for (int stroke = 1; stroke <= 9; ++stroke)
            paint(stroke * 10);
        int undos = 0;
        while (m_data->trimapHistoryStatus() & HvTrimapHistory::UndoPossible) {
            m_data->trimapHistoryRequest(2);
            ++undos;
        }
        // Eight slots, one of which marks the ring's start: seven states can be reached.
        QCOMPARE(undos, 6);
        // Six undos from 90 stop at 30: the states 30 to 90, seven in all, are kept and the
        // earlier ones are no longer reachable.
        QCOMPARE(trimapValue(), 30);
        int redos = 0;
        while (m_data->trimapHistoryStatus() & HvTrimapHistory::RedoPossible) {
            m_data->trimapHistoryRequest(3);
            ++redos;
        }
        QCOMPARE(redos, 6);
        QCOMPARE(trimapValue(), 90);
    }

    void ringRestoresOddWidthsExactly()
    {
        // Qt pads each scan line to a multiple of 4 bytes, so a 5 pixel wide 8-bit image has
        // 8-byte rows; each pixel gets its own value so a shifted or padded copy would show.
        QImage trimap(5, 3, QImage::Format_Indexed8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                trimap.scanLine(y)[x] = uchar(y * 5 + x);
        const QImage first = trimap.copy();
        HvTrimapHistory history(5, 3);
        history.push(trimap);
        trimap.fill(9);
        history.push(trimap);
        QVERIFY(history.undo(trimap));
        QCOMPARE(trimap, first);
        // Only one state is older than the current one, so a second undo fails.
        QVERIFY(!history.undo(trimap));
    }
};

QTEST_MAIN(TestImageHistories)
#include "tst_imagehistories.moc"
