#ifndef HV_BENCH_WIDE_GAMUT_PROFILE_H
#define HV_BENCH_WIDE_GAMUT_PROFILE_H

#include <cstdint>
#include <vector>

// The bytes of a wide-gamut RGB profile (the primaries photographers' cameras commonly tag,
// gamma 2.2, D65), so display conversions in benchmarks have colour management to do.
std::vector<uint8_t> wideGamutProfile();

#endif
