/*
 * Keeps each loaded image on the heap, guarded by a mutex and keyed by its pixel address. The
 * reference that add returns stays valid when the map changes, and adding an image at an address
 * already present replaces the earlier entry.
 */
#include "HvLoadedImageStore.h"

HvLoadedImage &HvLoadedImageStore::add(HvLoadedImage &&image)
{
    // The image moves into its own heap block before pixels() is taken, so the key and the
    // returned reference name the block that stays in the map.
    auto kept = std::make_unique<HvLoadedImage>(std::move(image));
    HvLoadedImage &result = *kept;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images[result.pixels()] = std::move(kept);
    return result;
}

const HvLoadedImage *HvLoadedImageStore::find(const void *pixels) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_images.find(pixels);
    return it == m_images.end() ? nullptr : it->second.get();
}
