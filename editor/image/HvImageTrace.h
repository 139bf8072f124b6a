#ifndef HVIMAGETRACE_H
#define HVIMAGETRACE_H

#include <QVariant>

// Trace lines of the image data; dropped when no trace log is running.
class HvImageTrace
{
public:
    // "begin" and "end" markers, written as the rest of the editor writes them.
    static void marker(const char *message, const char *marker);
    static void value(const char *message, const QVariant &value);
    // The engine's last error text under `message`.
    static void engineError(const char *message);
};

#endif
