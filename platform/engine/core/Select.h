#ifndef HV_ENGINE_SELECT_H
#define HV_ENGINE_SELECT_H

namespace hvengine {

// Larger and smaller of two floats as plain selects: unlike std::max/min these keep pixel loops
// vectorisable. A NaN in `a` gives `b`.
inline float maxOf(float a, float b)
{
    return a > b ? a : b;
}

inline float minOf(float a, float b)
{
    return a < b ? a : b;
}

} // namespace hvengine

#endif
