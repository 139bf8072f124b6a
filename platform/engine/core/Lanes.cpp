#include "Lanes.h"

namespace hvengine {

bool cpuHasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
}

} // namespace hvengine
