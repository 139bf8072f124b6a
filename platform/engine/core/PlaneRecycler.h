#ifndef HV_ENGINE_PLANE_RECYCLER_H
#define HV_ENGINE_PLANE_RECYCLER_H

#include <cstddef>

namespace hvengine {

// Keeps the memory of the last large images and float planes released for the next one of the
// same size. Fresh memory is handed out by the system a page at a time, each page cleared when
// first written: for a large image that costs about as much as a whole effect, and an effect's
// scratch images and planes are released and asked for again on every run of a preview.
class PlaneRecycler
{
public:
    // Memory of at least `bytes` that an earlier image held (aligned as it was); null when none fits.
    static void *take(size_t bytes);
    // Keeps `pixels` (of `bytes`, from take() or posix_memalign) for a later take(), or frees it.
    static void give(void *pixels, size_t bytes);
};

} // namespace hvengine

#endif
