#ifndef HV_ENGINE_STATUS_H
#define HV_ENGINE_STATUS_H

#include <cstdint>
#include <new>

namespace hvengine {

// Codes every engine function returns: 1 success, 0 stopped on request, anything else a failure
// whose text getErrMsg() returns.
enum Code : int32_t {
    Stopped = 0,
    Ok = 1,
    BadArgument = 2,
    OutOfMemory = 3,
    IoFailure = 4,
    Unsupported = 5,
    InternalError = 6
};

// Records the failure text for getErrMsg() and returns the code, so callers can write
// `return fail(BadArgument, "...")`.
int32_t fail(int32_t code, const char *format, ...) __attribute__((format(printf, 2, 3)));

const char *lastError();

// Runs the body of an exported function: nothing may throw across the C boundary.
template <typename F>
int32_t guarded(const char *function, F &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return fail(OutOfMemory, "%s: out of memory", function);
    } catch (...) {
        return fail(InternalError, "%s: internal error", function);
    }
}

} // namespace hvengine

#endif
