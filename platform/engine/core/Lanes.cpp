#include "Lanes.h"

#include <cstdlib>
#include <cstring>

namespace hvengine {

bool baselineOnly()
{
    // HV_ENGINE_SIMD=sse2 keeps to the x86-64 baseline on any processor, so the baseline
    // kernels can be tested (and compared) on a machine that has more.
    static const bool baseline = [] {
        const char *simd = std::getenv("HV_ENGINE_SIMD");
        return simd && std::strcmp(simd, "sse2") == 0;
    }();
    return baseline;
}

bool cpuHasAvx2()
{
    static const bool avx2 = !baselineOnly() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
}

} // namespace hvengine
