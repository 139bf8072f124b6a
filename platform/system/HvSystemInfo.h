#ifndef HVSYSTEMINFO_H
#define HVSYSTEMINFO_H

#include <cstdint>

// What the trace header reports about the machine, in the terms of the header's fields.
struct HvSystemInfo {
    unsigned oemId = 0;
    unsigned processorArchitecture = 0; // 0 x86, 5 ARM, 9 x86-64, 12 ARM64, 0xFFFF unknown
    unsigned processorLevel = 0;        // CPU family
    unsigned processorRevision = 0;     // model << 8 | stepping
    unsigned processorCount = 0;
    unsigned long minimumAddress = 0;   // lowest address a process may map
    unsigned long maximumAddress = 0;   // highest user-space address
    unsigned pageSize = 0;
    int systemMajor = 0;                // kernel release
    int systemMinor = 0;

    static HvSystemInfo current();
};

#endif
