/*
 * Keeps a process-wide pointer to the newest live context and records the source profile without
 * copying it.
 */
#include "HvImProc.h"

#include "HvTraceLog.h"

namespace {
HvImProc *liveContext = nullptr;

void trace(const char *marker)
{
    if (HvTraceLog *log = HvTraceLog::current())
        log->trace("HQ-HvImProc() - load library", marker);
}
} // namespace

HvImProc::HvImProc()
{
    trace("begin");
    liveContext = this;
    trace("end");
}

HvImProc::~HvImProc()
{
    // Cleared only if it still points here, so destroying an older context leaves a newer
    // registration in place.
    if (liveContext == this)
        liveContext = nullptr;
}

HvImProc *HvImProc::current()
{
    return liveContext;
}

void HvImProc::setSourceProfile(const uint8_t *bytes, int32_t length)
{
    sourceProfileLength = length;
    sourceProfile = length > 0 && bytes ? bytes : nullptr;
}
