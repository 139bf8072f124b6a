// Progress from inside long parallelFor chunks: reported on the caller's scale, and a stop
// asked there ends the chunks that are running.

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Progress.h"

using namespace hvengine;

class TestChunkProgress : public QObject
{
    Q_OBJECT

private slots:
    void aLongChunkReportsOnTheCallersScale();
    void aStopAskedInsideAChunkEndsTheRun();
    void everyRunningChunkSeesTheStop();
};

namespace {

// Longer than the engine's pause between reports, so the next report is not held back.
constexpr auto kPause = std::chrono::milliseconds(12);

struct Callback {
    std::vector<int32_t> portions;
    int stopAt = 0; // the call that asks to stop (1 = the first); 0 = never
    static int32_t call(int32_t portion, int32_t, void *context)
    {
        auto *c = static_cast<Callback *>(context);
        c->portions.push_back(portion);
        return c->stopAt && int(c->portions.size()) >= c->stopAt ? 0 : 1;
    }
};

HVEngineProgress recordFor(Callback &callback)
{
    return HVEngineProgress{100000, 100000, &Callback::call, &callback, 0};
}

} // namespace

void TestChunkProgress::aLongChunkReportsOnTheCallersScale()
{
    Callback callback;
    HVEngineProgress record = recordFor(callback);
    Progress progress(&record);
    // One chunk, which the calling thread runs itself.
    std::vector<bool> answers;
    const bool finished = parallelFor(
        progress, 1,
        [&](int64_t, int64_t, const ChunkProgress &chunk) {
            for (double part : {0.25, 0.5}) {
                std::this_thread::sleep_for(kPause);
                answers.push_back(chunk(part));
            }
            std::this_thread::sleep_for(kPause);
        },
        0.2, 0.6);
    QVERIFY(finished);
    QCOMPARE(answers, std::vector<bool>({true, true}));
    // A quarter and half of the only chunk of [0.2, 0.6] are 0.3 and 0.4; the run ends at 0.6
    // (once, or twice when a pause between its last two reports let both through).
    QVERIFY(callback.portions.size() >= 3);
    QCOMPARE(std::vector<int32_t>(callback.portions.begin(), callback.portions.begin() + 3),
             std::vector<int32_t>({30000, 40000, 60000}));
    QCOMPARE(callback.portions.back(), 60000);
}

void TestChunkProgress::aStopAskedInsideAChunkEndsTheRun()
{
    Callback callback;
    callback.stopAt = 1;
    HVEngineProgress record = recordFor(callback);
    Progress progress(&record);
    int pieces = 0;
    const bool finished = parallelFor(progress, 1, [&](int64_t, int64_t, const ChunkProgress &chunk) {
        for (; pieces < 100; ++pieces) {
            std::this_thread::sleep_for(kPause);
            if (!chunk(pieces / 100.0))
                return;
        }
    });
    QVERIFY(!finished);
    QCOMPARE(pieces, 0);
    QCOMPARE(callback.portions.size(), size_t(1)); // nothing is reported after the stop
    QVERIFY(progress.stopped());
}

void TestChunkProgress::everyRunningChunkSeesTheStop()
{
    // As many chunks as threads, each as long as the loop lets it be: the run can only end
    // when every chunk, on whatever thread, has seen the stop.
    Callback callback;
    callback.stopAt = 2;
    HVEngineProgress record = recordFor(callback);
    Progress progress(&record);
    const int64_t chunks = threadCount();
    std::atomic<int> ended{0};
    const bool finished = parallelFor(progress, chunks, [&](int64_t first, int64_t last, const ChunkProgress &chunk) {
        for (int64_t i = first; i < last; ++i) {
            while (chunk(0.5))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        }
    });
    QVERIFY(!finished);
    QCOMPARE(ended.load(), int(chunks));
    QCOMPARE(callback.portions.size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestChunkProgress)
#include "test_chunk_progress.moc"
