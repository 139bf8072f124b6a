/*
 * Forwards trace lines to the current trace log, dropping them when there is none. engineError
 * adds the engine's last error text.
 */
#include "HvImageTrace.h"

#include "HvTraceLog.h"
#include "hviglint10.h"

void HvImageTrace::marker(const char *message, const char *marker)
{
    if (HvTraceLog *log = HvTraceLog::current())
        log->trace(message, static_cast<const void *>(marker));
}

void HvImageTrace::value(const char *message, const QVariant &value)
{
    if (HvTraceLog *log = HvTraceLog::current())
        log->trace(message, value);
}

void HvImageTrace::engineError(const char *message)
{
    // The engine's text is decoded as local 8-bit.
    value(message, QString::fromLocal8Bit(getErrMsg()));
}
