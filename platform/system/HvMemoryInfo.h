#ifndef HVMEMORYINFO_H
#define HVMEMORYINFO_H

#include <cstdint>

// How much memory the system can still give a process. With overcommit an allocation far
// beyond it succeeds and the process is killed later, when the pages are first touched, so
// large buffers are checked against this before they are made.
class HvMemoryInfo
{
public:
    // Available memory plus free swap in bytes (from /proc/meminfo); 0 when unknown.
    static uint64_t availableBytes();
};

#endif
