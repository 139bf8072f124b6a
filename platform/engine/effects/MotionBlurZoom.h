#ifndef HV_ENGINE_MOTION_BLUR_ZOOM_H
#define HV_ENGINE_MOTION_BLUR_ZOOM_H

#include "HVPImage.h"

namespace hvengine {

class Progress;

// The zoom of hvMotionBlur: every pixel becomes the mean of the picture along its ray from (cx, cy),
// from its own radius times exp(-zoom / 2) to times exp(zoom / 2), evenly in the logarithm of the
// radius (as a scale change spreads it). Positions outside the picture take its nearest edge pixel.
// The cost is a few passes over the picture whatever the zoom. Reports in [0, 1]; false when stopped.
bool zoomSmear(Progress &progress, const HVPImage *input, HVPImage *output, float cx, float cy, float zoom);

} // namespace hvengine

#endif
