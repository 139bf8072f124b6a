#ifndef HV_ENGINE_ARGUMENTS_H
#define HV_ENGINE_ARGUMENTS_H

#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

// Ok when `other` has the size of `image`; else records "<function>: <what> is WxH, the image WxH".
int32_t checkSameSize(const HVPImage *image, const HVPImage *other, const char *function, const char *what);

} // namespace hvengine

#endif
