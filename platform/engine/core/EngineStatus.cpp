/*
 * Keeps one process-wide error text, which fail() formats under a mutex and getErrMsg() hands to C
 * callers.
 */
#include "EngineStatus.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "hviglint10.h"

namespace hvengine {
namespace {
std::mutex errorMutex;
char errorText[1024] = "";
} // namespace

int32_t fail(int32_t code, const char *format, ...)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    va_list args;
    va_start(args, format);
    // The text is cut at 1023 characters and ends with a terminator.
    std::vsnprintf(errorText, sizeof errorText, format, args);
    va_end(args);
    return code;
}

const char *lastError()
{
    return errorText;
}

} // namespace hvengine

extern "C" const char *getErrMsg(void)
{
    return hvengine::lastError();
}
