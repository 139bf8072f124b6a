#ifndef HV_ENGINE_PROGRESS_H
#define HV_ENGINE_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <functional>

#include "HVPImage.h"

namespace hvengine {

// Reports how far one engine call has come through the caller's progress record and remembers a
// stop request. Only the calling thread may use it: the callback may process GUI events.
class Progress
{
public:
    explicit Progress(HVEngineProgress *record);

    // fraction of this call done, 0..1; false once the callback has asked to stop.
    // Calls the callback at most every few milliseconds, so hot loops may call it freely.
    bool report(double fraction);
    bool stopped() const { return m_stopped; }

private:
    bool call(double fraction);

    HVEngineProgress *m_record;
    std::chrono::steady_clock::time_point m_last;
    bool m_stopped = false;
};

namespace detail {
struct Batch;
}

// Handed to a parallelFor body whose chunks run long: called between pieces of the chunk with
// the part of it done (0..1), it reports on the calling thread and only looks for a stop on the
// others. False once the run is to stop: the body should then return.
class ChunkProgress
{
public:
    ChunkProgress(detail::Batch &batch, Progress *caller, int64_t first, int64_t last);
    bool operator()(double partDone) const;

private:
    detail::Batch &m_batch;
    Progress *m_caller; // null on the other threads
    double m_chunkSize;
};

// Runs body(first, last) over the index range [0, count) in chunks on every core. The calling
// thread works too and reports progress (mapped into [from, to] of the call) between chunks, so
// the callback keeps its pace however long the run. Returns false when the callback asked to
// stop: no new chunk starts then, and the call returns as soon as the running chunks end.
bool parallelFor(Progress &progress, int64_t count, const std::function<void(int64_t, int64_t)> &body,
                 double from = 0.0, double to = 1.0);
// The same for bodies that report within their chunks: body(first, last, chunkProgress).
bool parallelFor(Progress &progress, int64_t count,
                 const std::function<void(int64_t, int64_t, const ChunkProgress &)> &body, double from = 0.0,
                 double to = 1.0);

// Worker threads the engine uses besides the caller's (HV_ENGINE_THREADS overrides, 1 = serial).
int threadCount();

} // namespace hvengine

#endif
