/*
 * Sums MemAvailable and SwapFree from /proc/meminfo, turning each kB figure into bytes by
 * multiplying by 1024.
 */
#include "HvMemoryInfo.h"

#include <cstdio>
#include <cstring>

uint64_t HvMemoryInfo::availableBytes()
{
    FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    uint64_t available = 0;
    uint64_t swapFree = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
            available = kib * 1024;
        else if (std::sscanf(line, "SwapFree: %llu kB", &kib) == 1)
            swapFree = kib * 1024;
    }
    std::fclose(file);
    // Without a MemAvailable line the result is 0 (unknown), even if swap is free; 2048 kB
    // available and 1024 kB swap give 3145728.
    return available ? available + swapFree : 0;
}
