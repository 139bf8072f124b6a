#ifndef HVLOADEDIMAGESTORE_H
#define HVLOADEDIMAGESTORE_H

#include <map>
#include <memory>
#include <mutex>

#include "HvLoadedImage.h"

// The images hvImageIO has handed out, found again by the pixel address in the record. They
// live as long as the library is loaded.
class HvLoadedImageStore
{
public:
    HvLoadedImage &add(HvLoadedImage &&image);
    const HvLoadedImage *find(const void *pixels) const;

private:
    mutable std::mutex m_mutex;
    std::map<const void *, std::unique_ptr<HvLoadedImage>> m_images;
};

#endif
