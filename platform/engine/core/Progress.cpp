#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace hvengine {

namespace detail {
// One batch of chunks shared by the caller and the workers.
struct Batch {
    const std::function<void(int64_t, int64_t, const ChunkProgress &)> *body = nullptr;
    int64_t count = 0;
    int64_t chunk = 1;
    double from = 0.0, to = 1.0; // the caller's progress scale
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> cancel{false};
    std::atomic<int> active{0};

    // Runs one chunk unless none is left or the batch is cancelled; false when none ran. The
    // caller passes its progress, which its chunks may report through; workers pass null.
    bool runOne(Progress *caller)
    {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        const int64_t first = next.fetch_add(chunk);
        if (first >= count)
            return false;
        const int64_t last = std::min(count, first + chunk);
        (*body)(first, last, ChunkProgress(*this, caller, first, last));
        done.fetch_add(last - first);
        return true;
    }

    // How far the batch has come on the caller's scale, with `extra` chunks' worth more.
    double fraction(double extra = 0.0) const
    {
        return from + (to - from) * (double(done.load()) + extra) / double(count);
    }
};
} // namespace detail

namespace {
using detail::Batch;
constexpr auto kReportInterval = std::chrono::milliseconds(8);

class Pool
{
public:
    static Pool &instance()
    {
        static Pool pool;
        return pool;
    }

    int workers() const { return static_cast<int>(m_threads.size()); }

    // One batch at a time; a second caller meanwhile runs its work on its own thread.
    bool claim() { return !m_claimed.exchange(true); }
    void unclaim() { m_claimed.store(false); }

    void start(Batch *batch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batch = batch;
        ++m_generation;
        m_wake.notify_all();
    }

    // Waits up to `timeout` for the batch's last chunks, which workers are running, to end.
    void waitForChunks(Batch *batch, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait_for(lock, timeout, [batch] { return batch->done.load() >= batch->count || batch->cancel.load(); });
    }

    // Waits until no worker is inside the batch any more.
    void finish(Batch *batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_batch = nullptr;
        m_idle.wait(lock, [batch] { return batch->active.load() == 0; });
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_wake.notify_all();
        }
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    Pool()
    {
        int n = static_cast<int>(std::thread::hardware_concurrency());
        if (const char *env = std::getenv("HV_ENGINE_THREADS"))
            n = std::atoi(env);
        n = std::clamp(n, 1, 64);
        for (int i = 1; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    void work()
    {
        uint64_t seen = 0;
        for (;;) {
            Batch *batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || (m_batch && m_generation != seen); });
                if (m_quit)
                    return;
                seen = m_generation;
                batch = m_batch;
                batch->active.fetch_add(1);
            }
            while (batch->runOne(nullptr)) {
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                batch->active.fetch_sub(1);
                m_idle.notify_all();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Batch *m_batch = nullptr;
    uint64_t m_generation = 0;
    bool m_quit = false;
    std::atomic<bool> m_claimed{false};
};

} // namespace

Progress::Progress(HVEngineProgress *record)
    : m_record(record), m_last(std::chrono::steady_clock::now())
{
}

bool Progress::report(double fraction)
{
    if (m_stopped)
        return false;
    if (!m_record || !m_record->progressCallback)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kReportInterval && fraction < 1.0)
        return true;
    m_last = now;
    return call(fraction);
}

bool Progress::call(double fraction)
{
    // The record only knows where this step ends; report the way there on the filter's scale.
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const int32_t portion = static_cast<int32_t>(clamped * m_record->stepProgress);
    if (m_record->progressCallback(portion, m_record->progressScale, m_record->progressContext) == 0)
        m_stopped = true;
    return !m_stopped;
}

int threadCount()
{
    return Pool::instance().workers() + 1;
}

ChunkProgress::ChunkProgress(detail::Batch &batch, Progress *caller, int64_t first, int64_t last)
    : m_batch(batch), m_caller(caller), m_chunkSize(double(last - first))
{
}

bool ChunkProgress::operator()(double partDone) const
{
    if (m_batch.cancel.load(std::memory_order_relaxed))
        return false;
    if (!m_caller || m_caller->report(m_batch.fraction(std::clamp(partDone, 0.0, 1.0) * m_chunkSize)))
        return true;
    m_batch.cancel.store(true);
    return false;
}

bool parallelFor(Progress &progress, int64_t count, const std::function<void(int64_t, int64_t)> &body, double from,
                 double to)
{
    return parallelFor(
        progress, count, [&body](int64_t first, int64_t last, const ChunkProgress &) { body(first, last); }, from,
        to);
}

bool parallelFor(Progress &progress, int64_t count,
                 const std::function<void(int64_t, int64_t, const ChunkProgress &)> &body, double from, double to)
{
    if (progress.stopped())
        return false;
    if (count <= 0)
        return progress.report(to);

    Pool &pool = Pool::instance();
    Batch batch;
    batch.body = &body;
    batch.count = count;
    batch.from = from;
    batch.to = to;
    // Many small chunks: the caller reports between them and a stop is seen within one chunk.
    batch.chunk = std::max<int64_t>(1, count / (64 * (pool.workers() + 1)));

    const bool threaded = pool.workers() > 0 && count > 1 && pool.claim();
    if (threaded)
        pool.start(&batch);
    bool going = true;
    while (going && batch.runOne(&progress))
        going = progress.report(batch.fraction());
    if (!going)
        batch.cancel.store(true);
    if (threaded) {
        // Workers may still be inside their last chunks; keep the callback's pace meanwhile.
        while (going && batch.done.load() < count && !batch.cancel.load()) {
            pool.waitForChunks(&batch, std::chrono::milliseconds(2));
            going = progress.report(batch.fraction());
            if (!going)
                batch.cancel.store(true);
        }
        pool.finish(&batch);
        pool.unclaim();
    }
    if (!going)
        return false;
    return progress.report(to);
}

} // namespace hvengine
